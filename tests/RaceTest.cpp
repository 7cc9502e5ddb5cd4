// Runs that overlap on one aircraft, as users start them: a windowless
// setup double-clicked twice, a batch installer starting the setups of
// several liveries at once, an uninstall while another livery's setup still
// runs. One run at a time works on an aircraft, so every race ends as one
// order or the other of the same runs would: both runs end 0, aircraft.cfg
// holds what that order gives, and nothing is left beside it; so also where
// the two runs reach the aircraft by two paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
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
  // The program that start runs, reached through folder, the aircraft's
  // folder by default.
  fs::path ProgramOf(const Start& start, const fs::path& folder = {}) const {
    return (folder.empty() ? aircraftFolder : folder) / start.livery->folder /
           (start.program == kSetup ? "setup" : "uninstall");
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

// One round of race in tree: first and second started pauseUs apart; both
// must end 0 without a line, aircraft.cfg as one order of the two leaves
// it, and nothing added or gone.
void RaceOnce(const RaceTree& tree, const Race& race, const fs::path& first, const fs::path& second,
              int pauseUs) {
  TempFolder logs;
  const auto names = ListTree(tree.temp.Path());
  const Started early = StartProgram(first, logs.Path() / "first");
  std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
  const Started late = StartProgram(second, logs.Path() / "second");
  std::string firstLine, secondLine;
  const int firstCode = EndOf(early, firstLine);
  const int secondCode = EndOf(late, secondLine);
  const std::string after = ReadFile(tree.Config());
  bool expected = false;
  for (const std::string& outcome : race.outcomes) expected = expected || after == outcome;
  ASSERT_EQ(firstCode, kRegistered) << firstLine;
  ASSERT_EQ(secondCode, kRegistered) << secondLine;
  ASSERT_EQ(firstLine + secondLine, "");
  ASSERT_TRUE(expected) << "aircraft.cfg is no order's outcome:\n" << after;
  ASSERT_EQ(ListTree(tree.temp.Path()), names);
}

class Overlapping : public testing::TestWithParam<Race> {};

TEST_P(Overlapping, RunsEndAsOneOrderOfThemWouldEnd) {
  const Race& race = GetParam();
  std::mt19937 random(20261213);  // the same pauses in every run of the suite
  std::uniform_int_distribution<int> pauseUs(0, 8000);
  for (int round = 0; round < kRounds && !HasFatalFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RaceTree tree(race.before);
    RaceOnce(tree, race, tree.ProgramOf(race.first), tree.ProgramOf(race.second), pauseUs(random));
  }
}

INSTANTIATE_TEST_SUITE_P(Races, Overlapping, testing::ValuesIn(Races()),
                         [](const testing::TestParamInfo<Race>& info) { return CaseName(info.param.why); });

// A second path to the aircraft's folder, made at other: "" once it reaches
// folder, else why the system refused it. Undone, where it must be, before
// the tree goes.
struct SecondPath {
  const char* why;
  std::string (*make)(const fs::path& folder, const fs::path& other);
  void (*undo)(const fs::path& other);
};
void PrintTo(const SecondPath& p, std::ostream* os) { *os << p.why; }

const SecondPath kSecondPaths[] = {
    {"a symbolic link to the aircraft's folder",
     [](const fs::path& folder, const fs::path& other) {
       std::error_code error;
       fs::create_directory_symlink(folder, other, error);
       return error ? error.message() : std::string();
     },
     [](const fs::path&) {}},
    {"a bind mount of the aircraft's folder",
     [](const fs::path& folder, const fs::path& other) {
       fs::create_directory(other);
       if (mount(folder.c_str(), other.c_str(), nullptr, MS_BIND, nullptr) == 0) return std::string();
       return "mount --bind was refused: " + std::string(std::strerror(errno));
     },
     [](const fs::path& other) { umount(other.c_str()); }},
};

// How often the two liveries' setups race through the two paths: a turn
// taken by the path's text, not the file, would lose an update within a
// few rounds.
constexpr int kSecondPathRounds = 30;

class OverlappingByTwoPaths : public testing::TestWithParam<SecondPath> {};

// Two liveries' setups, the navy one's started through the second path,
// meet at the one aircraft's turn: both 0, both liveries in.
TEST_P(OverlappingByTwoPaths, RunsEndAsOneOrderOfThemWouldEnd) {
  const Race& race = Races().front();
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> pauseUs(0, 8000);
  for (int round = 0; round < kSecondPathRounds && !HasFatalFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RaceTree tree(race.before);
    const fs::path other = tree.temp.Path() / "Other";
    const std::string refused = GetParam().make(tree.aircraftFolder, other);
    if (!refused.empty()) GTEST_SKIP() << refused;
    struct Undo {
      const SecondPath& path;
      fs::path other;
      ~Undo() { path.undo(other); }
    } const undo{GetParam(), other};
    RaceOnce(tree, race, tree.ProgramOf(race.first), tree.ProgramOf(race.second, other), pauseUs(random));
  }
}

INSTANTIATE_TEST_SUITE_P(SecondPaths, OverlappingByTwoPaths, testing::ValuesIn(kSecondPaths),
                         [](const testing::TestParamInfo<SecondPath>& info) {
                           return CaseName(info.param.why);
                         });

}  // namespace
