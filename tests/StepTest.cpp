// The native programs stopped at a named step of their run (the builds for
// the tests, ReachStep in Platform.h), so that what happens at that very
// moment happens every time: another program's save just before the
// replace, a kill at each step, a run that waits for another's turn.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Registration.h"
#include "RegistrationCases.h"
#include "TestSupport.h"

namespace {

// The worked example's aircraft once registered, by the tests' own rule.
std::string Registered() { return RunCases().front().expected; }

// Which program a row runs, and the aircraft before and after its run.
struct Role {
  const char* name;
  const char* steps;  // the build that stops at steps
  const char* shipped;
  std::string before;
  std::string after;
};

const Role& SetupRole() {
  static const Role role{"setup", SETUP_STEPS_PROGRAM, SETUP_PROGRAM, kThreeEntries, Registered()};
  return role;
}
const Role& UninstallRole() {
  static const Role role{"uninstall", UNINSTALL_STEPS_PROGRAM, UNINSTALL_PROGRAM, Registered(),
                         kThreeEntries};
  return role;
}

// An aircraft with the red livery's folder, its program in place.
struct StepTree {
  TempFolder temp;
  fs::path aircraftFolder = temp.Path() / "Jet";
  fs::path liveryFolder = aircraftFolder / "RedLivery";
  explicit StepTree(const std::string& aircraft) {
    fs::create_directories(liveryFolder);
    WriteFile(Config(), aircraft);
    WriteFile(liveryFolder / "livery.ini", kRedLivery);
  }
  fs::path Config() const { return aircraftFolder / "aircraft.cfg"; }
};

// Another program's save, made while the run stands at a step before its
// replace: the save stands, the run ends with 6 and says so.
struct OtherSave {
  const char* why;
  void (*save)(const fs::path& aircraft, const std::string& theirs);
};

void SavedByRename(const fs::path& aircraft, const std::string& theirs) {
  const fs::path saved = aircraft.parent_path() / "editor-save.tmp";
  WriteFile(saved, theirs);
  fs::rename(saved, aircraft);
}

// Rewritten where it stands, as long as it was, its modification time set
// back: a copy that keeps times. Only the change time tells.
void RewrittenWithItsTimeSetBack(const fs::path& aircraft, const std::string& theirs) {
  struct stat before {};
  ASSERT_EQ(stat(aircraft.c_str(), &before), 0);
  WriteFile(aircraft, theirs);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, aircraft.c_str(), times, 0), 0);
}

struct SaveCase {
  const Role& (*role)();
  const char* step;
  OtherSave other;
};
void PrintTo(const SaveCase& c, std::ostream* os) {
  *os << c.role().name << " at " << c.step << ", " << c.other.why;
}

class AnotherProgramsSave : public testing::TestWithParam<SaveCase> {};

TEST_P(AnotherProgramsSave, StandsAndTheRunEndsWithSix) {
  const SaveCase& c = GetParam();
  const Role& role = c.role();
  StepTree tree(role.before);
  const auto names = ListTree(tree.temp.Path());
  // Their version, as long as the one the run read, a byte changed.
  std::string theirs = role.before;
  theirs[theirs.find("Jet White")] = 'j';
  SteppedRun run(tree.liveryFolder, role.steps, role.name, c.step);
  ASSERT_TRUE(run.Stopped()) << "the run ended with " << run.Ended() << " before " << c.step;
  c.other.save(tree.Config(), theirs);
  std::string line;
  EXPECT_EQ(run.Finish(line), kAircraftChanged);
  EXPECT_EQ(line, std::string(role.name) + ": another program changed aircraft.cfg while this one ran (" +
                      tree.Config().string() + "): close the other program, then run again\n");
  EXPECT_EQ(ReadFile(tree.Config()), theirs);
  auto after = ListTree(tree.temp.Path());
  after.erase(std::remove(after.begin(), after.end(), "Jet/RedLivery/" + std::string(role.name)),
              after.end());
  EXPECT_EQ(after, names);
}

std::vector<SaveCase> SaveCases() {
  std::vector<SaveCase> cases;
  for (const auto role : {&SetupRole, &UninstallRole})
    for (const char* step : {"edited", "written"})
      for (const OtherSave& other :
           {OtherSave{"saved by a rename over it", SavedByRename},
            OtherSave{"rewritten in place, its time set back", RewrittenWithItsTimeSetBack}})
        cases.push_back({role, step, other});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Moments, AnotherProgramsSave, testing::ValuesIn(SaveCases()),
                         [](const testing::TestParamInfo<SaveCase>& info) {
                           return CaseName(std::string(info.param.role().name) + " at " + info.param.step +
                                           " " + info.param.other.why);
                         });

// A kill at each step of a run: the old file or the complete new one under
// the name, and beside it nothing but, from the moment the new file has a
// name of its own (at once where the file system has no anonymous files),
// that complete new file, for the user to see.
struct KillCase {
  const Role& (*role)();
  const char* step;
  bool namedFromTheStart;  // a file system without anonymous files
  bool leavesTheNewFile;
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.role().name << " killed at " << c.step; }

class KilledAtAStep : public testing::TestWithParam<KillCase> {};

TEST_P(KilledAtAStep, LeavesTheOldFileAndAtMostTheCompleteNewOne) {
  const KillCase& c = GetParam();
  const Role& role = c.role();
  StepTree tree(role.before);
  auto names = ListTree(tree.temp.Path());
  names.push_back("Jet/RedLivery/" + std::string(role.name));
  std::sort(names.begin(), names.end());
  std::vector<std::string> env;
  if (c.namedFromTheStart) env.push_back("PLAY_NO_ANONYMOUS_FILES=1");
  {
    SteppedRun run(tree.liveryFolder, role.steps, role.name, c.step, env);
    ASSERT_TRUE(run.Stopped()) << "the run ended with " << run.Ended() << " before " << c.step;
    run.Kill();
  }
  EXPECT_EQ(ReadFile(tree.Config()), role.before);
  std::vector<std::string> left;
  for (const std::string& name : ListTree(tree.temp.Path()))
    if (std::find(names.begin(), names.end(), name) == names.end()) left.push_back(name);
  if (!c.leavesTheNewFile) {
    EXPECT_EQ(left, std::vector<std::string>{});
    return;
  }
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.front().rfind("Jet/aircraft.cfg.tmp-", 0), 0u) << left.front();
  EXPECT_EQ(ReadFile(tree.temp.Path() / left.front()), role.after);
}

std::vector<KillCase> KillCases() {
  std::vector<KillCase> cases;
  for (const auto role : {&SetupRole, &UninstallRole})
    for (const bool named : {false, true}) {
      cases.push_back({role, "turn", named, false});
      cases.push_back({role, "edited", named, false});
      cases.push_back({role, "written", named, named});
      cases.push_back({role, "named", named, true});
    }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledAtAStep, testing::ValuesIn(KillCases()),
                         [](const testing::TestParamInfo<KillCase>& info) {
                           return CaseName(std::string(info.param.role().name) + " at " + info.param.step +
                                           (info.param.namedFromTheStart ? " named from the start" : ""));
                         });

// Another livery's folder in the tree, whose setup holds the turn.
fs::path NavyLivery(const StepTree& tree) {
  const fs::path navy = tree.aircraftFolder / "NavyLivery";
  fs::create_directory(navy);
  WriteFile(navy / "livery.ini", "[fltsim.0]\ntitle=Jet Navy\ntexture=Navy\n");
  return navy;
}

// Another run of ours, stopped with the aircraft's turn in hand and then
// killed: the run that waited for it meets the turn taken, goes on once the
// system lets go of it, and registers; the killed run changed nothing.
TEST(Turn, AHolderKilledMidRunLetsTheWaitingRunGoOn) {
  StepTree tree(kThreeEntries);
  SteppedRun holder(NavyLivery(tree), SETUP_STEPS_PROGRAM, "setup", "turn");
  ASSERT_TRUE(holder.Stopped());
  SteppedRun waiting(tree.liveryFolder, SETUP_STEPS_PROGRAM, "setup", "waiting");
  ASSERT_TRUE(waiting.Stopped()) << "the run did not meet the other's turn: it ended with "
                                 << waiting.Ended();
  holder.Kill();
  std::string line;
  EXPECT_EQ(waiting.Finish(line), kRegistered) << line;
  EXPECT_EQ(ReadFile(tree.Config()), Registered());
}

// A run of ours that keeps the turn, met through another spelling of the
// same file (the aircraft's folder reached through a link): the run gives
// up after its wait with a line that says another run holds the aircraft,
// and changes nothing.
TEST(Turn, AHolderThatNeverLetsGoEndsTheRunWithItsOwnLine) {
  StepTree tree(kThreeEntries);
  SteppedRun holder(NavyLivery(tree), SETUP_STEPS_PROGRAM, "setup", "turn");
  ASSERT_TRUE(holder.Stopped());
  const fs::path linked = tree.temp.Path() / "JetLinked";
  fs::create_directory_symlink(tree.aircraftFolder, linked);
  fs::copy_file(SETUP_PROGRAM, tree.liveryFolder / "setup");
  std::string errors;
  const int code = RunProgram(linked / "RedLivery" / "setup", {}, tree.temp.Path(), {}, &errors);
  EXPECT_EQ(code, kAircraftInUse);
  EXPECT_EQ(errors,
            "setup: another run of setup or uninstall is working on aircraft.cfg and did not finish "
            "within 20 seconds (" +
                (linked / "aircraft.cfg").string() + "): wait for it to end, then run again\n");
  holder.Kill();
  EXPECT_EQ(ReadFile(tree.Config()), kThreeEntries);
}

}  // namespace
