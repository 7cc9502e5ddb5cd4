// The Windows programs: the shipped 32-bit build inspected, its 64-bit twin
// run under Wine through the same cases as the native program, and the
// program's own profile layer compared with the system's functions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <set>

#include "Check.h"
#include "CheckAircraftCases.h"
#include "CheckCases.h"
#include "Platform.h"
#include "ProfileFile.h"
#include "Registration.h"
#include "RegistrationCases.h"
#include "RepairCases.h"
#include "TestSupport.h"
#include "VerdictCases.h"

namespace {

const char* const kWine = "/usr/lib/wine/wine64";
const char* const kWineServer = "/usr/lib/wine/wineserver64";
const Program kWindows{WINDOWS_SETUP_PROGRAM, "setup.exe", {kWine}};
// setup.exe through the system's private-profile functions, as it runs on
// Windows: under Wine it edits through the program's own layer, unless the
// seams build is told to keep the system's functions.
const Program kWindowsSystem{
    WINDOWS_SETUP_SEAMS_PROGRAM, "setup.exe", {"/usr/bin/env", "PLAY_SYSTEM_PROFILE=1", kWine}};

void Detached() {
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
}

// One Wine prefix for the whole suite. Its server is started first with its
// output detached, or it would hold on to the output of the first program.
class WinePrefix : public testing::Environment {
 public:
  void SetUp() override {
    prefix_ = std::make_unique<TempFolder>();
    setenv("WINEPREFIX", prefix_->Path().c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("DISPLAY");
    ASSERT_EQ(RunProgram(kWineServer, {"-p"}, "/", Detached), 0);
    ASSERT_EQ(RunProgram(kWine, {"wineboot", "--init"}, "/", Detached), 0);
  }
  void TearDown() override {
    RunProgram(kWineServer, {"-k"}, "/", Detached);
    prefix_.reset();
  }

 private:
  std::unique_ptr<TempFolder> prefix_;
};

const testing::Environment* const kWinePrefix = testing::AddGlobalTestEnvironment(new WinePrefix);

class WineRegistrationRun : public testing::TestWithParam<RunCase> {};

TEST_P(WineRegistrationRun, PutsTheSameEntriesInPlaceAsTheNativeProgram) {
  const RunCase& c = GetParam();
  EXPECT_EQ(EntryValues(ExpectSucceeds(kWindows, c)), EntryValues(c.expected)) << c.why;
}

TEST_P(WineRegistrationRun, PutsTheSameEntriesInPlaceThroughTheSystemsFunctions) {
  const RunCase& c = GetParam();
  EXPECT_EQ(EntryValues(ExpectSucceeds(kWindowsSystem, c)), EntryValues(c.expected)) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Liveries, WineRegistrationRun, testing::ValuesIn(RunCases()),
                         [](const testing::TestParamInfo<RunCase>& info) {
                           return CaseName(info.param.why);
                         });

std::vector<FailureCase> WindowsFailureCases() {
  std::vector<FailureCase> cases;
  for (const FailureCase& c : FailureCases())
    if (!c.nativeOnly) cases.push_back(c);
  return cases;
}

class WineRegistrationFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(WineRegistrationFailure, LeavesTheAircraftAsItWas) {
  ExpectFailureLeavesTheAircraftAsItWas(kWindows, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Causes, WineRegistrationFailure, testing::ValuesIn(WindowsFailureCases()),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return CaseName(info.param.why);
                         });

// The Windows uninstall works on the program's own layer, as the Linux
// programs do: the same bytes come out.
const Program kWindowsUninstall{WINDOWS_UNINSTALL_PROGRAM, "uninstall.exe", {kWine}, "uninstall"};

class WineRemoval : public testing::TestWithParam<RunCase> {};

TEST_P(WineRemoval, TakesTheLiveryOutAsTheNativeProgramDoes) {
  const RunCase& c = GetParam();
  EXPECT_EQ(ExpectSucceeds(kWindowsUninstall, c), c.expected) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Entries, WineRemoval, testing::ValuesIn(RemovalCases()),
                         [](const testing::TestParamInfo<RunCase>& info) {
                           return CaseName(info.param.why);
                         });

class WineRemovalFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(WineRemovalFailure, LeavesTheAircraftAsItWas) {
  ExpectFailureLeavesTheAircraftAsItWas(kWindowsUninstall, GetParam(), RemovalCases().front().aircraft);
}

INSTANTIATE_TEST_SUITE_P(Causes, WineRemovalFailure, testing::ValuesIn(WindowsFailureCases()),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return CaseName(info.param.why);
                         });

// An entry of the livery's title that is another livery's, through both
// programs: folders listed and named as Windows lists them.
class WineAnothersEntry : public testing::TestWithParam<TakenCase> {};

TEST_P(WineAnothersEntry, SetupRefusesAsTheNativeProgramDoes) {
  ExpectAnothersEntryKept(kWindows, GetParam());
}

TEST_P(WineAnothersEntry, UninstallKeepsItAsTheNativeProgramDoes) {
  ExpectAnothersEntryKept(kWindowsUninstall, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Textures, WineAnothersEntry, testing::ValuesIn(TakenCases()),
                         [](const testing::TestParamInfo<TakenCase>& info) {
                           return CaseName(info.param.why);
                         });

TEST(WineRegistration, NeverTakesTheSecondByteOfADoubleByteCharacterForASeparator) {
  ExpectRegisteredUnderADoubleByteName(kWindows);
}

// Elevation. Wine runs every program elevated and starts a program asked
// for with "runas" at once, without a prompt; the program built to play a
// user who is not elevated, in a folder protected from him, shows what the
// run does about it.
const Program kUnelevated{WINDOWS_UNELEVATED_PROGRAM, "setup.exe", {kWine}};

const Program kUninstallUnelevated{
    WINDOWS_UNINSTALL_UNELEVATED_PROGRAM, "uninstall.exe", {kWine}, "uninstall"};

TEST(WineElevation, TheElevatedRunRegistersAndItsResultComesBack) {
  const RunCase& c = RunCases().front();
  EXPECT_EQ(EntryValues(ExpectSucceeds(kUnelevated, c)), EntryValues(c.expected));
}

TEST(WineElevation, TheElevatedRunOfUninstallTakesTheLiveryOut) {
  const RunCase& c = RemovalCases().front();
  EXPECT_EQ(ExpectSucceeds(kUninstallUnelevated, c), c.expected);
}

// A file that not even the superuser may change, while the flag stands.
class ImmutableFile {
 public:
  explicit ImmutableFile(const fs::path& file) : fd_(open(file.c_str(), O_RDONLY)) {
    set_ = fd_ >= 0 && SetFlag(true);
  }
  ~ImmutableFile() {
    if (set_) SetFlag(false);
    if (fd_ >= 0) close(fd_);
  }
  bool Set() const { return set_; }

 private:
  bool SetFlag(bool on) {
    int flags = 0;
    if (ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return false;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    return ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
  }
  int fd_;
  bool set_ = false;
};

TEST(WineElevation, AnElevatedRunThatIsRefusedTooGivesUpWithoutAskingAgain) {
  // The file refuses every run for real: the first asks for the elevated
  // run, which is refused too and must not ask again (it would ask forever).
  AircraftTree tree(kUnelevated, kThreeEntries, kRedLivery);
  const auto files = ListTree(tree.temp.Path());
  std::string errors;
  int code = -1;
  {
    const ImmutableFile locked(tree.Config());
    ASSERT_TRUE(locked.Set()) << "this file system cannot protect a file from the superuser";
    code = tree.Run({}, &errors);
  }
  EXPECT_EQ(code, kAircraftNotWritable);
  EXPECT_NE(errors.find("aircraft.cfg is read-only, or its new version could not be written"),
            std::string::npos)
      << errors;
  EXPECT_EQ(ReadFile(tree.Config()), kThreeEntries);
  EXPECT_EQ(ListTree(tree.temp.Path()), files);
}

// A folder that refuses new files while aircraft.cfg stays writable, as a
// folder whose access rules lack the right to create files: here a folder
// that not even the superuser may add a file to, while the flag stands.
// The run's new file is refused at once, never taken for a name that
// another file holds: it ends with 4 and a line that says what the folder
// lacks, and the elevated run, refused too, hands that line back.
struct LockedFolderRun {
  const char* why;
  Program program;
};
void PrintTo(const LockedFolderRun& c, std::ostream* os) { *os << c.why; }

class WineFolderLockedForAll : public testing::TestWithParam<LockedFolderRun> {};

TEST_P(WineFolderLockedForAll, TheRunStopsAtOnceAndSaysWhatTheFolderLacks) {
  const Program& program = GetParam().program;
  const bool setup = program.calledAs == "setup";
  const RunCase& c = setup ? RunCases().front() : RemovalCases().front();
  AircraftTree tree(program, c.aircraft, c.livery);
  const auto files = ListTree(tree.temp.Path());
  std::string errors;
  int code = -1;
  {
    const ImmutableFile locked(tree.aircraftFolder);
    ASSERT_TRUE(locked.Set()) << "this file system cannot protect a folder from the superuser";
    code = tree.Run({}, &errors);
  }
  EXPECT_EQ(code, kAircraftNotWritable);
  const std::string head = program.calledAs +
                           ": this user may not create files in the aircraft's folder, which replacing "
                           "aircraft.cfg needs (";
  const std::string tail = "): grant the right to create files in that folder, or run as administrator\r\n";
  EXPECT_EQ(errors.compare(0, head.size(), head), 0) << errors;
  EXPECT_EQ(errors.substr(errors.size() - std::min(errors.size(), tail.size())), tail) << errors;
  EXPECT_EQ(ReadFile(tree.Config()), c.aircraft);
  EXPECT_EQ(ListTree(tree.temp.Path()), files);
}

INSTANTIATE_TEST_SUITE_P(Programs, WineFolderLockedForAll,
                         testing::Values(LockedFolderRun{"setup", kWindows},
                                         LockedFolderRun{"setupThroughTheSystem", kWindowsSystem},
                                         LockedFolderRun{"setupNotElevated", kUnelevated},
                                         LockedFolderRun{"uninstall", kWindowsUninstall}),
                         [](const testing::TestParamInfo<LockedFolderRun>& info) {
                           return std::string(info.param.why);
                         });

// check.exe under Wine, on a few of its trees: the same findings, files
// named as Windows names them, and the tree left as it was.
const Program kWindowsCheck{WINDOWS_CHECK_PROGRAM, "check.exe", {kWine}, "check"};

// A line as check.exe prints it into a file: files named with Windows'
// separator (the cases' lines hold no other '/'), and the text in the code
// page, 1252 here, as the Linux layer converts to it.
std::string AsCheckExePrintsIt(std::string line) {
  std::replace(line.begin(), line.end(), '/', '\\');
  return ConvertText(line, TextEncoding::Utf8, TextEncoding::CodePage);
}

// The livery cases that check.exe is run through.
const std::vector<std::string> kWineCheckRows = {
    "a clean livery",
    "a misspelt key",
    "textures in a folder the simulator does not read",
    "an earlier version of this livery under its titles, its texture folder gone",
    "another livery's entry under this livery's title, its texture folder standing",
    "the livery's title in another aircraft",
    "a folder named beyond ASCII, livery.ini in UTF-8",
    "a folder named beyond ASCII in another case, livery.ini in UTF-8",
    "a folder named beyond ASCII in another case, livery.ini in the code page",
    "an earlier version under this livery's titles, its texture named in aircraft.cfg's code page",
    "an earlier version under this livery's titles, its texture named in UTF-8"};

std::vector<CheckCase> WindowsCheckCases() {
  std::vector<CheckCase> cases;
  for (const CheckCase& c : CheckCases())
    for (const std::string& why : kWineCheckRows)
      if (c.why == why) cases.push_back(c);
  for (CheckCase& c : cases)
    for (std::string& line : c.expected) line = AsCheckExePrintsIt(line);
  return cases;
}

class WineCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(WineCheck, FindsWhatTheLinuxProgramFinds) {
  ExpectCheckFinds(kWindowsCheck, GetParam(), [](const fs::path& path) { return WindowsPath(path); });
}

INSTANTIATE_TEST_SUITE_P(Trees, WineCheck, testing::ValuesIn(WindowsCheckCases()),
                         [](const testing::TestParamInfo<CheckCase>& info) {
                           return CaseName(info.param.why);
                         });

// check.exe under Wine on an aircraft and on a folder of aircraft: names
// and encodings as Windows has them.
const std::vector<std::string> kWineAircraftRows = {
    "an aircraft.cfg in UTF-16",
    "a livery.ini in UTF-16, which setup refuses",
    "one title in two aircraft, one in the code page and one in UTF-8",
    "aircraft.cfg spelled Aircraft.cfg and AIRCRAFT.CFG, a title shared between them",
    "comments behind values and quotes, as real aircraft write them, in aircraft.cfg and model.cfg",
    "a title given twice once comments are dropped",
    "liveries unpacked one level too deep, and one left packed",
    "a registered livery with only its thumbnail",
    "texture folders that only a fallback reaches, one fallback missing beside the "
    "folder's own images",
    "values that are paths, to another aircraft's files"};

std::vector<AircraftCase> WindowsAircraftCases() {
  std::vector<AircraftCase> cases;
  for (const AircraftCase& c : AircraftCases())
    for (const std::string& why : kWineAircraftRows)
      if (c.why == why) cases.push_back(c);
  for (AircraftCase& c : cases)
    for (std::string& line : c.expected) line = AsCheckExePrintsIt(line);
  return cases;
}

// Each row named for the Wine runs stands in its table: a row renamed
// there would otherwise drop out of them unseen.
TEST(WineCheckRows, EachNamedRowStandsInItsTable) {
  for (const std::string& why : kWineCheckRows)
    EXPECT_EQ(std::count_if(CheckCases().begin(), CheckCases().end(),
                            [&](const CheckCase& c) { return c.why == why; }),
              1)
        << why;
  for (const std::string& why : kWineAircraftRows)
    EXPECT_EQ(std::count_if(AircraftCases().begin(), AircraftCases().end(),
                            [&](const AircraftCase& c) { return c.why == why; }),
              1)
        << why;
}

class WineCheckAircraft : public testing::TestWithParam<AircraftCase> {};

TEST_P(WineCheckAircraft, FindsWhatTheLinuxProgramFinds) {
  ExpectAircraftFinds(kWindowsCheck, GetParam(), [](const fs::path& path) { return WindowsPath(path); });
}

INSTANTIATE_TEST_SUITE_P(Trees, WineCheckAircraft, testing::ValuesIn(WindowsAircraftCases()),
                         [](const testing::TestParamInfo<AircraftCase>& info) {
                           return CaseName(info.param.why);
                         });

// check.exe --diff and --fix under Wine, on the repair cases: the bytes
// that the Linux program writes, through the program's own layer.
class WineRepair : public testing::TestWithParam<RepairCase> {};

TEST_P(WineRepair, ShowsThenFixesExactlyAsTheLinuxProgram) {
  ExpectRepairs(kWindowsCheck, GetParam(), [](const fs::path& path) { return WindowsPath(path); });
}

// All but those run as another user, whom the suite's Wine prefix, the
// superuser's, refuses.
std::vector<RepairCase> WindowsRepairCases() {
  std::vector<RepairCase> cases;
  for (const RepairCase& c : RepairCases())
    if (!c.asAnotherUser) cases.push_back(c);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, WineRepair, testing::ValuesIn(WindowsRepairCases()),
                         [](const testing::TestParamInfo<RepairCase>& info) {
                           return CaseName(info.param.why);
                         });

// A folder dropped onto check.exe whose name the code page lacks: under a
// Western locale Wine takes code page 1252, which has no Ł and no ź and maps
// Łódź to Lódz by best fit. check takes its arguments in Unicode and holds
// the folder named, through its short path, never the look-alike beside it;
// one that it can hand on in neither form (here: a folder that does not
// exist, which has no short name) is an error that names it.
struct CheckRun {
  int code;
  std::string out;
  std::string errors;
};

// check.exe under Wine with args, nothing on its input, what it prints
// into a file.
CheckRun RunCheckExe(const std::vector<std::string>& args) {
  TempFolder output;
  const fs::path printed = output.Path() / "out.txt";
  CheckRun run{};
  run.code = RunProgram(
      kWine, args, output.Path(),
      [&] {
        setenv("LC_ALL", "en_US.UTF-8", 1);
        const int none = open("/dev/null", O_RDONLY);
        const int out = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(none, 0);
        dup2(out, 1);
      },
      &run.errors);
  run.out = ReadFile(printed);
  return run;
}

CheckRun RunCheckOn(const fs::path& folder) {
  return RunCheckExe({WINDOWS_CHECK_PROGRAM, WindowsPath(folder)});
}

TEST(WineCheckArguments, AFolderWhoseNameTheCodePageLacksIsCheckedThroughItsShortPath) {
  CheckTree tree;
  const fs::path named = tree.aircraftFolder / (std::string("texture.") + kPolishTown);
  fs::rename(tree.liveryFolder, named);
  fs::create_directory(tree.aircraftFolder / (std::string("texture.") + kBestFit));
  WriteFile(tree.aircraftFolder / (std::string("texture.") + kBestFit) / "livery.ini",
            "[fltsim.0]\ntitle=Impostor\n");
  const CheckRun run = RunCheckOn(named);
  EXPECT_NE(run.code, kCheckUsage) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_NE(run.out.find("setup would put 'Jet Red Full' into [fltsim.2]"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Impostor"), std::string::npos) << run.out;
  // Its files named by the short path, in plain letters.
  EXPECT_EQ(run.out.find("L\xF3"), std::string::npos) << run.out;
}

TEST(WineCheckArguments, AFolderThatCannotBeHandedOnIsNamedInTheError) {
  CheckTree tree;
  const fs::path absent = tree.aircraftFolder / kPolishTown;
  const CheckRun run = RunCheckOn(absent);
  EXPECT_EQ(run.code, kCheckUsage);
  EXPECT_EQ(run.out, "");
  const std::string shown = WindowsPath(tree.aircraftFolder) + "\\";
  EXPECT_EQ(run.errors.rfind("check: the name " + shown, 0), 0u) << run.errors;
  EXPECT_NE(
      run.errors.find(" holds letters that this Windows cannot hand to the profile functions, and has no "
                      "short name: rename it with plain letters"),
      std::string::npos)
      << run.errors;
}

// check.exe copied into folder and started there without a folder named,
// as a simmer double-clicks it.
CheckRun RunCheckStartedIn(const fs::path& folder) {
  fs::copy_file(WINDOWS_CHECK_PROGRAM, folder / "check.exe");
  CheckRun run = RunCheckExe({WindowsPath(folder / "check.exe")});
  // Printed as text, each line ending in \r\n.
  run.out.erase(std::remove(run.out.begin(), run.out.end(), '\r'), run.out.end());
  return run;
}

// check.exe double-clicked in a livery's folder, in each state of the
// livery: the first line that the Linux program gives, files named as
// Windows names them.
class WineVerdict : public testing::TestWithParam<VerdictCase> {};

TEST_P(WineVerdict, ComesFirstAsTheLinuxProgramSaysIt) {
  const VerdictCase& c = GetParam();
  TempFolder temp;
  fs::copy(EXAMPLE_AIRCRAFT, temp.Path() / "Jet", fs::copy_options::recursive);
  const fs::path livery = temp.Path() / "Jet" / "texture.Red";
  c.arrange(livery);
  const CheckRun run = RunCheckStartedIn(livery);
  const std::string& out = run.out;
  const std::string& errors = run.errors;
  const int code = run.code;
  const std::string first = out.substr(0, out.find('\n'));
  if (c.verdict.empty()) {
    const std::string head = "check: the livery will not show as it should: ";
    ASSERT_EQ(first.rfind(head, 0), 0u) << out << errors;
    EXPECT_NE(out.find(": error: " + first.substr(head.size()) + "\n"), std::string::npos) << out;
    EXPECT_EQ(code, kCheckFailed);
    return;
  }
  std::string verdict = AsCheckExePrintsIt(c.verdict);
  if (const std::size_t at = verdict.find("{aircraft}"); at != std::string::npos)
    verdict.replace(at, 10, WindowsPath(temp.Path() / "Jet" / "aircraft.cfg"));
  EXPECT_EQ(first, verdict) << out << errors;
  EXPECT_EQ(code, c.code) << out << errors;
}

INSTANTIATE_TEST_SUITE_P(Livery, WineVerdict, testing::ValuesIn(VerdictCases()),
                         [](const testing::TestParamInfo<VerdictCase>& info) {
                           return CaseName(info.param.why);
                         });

// An aircraft whose folder is named in letters that the code page lacks:
// check.exe, reached by its short path, lists the folder of aircraft in
// Unicode and finds the aircraft's own folder by its short name, never a
// best fit that names no folder, so it never calls its own aircraft's
// folder one that cannot be listed.
TEST(WineVerdictNames, AnAircraftFolderNamedOutsideTheCodePageIsListedByItsShortName) {
  CheckTree tree;
  const fs::path named = tree.temp.Path() / kPolishTown;
  fs::rename(tree.aircraftFolder, named);
  const CheckRun run = RunCheckStartedIn(named / "texture.Red");
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
            "check: the livery is not registered yet: start setup in this folder, which registers it")
      << run.out << run.errors;
  EXPECT_EQ(run.out.find("cannot be listed"), std::string::npos) << run.out;
  EXPECT_EQ(run.code, kCheckPassed) << run.out << run.errors;
}

// The private-profile functions, as the platform has them, driven through
// the probe program; and the same operations through the program's own layer.
struct ProfileCase {
  const char* why;
  std::string file;
  std::vector<std::vector<std::string>> operations;  // R section key | W section key value
};
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.why; }

std::string ThroughWine(const ProfileCase& c, const TempFolder& temp) {
  std::string operations;
  for (const auto& op : c.operations) {
    for (std::size_t i = 0; i < op.size(); ++i) operations += (i > 0 ? "\t" : "") + op[i];
    operations += "\n";
  }
  WriteFile(temp.Path() / "operations.txt", operations);
  WriteFile(temp.Path() / "profile.ini", c.file);
  const int code =
      RunProgram(kWine,
                 {PROFILE_PROBE_PROGRAM, WindowsPath(temp.Path() / "operations.txt"),
                  WindowsPath(temp.Path() / "reads.txt"), WindowsPath(temp.Path() / "profile.ini")},
                 temp.Path());
  EXPECT_EQ(code, 0) << c.why;
  return ReadFile(temp.Path() / "reads.txt");
}

std::string ThroughLayer(const ProfileCase& c, std::string* written = nullptr) {
  ProfileFile profile(c.file);
  std::string reads;
  for (const auto& op : c.operations) {
    if (op[0] == "R") reads += std::string(profile.Read(op[1], op[2]).substr(0, 1023)) + "\n";
    if (op[0] == "W") {
      EXPECT_TRUE(profile.Write(op[1], op[2], op.size() > 3 ? op[3] : "")) << c.why;
    }
  }
  if (written != nullptr) *written = profile.Contents();
  return reads;
}

class ProfileLayerAgainstWindows : public testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileLayerAgainstWindows, ReadsTheSameValues) {
  const ProfileCase& c = GetParam();
  TempFolder temp;
  EXPECT_EQ(ThroughLayer(c), ThroughWine(c, temp)) << c.why;
}

const std::string kLong(1500, 'v');

INSTANTIATE_TEST_SUITE_P(
    Operations, ProfileLayerAgainstWindows,
    testing::Values(
        ProfileCase{"present, absent and empty keys and sections",
                    "[s]\r\nk=v\r\ne=\r\n",
                    {{"R", "s", "k"}, {"R", "s", "j"}, {"R", "t", "k"}, {"R", "s", "e"}}},
        ProfileCase{"duplicate keys and sections",
                    "[s]\r\nk=1\r\nk=2\r\n[s]\r\nj=3\r\n",
                    {{"R", "s", "k"}, {"R", "s", "j"}}},
        ProfileCase{
            "quoted values",
            "[s]\r\na=\"Jet Red\"\r\nb='Red'\r\nc=\"a\" b\"\r\nd='v\"\r\ne=\"\r\nf=\"Say \"\"hi\"\"\"\r\n",
            {{"R", "s", "a"},
             {"R", "s", "b"},
             {"R", "s", "c"},
             {"R", "s", "d"},
             {"R", "s", "e"},
             {"R", "s", "f"}}},
        ProfileCase{"blank-padded names and values", "[ s ]\r\n \t k  =  v w \t\r\n", {{"R", "s", "k"}}},
        ProfileCase{"names in other cases", "[FltSim.0]\r\nTITLE=x\r\n", {{"R", "fltsim.0", "title"}}},
        ProfileCase{"a value longer than the buffer", "[s]\r\nk=" + kLong + "\r\n", {{"R", "s", "k"}}},
        ProfileCase{"comment lines and lookalikes",
                    "[s]\r\n; k=1\r\n#h=2\r\nn = 0 // x\r\nm = v ;c\r\n",
                    {{"R", "s", "k"}, {"R", "s", "#h"}, {"R", "s", "n"}, {"R", "s", "m"}}},
        ProfileCase{"LF line ends", "[s]\nk=v\n[t]\nk=w\n", {{"R", "s", "k"}, {"R", "t", "k"}}},
        ProfileCase{"writes into an existing section",
                    "[s]\r\nk=1\r\n\r\n[t]\r\nk=2\r\n",
                    {{"W", "s", "k", "new"},
                     {"W", "s", "n", "added"},
                     {"R", "s", "k"},
                     {"R", "s", "n"},
                     {"R", "t", "k"}}},
        ProfileCase{"writes into an untitled entry",
                    "[fltsim.0]\r\ntitle=a\r\n[fltsim.1]\r\nmodel=x\r\n",
                    {{"W", "fltsim.1", "title", "b"},
                     {"W", "fltsim.1", "model", ""},
                     {"R", "fltsim.1", "title"},
                     {"R", "fltsim.1", "model"},
                     {"R", "fltsim.0", "title"}}},
        ProfileCase{"writes into a new section",
                    "[s]\r\nk=1",
                    {{"W", "t", "a", "1"},
                     {"W", "t", "b", "  padded  "},
                     {"R", "t", "a"},
                     {"R", "t", "b"},
                     {"R", "s", "k"}}},
        ProfileCase{"writes into a new file", "", {{"W", "s", "k", "v"}, {"R", "s", "k"}}}),
    [](const testing::TestParamInfo<ProfileCase>& info) { return CaseName(info.param.why); });

TEST(ProfileLayerAgainstWindows, ReadsPastAUtf8ByteOrderMarkAsWineDoesAndWindowsDoesNot) {
  // Windows takes the mark for part of the first line and misses the section
  // there; Wine and the layer read past it, and the layer keeps it.
  const ProfileCase c{
      "byte-order mark", "\xEF\xBB\xBF[s]\r\nk=v\r\n", {{"W", "s", "n", "w"}, {"R", "s", "k"}}};
  TempFolder temp;
  std::string ours;
  EXPECT_EQ(ThroughLayer(c, &ours), "v\n");
  EXPECT_EQ(ThroughWine(c, temp), "v\n");
  EXPECT_EQ(ours, "\xEF\xBB\xBF[s]\r\nk=v\r\nn=w\r\n");
}

TEST(ProfileLayerAgainstWindows, DiffersOnPurposeByKeepingTheBytesThatWineRewrites) {
  // Wine writes the whole file anew; the layer keeps every line it does not write.
  const ProfileCase c{
      "rewrite", "; note\n[s]\nk = 1\n\n[t]\nj = 2\n", {{"W", "s", "k", "3"}, {"R", "s", "k"}}};
  TempFolder temp;
  std::string ours;
  EXPECT_EQ(ThroughLayer(c, &ours), ThroughWine(c, temp));
  EXPECT_EQ(ours, "; note\n[s]\nk = 3\n\n[t]\nj = 2\n");
  const std::string wines = ReadFile(temp.Path() / "profile.ini");
  EXPECT_NE(wines, ours);
  const ProfileFile reread(wines);
  EXPECT_EQ(reread.Read("s", "k"), "3");
  EXPECT_EQ(reread.Read("t", "j"), "2");
}

std::string CommandOutput(const std::string& command) {
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return output;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;)
    output.append(chunk, got);
  return output;
}

// What a build of the source as it stands says it is: the version alone
// for the commit tagged as its release with nothing changed, else the
// version and the commit it was built from, marked where the tree differs.
std::string BuildVersion() {
  const std::string git = std::string("git -C '") + SOURCE_FOLDER + "' ";
  const bool tagged = std::system((git + "describe --tags --exact-match --match v" + PROJECT_VERSION +
                                   " HEAD >/dev/null 2>&1")
                                      .c_str()) == 0;
  const bool changed = !CommandOutput(git + "status --porcelain --untracked-files=no").empty();
  if (tagged && !changed) return PROJECT_VERSION;
  std::string commit = CommandOutput(git + "rev-parse --short=12 HEAD");
  while (!commit.empty() && commit.back() == '\n') commit.pop_back();
  return std::string(PROJECT_VERSION) + "-dev+" + commit + (changed ? ".modified" : "");
}

// Both programs that ship, setup.exe and uninstall.exe, alike.
class ShippedProgram : public testing::TestWithParam<const char*> {};

TEST_P(ShippedProgram, IsAPe32ProgramForIntel386WindowlessButForCheck) {
  const std::string headers = CommandOutput(std::string("i686-w64-mingw32-objdump -p ") + GetParam());
  EXPECT_NE(headers.find("file format pei-i386"), std::string::npos);
  EXPECT_NE(headers.find("(PE32)"), std::string::npos);
  // check prints its report: a console program.
  const bool check = std::string(GetParam()) == SHIPPED_CHECK_PROGRAM;
  EXPECT_NE(
      headers.find(check ? "Subsystem\t\t00000003\t(Windows CUI)" : "Subsystem\t\t00000002\t(Windows GUI)"),
      std::string::npos)
      << headers;
}

// Nothing but the two libraries that Windows takes from its known ones,
// never from a program's folder: every other is loaded at first use, from
// the system folder alone.
TEST_P(ShippedProgram, ImportsOnlyKernel32AndMsvcrtAtLoadTime) {
  const std::string headers = CommandOutput(std::string("i686-w64-mingw32-objdump -p ") + GetParam());
  std::set<std::string> imports;
  const std::regex dll("DLL Name: (\\S+)");
  for (std::sregex_iterator it(headers.begin(), headers.end(), dll), end; it != end; ++it)
    imports.insert((*it)[1]);
  EXPECT_EQ(imports, (std::set<std::string>{"KERNEL32.dll", "msvcrt.dll"}));
}

TEST_P(ShippedProgram, CarriesItsIconAndTheAsInvokerManifest) {
  const std::string resources = CommandOutput(std::string("i686-w64-mingw32-windres -O rc -i ") + GetParam());
  // Each image of the icon group: "width height colors pad" in octal escapes.
  std::set<int> sizes;
  const std::regex image("\"\\\\(\\d{3})\\\\(\\d{3})\\\\000\\\\000\", 1, 32,");
  for (std::sregex_iterator it(resources.begin(), resources.end(), image), end; it != end; ++it) {
    EXPECT_EQ((*it)[1], (*it)[2]);
    sizes.insert(std::stoi((*it)[1], nullptr, 8));
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 32, 48}));
  EXPECT_NE(resources.find("1 14 /* RT_GROUP_ICON */"), std::string::npos);
  const std::string manifestHeader = "1 24 /* RT_MANIFEST */";
  const std::size_t manifest = resources.find(manifestHeader);
  ASSERT_NE(manifest, std::string::npos);
  EXPECT_EQ(resources.find("/* RT_MANIFEST */", manifest + manifestHeader.size()), std::string::npos)
      << "two manifests";
  EXPECT_NE(resources.find("requestedExecutionLevel level=\"\"asInvoker\"\"", manifest), std::string::npos);
  EXPECT_NE(resources.find("supportedOS Id=", manifest), std::string::npos);
}

TEST_P(ShippedProgram, TellsWhatItIsAndItsVersionInItsResources) {
  const std::string program = GetParam();
  const std::string name = program == SHIPPED_SETUP_PROGRAM   ? "setup"
                           : program == SHIPPED_CHECK_PROGRAM ? "check"
                                                              : "uninstall";
  const std::string description = name == "setup"   ? "Registers a livery with its aircraft"
                                  : name == "check" ? "Checks a livery before it ships"
                                                    : "Takes a livery out of its aircraft";
  const std::string resources = CommandOutput(std::string("i686-w64-mingw32-windres -O rc -i ") + GetParam());
  const std::string version = PROJECT_VERSION;
  const std::string carried = BuildVersion();
  std::string numbers = version;
  for (char& c : numbers)
    if (c == '.') c = ',';
  const std::regex fileVersion("FILEVERSION ([0-9, ]+)");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(resources, found, fileVersion)) << resources;
  std::string given = found[1];
  given.erase(std::remove(given.begin(), given.end(), ' '), given.end());
  EXPECT_EQ(given, numbers + ",0");
  for (const std::string& value :
       {"\"FileDescription\", \"" + description + "\"", "\"FileVersion\", \"" + carried + "\"",
        "\"ProductVersion\", \"" + carried + "\"", "\"OriginalFilename\", \"" + name + ".exe\"",
        "\"InternalName\", \"" + name + "\"", std::string("\"ProductName\", \"Livery registration\""),
        std::string("\"LegalCopyright\", \"")})
    EXPECT_NE(resources.find(value), std::string::npos) << value << "\n" << resources;
  // The manifest, as windres prints it, doubles its quotes.
  EXPECT_NE(resources.find("<description>" + description + "</description>"), std::string::npos);
  EXPECT_NE(resources.find("name=\"\"LiveryRegistration." + name + "\"\" version=\"\"" + version + ".0\"\""),
            std::string::npos)
      << resources;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ShippedProgram,
    testing::Values(SHIPPED_SETUP_PROGRAM, SHIPPED_UNINSTALL_PROGRAM, SHIPPED_CHECK_PROGRAM),
    [](const testing::TestParamInfo<const char*>& info) {
      return std::string(info.index == 0 ? "Setup" : info.index == 1 ? "Uninstall" : "Check");
    });

}  // namespace
