// The Windows programs in real hands, under Wine in the suite's prefix:
// another program holding aircraft.cfg, the system's replace failing
// half-way, and folders named with letters that the code page lacks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "Registration.h"
#include "RegistrationCases.h"
#include "TestSupport.h"

namespace {

const char* const kWine = "/usr/lib/wine/wine64";
const Program kSetup{WINDOWS_SETUP_PROGRAM, "setup.exe", {kWine}};
const Program kUninstall{WINDOWS_UNINSTALL_PROGRAM, "uninstall.exe", {kWine}, "uninstall"};
const Program kSetupSeams{WINDOWS_SETUP_SEAMS_PROGRAM, "setup.exe", {kWine}};
const Program kUninstallSeams{WINDOWS_UNINSTALL_SEAMS_PROGRAM, "uninstall.exe", {kWine}, "uninstall"};

// Another Windows program holding a file open, sharing what sharing says,
// from its construction until it goes or milliseconds have passed.
class HeldFile {
 public:
  HeldFile(const fs::path& file, const std::string& sharing, int milliseconds) {
    const std::string ready = (signals_.Path() / "ready").string();
    release_ = signals_.Path() / "release";
    holder_ = fork();
    if (holder_ == 0) {
      const std::string args[] = {kWine,
                                  FILE_HOLDER_PROGRAM,
                                  WindowsPath(file),
                                  sharing,
                                  WindowsPath(ready),
                                  WindowsPath(release_),
                                  std::to_string(milliseconds)};
      char* argv[] = {const_cast<char*>(args[0].c_str()), const_cast<char*>(args[1].c_str()),
                      const_cast<char*>(args[2].c_str()), const_cast<char*>(args[3].c_str()),
                      const_cast<char*>(args[4].c_str()), const_cast<char*>(args[5].c_str()),
                      const_cast<char*>(args[6].c_str()), nullptr};
      execv(kWine, argv);
      _exit(127);
    }
    for (int waited = 0; waited < 600 && !fs::exists(ready); ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    held_ = fs::exists(ready);
  }
  ~HeldFile() {
    WriteFile(release_, "");
    int status = 0;
    if (holder_ > 0) waitpid(holder_, &status, 0);
  }
  bool Held() const { return held_; }

 private:
  TempFolder signals_;
  fs::path release_;
  pid_t holder_ = -1;
  bool held_ = false;
};

std::shared_ptr<void> Hold(const fs::path& file, const std::string& sharing, int milliseconds) {
  auto held = std::make_shared<HeldFile>(file, sharing, milliseconds);
  EXPECT_TRUE(held->Held()) << "the holder could not open " << file;
  return held;
}

// Holds that outlast the programs' wait of about two seconds: each step
// that meets one says the file is in use, whatever the step.
std::vector<FailureCase> HoldCases() {
  std::vector<FailureCase> cases;
  const std::pair<const char*, const char*> holds[] = {
      {"aircraft.cfg held sharing nothing: in use, not missing", "none"},
      {"aircraft.cfg held sharing reads only: in use, not read-only", "read"},
      {"aircraft.cfg held sharing reads and writes but not deletion", "readwrite"},
  };
  for (const auto& [why, sharing] : holds)
    cases.push_back(FailureCase{
        why,
        [](AircraftTree&) {},
        {},
        kAircraftInUse,
        "aircraft.cfg",
        false,
        [sharing = std::string(sharing)](AircraftTree& t) { return Hold(t.Config(), sharing, 20000); }});
  return cases;
}

class WineHeldFile : public testing::TestWithParam<FailureCase> {};

TEST_P(WineHeldFile, SetupSaysTheFileIsInUseAndLeavesItAsItWas) {
  ExpectFailureLeavesTheAircraftAsItWas(kSetup, GetParam());
}

TEST_P(WineHeldFile, UninstallSaysTheFileIsInUseAndLeavesItAsItWas) {
  ExpectFailureLeavesTheAircraftAsItWas(kUninstall, GetParam(), RemovalCases().front().aircraft);
}

INSTANTIATE_TEST_SUITE_P(Holds, WineHeldFile, testing::ValuesIn(HoldCases()),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return CaseName(info.param.why);
                         });

// A hold that ends within the wait costs nothing but the wait.
class WineBriefHold : public testing::TestWithParam<const char*> {};

TEST_P(WineBriefHold, SetupWaitsAndRegisters) {
  const RunCase& c = RunCases().front();
  AircraftTree tree(kSetup, c.aircraft, c.livery);
  int code = -1;
  {
    const auto held = Hold(tree.Config(), GetParam(), 1000);
    code = tree.Run();
  }
  EXPECT_EQ(code, kRegistered);
  EXPECT_EQ(EntryValues(ReadFile(tree.Config())), EntryValues(c.expected));
}

TEST_P(WineBriefHold, UninstallWaitsAndTakesTheLiveryOut) {
  const RunCase& c = RemovalCases().front();
  AircraftTree tree(kUninstall, c.aircraft, c.livery);
  int code = -1;
  {
    const auto held = Hold(tree.Config(), GetParam(), 1000);
    code = tree.Run();
  }
  EXPECT_EQ(code, kRegistered);
  EXPECT_EQ(ReadFile(tree.Config()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Sharing, WineBriefHold, testing::Values("none", "read", "readwrite"));

// The system's replace failing half-way, played by the seams build as the
// documentation of ReplaceFile describes each error when a backup name is
// given: 1175, the replaced file could not be deleted; 1176, the
// replacement could not be renamed; 1177, the replacement could not be
// moved, the replaced file standing under the backup name. Each is played
// with the replaced file left under its name and moved to the backup name.
// Whatever the state, the old file must stand under its name afterwards and
// nothing be left beside it.
std::vector<FailureCase> ReplaceFailureCases() {
  std::vector<FailureCase> cases;
  for (const char* error : {"1175", "1176", "1177"})
    for (const char* how : {"", "-moved"}) {
      const std::string failure = std::string(error) + how;
      cases.push_back(FailureCase{
          "the replace fails with " + std::string(error) + (*how ? ", the old file moved aside" : ""),
          [](AircraftTree&) {}, [failure] { setenv("PLAY_REPLACE_FAILURE", failure.c_str(), 1); },
          kAircraftNotWritable, "aircraft.cfg", false});
    }
  return cases;
}

class WineReplaceFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(WineReplaceFailure, SetupPutsTheOldFileBackAndLeavesNothingBeside) {
  ExpectFailureLeavesTheAircraftAsItWas(kSetupSeams, GetParam());
}

TEST_P(WineReplaceFailure, UninstallPutsTheOldFileBackAndLeavesNothingBeside) {
  ExpectFailureLeavesTheAircraftAsItWas(kUninstallSeams, GetParam(), RemovalCases().front().aircraft);
}

INSTANTIATE_TEST_SUITE_P(Errors, WineReplaceFailure, testing::ValuesIn(ReplaceFailureCases()),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return CaseName(info.param.why);
                         });

TEST(WineReplaceFailure, WhereTheOldFileCannotBePutBackNothingIsDeletedAndTheLineNamesIt) {
  AircraftTree tree(kSetupSeams, kThreeEntries, kRedLivery);
  std::string errors;
  EXPECT_EQ(tree.Run(
                [] {
                  setenv("PLAY_REPLACE_FAILURE", "1177-moved", 1);
                  setenv("PLAY_PUT_BACK_FAILURE", "1", 1);
                },
                &errors),
            kAircraftStranded);
  EXPECT_FALSE(fs::exists(tree.Config()));
  const std::string head =
      "setup: a failed replace left the old aircraft.cfg under another name, and it could not be put back (";
  const std::string tail = "): rename that file to aircraft.cfg\r\n";
  ASSERT_EQ(errors.compare(0, head.size(), head), 0) << errors;
  ASSERT_GT(errors.size(), head.size() + tail.size()) << errors;
  ASSERT_EQ(errors.compare(errors.size() - tail.size(), tail.size(), tail), 0) << errors;
  const std::string named = errors.substr(head.size(), errors.size() - head.size() - tail.size());
  const std::string name = named.substr(named.find_last_of('\\') + 1);
  EXPECT_EQ(ReadFile(tree.aircraftFolder / name), kThreeEntries) << named;
  // The new file is kept too: nothing was deleted.
  EXPECT_EQ(ListTree(tree.aircraftFolder).size(), ListTree(tree.liveryFolder).size() + 3)
      << "expected the livery folder, its files, the old file and the new file";
}

// Folder names in letters that the code page lacks: under this locale Wine
// takes code page 1252, which has no Ł and no ź, and maps Łódź to Lódz by
// best fit. The program must work from its own folder, through the short
// path, and never read that of another.
constexpr char kPolishTown[] =
    "\xC5\x81\xC3\xB3"
    "d\xC5\xBA";  // Łódź
constexpr char kBestFit[] =
    "L\xC3\xB3"
    "dz";  // Lódz

struct ForeignFolder {
  AircraftTree tree;
  explicit ForeignFolder(const Program& program, const std::string& aircraft = kThreeEntries)
      : tree(program, aircraft, kRedLivery) {
    const fs::path named = tree.aircraftFolder / kPolishTown;
    fs::rename(tree.liveryFolder, named);
    tree.liveryFolder = named;
    fs::create_directory(tree.aircraftFolder / kBestFit);
    WriteFile(tree.aircraftFolder / kBestFit / "livery.ini", "[fltsim.0]\ntitle=Impostor\n");
  }
};

TEST(WineForeignFolder, SetupAndUninstallWorkFromAFolderWhoseNameTheCodePageLacks) {
  ForeignFolder at(kSetup);
  std::string errors;
  EXPECT_EQ(at.tree.Run({}, &errors), kRegistered) << errors;
  EXPECT_EQ(EntryValues(ReadFile(at.tree.Config())), EntryValues(RunCases().front().expected));

  fs::copy_file(kUninstall.built, at.tree.liveryFolder / kUninstall.name);
  at.tree.program = kUninstall;
  EXPECT_EQ(at.tree.Run({}, &errors), kRegistered) << errors;
  // Wine wrote the whole file anew at the registration: its values count.
  EXPECT_EQ(EntryValues(ReadFile(at.tree.Config())), EntryValues(kThreeEntries));
}

TEST(WineForeignFolder, TheElevatedRunStartsFromTheSameFolder) {
  // The program that plays a user who is not elevated is refused its first
  // write and starts itself again elevated, by its exact path.
  ForeignFolder at(Program{WINDOWS_UNELEVATED_PROGRAM, "setup.exe", {kWine}});
  std::string errors;
  EXPECT_EQ(at.tree.Run({}, &errors), kRegistered) << errors;
  EXPECT_EQ(EntryValues(ReadFile(at.tree.Config())), EntryValues(RunCases().front().expected));
}

TEST(WineForeignFolder, WithoutShortNamesTheRunRefusesAndReadsNoOtherFolder) {
  for (const Program& program : {kSetupSeams, kUninstallSeams}) {
    const std::string aircraft = std::string(kThreeEntries) + "[fltsim.3]\ntitle=Impostor Full\n";
    ForeignFolder at(program, aircraft);
    const auto files = ListTree(at.tree.temp.Path());
    std::string errors;
    EXPECT_EQ(at.tree.Run([] { setenv("PLAY_NO_SHORT_NAMES", "1", 1); }, &errors), kProgramPathUnusable);
    EXPECT_NE(errors.find(program.calledAs +
                          ": a folder's name in the program's path holds letters that this Windows cannot "
                          "hand to the profile functions ("),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("): rename the livery's folder (or the aircraft's) with plain letters"),
              std::string::npos)
        << errors;
    EXPECT_EQ(ReadFile(at.tree.Config()), aircraft);
    EXPECT_EQ(ListTree(at.tree.temp.Path()), files);
  }
}

}  // namespace

namespace {

TEST(WineEncoding, AUtf8TitleInJapaneseGoesIntoAnEightBitAircraftInCodePage932) {
  // 日本 in UTF-8, and in code page 932 as the aircraft's 8-bit text holds it.
  AircraftTree tree(kSetup, kThreeEntries, "[fltsim.0]\ntitle=\xE6\x97\xA5\xE6\x9C\xAC\n");
  EXPECT_EQ(tree.Run([] { setenv("LC_ALL", "ja_JP.UTF-8", 1); }), kRegistered);
  EXPECT_EQ(
      EntryValues(ReadFile(tree.Config())),
      EntryValues(kThreeEntries + Entry(3, {{"title", "\x93\xFA\x96\x7B Full"}}) +
                  Entry(4, {{"title", "\x93\xFA\x96\x7B 2D"}, {"model", "2D"}, {"ui_type", " 2D only"}})));
}

}  // namespace
