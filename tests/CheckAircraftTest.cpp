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
#include "RealAircraft.h"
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

INSTANTIATE_TEST_SUITE_P(ListingSizes, CheckAircraftFinding, testing::ValuesIn(ListingSizeCases()),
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

std::string Summary(int errors, int warnings) {
  return "check: " + Counted(errors, "error") + ", " + Counted(warnings, "warning") + "\n";
}

// Real aircraft.cfg files, as others ship them (three simulator
// generations, AI packages, CRLF and LF, upper-case headers, comments),
// each laid out as the folder that the simulator finds when the aircraft
// works: every file and folder that an entry names, as a small
// placeholder, by this test's own reading of the file. check must find no
// error there, and no warning but for what the file truly holds twice: a
// title, or an entry's header. The files stay in the shared folder beside
// the project, read where they lie.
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
