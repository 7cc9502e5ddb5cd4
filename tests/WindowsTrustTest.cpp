// Libraries planted beside the Windows programs under system libraries'
// names, as anyone able to write to a livery's folder could plant them:
// no program loads one, the elevated run included, and each still does its
// work. kernel32.dll and msvcrt.dll, the programs' load-time imports, are
// not planted: Windows takes them from its known libraries and never from a
// program's folder, where Wine would.
#include <gtest/gtest.h>

#include "CheckCases.h"
#include "Registration.h"
#include "RegistrationCases.h"
#include "TestSupport.h"

namespace {

const char* const kWine = "/usr/lib/wine/wine64";

constexpr const char* kPlantedNames[] = {
    "shcore.dll",   "version.dll",  "uxtheme.dll",  "dwmapi.dll",   "cryptbase.dll", "profapi.dll",
    "userenv.dll",  "wtsapi32.dll", "propsys.dll",  "sspicli.dll",  "bcrypt.dll",    "cryptsp.dll",
    "rsaenh.dll",   "powrprof.dll", "msasn1.dll",   "ntmarta.dll",  "secur32.dll",   "netapi32.dll",
    "winhttp.dll",  "wininet.dll",  "iertutil.dll", "urlmon.dll",   "dbghelp.dll",   "ole32.dll",
    "oleaut32.dll", "comctl32.dll", "shlwapi.dll",  "setupapi.dll", "cfgmgr32.dll",  "winmm.dll",
    "mpr.dll",      "dnsapi.dll",   "iphlpapi.dll", "apphelp.dll",  "cabinet.dll",   "msimg32.dll",
    "crypt32.dll",  "wintrust.dll", "shell32.dll",  "advapi32.dll", "imm32.dll",     "windowscodecs.dll",
};

// The planted libraries in folder; each that is loaded writes its path into mark.
void Plant(const fs::path& folder, const fs::path& library) {
  for (const char* name : kPlantedNames) fs::copy_file(library, folder / name);
}

// Where the planted libraries say they were loaded, and how to tell the
// programs: the mark file, outside the tree.
struct Marks {
  TempFolder folder;
  fs::path file = folder.Path() / "loaded.txt";
  std::function<void()> Told() const {
    const std::string path = WindowsPath(file);
    return [path] { setenv("PLANTED_MARK", path.c_str(), 1); };
  }
  std::string Loaded() const { return fs::exists(file) ? ReadFile(file) : ""; }
};

TEST(WinePlantedLibraries, AreFoundByAProgramThatTakesNoCare) {
  // The fixture's proof: a bare load finds the planted library first.
  TempFolder folder;
  Plant(folder.Path(), PLANTED_LIBRARY);
  fs::copy_file(LIBRARY_LOADER_PROGRAM, folder.Path() / "library_loader.exe");
  const Marks marks;
  EXPECT_EQ(RunProgram(kWine, {(folder.Path() / "library_loader.exe").string(), "shcore.dll"}, folder.Path(),
                       marks.Told()),
            0);
  EXPECT_NE(marks.Loaded().find("shcore.dll"), std::string::npos) << marks.Loaded();
}

struct PlantedRun {
  const char* why;
  Program program;
};
void PrintTo(const PlantedRun& c, std::ostream* os) { *os << c.why; }

class WinePlantedLibrariesBeside : public testing::TestWithParam<PlantedRun> {};

TEST_P(WinePlantedLibrariesBeside, NoneIsLoadedAndTheRunDoesItsWork) {
  const Program& program = GetParam().program;
  const bool setup = program.calledAs == "setup";
  const RunCase& c = setup ? RunCases().front() : RemovalCases().front();
  AircraftTree tree(program, c.aircraft, c.livery);
  Plant(tree.liveryFolder, PLANTED_LIBRARY);
  const Marks marks;
  std::string errors;
  EXPECT_EQ(tree.Run(marks.Told(), &errors), kRegistered) << errors;
  EXPECT_EQ(EntryValues(ReadFile(tree.Config())), EntryValues(c.expected));
  EXPECT_EQ(marks.Loaded(), "");
}

// The builds that play a user who is not elevated are refused their first
// write and start themselves again elevated.
INSTANTIATE_TEST_SUITE_P(
    Programs, WinePlantedLibrariesBeside,
    testing::Values(
        PlantedRun{"setup", {WINDOWS_SETUP_PROGRAM, "setup.exe", {kWine}}},
        PlantedRun{"uninstall", {WINDOWS_UNINSTALL_PROGRAM, "uninstall.exe", {kWine}, "uninstall"}},
        PlantedRun{"setupElevatedRun", {WINDOWS_UNELEVATED_PROGRAM, "setup.exe", {kWine}}},
        PlantedRun{"uninstallElevatedRun",
                   {WINDOWS_UNINSTALL_UNELEVATED_PROGRAM, "uninstall.exe", {kWine}, "uninstall"}}),
    [](const testing::TestParamInfo<PlantedRun>& info) { return std::string(info.param.why); });

TEST(WinePlantedLibraries, NoneIsLoadedByCheck) {
  CheckTree tree;
  fs::copy_file(WINDOWS_CHECK_PROGRAM, tree.liveryFolder / "check.exe");
  Plant(tree.liveryFolder, PLANTED_LIBRARY);
  const Marks marks;
  const auto told = marks.Told();
  // Without a folder: the one it sits in, among the planted libraries.
  EXPECT_EQ(RunProgram(kWine, {(tree.liveryFolder / "check.exe").string()}, tree.temp.Path(),
                       [&] {
                         told();
                         freopen("/dev/null", "r", stdin);
                         freopen("/dev/null", "w", stdout);
                       }),
            0);
  EXPECT_EQ(marks.Loaded(), "");
}

TEST(WineSystemLibraries, OneThatCannotBeLoadedIsARefusalWithItsLineNeverACrash) {
  // A user who is not elevated, refused the write in a protected folder,
  // where neither the rights' library nor the shell's can be loaded: the
  // run cannot ask for the elevated run and ends as refused.
  const Program unelevated{WINDOWS_UNELEVATED_PROGRAM, "setup.exe", {kWine}};
  AircraftTree tree(unelevated, kThreeEntries, kRedLivery);
  const auto files = ListTree(tree.temp.Path());
  std::string errors;
  EXPECT_EQ(tree.Run([] { setenv("PLAY_NO_SYSTEM_LIBRARIES", "1", 1); }, &errors), kAircraftNotWritable);
  EXPECT_EQ(errors.rfind("setup: aircraft.cfg is read-only, or its new version could not be written (", 0),
            0u)
      << errors;
  EXPECT_EQ(ReadFile(tree.Config()), kThreeEntries);
  EXPECT_EQ(ListTree(tree.temp.Path()), files);
}

}  // namespace
