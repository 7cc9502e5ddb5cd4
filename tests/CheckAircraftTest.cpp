// check on an aircraft's folder and on a folder of aircraft: every finding
// at its line, the counts, the exit code, and the tree unchanged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "Check.h"
#include "CheckAircraftCases.h"
#include "CheckCases.h"
#include "RegistrationCases.h"
#include "TestSupport.h"

namespace {

class CheckAircraftFinding : public testing::TestWithParam<AircraftCase> {};

TEST_P(CheckAircraftFinding, SaysWhereAndChangesNothing) {
  ExpectAircraftFinds(Program{CHECK_PROGRAM, "check", {}, "check"}, GetParam(),
                      [](const fs::path& path) { return path.string(); });
}

INSTANTIATE_TEST_SUITE_P(Trees, CheckAircraftFinding, testing::ValuesIn(AircraftCases()),
                         [](const testing::TestParamInfo<AircraftCase>& info) {
                           return CaseName(info.param.why);
                         });

// Dropped into an aircraft's folder and started without a folder, check
// takes the aircraft; the example aircraft, and a folder holding it, are
// clean.
TEST(CheckAircraft, TakesTheFolderItSitsInAndPassesTheExample) {
  TempFolder temp;
  const fs::path jet = temp.Path() / "Airplanes" / "Jet";
  fs::create_directories(jet.parent_path());
  fs::copy(EXAMPLE_AIRCRAFT, jet, fs::copy_options::recursive);
  fs::copy_file(CHECK_PROGRAM, jet / "check");
  const auto before = TreeBytes(temp.Path());

  const Printed dropped = RunCheckProgram(jet / "check", {}, false);
  EXPECT_EQ(dropped.code, kCheckPassed) << dropped.out;
  const std::string config = (jet / "aircraft.cfg").string();
  EXPECT_EQ(dropped.out, (jet / "texture.Red" / "livery.ini").string() +
                             ": note: the livery in texture.Red is not registered: no entry of aircraft.cfg "
                             "carries its titles; start setup in texture.Red\n" +
                             config + ": 3 entries read, 0 never shown, 0 errors, 0 warnings\n" +
                             "check: 0 errors, 0 warnings\n");

  const Printed folder = RunCheckProgram(CHECK_PROGRAM, {jet.parent_path().string()}, false);
  EXPECT_EQ(folder.code, kCheckPassed) << folder.out;
  EXPECT_NE(folder.out.find(config + ": 3 entries read, 0 never shown, 0 errors, 0 warnings\n"),
            std::string::npos)
      << folder.out;
  EXPECT_NE(folder.out.find(jet.parent_path().string() + ": 1 aircraft, 3 entries read, 0 never shown\n"),
            std::string::npos)
      << folder.out;
  EXPECT_EQ(TreeBytes(temp.Path()), before);
}

// Real aircraft.cfg files, as others ship them (three simulator
// generations, AI packages, CRLF and LF, upper-case headers, comments),
// each laid out as the folder that the simulator finds when the aircraft
// works: every file and folder that an entry names, as a small
// placeholder, by this test's own reading of the file. check must find no
// error there, and no warning but for what the file truly holds twice: a
// title, or an entry's header. The files stay in the shared folder beside
// the project, read where they lie.
struct RealEntry {
  std::string title;
  std::map<std::string, std::string> values;  // sim, model, texture, panel, sound
};

// A value as the simulator reads it, by this test's own rule.
std::string RealValue(std::string raw) {
  raw = raw.substr(0, std::min(raw.find(';'), raw.find("//")));
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!raw.empty() && blank(raw.back())) raw.pop_back();
  while (!raw.empty() && blank(raw.front())) raw.erase(0, 1);
  if (raw.size() >= 2 && (raw[0] == '"' || raw[0] == '\'') && raw.back() == raw[0])
    raw = raw.substr(1, raw.size() - 2);
  return raw;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The entries that the simulator reads, and how many entry headers repeat.
std::vector<RealEntry> RealEntries(const std::string& text, int& headersTwice) {
  std::map<int, RealEntry> sections;
  std::set<std::string> headers;
  headersTwice = 0;
  int current = -1;
  bool skipping = false;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::string trimmed = RealValue(line);  // empty for a comment line
    const std::size_t open = line.find_first_not_of(" \t");
    if (open != std::string::npos && line[open] == '[') {
      const std::string name = Lower(line.substr(open + 1, line.find(']') - open - 1));
      skipping = !headers.insert(name).second;
      current = -1;
      if (name.rfind("fltsim.", 0) == 0 && name.size() > 7 &&
          name.find_first_not_of("0123456789", 7) == std::string::npos) {
        if (skipping)
          ++headersTwice;
        else
          current = std::stoi(name.substr(7));
      }
      continue;
    }
    const std::size_t equals = line.find('=');
    if (current < 0 || skipping || equals == std::string::npos || trimmed.empty() || trimmed[0] == ';')
      continue;
    const std::string key = Lower(RealValue(line.substr(0, equals)));
    RealEntry& entry = sections[current];
    const std::string value = RealValue(line.substr(equals + 1));
    if (entry.values.count(key) != 0) continue;  // a read sees the first
    entry.values[key] = value;
    if (key == "title") entry.title = value;
  }
  std::vector<RealEntry> read;
  for (int number = 0; sections.count(number) != 0 && !sections[number].title.empty(); ++number)
    read.push_back(sections[number]);
  return read;
}

// The aircraft's folder as the simulator finds it when the aircraft works.
void LayOut(const fs::path& folder, const std::vector<RealEntry>& entries) {
  const auto named = [](const char* stem, const std::string& value) {
    return value.empty() ? std::string(stem) : std::string(stem) + "." + value;
  };
  const auto isPath = [](const std::string& value) {
    return value.find_first_of("\\/:") != std::string::npos;
  };
  for (const RealEntry& entry : entries) {
    const auto value = [&](const char* key) {
      const auto found = entry.values.find(key);
      return found == entry.values.end() ? std::string() : found->second;
    };
    if (!value("sim").empty() && !isPath(value("sim")))
      WriteFile(folder / (value("sim") + ".air"), "flight model");
    if (!isPath(value("model"))) {
      const fs::path model = folder / named("model", value("model"));
      fs::create_directories(model);
      WriteFile(model / "model.cfg", "[models]\nnormal=placeholder\n");
      WriteFile(model / "placeholder.mdl", "model");
    }
    if (!value("texture").empty() && !isPath(value("texture"))) {
      fs::create_directories(folder / named("texture", value("texture")));
      WriteFile(folder / named("texture", value("texture")) / "placeholder.dds", "texture");
    }
    for (const char* stem : {"panel", "sound"})
      if (!isPath(value(stem))) fs::create_directories(folder / named(stem, value(stem)));
  }
}

// The shared folder's real aircraft files, each in its folder.
fs::path RealFiles() {
  return fs::path(EXAMPLE_AIRCRAFT).parent_path().parent_path().parent_path() / "shared" / "realworld";
}

std::vector<fs::path> RealFolders() {
  std::vector<fs::path> folders;
  if (fs::is_directory(RealFiles()))
    for (const auto& item : fs::directory_iterator(RealFiles()))
      if (fs::exists(item.path() / "aircraft.cfg")) folders.push_back(item.path());
  std::sort(folders.begin(), folders.end());
  return folders;
}

// A real aircraft laid out under planes as it works: its folder, its
// entries, the headers it gives twice and the warnings it truly earns
// alone (titles and headers given twice in it).
struct RealAircraft {
  fs::path folder;
  std::vector<RealEntry> entries;
  int headersTwice = 0;
  int warnings = 0;
};

RealAircraft LayOutReal(const fs::path& real, const fs::path& planes) {
  const std::string text = ReadFile(real / "aircraft.cfg");
  RealAircraft aircraft;
  aircraft.folder = planes / real.filename();
  aircraft.entries = RealEntries(text, aircraft.headersTwice);
  fs::create_directories(aircraft.folder);
  WriteFile(aircraft.folder / "aircraft.cfg", text);
  LayOut(aircraft.folder, aircraft.entries);
  std::map<std::string, int> own;
  aircraft.warnings = aircraft.headersTwice;
  for (const RealEntry& entry : aircraft.entries)
    if (own[Lower(entry.title)]++ > 0) ++aircraft.warnings;
  return aircraft;
}

std::string Summary(int errors, int warnings) {
  return "check: " + Counted(errors, "error") + ", " + Counted(warnings, "warning") + "\n";
}

TEST(CheckAircraft, FindsNoFaultInRealAircraftThatWork) {
  if (RealFolders().empty()) GTEST_SKIP() << "no real aircraft files at " << RealFiles();
  TempFolder temp;
  const fs::path planes = temp.Path() / "SimObjects" / "Airplanes";
  std::map<std::string, int> titlesSeen;  // across all of them, without regard to case
  int scopeWarnings = 0;
  std::vector<RealAircraft> aircraft;
  for (const fs::path& real : RealFolders()) {
    aircraft.push_back(LayOutReal(real, planes));
    ASSERT_FALSE(aircraft.back().entries.empty()) << real;
    for (const RealEntry& entry : aircraft.back().entries)
      if (titlesSeen[Lower(entry.title)]++ > 0) ++scopeWarnings;
    scopeWarnings += aircraft.back().headersTwice;
  }
  ASSERT_GE(aircraft.size(), 29u);
  const auto before = TreeBytes(temp.Path());
  for (const RealAircraft& one : aircraft) {
    const Printed printed = RunCheckProgram(CHECK_PROGRAM, {one.folder.string()}, false);
    EXPECT_EQ(printed.out.substr(printed.out.rfind("check:")), Summary(0, one.warnings)) << one.folder << "\n"
                                                                                         << printed.out;
  }
  const Printed all = RunCheckProgram(CHECK_PROGRAM, {temp.Path().string()}, false);
  EXPECT_EQ(all.out.substr(all.out.rfind("check:")), Summary(0, scopeWarnings)) << all.out;
  EXPECT_EQ(TreeBytes(temp.Path()), before);
}

// The same real aircraft, each broken one way as users break them: check
// must find exactly that, on top of what the aircraft earns unbroken.
struct RealBreak {
  std::string why;
  // Breaks the aircraft; gives the findings that check must print, each
  // the end of a line that starts with the file it names ("{cfg}" for
  // aircraft.cfg at some line, "{jet}" for the aircraft's folder); none
  // where the aircraft offers nothing to break so.
  std::function<std::vector<std::string>(const RealAircraft&)> breakIt;
  bool errors;  // each finding an error, or else a warning
};
void PrintTo(const RealBreak& b, std::ostream* os) { *os << b.why; }

// The folder named by key of the first entry that names one beside
// aircraft.cfg in plain letters, removed: a finding for each entry that
// names it, without regard to case.
std::vector<std::string> RemoveFirstFolder(const RealAircraft& a, const char* key, bool emptyNames,
                                           const char* outcome) {
  std::string value;
  bool found = false;
  std::vector<std::string> findings;
  for (std::size_t number = 0; number < a.entries.size(); ++number) {
    const auto it = a.entries[number].values.find(key);
    const std::string mine = it == a.entries[number].values.end() ? "" : it->second;
    const bool plain = std::all_of(mine.begin(), mine.end(), [](char c) {
      return c > 0x20 && c < 0x7F && c != '\\' && c != '/' && c != ':';
    });
    if (!found && plain && (emptyNames || !mine.empty())) {
      value = mine;
      found = true;
    }
    if (found && (emptyNames || !mine.empty()) && Lower(mine) == Lower(value)) {
      findings.push_back("{cfg}: error: '" + std::string(key) + "' of [fltsim." + std::to_string(number) +
                         "] is '" + mine + "', but the aircraft's folder holds no folder " +
                         (mine.empty() ? std::string(key) : std::string(key) + "." + mine) + ": " + outcome);
    }
  }
  if (found) fs::remove_all(a.folder / (value.empty() ? std::string(key) : std::string(key) + "." + value));
  return findings;
}

const std::vector<RealBreak>& RealBreaks() {
  static const std::vector<RealBreak> breaks{
      {"a texture folder deleted by hand",
       [](const RealAircraft& a) {
         return RemoveFirstFolder(a, "texture", false, "the entry would show without its textures");
       },
       true},
      {"a model folder deleted by hand",
       [](const RealAircraft& a) {
         return RemoveFirstFolder(a, "model", true, "the aircraft would not load");
       },
       true},
      {"a livery unpacked one level too deep",
       [](const RealAircraft& a) {
         const fs::path livery = a.folder / "RedLivery" / "texture.Red";
         fs::create_directories(livery);
         WriteFile(livery / "livery.ini", "[fltsim.0]\r\ntitle=Red\r\ntexture=Red\r\n");
         WriteFile(livery / "placeholder.dds", "texture");
         return std::vector<std::string>{
             "{jet}/RedLivery/texture.Red/livery.ini: warning: this livery is unpacked one level too deep, "
             "inside RedLivery: setup and the simulator find a livery's folder only beside aircraft.cfg; "
             "move "
             "texture.Red up into {jet}, then start setup in it"};
       },
       false},
      {"a livery left packed",
       [](const RealAircraft& a) {
         WriteFile(a.folder / "RedLivery.zip",
                   std::string("PK\3\4 packed texture.Red/livery.ini \0 bytes", 43));
         return std::vector<std::string>{
             "{jet}/RedLivery.zip: warning: this archive holds a livery (livery.ini), which the simulator "
             "never reads packed: unpack it into {jet}, so that the livery's folder lies beside "
             "aircraft.cfg, "
             "then start setup in it"};
       },
       false},
      {"a livery's livery.ini saved in UTF-16",
       [](const RealAircraft& a) {
         const fs::path livery = a.folder / "texture.UnpackedRed";
         fs::create_directories(livery);
         WriteFile(livery / "livery.ini", std::string("\xFF\xFE[\0f\0]\0", 8));
         WriteFile(livery / "placeholder.dds", "texture");
         return std::vector<std::string>{
             "{jet}/texture.UnpackedRed/livery.ini: error: livery.ini is not 8-bit text (UTF-16, or NUL "
             "bytes), which setup refuses: save it as plain text; the livery was not held against "
             "aircraft.cfg "
             "(check its folder for more)"};
       },
       true},
  };
  return breaks;
}

class RealAircraftBroken : public testing::TestWithParam<RealBreak> {};

TEST_P(RealAircraftBroken, FindsExactlyThatBreak) {
  if (RealFolders().empty()) GTEST_SKIP() << "no real aircraft files at " << RealFiles();
  const RealBreak& b = GetParam();
  std::size_t broken = 0;  // the aircraft that offered something to break so
  for (const fs::path& real : RealFolders()) {
    TempFolder temp;
    const RealAircraft aircraft = LayOutReal(real, temp.Path() / "SimObjects" / "Airplanes");
    const std::vector<std::string> findings = b.breakIt(aircraft);
    if (findings.empty()) continue;
    ++broken;
    const auto before = TreeBytes(temp.Path());
    const Printed printed = RunCheckProgram(CHECK_PROGRAM, {aircraft.folder.string()}, false);
    const int count = static_cast<int>(findings.size());
    EXPECT_EQ(printed.out.substr(printed.out.rfind("check:")),
              Summary(b.errors ? count : 0, aircraft.warnings + (b.errors ? 0 : count)))
        << real << "\n"
        << printed.out;
    const std::vector<std::string> lines = LinesOf(printed.out);
    const std::string config = (aircraft.folder / "aircraft.cfg").string();
    for (std::string finding : findings) {
      std::string start = aircraft.folder.string();
      if (finding.rfind("{cfg}", 0) == 0) {
        start = config + ":";
        finding.erase(0, 5);
      } else {
        finding.erase(0, 5);
        finding = aircraft.folder.string() + finding;
      }
      for (std::size_t at; (at = finding.find("{jet}")) != std::string::npos;)
        finding.replace(at, 5, aircraft.folder.string());
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                              [&](const std::string& line) {
                                return line.rfind(start, 0) == 0 && line.size() >= finding.size() &&
                                       line.compare(line.size() - finding.size(), finding.size(), finding) ==
                                           0;
                              }))
          << real << ": no line\n  " << finding << "\nin\n"
          << printed.out;
    }
    EXPECT_EQ(TreeBytes(temp.Path()), before) << real;
  }
  // Most real aircraft name a folder of their own beside aircraft.cfg.
  EXPECT_GE(2 * broken, RealFolders().size()) << "too few of the real aircraft were broken so";
}

INSTANTIATE_TEST_SUITE_P(Breaks, RealAircraftBroken, testing::ValuesIn(RealBreaks()),
                         [](const testing::TestParamInfo<RealBreak>& info) {
                           return CaseName(info.param.why);
                         });

}  // namespace
