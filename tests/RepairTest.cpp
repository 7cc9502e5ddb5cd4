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

// A texture folder that came with a text to paste, check started in it
// without a folder named, as a simmer double-clicks it: the first line says
// where its author's entry stands and that check --fix registers it, or why
// it cannot; once registered, that the simulator will list it.
struct AuthorVerdictCase {
  const char* why;
  std::string text;             // the author's text
  std::string where;            // under the jet's folder
  std::string verdict;          // {jet} for the jet's folder
  int code;
  bool registered = false;      // check --fix first
};
void PrintTo(const AuthorVerdictCase& c, std::ostream* os) { *os << c.why; }

class AuthorVerdict : public testing::TestWithParam<AuthorVerdictCase> {};

TEST_P(AuthorVerdict, ComesFirst) {
  const AuthorVerdictCase& c = GetParam();
  Simulator sim;
  Simulator::MakeAircraft(sim.jet, std::string(kWhite) + kBlue + Green("[fltsim.2]"));
  const fs::path livery = sim.jet / "texture.Red";
  fs::create_directories(livery);
  WriteFile(livery / "Jet_T.dds", "red");
  WriteFile(sim.jet / c.where, c.text);
  if (c.registered) {
    ASSERT_EQ(RunCheck({"--fix", livery.string()}).code, 0);
  }
  fs::copy_file(CHECK_PROGRAM, livery / "check");
  const auto before = TreeBytes(sim.temp.Path());
  const Printed printed = RunCheckProgram(livery / "check", {});
  std::string verdict = c.verdict;
  for (std::size_t at; (at = verdict.find("{jet}")) != std::string::npos;) verdict.replace(at, 5, sim.jet.string());
  EXPECT_EQ(printed.out.substr(0, printed.out.find('\n')), verdict) << printed.out;
  EXPECT_EQ(printed.code, c.code) << printed.out;
  EXPECT_EQ(TreeBytes(sim.temp.Path()), before);
}

const std::string kRedEntry = "[fltsim.X]\ntitle=Jet Red\nsim=Jet\nmodel=\ntexture=Red\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, AuthorVerdict,
    testing::Values(
        AuthorVerdictCase{"its entry in the folder's own text", "Jet Red\n\nPaste:\n\n" + kRedEntry,
                          "texture.Red/readme.txt",
                          "check: the livery is not registered yet: its entry is in readme.txt, line 5; check --fix "
                          "registers it",
                          0},
        AuthorVerdictCase{"its entry in the aircraft's folder", kRedEntry, "Red.txt",
                          "check: the livery is not registered yet: its entry is in {jet}/Red.txt, line 1; check "
                          "--fix registers it",
                          0},
        AuthorVerdictCase{"its entry refused", Replaced(kRedEntry, "Jet Red", "Jet Blue"), "texture.Red/readme.txt",
                          "check: the livery is not registered yet: its entry is in readme.txt, line 1, but check "
                          "--fix cannot register it: its title 'Jet Blue' is that of [fltsim.1], which the aircraft "
                          "shows already; give it a title of its own in {jet}/texture.Red/readme.txt:1",
                          1},
        AuthorVerdictCase{"its entry registered", kRedEntry, "texture.Red/readme.txt",
                          "check: the livery is registered, in [fltsim.3] of {jet}/aircraft.cfg: the simulator will "
                          "list it",
                          0, true},
        AuthorVerdictCase{"no entry for it: livery.ini missing, as it was", Replaced(kRedEntry, "=Red", "=Sky"),
                          "texture.Red/readme.txt",
                          "check: the livery will not show as it should: livery.ini is missing or is not a readable "
                          "file",
                          1}),
    [](const testing::TestParamInfo<AuthorVerdictCase>& info) { return CaseName(info.param.why); });

// On a folder of aircraft, each texture folder's note at its place among
// the aircraft's findings, in the order of the folders' names, though a
// title that a later aircraft shows is known only once that one is read.
TEST(AuthorNotes, StandInFolderOrderOnceEveryAircraftIsRead) {
  Simulator sim;
  Simulator::MakeAircraft(sim.jet, std::string(kWhite) + kBlue + Green("[fltsim.2]"));
  Simulator::MakeAircraft(sim.prop, "[fltsim.0]\ntitle=Jet Dawn\nsim=Jet\nmodel=\ntexture=White\n");
  for (const auto& [folder, title] : {std::pair<std::string, std::string>{"Dawn", "Jet Dawn"},
                                      {"Red", "Jet Red"},
                                      {"Sky", "Jet Blue"}}) {
    fs::create_directories(sim.jet / ("texture." + folder));
    WriteFile(sim.jet / ("texture." + folder) / "Jet_T.dds", folder);
    WriteFile(sim.jet / ("texture." + folder) / "readme.txt",
              "[fltsim.X]\ntitle=" + title + "\nsim=Jet\nmodel=\ntexture=" + folder + "\n");
  }
  const Printed printed = RunCheck({sim.planes.string()});
  EXPECT_EQ(printed.code, 0) << printed.out;
  const std::string jet = sim.jet.string();
  const std::string expected[] = {
      jet + "/texture.Dawn: note: no entry of aircraft.cfg names this texture folder, nor a texture.cfg's fallback; "
            "its author's entry stands in " + jet + "/texture.Dawn/readme.txt:1, 'Jet Dawn', but it cannot be "
            "registered: its title 'Jet Dawn' is one that " + (sim.prop / "aircraft.cfg").string() +
            " shows already",
      jet + "/texture.Red: note: no entry of aircraft.cfg names this texture folder, nor a texture.cfg's fallback; "
            "its author's entry stands in " + jet + "/texture.Red/readme.txt:1, 'Jet Red': check --fix " + jet +
            "/texture.Red registers it as [fltsim.3]\n",
      jet + "/texture.Sky: note: no entry of aircraft.cfg names this texture folder, nor a texture.cfg's fallback; "
            "its author's entry stands in " + jet + "/texture.Sky/readme.txt:1, 'Jet Blue', but it cannot be "
            "registered: its title 'Jet Blue' is that of [fltsim.1], which the aircraft shows already",
      jet + "/aircraft.cfg: 3 entries read"};
  std::size_t at = 0;
  for (const std::string& line : expected) {
    const std::size_t found = printed.out.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << printed.out;
    at = found + line.size();
  }
}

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
