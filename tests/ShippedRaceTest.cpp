// Two liveries' setup at once with the shipped 32-bit setup.exe, started a
// moment apart by the 32-bit launcher, all of it under the emulated Wine in
// the stage's prefix (ShippedTest.cpp sets it up): the shipped build takes
// its turn as the 64-bit twin does (WindowsRaceTest.cpp runs the races many
// times), so both end 0 with both liveries' entries, in one order or the
// other. A round takes from 2 to 4 minutes here, so there is one, both runs
// started at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "Registration.h"
#include "RegistrationCases.h"
#include "TestSupport.h"

namespace {

const RaceLivery kRed{"RedLivery", "Jet Red", "Red"};
const RaceLivery kSilver{"SilverLivery", "Jet Silver", "Silver"};

TEST(ShippedRace, TwoLiveriesSetupAtOnceBothRegister) {
  TempFolder temp;
  const fs::path aircraft = temp.Path() / "Jet";
  for (const RaceLivery* livery : {&kRed, &kSilver}) {
    fs::create_directories(aircraft / livery->folder);
    WriteFile(aircraft / livery->folder / "livery.ini", livery->Ini());
    fs::copy_file(SHIPPED_SETUP_PROGRAM, aircraft / livery->folder / "setup.exe");
  }
  WriteFile(aircraft / "aircraft.cfg", kThreeEntries);
  const auto names = ListTree(aircraft);
  const fs::path printed = temp.Path() / "codes";
  std::string errors;
  const int launched = RunProgram(
      "/usr/lib/wine/wine",
      {SHIPPED_RACE_LAUNCHER_PROGRAM, "0", WindowsPath(aircraft / kRed.folder / "setup.exe"),
       WindowsPath(aircraft / kSilver.folder / "setup.exe")},
      temp.Path(),
      [&] {
        const int out = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
      },
      &errors);
  ASSERT_EQ(launched, 0) << errors;
  std::istringstream codes(ReadFile(printed));
  int redCode = -1, silverCode = -1;
  codes >> redCode >> silverCode;
  EXPECT_EQ(redCode, kRegistered) << errors;
  EXPECT_EQ(silverCode, kRegistered) << errors;
  EXPECT_EQ(errors, "");
  const std::string after = ReadFile(aircraft / "aircraft.cfg");
  const std::string redFirst = kThreeEntries + kRed.Entries(3) + kSilver.Entries(5);
  const std::string silverFirst = kThreeEntries + kSilver.Entries(3) + kRed.Entries(5);
  EXPECT_TRUE(after == redFirst || after == silverFirst) << SameBytes(after, redFirst).message();
  EXPECT_EQ(ListTree(aircraft), names);
}

}  // namespace
