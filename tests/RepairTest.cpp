// check --diff and check --fix on a simulator's folder: every byte of the
// tree before and after, the backup, what --diff shows against what --fix
// then does, a second --fix that changes nothing, and check afterwards.
#include <gtest/gtest.h>

#include "CheckCases.h"
#include "RepairCases.h"
#include "TestSupport.h"

namespace {

Printed RunCheck(const std::vector<std::string>& args) { return RunCheckProgram(CHECK_PROGRAM, args); }

class Repair : public testing::TestWithParam<RepairCase> {};

TEST_P(Repair, ShowsThenFixesExactlyThatAndOnce) {
  ExpectRepairs(Program{CHECK_PROGRAM, "check", {}, "check"}, GetParam(),
                [](const fs::path& path) { return path.string(); });
}

INSTANTIATE_TEST_SUITE_P(Cases, Repair, testing::ValuesIn(RepairCases()),
                         [](const testing::TestParamInfo<RepairCase>& info) {
                           return CaseName(info.param.why);
                         });

// A backup never overwrites an earlier one: the next takes a name of its own.
TEST(RepairBackup, KeepsEveryEarlierBackup) {
  Simulator sim;
  const std::string gap = std::string(kWhite) + kBlue + Green("[fltsim.3]");
  Simulator::MakeAircraft(sim.jet, gap);
  WriteFile(sim.jet / "aircraft.cfg.backup", "an earlier backup");
  EXPECT_EQ(RunCheck({"--fix", sim.jet.string()}).code, 0);
  EXPECT_EQ(ReadFile(sim.jet / "aircraft.cfg.backup"), "an earlier backup");
  EXPECT_EQ(ReadFile(sim.jet / "aircraft.cfg.backup-2"), gap);
}

// A folder of aircraft is fixed one aircraft's turn at a time: where a run
// of setup holds one aircraft's turn past the wait, that aircraft is left
// as it is and said (7), and the others are fixed.
TEST(RepairTurn, IsTakenAtEachAircraftOfAFolder) {
  Simulator sim;
  const std::string jetGap = std::string(kWhite) + kBlue + Green("[fltsim.3]");
  const std::string propGap =
      Replaced(Replaced(Replaced(jetGap, "Jet White", "Prop White"), "Jet Blue", "Prop Blue"), "Jet Green",
               "Prop Green");
  Simulator::MakeAircraft(sim.jet, jetGap);
  Simulator::MakeAircraft(sim.prop, propGap);
  // setup, stopped with the prop's turn in hand (a build for the tests).
  SteppedRun holder(sim.AddLivery(sim.prop), SETUP_STEPS_PROGRAM, "setup", "turn");
  ASSERT_TRUE(holder.Stopped()) << "setup ended with " << holder.Ended() << " before its turn";
  const Printed fixed = RunCheck({"--fix", sim.planes.string()});
  holder.Kill();
  EXPECT_EQ(fixed.code, 7) << fixed.out;
  EXPECT_EQ(ReadFile(sim.jet / "aircraft.cfg"), std::string(kWhite) + kBlue + Green("[fltsim.2]"))
      << fixed.out;
  EXPECT_EQ(ReadFile(sim.prop / "aircraft.cfg"), propGap) << fixed.out;
  EXPECT_NE(fixed.out.find((sim.prop / "aircraft.cfg").string() + ": error: not fixed: another run"),
            std::string::npos)
      << fixed.out;
}

}  // namespace
