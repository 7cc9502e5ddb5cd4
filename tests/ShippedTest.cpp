// The shipped program itself, the 32-bit setup.exe, run by the 32-bit Wine
// through the emulator. Each run costs about a minute, so these are a few
// telling cases, each a test of its own, in one prefix made for the whole
// stage (shipped-prefix.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "CheckCases.h"
#include "Registration.h"
#include "RegistrationCases.h"
#include "TestSupport.h"

namespace {

const Program kShipped{SHIPPED_SETUP_PROGRAM, "setup.exe", {"/usr/lib/wine/wine"}};
const Program kNative{SETUP_PROGRAM, "setup", {}};

// The environment that shipped-prefix.sh made the prefix in.
class ShippedPrefix : public testing::Environment {
 public:
  void SetUp() override {
    setenv("WINEPREFIX", SHIPPED_PREFIX, 1);
    setenv("WINESERVER", "/usr/lib/wine/wineserver64", 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("QEMU_RESERVED_VA", "0xffff0000", 1);
    unsetenv("DISPLAY");
    ASSERT_TRUE(fs::exists(fs::path(SHIPPED_PREFIX) / "drive_c/windows/syswow64/kernel32.dll"))
        << "no 32-bit prefix: run the whole stage through ctest";
  }
};

const testing::Environment* const kShippedPrefix = testing::AddGlobalTestEnvironment(new ShippedPrefix);

const RunCase& NamedRunCase(const char* why) {
  for (const RunCase& c : RunCases())
    if (std::strcmp(c.why, why) == 0) return c;
  throw std::runtime_error(std::string("no run case ") + why);
}

const FailureCase& NamedFailureCase(const char* why) {
  for (const FailureCase& c : FailureCases())
    if (c.why == why) return c;
  throw std::runtime_error(std::string("no failure case ") + why);
}

TEST(ShippedProgram, RegistersTheWorkedExampleAsTheLinuxProgramDoes) {
  const RunCase& c = NamedRunCase("the worked example");
  const std::string windows = ExpectSucceeds(kShipped, c);
  AircraftTree native(kNative, c.aircraft, c.livery);
  ASSERT_EQ(native.Run(), kRegistered);
  EXPECT_EQ(EntryValues(windows), EntryValues(ReadFile(native.Config())));
  EXPECT_EQ(EntryValues(windows), EntryValues(c.expected));
}

TEST(ShippedProgram, ChangesNothingOnASecondRun) {
  ExpectSucceeds(kShipped, NamedRunCase("a second run changes nothing"));
}

TEST(ShippedProgram, RefusesAMissingLiveryDescription) {
  ExpectFailureLeavesTheAircraftAsItWas(kShipped, NamedFailureCase("livery.ini absent"));
}

TEST(ShippedProgram, RefusesAReadOnlyConfiguration) {
  ExpectFailureLeavesTheAircraftAsItWas(kShipped, NamedFailureCase("aircraft.cfg read-only"));
}

TEST(ShippedProgram, UninstallTakesTheLiveryOutAgain) {
  const Program uninstall{SHIPPED_UNINSTALL_PROGRAM, "uninstall.exe", {"/usr/lib/wine/wine"}, "uninstall"};
  const RunCase& c = RemovalCases().front();
  EXPECT_EQ(ExpectSucceeds(uninstall, c), c.expected);
}

TEST(ShippedProgram, CheckPassesACleanLiveryAndShowsWhatSetupWouldWrite) {
  const Program check{SHIPPED_CHECK_PROGRAM, "check.exe", {"/usr/lib/wine/wine"}, "check"};
  ExpectCheckFinds(check, CheckCases().front(), [](const fs::path& path) { return WindowsPath(path); });
}

TEST(ShippedProgram, LoadsNoLibraryPlantedBesideIt) {
  // Libraries of system names beside the program, each of which would mark
  // a file if it were loaded.
  const RunCase& c = NamedRunCase("the worked example");
  AircraftTree tree(kShipped, c.aircraft, c.livery);
  for (const char* name : {"shcore.dll", "version.dll", "uxtheme.dll", "shell32.dll", "advapi32.dll",
                           "userenv.dll", "cryptbase.dll", "profapi.dll"})
    fs::copy_file(SHIPPED_PLANTED_LIBRARY, tree.liveryFolder / name);
  // The proof that the plant works in this Wine: a 32-bit program that
  // takes no care, beside the same library, loads it. Run at the same time
  // as setup.exe, as each emulated start costs most of a minute.
  TempFolder careless;
  fs::copy_file(SHIPPED_PLANTED_LIBRARY, careless.Path() / "shcore.dll");
  fs::copy_file(fs::path(SHIPPED_PLANTED_LIBRARY).parent_path() / "library_loader.exe",
                careless.Path() / "library_loader.exe");
  const std::string carelessMark = WindowsPath(careless.Path() / "loaded.txt");
  int loader = -1;
  std::thread control([&] {
    loader =
        RunProgram("/usr/lib/wine/wine", {(careless.Path() / "library_loader.exe").string(), "shcore.dll"},
                   careless.Path(), [&] { setenv("PLANTED_MARK", carelessMark.c_str(), 1); });
  });
  TempFolder marks;
  const std::string mark = WindowsPath(marks.Path() / "loaded.txt");
  EXPECT_EQ(tree.Run([&] { setenv("PLANTED_MARK", mark.c_str(), 1); }), kRegistered);
  control.join();
  EXPECT_EQ(loader, 0) << "the careless program could not load the planted library";
  const fs::path loaded = careless.Path() / "loaded.txt";
  EXPECT_TRUE(fs::exists(loaded) && ReadFile(loaded).find("shcore.dll") != std::string::npos)
      << "the planted library marked nothing where it was loaded";
  EXPECT_EQ(EntryValues(ReadFile(tree.Config())), EntryValues(c.expected));
  EXPECT_FALSE(fs::exists(marks.Path() / "loaded.txt")) << ReadFile(marks.Path() / "loaded.txt");
}

TEST(ShippedProgram, NeverTakesTheSecondByteOfADoubleByteCharacterForASeparator) {
  ExpectRegisteredUnderADoubleByteName(kShipped);
}

}  // namespace
