// Runs that overlap on one aircraft, as users start them: a windowless
// setup double-clicked twice, a batch installer starting the setups of
// several liveries at once, an uninstall while another livery's setup still
// runs. One run at a time works on an aircraft, so every race ends as one
// order or the other of the same runs would: both runs end 0, aircraft.cfg
// holds what that order gives, and nothing is left beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Registration.h"
#include "RegistrationCases.h"
#include "TestSupport.h"

extern char** environ;

namespace {

const RaceLivery kRed{"RedLivery", "Jet Red", "Red"};
const RaceLivery kNavy{"NavyLivery", "Jet Navy", "Navy"};

enum Runs { kSetup, kUninstall };

struct Start {
  Runs program;
  const RaceLivery* livery;
};

struct Race {
  const char* why;
  std::string before;                 // aircraft.cfg before both runs
  Start first, second;                // started in this order, a few milliseconds apart at most
  std::vector<std::string> outcomes;  // aircraft.cfg after both, in one order or the other
};
void PrintTo(const Race& r, std::ostream* os) { *os << r.why; }

const std::vector<Race>& Races() {
  const std::string three = kThreeEntries;
  static const std::vector<Race> races{
      {"two liveries' setup at once",
       three,
       {kSetup, &kRed},
       {kSetup, &kNavy},
       {three + kRed.Entries(3) + kNavy.Entries(5), three + kNavy.Entries(3) + kRed.Entries(5)}},
      {"one livery's setup twice", three, {kSetup, &kRed}, {kSetup, &kRed}, {three + kRed.Entries(3)}},
      // Either order leaves the new livery in the entries that the removed one freed.
      {"setup of one livery against uninstall of another",
       three + kRed.Entries(3),
       {kSetup, &kNavy},
       {kUninstall, &kRed},
       {three + kNavy.Entries(3)}},
      {"two liveries' uninstall at once",
       three + kRed.Entries(3) + kNavy.Entries(5),
       {kUninstall, &kRed},
       {kUninstall, &kNavy},
       {three}},
  };
  return races;
}

// How often each race runs: enough to have caught every lost update that
// runs without turns showed, in a few seconds.
constexpr int kRounds = 60;

// An aircraft with both liveries' folders, each holding both programs.
struct RaceTree {
  TempFolder temp;
  fs::path aircraftFolder = temp.Path() / "Jet";

  explicit RaceTree(const std::string& aircraft) {
    for (const RaceLivery* livery : {&kRed, &kNavy}) {
      const fs::path folder = aircraftFolder / livery->folder;
      fs::create_directories(folder);
      WriteFile(folder / "livery.ini", livery->Ini());
      fs::copy_file(SETUP_PROGRAM, folder / "setup");
      fs::copy_file(UNINSTALL_PROGRAM, folder / "uninstall");
    }
    WriteFile(Config(), aircraft);
  }
  fs::path Config() const { return aircraftFolder / "aircraft.cfg"; }
  fs::path ProgramOf(const Start& start) const {
    return aircraftFolder / start.livery->folder / (start.program == kSetup ? "setup" : "uninstall");
  }
};

// A started program whose standard error goes to a file of the test's.
struct Started {
  pid_t pid = -1;
  fs::path errors;
};

Started StartProgram(const fs::path& program, const fs::path& errors) {
  Started started{-1, errors};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  const std::string path = program.string();
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  EXPECT_EQ(posix_spawn(&started.pid, path.c_str(), &actions, nullptr, argv, environ), 0) << path;
  posix_spawn_file_actions_destroy(&actions);
  return started;
}

// The exit code of a started program, and its line, if any, into line.
int EndOf(const Started& started, std::string& line) {
  int status = 0;
  if (started.pid < 0 || waitpid(started.pid, &status, 0) != started.pid) return -1;
  line = ReadFile(started.errors);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class Overlapping : public testing::TestWithParam<Race> {};

TEST_P(Overlapping, RunsEndAsOneOrderOfThemWouldEnd) {
  const Race& race = GetParam();
  std::mt19937 random(20261213);  // the same pauses in every run of the suite
  std::uniform_int_distribution<int> pauseUs(0, 8000);
  TempFolder logs;
  std::map<std::string, int> seen;  // what the rounds came to, for the message
  for (int round = 0; round < kRounds; ++round) {
    RaceTree tree(race.before);
    const auto names = ListTree(tree.temp.Path());
    const Started first = StartProgram(tree.ProgramOf(race.first), logs.Path() / "first");
    std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
    const Started second = StartProgram(tree.ProgramOf(race.second), logs.Path() / "second");
    std::string firstLine, secondLine;
    const int firstCode = EndOf(first, firstLine);
    const int secondCode = EndOf(second, secondLine);
    const std::string after = ReadFile(tree.Config());
    bool expected = false;
    for (const std::string& outcome : race.outcomes) expected = expected || after == outcome;
    ++seen[std::to_string(firstCode) + "/" + std::to_string(secondCode) + (expected ? "" : " lost")];
    ASSERT_EQ(firstCode, kRegistered) << "round " << round << ": " << firstLine;
    ASSERT_EQ(secondCode, kRegistered) << "round " << round << ": " << secondLine;
    ASSERT_EQ(firstLine + secondLine, "") << "round " << round;
    ASSERT_TRUE(expected) << "round " << round << ": aircraft.cfg is no order's outcome:\n" << after;
    ASSERT_EQ(ListTree(tree.temp.Path()), names) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Races, Overlapping, testing::ValuesIn(Races()),
                         [](const testing::TestParamInfo<Race>& info) { return CaseName(info.param.why); });

}  // namespace
