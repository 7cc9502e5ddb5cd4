// check on real folders of the later simulators, as others ship them: a
// helicopter, a sling load, a base aircraft and a livery package of it
// that names the base in base_container, and an object described by
// sim.cfg. Each is laid out as the simulator finds it when it works, its
// .cfg files with their exact bytes, read where they lie in the shared
// folder beside the project, and its other files as small placeholders.
// check must say nothing of them but what they truly lack, and each break
// that users make must draw exactly its finding on top of that.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include "CheckCases.h"
#include "RealAircraft.h"
#include "TestSupport.h"

namespace {

fs::path Packages() {
  return fs::path(EXAMPLE_AIRCRAFT).parent_path().parent_path().parent_path() / "shared" /
         "realworld-packages";
}

// A finding that a line must give: the line starts with the file and
// ends with the text.
struct Finding {
  fs::path file;
  std::string text;
};

// What a package truly lacks, said of it however it is broken: the sling
// load's entry names texture=1, and its folder holds no texture.1.
struct TrueFinding {
  const char* package;
  const char* text;
};
constexpr TrueFinding kTrueFindings[] = {
    {"h60m-cargo-isu",
     "error: 'texture' of [fltsim.0] is '1', but the aircraft's folder holds no folder texture.1: the entry "
     "would show without its textures"},
};

// One real folder as laid out.
struct Package {
  std::string name;  // its folder in the shared folder
  fs::path folder;
  fs::path config;  // its aircraft.cfg, or its sim.cfg
  std::vector<RealEntry> entries;
  fs::path base;  // the folder that its base_container names, by this test's reading; empty where none
};

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

std::vector<std::string> PartsOf(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : path + "/") {
    if (c != '/' && c != '\\') {
      part += c;
    } else if (!part.empty()) {
      parts.push_back(part);
      part.clear();
    }
  }
  return parts;
}

// The folder in the shared repository's path, from its SOURCE.txt: the
// last name of the first path, or the name that its file `folder` gives;
// its kind, the folder of SimObjects it lies in (Misc for an object whose
// path names none).
void NameAndKind(const fs::path& source, std::string& name, std::string& kind) {
  std::istringstream lines(ReadFile(source / "SOURCE.txt"));
  std::vector<std::string> parts;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("path:", 0) == 0) {
      parts = PartsOf(Trimmed(line.substr(5)));
      break;
    }
  name = fs::exists(source / "folder") ? Trimmed(ReadFile(source / "folder")) : parts.back();
  kind = "Misc";
  for (std::size_t i = 0; i + 1 < parts.size(); ++i)
    if (Lower(parts[i]) == "simobjects") kind = parts[i + 1];
}

Package LayOutPackage(const fs::path& source, const fs::path& root) {
  Package package;
  package.name = source.filename().string();
  std::string name;
  std::string kind;
  NameAndKind(source, name, kind);
  package.folder = root / "SimObjects" / kind / name;
  const fs::path tree = source / "tree";
  for (const auto& item : fs::recursive_directory_iterator(tree))
    if (item.is_regular_file()) {
      const fs::path to = package.folder / fs::relative(item.path(), tree);
      fs::create_directories(to.parent_path());
      WriteFile(to, ReadFile(item.path()));
    }
  std::istringstream files(ReadFile(source / "files.txt"));
  for (std::string line; std::getline(files, line);) {
    line = Trimmed(line);
    if (line.empty()) continue;
    const fs::path to = package.folder / line;
    fs::create_directories(to.parent_path());
    WriteFile(to, "placeholder");
  }
  package.config =
      package.folder / (fs::exists(package.folder / "aircraft.cfg") ? "aircraft.cfg" : "sim.cfg");
  const std::string text = ReadFile(package.config);
  int headersTwice = 0;
  package.entries = RealEntries(text, headersTwice);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || Lower(RealValue(line.substr(0, equals))) != "base_container") continue;
    package.base = package.folder;
    for (const std::string& part : PartsOf(RealValue(line.substr(equals + 1))))
      package.base = part == ".." ? package.base.parent_path() : package.base / part;
  }
  return package;
}

// All five, side by side as the simulator finds them: the livery package
// beside its base.
std::vector<Package> LayOutAll(const fs::path& root) {
  std::vector<fs::path> sources;
  for (const auto& item : fs::directory_iterator(Packages()))
    if (item.is_directory()) sources.push_back(item.path());
  std::sort(sources.begin(), sources.end());
  std::vector<Package> packages;
  for (const fs::path& source : sources) packages.push_back(LayOutPackage(source, root));
  return packages;
}

std::vector<Finding> TrueFindingsOf(const Package& package) {
  std::vector<Finding> findings;
  for (const TrueFinding& truth : kTrueFindings)
    if (package.name == truth.package) findings.push_back({package.config, truth.text});
  return findings;
}

bool IsFault(const std::string& line) {
  return line.find(": error: ") != std::string::npos || line.find(": warning: ") != std::string::npos;
}

// The errors and warnings printed are exactly expected, each once, with
// the summary and the exit code that they make.
void ExpectExactly(const Printed& printed, const std::vector<Finding>& expected, const std::string& where) {
  std::vector<std::string> faults;
  for (const std::string& line : LinesOf(printed.out))
    if (IsFault(line)) faults.push_back(line);
  int errors = 0;
  for (const Finding& finding : expected) {
    if (finding.text.rfind("error: ", 0) == 0) ++errors;
    const std::string start = finding.file.string() + ":";
    const auto found = std::find_if(faults.begin(), faults.end(), [&](const std::string& line) {
      return line.rfind(start, 0) == 0 && line.size() >= finding.text.size() &&
             line.compare(line.size() - finding.text.size(), finding.text.size(), finding.text) == 0;
    });
    if (found == faults.end()) {
      ADD_FAILURE() << where << ": no line\n  " << start << " ... " << finding.text << "\nin\n"
                    << printed.out;
      continue;
    }
    faults.erase(found);
  }
  for (const std::string& line : faults) ADD_FAILURE() << where << ": a finding too many\n  " << line;
  const int warnings = static_cast<int>(expected.size()) - errors;
  EXPECT_EQ(printed.out.substr(printed.out.rfind("check:")),
            "check: " + Counted(errors, "error") + ", " + Counted(warnings, "warning") + "\n")
      << where << "\n"
      << printed.out;
  EXPECT_EQ(printed.code, errors > 0 ? 1 : 0) << where;
  EXPECT_EQ(printed.errors, "") << where;
}

// The first folder of folder named name, without regard to case, as the
// simulator finds it; empty where there is none.
fs::path FolderIn(const fs::path& folder, const std::string& name) {
  if (!fs::is_directory(folder)) return fs::path();
  for (const auto& item : fs::directory_iterator(folder))
    if (item.is_directory() && Lower(item.path().filename().string()) == Lower(name)) return item.path();
  return fs::path();
}

std::string ValueOf(const RealEntry& entry, const char* key) {
  const auto found = entry.values.find(key);
  return found == entry.values.end() ? std::string() : found->second;
}

bool IsPlain(const std::string& value) { return value.find_first_of("\\/:") == std::string::npos; }

std::string FolderFor(const char* key, const std::string& value) {
  return value.empty() ? std::string(key) : std::string(key) + "." + value;
}

// The folder named by key of the first entry whose folder stands, in the
// package's folder, or, for what an entry leaves empty, in its base (the
// simulator takes it from there), removed: a finding for each entry that
// names it.
std::vector<Finding> RemoveFirstFolder(const Package& p, const char* key, bool emptyNames,
                                       const char* outcome) {
  for (const RealEntry& first : p.entries) {
    const std::string value = ValueOf(first, key);
    if (!IsPlain(value) || (!emptyNames && value.empty())) continue;
    fs::path folder = FolderIn(p.folder, FolderFor(key, value));
    const bool fromBase = folder.empty() && value.empty() && !p.base.empty();
    if (fromBase) folder = FolderIn(p.base, FolderFor(key, value));
    if (folder.empty()) continue;
    std::vector<Finding> findings;
    for (std::size_t number = 0; number < p.entries.size(); ++number) {
      const std::string mine = ValueOf(p.entries[number], key);
      if (Lower(mine) != Lower(value)) continue;
      findings.push_back(
          {p.config, "error: '" + std::string(key) + "' of [fltsim." + std::to_string(number) + "] is '" +
                         mine + "', but the aircraft's folder holds no folder " + FolderFor(key, mine) +
                         (fromBase ? ", nor does its base, " + p.base.string() : "") + ": " + outcome});
    }
    fs::remove_all(folder);
    return findings;
  }
  return {};
}

// The entry in the middle of three or more deleted, its header and every
// line up to the next section: the entries after it lie past a gap.
std::vector<Finding> DeleteMiddleEntry(const Package& p) {
  const std::size_t count = p.entries.size();
  if (count < 3) return {};
  const std::size_t gap = count / 2;
  std::istringstream lines(ReadFile(p.config));
  std::string kept;
  bool inGap = false;
  for (std::string line; std::getline(lines, line);) {
    const std::string trimmed = Lower(Trimmed(line));
    const std::size_t open = trimmed.find_first_not_of(" \t");
    if (open != std::string::npos && trimmed[open] == '[')
      inGap = trimmed.substr(open) == "[fltsim." + std::to_string(gap) + "]";
    if (!inGap) kept += line + "\n";
  }
  WriteFile(p.config, kept);
  // The texture folders that only entries past the gap name: counted by
  // the gap's finding.
  std::set<std::string> listed;
  std::set<std::string> past;
  for (std::size_t number = 0; number < count; ++number) {
    const std::string value = ValueOf(p.entries[number], "texture");
    const fs::path folder = IsPlain(value) ? FolderIn(p.folder, FolderFor("texture", value)) : fs::path();
    if (folder.empty() || number == gap) continue;
    (number < gap ? listed : past).insert(folder.filename().string());
  }
  std::size_t alone = 0;
  for (const std::string& folder : past) alone += listed.count(folder) == 0 ? 1 : 0;
  const std::size_t others = count - gap - 2;
  return {{p.config,
           "warning: [fltsim." + std::to_string(gap + 1) + "] lies past the first free number, [fltsim." +
               std::to_string(gap) + "]: the simulator and setup stop at the gap and never show it" +
               (others == 0 ? std::string()
                            : ", nor the " + std::to_string(others) +
                                  (others == 1 ? " other entry" : " other entries") + " past the gap") +
               (alone == 0 ? std::string()
                           : "; " + std::to_string(alone) +
                                 (alone == 1 ? " texture folder is named by entries past it alone"
                                             : " texture folders are named by entries past it alone"))}};
}

// A break that users make, and the findings it draws on top of what the
// package earns unbroken; none where the package offers nothing to break
// so.
struct PackageBreak {
  std::string why;
  std::function<std::vector<Finding>(const Package&)> breakIt;
};
void PrintTo(const PackageBreak& b, std::ostream* os) { *os << b.why; }

const std::vector<PackageBreak>& PackageBreaks() {
  static const std::vector<PackageBreak> breaks{
      {"a texture folder deleted by hand",
       [](const Package& p) {
         return RemoveFirstFolder(p, "texture", false, "the entry would show without its textures");
       }},
      {"a model folder deleted by hand",
       [](const Package& p) { return RemoveFirstFolder(p, "model", true, "the aircraft would not load"); }},
      {"a livery unpacked one level too deep",
       [](const Package& p) {
         const fs::path livery = p.folder / "RedLivery" / "texture.Red";
         fs::create_directories(livery);
         WriteFile(livery / "livery.ini", "[fltsim.0]\r\ntitle=Red\r\ntexture=Red\r\n");
         WriteFile(livery / "placeholder.dds", "texture");
         return std::vector<Finding>{
             {livery / "livery.ini",
              "warning: this livery is unpacked one level too deep, inside RedLivery: setup and the "
              "simulator "
              "find a livery's folder only beside aircraft.cfg; move texture.Red up into " +
                  p.folder.string() + ", then start setup in it"}};
       }},
      {"a livery left packed",
       [](const Package& p) {
         WriteFile(p.folder / "RedLivery.zip",
                   std::string("PK\3\4 packed texture.Red/livery.ini \0 bytes", 43));
         return std::vector<Finding>{
             {p.folder / "RedLivery.zip",
              "warning: this archive holds a livery (livery.ini), which the simulator never reads packed: "
              "unpack "
              "it into " +
                  p.folder.string() +
                  ", so that the livery's folder lies beside aircraft.cfg, then start setup "
                  "in it"}};
       }},
      {"a livery's livery.ini saved in UTF-16",
       [](const Package& p) {
         const fs::path livery = p.folder / "texture.UnpackedRed";
         fs::create_directories(livery);
         WriteFile(livery / "livery.ini", std::string("\xFF\xFE[\0f\0]\0", 8));
         WriteFile(livery / "placeholder.dds", "texture");
         return std::vector<Finding>{{livery / "livery.ini",
                                      "error: livery.ini is not 8-bit text (UTF-16, or NUL bytes), which "
                                      "setup refuses: save it as plain "
                                      "text; the livery was not held against " +
                                          p.config.filename().string() + " (check its folder for more)"}};
       }},
      {"an entry deleted in the middle, leaving a gap", DeleteMiddleEntry},
  };
  return breaks;
}

// Laid out as they work, the packages draw nothing but what they truly
// lack, each in its own folder and all of them in the simulator's: the
// livery package takes its model, panel and sound from its base, and the
// object described by sim.cfg is checked as an object, counted apart.
TEST(CheckRealPackages, SayNothingButWhatTheyTrulyLack) {
  if (!fs::is_directory(Packages())) GTEST_SKIP() << "no real packages at " << Packages();
  TempFolder temp;
  const std::vector<Package> packages = LayOutAll(temp.Path());
  ASSERT_EQ(packages.size(), 5u);
  const auto before = TreeBytes(temp.Path());
  std::vector<Finding> all;
  int aircraft = 0;
  int objects = 0;
  std::size_t entries = 0;
  for (const Package& p : packages) {
    ASSERT_FALSE(p.entries.empty()) << p.name;
    const std::vector<Finding> own = TrueFindingsOf(p);
    ExpectExactly(RunCheckProgram(CHECK_PROGRAM, {p.folder.string()}), own, p.name);
    all.insert(all.end(), own.begin(), own.end());
    (p.config.filename() == "sim.cfg" ? objects : aircraft) += 1;
    entries += p.entries.size();
  }
  EXPECT_EQ(objects, 1);
  const Printed everything = RunCheckProgram(CHECK_PROGRAM, {temp.Path().string()});
  ExpectExactly(everything, all, "the simulator's folder");
  const std::vector<std::string> lines = LinesOf(everything.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      temp.Path().string() + ": " + std::to_string(aircraft) + " aircraft, 1 object, " +
                          std::to_string(entries) + " entries read, 0 never shown"),
            lines.end())
      << everything.out;
  EXPECT_EQ(TreeBytes(temp.Path()), before);
}

class RealPackageBroken : public testing::TestWithParam<PackageBreak> {};

TEST_P(RealPackageBroken, FindsExactlyThatBreak) {
  if (!fs::is_directory(Packages())) GTEST_SKIP() << "no real packages at " << Packages();
  const PackageBreak& b = GetParam();
  std::size_t broken = 0;
  for (const auto& item : fs::directory_iterator(Packages())) {
    if (!item.is_directory()) continue;
    TempFolder temp;
    const std::vector<Package> packages = LayOutAll(temp.Path());
    const Package& p = *std::find_if(packages.begin(), packages.end(), [&](const Package& one) {
      return one.name == item.path().filename().string();
    });
    std::vector<Finding> expected = TrueFindingsOf(p);
    const std::vector<Finding> drawn = b.breakIt(p);
    if (drawn.empty()) continue;
    ++broken;
    expected.insert(expected.end(), drawn.begin(), drawn.end());
    const auto before = TreeBytes(temp.Path());
    ExpectExactly(RunCheckProgram(CHECK_PROGRAM, {p.folder.string()}), expected, p.name);
    EXPECT_EQ(TreeBytes(temp.Path()), before) << p.name;
  }
  EXPECT_GE(broken, 1u) << "no package offered this break";
}

INSTANTIATE_TEST_SUITE_P(Breaks, RealPackageBroken, testing::ValuesIn(PackageBreaks()),
                         [](const testing::TestParamInfo<PackageBreak>& info) {
                           return CaseName(info.param.why);
                         });

// check --fix edits aircraft.cfg alone, as setup does: an object's sim.cfg
// whose first entry is gone is said as what remains, and left as it is.
TEST(CheckRealPackages, FixLeavesSimCfgAsItIs) {
  if (!fs::is_directory(Packages())) GTEST_SKIP() << "no real packages at " << Packages();
  TempFolder temp;
  const std::vector<Package> packages = LayOutAll(temp.Path());
  const auto object = std::find_if(packages.begin(), packages.end(),
                                   [](const Package& p) { return p.config.filename() == "sim.cfg"; });
  ASSERT_NE(object, packages.end());
  std::string text = ReadFile(object->config);
  const std::size_t second = text.find("[fltsim.1]");
  ASSERT_NE(second, std::string::npos);
  WriteFile(object->config, text.substr(second));
  const auto before = TreeBytes(temp.Path());
  const Printed fixed = RunCheckProgram(CHECK_PROGRAM, {"--fix", temp.Path().string()});
  EXPECT_EQ(TreeBytes(temp.Path()), before) << fixed.out;
  const std::vector<std::string> lines = LinesOf(fixed.out);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.rfind(object->config.string() + ":", 0) == 0 &&
           line.find("warning: [fltsim.1] lies past the first free number, [fltsim.0]") != std::string::npos;
  })) << fixed.out;
}

}  // namespace
