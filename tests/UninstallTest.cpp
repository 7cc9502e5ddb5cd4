// The companion program that takes a livery out again, copied into an
// aircraft's folder and started from elsewhere.
#include <gtest/gtest.h>

#include <string>

#include "Registration.h"
#include "RegistrationCases.h"
#include "TestSupport.h"

namespace {

const Program kUninstall{UNINSTALL_PROGRAM, "uninstall", {}, "uninstall"};
const Program kSetup{SETUP_PROGRAM, "setup", {}};

class Removal : public testing::TestWithParam<RunCase> {};

TEST_P(Removal, TakesTheLiveryOutAndClosesTheGap) {
  const RunCase& c = GetParam();
  EXPECT_EQ(ExpectSucceeds(kUninstall, c), c.expected) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Entries, Removal, testing::ValuesIn(RemovalCases()),
                         [](const testing::TestParamInfo<RunCase>& info) {
                           return CaseName(info.param.why);
                         });

// Files that end with a line end, and what setup followed by uninstall
// gives back of them: their original bytes.
struct Original {
  const char* why;
  std::string bytes;
};
void PrintTo(const Original& o, std::ostream* os) { *os << o.why; }

class RoundTrip : public testing::TestWithParam<Original> {};

TEST_P(RoundTrip, UninstallAfterSetupGivesBackTheOriginalBytes) {
  const std::string& original = GetParam().bytes;
  AircraftTree tree(kSetup, original, kRedLivery);
  fs::copy_file(kUninstall.built, tree.liveryFolder / kUninstall.name);
  ASSERT_EQ(tree.Run(), kRegistered);
  ASSERT_NE(ReadFile(tree.Config()), original);
  EXPECT_EQ(RunProgram(tree.liveryFolder / kUninstall.name, {}, tree.elsewhere), kRegistered);
  EXPECT_EQ(ReadFile(tree.Config()), original);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RoundTrip,
    testing::Values(Original{"the worked example", kThreeEntries},
                    Original{
                        "written by hand for the Windows functions, with a mark, comments and CRLF",
                        "\xEF\xBB\xBF; Jet\r\n[General]\r\natc_type = JET\r\n\r\n[FLTSIM.0]  // white\r\n"
                        "Title = Jet White\r\n\r\n[fltsim.1]\r\ntitle=Jet Blue\r\n[Weight]\r\nmax=1\r\n"}),
    [](const testing::TestParamInfo<Original>& info) { return CaseName(info.param.why); });

// An entry of the livery's title whose texture names another livery's
// folder is that livery's, and stays.
class AnothersEntry : public testing::TestWithParam<TakenCase> {};

TEST_P(AnothersEntry, StaysAndIsNamed) { ExpectAnothersEntryKept(kUninstall, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Textures, AnothersEntry, testing::ValuesIn(TakenCases()),
                         [](const testing::TestParamInfo<TakenCase>& info) {
                           return CaseName(info.param.why);
                         });

class RemovalFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(RemovalFailure, LeavesTheAircraftAsItWas) {
  ExpectFailureLeavesTheAircraftAsItWas(kUninstall, GetParam(), RemovalCases().front().aircraft);
}

INSTANTIATE_TEST_SUITE_P(Causes, RemovalFailure, testing::ValuesIn(FailureCases()),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return CaseName(info.param.why);
                         });

// Windows finds a file without regard to case, and real aircraft ship
// Aircraft.cfg: here too the exact name comes first, else the one other
// spelling, which the new file keeps; several other spellings, and none
// exact, are refused with the code of a missing file, and nothing changes.
TEST(SetupAndUninstall, FindTheirFilesInAnyCaseAndRefuseSeveralSpellings) {
  AircraftTree tree(kSetup, kThreeEntries, kRedLivery);
  fs::copy_file(UNINSTALL_PROGRAM, tree.liveryFolder / "uninstall");
  const fs::path spelled = tree.aircraftFolder / "Aircraft.cfg";
  fs::rename(tree.Config(), spelled);
  fs::rename(tree.liveryFolder / "livery.ini", tree.liveryFolder / "LIVERY.INI");
  ASSERT_EQ(tree.Run(), kRegistered);
  EXPECT_FALSE(fs::exists(tree.Config()));
  EXPECT_NE(ReadFile(spelled).find("title=Jet Red 2D"), std::string::npos);
  EXPECT_EQ(RunProgram(tree.liveryFolder / "uninstall", {}, tree.elsewhere), kRegistered);
  EXPECT_EQ(ReadFile(spelled), kThreeEntries);

  // The exact name wins over another spelling beside it.
  WriteFile(tree.Config(), kThreeEntries);
  ASSERT_EQ(tree.Run(), kRegistered);
  EXPECT_EQ(ReadFile(spelled), kThreeEntries);
  EXPECT_NE(ReadFile(tree.Config()).find("title=Jet Red 2D"), std::string::npos);

  fs::remove(tree.Config());
  WriteFile(tree.aircraftFolder / "AIRCRAFT.CFG", kThreeEntries);
  const auto before = ListTree(tree.temp.Path());
  std::string errors;
  EXPECT_EQ(tree.Run({}, &errors), kAircraftMissing);
  EXPECT_EQ(errors,
            "setup: several files one folder up are named aircraft.cfg in different case, and none "
            "exactly so (" +
                tree.Config().string() + "): keep the aircraft's own file and delete the others\n");
  EXPECT_EQ(ReadFile(spelled), kThreeEntries);
  EXPECT_EQ(ListTree(tree.temp.Path()), before);

  WriteFile(tree.liveryFolder / "Livery.ini", kRedLivery);
  errors.clear();
  EXPECT_EQ(tree.Run({}, &errors), kLiveryMissing);
  EXPECT_NE(errors.find("several files beside the program are named livery.ini in different case"),
            std::string::npos)
      << errors;
}

}  // namespace
