// Runs of setup.exe and uninstall.exe that overlap on one aircraft, under
// Wine in the suite's prefix, as users start them: setup double-clicked
// twice, a batch installer starting several liveries' setups at once, an
// uninstall while another livery's setup runs. One run at a time works on an
// aircraft, so every race ends as one order or the other of the same runs
// ends when they run one after the other: both 0, aircraft.cfg holding that
// order's bytes, nothing left beside it. Then the turn's own cases: a holder
// killed, a holder that never lets go, and one aircraft reached by two paths
// (spellings of one path, a second drive letter, a link to its folder) or
// from two namespaces.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Registration.h"
#include "RegistrationCases.h"
#include "TestSupport.h"

namespace {

const char* const kWine = "/usr/lib/wine/wine64";

const RaceLivery kRed{"RedLivery", "Jet Red", "Red"};
const RaceLivery kSilver{"SilverLivery", "Jet Silver", "Silver"};

// The programs that a livery's folder holds, under these names.
constexpr char kSetupName[] = "setup.exe";
constexpr char kUninstallName[] = "uninstall.exe";
// setup's build for the tests, whose run stops at its turn where told.
constexpr char kSetupSeamsName[] = "setup_seams.exe";

// An aircraft with both liveries' folders, each holding setup, uninstall
// and setup's build for the tests.
struct RaceTree {
  TempFolder temp;
  fs::path aircraftFolder;
  fs::path elsewhere = temp.Path() / "elsewhere";  // where the runs start from

  explicit RaceTree(const std::string& aircraft, const std::string& folder = "Jet")
      : aircraftFolder(temp.Path() / folder) {
    for (const RaceLivery* livery : {&kRed, &kSilver}) {
      const fs::path at = aircraftFolder / livery->folder;
      fs::create_directories(at);
      WriteFile(at / "livery.ini", livery->Ini());
      fs::copy_file(WINDOWS_SETUP_PROGRAM, at / kSetupName);
      fs::copy_file(WINDOWS_UNINSTALL_PROGRAM, at / kUninstallName);
      fs::copy_file(WINDOWS_SETUP_SEAMS_PROGRAM, at / kSetupSeamsName);
    }
    fs::create_directories(elsewhere);
    WriteFile(Config(), aircraft);
  }
  fs::path Config() const { return aircraftFolder / "aircraft.cfg"; }
  fs::path Program(const RaceLivery& livery, const char* name) const {
    return aircraftFolder / livery.folder / name;
  }
};

// A Windows program started under Wine by the path given, in the
// background, with variables set for it alone and its standard error into a
// file; stopped, if it still runs, when the object goes.
class Started {
 public:
  Started(const std::string& windowsPath, const fs::path& from,
          const std::vector<std::pair<std::string, std::string>>& variables = {})
      : errors_(logs_.Path() / "errors") {
    pid_ = fork();
    if (pid_ == 0) {
      const int error = open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(error, 2);
      if (chdir(from.c_str()) != 0) _exit(126);
      for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
      execl(kWine, kWine, windowsPath.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Started() {
    if (pid_ > 0) Kill();
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  bool Running() {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, &status_, WNOHANG) != pid_) return true;
    pid_ = -1;
    return false;
  }
  // Its exit code, once it has ended.
  int End() {
    if (pid_ > 0) waitpid(pid_, &status_, 0);
    pid_ = -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }
  // Ends it at once, as a crash or the task manager would.
  int Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    return End();
  }
  std::string Errors() const { return ReadFile(errors_); }

 private:
  TempFolder logs_;
  fs::path errors_;
  pid_t pid_ = -1;
  int status_ = 0;
};

// Until file exists or the run has ended, a bounded number of looks; true
// where the file came.
bool Awaits(const fs::path& file, Started& run) {
  for (int look = 0; look < 1200 && !fs::exists(file) && run.Running(); ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(file);
}

// Runs one program to its end, in the foreground.
int RunAlone(const fs::path& program, const RaceTree& tree, std::string* errors = nullptr) {
  return RunProgram(kWine, {WindowsPath(program)}, tree.elsewhere, {}, errors);
}

// A run of a race: which program of which livery.
struct Side {
  const char* program;
  const RaceLivery* livery;
  std::string Name() const { return std::string(livery->title) + " " + program; }
};

struct Race {
  const char* why;
  std::string before;  // aircraft.cfg before both runs
  Side first, second;
  std::vector<std::string> present;  // lines that both orders' aircraft.cfg hold
  std::vector<std::string> absent;   // text that neither holds
};
void PrintTo(const Race& r, std::ostream* os) { *os << r.why; }

// How often each race runs. The pause between the two starts runs through 0
// to 8 ms and which run starts first alternates, so that 18 rounds take every
// pair. Without the turn the rarest wrong outcome here (one livery's setup
// twice) came in about one round in twenty: 120 rounds all but surely meet
// it, in under 10 seconds a race here.
constexpr int kRounds = 120;

const std::vector<Race>& Races() {
  const std::string three = kThreeEntries;
  static const std::vector<Race> races{
      {"two liveries' setup at once",
       three,
       {kSetupName, &kRed},
       {kSetupName, &kSilver},
       {"title=Jet Red Full", "title=Jet Red 2D", "title=Jet Silver Full", "title=Jet Silver 2D"},
       {}},
      {"one livery's setup twice",
       three,
       {kSetupName, &kRed},
       {kSetupName, &kRed},
       {"title=Jet Red Full", "title=Jet Red 2D"},
       {}},
      {"setup of one livery against uninstall of another",
       three + kSilver.Entries(3),
       {kSetupName, &kRed},
       {kUninstallName, &kSilver},
       {"title=Jet Red Full", "title=Jet Red 2D"},
       {"Jet Silver"}},
      {"two liveries' uninstall at once",
       three + kRed.Entries(3) + kSilver.Entries(5),
       {kUninstallName, &kRed},
       {kUninstallName, &kSilver},
       {"title=Jet Green"},
       {"Jet Red", "Jet Silver"}},
  };
  return races;
}

// aircraft.cfg as the runs leave it, one after the other, from before.
std::string OneAfterTheOther(const RaceTree& tree, const std::string& before,
                             const std::vector<Side>& sides) {
  WriteFile(tree.Config(), before);
  for (const Side& side : sides) {
    std::string errors;
    EXPECT_EQ(RunAlone(tree.Program(*side.livery, side.program), tree, &errors), kRegistered)
        << side.Name() << ": " << errors;
  }
  return ReadFile(tree.Config());
}

struct Round {
  int launched = -1;        // the launcher's own code
  int codes[2] = {-1, -1};  // the first side's, then the second's, whichever started first
  std::string errors;
};

// The path that a side's program is started by.
using PathOf = std::function<std::string(const Side&)>;

// Both sides started by the launcher, pause milliseconds apart, the second
// side first where swapped.
Round RaceOnce(const RaceTree& tree, const Race& race, const PathOf& pathOf, int pause, bool swapped) {
  const Side& early = swapped ? race.second : race.first;
  const Side& late = swapped ? race.first : race.second;
  TempFolder output;
  const fs::path printed = output.Path() / "codes";
  Round round;
  round.launched = RunProgram(
      kWine, {RACE_LAUNCHER_PROGRAM, std::to_string(pause), pathOf(early), pathOf(late)}, tree.elsewhere,
      [&] {
        const int out = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
      },
      &round.errors);
  std::istringstream codes(round.launched == 0 ? ReadFile(printed) : "");
  int earlyCode = -1, lateCode = -1;
  codes >> earlyCode >> lateCode;
  round.codes[0] = swapped ? lateCode : earlyCode;
  round.codes[1] = swapped ? earlyCode : lateCode;
  return round;
}

// Runs race rounds times in tree, each side's program started by the path
// that pathOf gives, and judges each round against the two orders run one
// after the other: the first wrong round with what all came to, or "".
// What they came to is printed under title.
std::string RaceRounds(const RaceTree& tree, const Race& race, int rounds, const PathOf& pathOf,
                       const std::string& title) {
  const std::string inOrder = OneAfterTheOther(tree, race.before, {race.first, race.second});
  const std::string reversed = OneAfterTheOther(tree, race.before, {race.second, race.first});
  // Either order holds what a plain reading of the runs says.
  for (const std::string& order : {inOrder, reversed}) {
    for (const std::string& line : race.present)
      EXPECT_NE(order.find(line + "\n"), std::string::npos) << order;
    for (const std::string& text : race.absent) EXPECT_EQ(order.find(text), std::string::npos) << order;
  }
  WriteFile(tree.Config(), race.before);
  const auto names = ListTree(tree.aircraftFolder);
  std::map<std::string, int> seen;  // what the rounds came to
  std::string firstWrong;
  for (int round = 0; round < rounds; ++round) {
    WriteFile(tree.Config(), race.before);
    const int pause = round % 9;
    const bool swapped = round % 2 == 1;
    const Round ran = RaceOnce(tree, race, pathOf, pause, swapped);
    const std::string after = ReadFile(tree.Config());
    const auto left = ListTree(tree.aircraftFolder);
    std::string outcome = ran.launched != 0
                              ? "the launcher ended " + std::to_string(ran.launched)
                              : "codes " + std::to_string(ran.codes[0]) + " " + std::to_string(ran.codes[1]);
    outcome += after == inOrder && inOrder == reversed ? ", as either order leaves it"
               : after == inOrder                      ? ", as " + race.first.Name() + " first"
               : after == reversed                     ? ", as " + race.second.Name() + " first"
                                                       : ", aircraft.cfg as neither order leaves it";
    if (left != names) outcome += ", files added or gone";
    const bool right = ran.codes[0] == kRegistered && ran.codes[1] == kRegistered &&
                       (after == inOrder || after == reversed) && left == names && ran.errors.empty();
    if (!right && firstWrong.empty()) {
      firstWrong = "round " + std::to_string(round) + " (pause " + std::to_string(pause) + " ms" +
                   (swapped ? ", second side first" : "") + "): " + outcome + "\n" + ran.errors;
      firstWrong += "against the first order: " + std::string(SameBytes(after, inOrder).message()) + "\n";
    }
    ++seen[outcome];
  }
  std::string tally;
  for (const auto& [outcome, count] : seen) tally += "  " + std::to_string(count) + "x " + outcome + "\n";
  std::cout << title << ", " << rounds << " rounds:\n" << tally;
  return firstWrong.empty() ? "" : firstWrong + tally;
}

class WineOverlapping : public testing::TestWithParam<Race> {};

TEST_P(WineOverlapping, RunsEndAsOneOrderOfThemWouldEnd) {
  const Race& race = GetParam();
  RaceTree tree(race.before);
  const PathOf usual = [&](const Side& side) {
    return WindowsPath(tree.Program(*side.livery, side.program));
  };
  EXPECT_EQ(RaceRounds(tree, race, kRounds, usual, race.why), "");
}

INSTANTIATE_TEST_SUITE_P(Races, WineOverlapping, testing::ValuesIn(Races()),
                         [](const testing::TestParamInfo<Race>& info) { return CaseName(info.param.why); });

// The turn itself, through the builds for the tests, each stopped at a step
// of its run: held, the file that a run makes once its turn is taken;
// awaited, the one that a run makes where it finds the turn held, before
// it waits. Each run goes on once its file is gone.
struct TurnMarks {
  TempFolder folder;
  fs::path held = folder.Path() / "held";
  fs::path awaited = folder.Path() / "awaited";
  std::vector<std::pair<std::string, std::string>> Hold() const {
    return {{"PLAY_STOP_AT", "turn"}, {"PLAY_STEP_MARK", WindowsPath(held)}};
  }
  std::vector<std::pair<std::string, std::string>> Await() const {
    return {{"PLAY_STOP_AT", "waiting"}, {"PLAY_STEP_MARK", WindowsPath(awaited)}};
  }
};

const Side kRedSetup{kSetupName, &kRed};
const Side kSilverSetup{kSetupName, &kSilver};

// A holder that ends without letting go, as a run killed from the task
// manager or crashed: the system abandons its turn and the run waiting for
// it goes on, reading the file as the holder left it.
TEST(WineTurn, AHolderKilledMidRunLeavesTheTurnToTheRunWaitingForIt) {
  RaceTree tree(kThreeEntries);
  const std::string expected = OneAfterTheOther(tree, kThreeEntries, {kSilverSetup});
  WriteFile(tree.Config(), kThreeEntries);
  const auto names = ListTree(tree.aircraftFolder);
  const TurnMarks marks;
  Started holder(WindowsPath(tree.Program(kRed, kSetupSeamsName)), tree.elsewhere, marks.Hold());
  ASSERT_TRUE(Awaits(marks.held, holder)) << holder.Errors();
  Started waiting(WindowsPath(tree.Program(kSilver, kSetupSeamsName)), tree.elsewhere, marks.Await());
  ASSERT_TRUE(Awaits(marks.awaited, waiting))
      << "the second run did not wait for the turn: " << waiting.Errors();
  fs::remove(marks.awaited);
  EXPECT_EQ(holder.Kill(), 128 + SIGKILL);
  EXPECT_EQ(waiting.End(), kRegistered) << waiting.Errors();
  EXPECT_EQ(waiting.Errors(), "");
  EXPECT_TRUE(SameBytes(ReadFile(tree.Config()), expected));
  EXPECT_EQ(ListTree(tree.aircraftFolder), names);
}

// The line of a run that waited out the whole turn.
std::string AnotherRunLine(const std::string& program, const RaceTree& tree) {
  return program +
         ": another run of setup or uninstall is working on aircraft.cfg and did not finish within 20 "
         "seconds (" +
         WindowsPath(tree.Config()) + "): wait for it to end, then run again\r\n";
}

// A holder that never lets go: the real programs wait their 20 seconds (both
// at once, so the test waits them once), end with 7 naming another run, and
// leave aircraft.cfg as it was; the holder, let go, makes its edit.
TEST(WineTurn, ARunThatNeverLetsGoEndsTheOthersWith7AndTheFileAsItWas) {
  const std::string before = kThreeEntries + kSilver.Entries(3);
  RaceTree tree(before);
  const std::string expected = OneAfterTheOther(tree, before, {kRedSetup});
  WriteFile(tree.Config(), before);
  const auto names = ListTree(tree.aircraftFolder);
  const TurnMarks marks;
  Started holder(WindowsPath(tree.Program(kRed, kSetupSeamsName)), tree.elsewhere, marks.Hold());
  ASSERT_TRUE(Awaits(marks.held, holder)) << holder.Errors();
  Started again(WindowsPath(tree.Program(kRed, kSetupName)), tree.elsewhere);
  Started removal(WindowsPath(tree.Program(kSilver, kUninstallName)), tree.elsewhere);
  EXPECT_EQ(again.End(), kAircraftInUse);
  EXPECT_EQ(again.Errors(), AnotherRunLine("setup", tree));
  EXPECT_EQ(removal.End(), kAircraftInUse);
  EXPECT_EQ(removal.Errors(), AnotherRunLine("uninstall", tree));
  EXPECT_EQ(ReadFile(tree.Config()), before);
  EXPECT_EQ(ListTree(tree.aircraftFolder), names);
  fs::remove(marks.held);
  EXPECT_EQ(holder.End(), kRegistered) << holder.Errors();
  EXPECT_TRUE(SameBytes(ReadFile(tree.Config()), expected));
  EXPECT_EQ(ListTree(tree.aircraftFolder), names);
}

// A turn belongs to one aircraft: a run on another goes on while it is held.
TEST(WineTurn, ARunOnAnotherAircraftGoesOnMeanwhile) {
  RaceTree held(kThreeEntries);
  RaceTree other(kThreeEntries);
  const std::string expected = OneAfterTheOther(other, kThreeEntries, {kSilverSetup});
  WriteFile(other.Config(), kThreeEntries);
  const TurnMarks marks;
  Started holder(WindowsPath(held.Program(kRed, kSetupSeamsName)), held.elsewhere, marks.Hold());
  ASSERT_TRUE(Awaits(marks.held, holder)) << holder.Errors();
  Started run(WindowsPath(other.Program(kSilver, kSetupSeamsName)), other.elsewhere, marks.Await());
  // A run that met the held turn would stand at its mark: said, and let go.
  EXPECT_FALSE(Awaits(marks.awaited, run)) << "the run waited for another aircraft's turn";
  fs::remove(marks.awaited);
  EXPECT_EQ(run.End(), kRegistered) << run.Errors();
  EXPECT_TRUE(holder.Running());
  EXPECT_TRUE(SameBytes(ReadFile(other.Config()), expected));
  EXPECT_EQ(ReadFile(held.Config()), kThreeEntries);
}

// The path of a program by its short (8.3) names, as the volume keeps them.
std::string ShortPath(const fs::path& program) {
  TempFolder output;
  const fs::path printed = output.Path() / "short";
  const int code = RunProgram(kWine, {SHORT_PATH_PROGRAM, WindowsPath(program)}, output.Path(), [&] {
    const int out = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
  });
  std::string path = code == 0 ? ReadFile(printed) : "";
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  return path;
}

// A second drive letter for a folder, as subst or a mapped network drive
// gives one: a link in the Wine prefix's dosdevices, the first letter from
// Q: that is free; gone with the object.
class SecondDrive {
 public:
  explicit SecondDrive(const fs::path& folder) : folder_(folder) {
    const char* prefix = std::getenv("WINEPREFIX");
    for (char letter = 'q'; prefix != nullptr && letter < 'z' && link_.empty(); ++letter) {
      const fs::path link = fs::path(prefix) / "dosdevices" / (std::string(1, letter) + ":");
      std::error_code taken;
      fs::create_directory_symlink(folder, link, taken);
      if (!taken) link_ = link, letter_ = static_cast<char>(letter - 'a' + 'A');
    }
  }
  ~SecondDrive() {
    if (!link_.empty()) fs::remove(link_);
  }
  SecondDrive(const SecondDrive&) = delete;
  SecondDrive& operator=(const SecondDrive&) = delete;
  // path, inside the folder, as the drive names it; "" where no letter was free.
  std::string PathOf(const fs::path& path) const {
    if (link_.empty()) return "";
    std::string text = std::string(1, letter_) + ":\\" + path.lexically_relative(folder_).string();
    for (char& c : text)
      if (c == '/') c = '\\';
    return text;
  }

 private:
  fs::path folder_;
  fs::path link_;
  char letter_ = '?';
};

// Another path to one of the silver livery's programs, in a tree whose
// aircraft folder is JetAircraft, whose parent folder drive maps.
struct Spelling {
  const char* why;
  std::function<std::string(const RaceTree&, const SecondDrive&, const char*)> spell;
};
void PrintTo(const Spelling& s, std::ostream* os) { *os << s.why; }

const Spelling kSpellings[] = {
    {"the aircraft's folder in another case",
     [](const RaceTree& tree, const SecondDrive&, const char* program) {
       return WindowsPath(tree.temp.Path() / "JETAIRCRAFT" / kSilver.folder / program);
     }},
    {"through another livery's folder and back",
     [](const RaceTree& tree, const SecondDrive&, const char* program) {
       return WindowsPath(tree.aircraftFolder / kRed.folder) + "\\..\\" + kSilver.folder + "\\" + program;
     }},
    {"by the short names", [](const RaceTree& tree, const SecondDrive&,
                              const char* program) { return ShortPath(tree.Program(kSilver, program)); }},
    {"on a second drive letter for the aircraft's parent folder",
     [](const RaceTree& tree, const SecondDrive& drive, const char* program) {
       return drive.PathOf(tree.Program(kSilver, program));
     }},
    {"through a link to the aircraft's folder",
     [](const RaceTree& tree, const SecondDrive&, const char* program) {
       const fs::path link = tree.temp.Path() / "JetLink";
       std::error_code made;  // already there for the second program
       fs::create_directory_symlink(tree.aircraftFolder, link, made);
       return WindowsPath(link / kSilver.folder / program);
     }},
};

// The variables that a run of a build for the tests is started with.
using Plays = std::vector<std::pair<std::string, std::string>>;

// The red livery's build for the tests, started by holder's path, holds the
// turn; the silver livery's, started by waiter's, must wait for it. Once both
// go on, both end 0 with both liveries, red first.
void ExpectWaitsForTheHolder(const RaceTree& tree, const std::string& holderPath, const Plays& holderPlays,
                             const std::string& waiterPath, const Plays& waiterPlays) {
  const std::string expected = OneAfterTheOther(tree, kThreeEntries, {kRedSetup, kSilverSetup});
  WriteFile(tree.Config(), kThreeEntries);
  const auto names = ListTree(tree.aircraftFolder);
  const TurnMarks marks;
  Plays hold = marks.Hold(), await = marks.Await();
  hold.insert(hold.end(), holderPlays.begin(), holderPlays.end());
  await.insert(await.end(), waiterPlays.begin(), waiterPlays.end());
  Started holder(holderPath, tree.elsewhere, hold);
  ASSERT_TRUE(Awaits(marks.held, holder)) << holder.Errors();
  Started waiting(waiterPath, tree.elsewhere, await);
  ASSERT_TRUE(Awaits(marks.awaited, waiting))
      << waiterPath << " did not wait for the turn: " << waiting.End() << " " << waiting.Errors();
  fs::remove(marks.awaited);
  fs::remove(marks.held);
  EXPECT_EQ(holder.End(), kRegistered) << holder.Errors();
  EXPECT_EQ(waiting.End(), kRegistered) << waiting.Errors();
  EXPECT_TRUE(SameBytes(ReadFile(tree.Config()), expected));
  EXPECT_EQ(ListTree(tree.aircraftFolder), names);
}

class WineTurnSpelling : public testing::TestWithParam<Spelling> {};

// The second run, started by another path to the aircraft, waits for the
// turn of the first; both end 0 with both liveries, in that order.
TEST_P(WineTurnSpelling, MeetsTheTurnOfTheUsualSpelling) {
  RaceTree tree(kThreeEntries, "JetAircraft");
  const SecondDrive drive(tree.temp.Path());
  const std::string spelt = GetParam().spell(tree, drive, kSetupSeamsName);
  ASSERT_NE(spelt, "");
  ASSERT_NE(spelt, WindowsPath(tree.Program(kSilver, kSetupSeamsName)));
  ExpectWaitsForTheHolder(tree, WindowsPath(tree.Program(kRed, kSetupSeamsName)), {}, spelt, {});
}

// How often the two liveries' setups race, the silver one's by the other
// path. With the turn named from the path's text, a second drive letter or
// a link to the folder ended about one round in four with a false code or
// a lost livery: 30 rounds all but surely meet that.
constexpr int kSpeltRounds = 30;

// Two liveries' setups, the silver one's started by the other path, a few
// milliseconds apart as the races above: both 0, both liveries in.
TEST_P(WineTurnSpelling, RacesEndAsOneOrderOfThemWouldEnd) {
  RaceTree tree(kThreeEntries, "JetAircraft");
  const SecondDrive drive(tree.temp.Path());
  const Race& race = Races().front();
  ASSERT_EQ(race.second.livery, &kSilver);
  const std::string silver = GetParam().spell(tree, drive, race.second.program);
  ASSERT_NE(silver, "");
  const PathOf spelt = [&](const Side& side) {
    return side.livery == &kSilver ? silver : WindowsPath(tree.Program(*side.livery, side.program));
  };
  EXPECT_EQ(RaceRounds(tree, race, kSpeltRounds, spelt, std::string(race.why) + ", " + GetParam().why), "");
}

INSTANTIATE_TEST_SUITE_P(Spellings, WineTurnSpelling, testing::ValuesIn(kSpellings),
                         [](const testing::TestParamInfo<Spelling>& info) {
                           return CaseName(info.param.why);
                         });

// Two runs whose namespaces differ, as builds for the tests play them: a
// run in another logon session, whose Local\ names are its own, and a run
// refused global objects, without the privilege to create them.
struct Namespaces {
  const char* why;
  Plays holder, waiter;
};
void PrintTo(const Namespaces& n, std::ostream* os) { *os << n.why; }

const Plays kAnotherSession{{"PLAY_OTHER_SESSION", "1"}};
const Plays kNoGlobalObjects{{"PLAY_NO_GLOBAL_OBJECTS", "1"}};

const Namespaces kNamespaces[] = {
    {"a run in another logon session waits", {}, kAnotherSession},
    {"a run waits for one in another logon session", kAnotherSession, {}},
    {"a run refused global objects waits", {}, kNoGlobalObjects},
    {"a run waits for one refused global objects", kNoGlobalObjects, {}},
};

class WineTurnNamespaces : public testing::TestWithParam<Namespaces> {};

TEST_P(WineTurnNamespaces, MeetAtOneTurn) {
  RaceTree tree(kThreeEntries);
  ExpectWaitsForTheHolder(tree, WindowsPath(tree.Program(kRed, kSetupSeamsName)), GetParam().holder,
                          WindowsPath(tree.Program(kSilver, kSetupSeamsName)), GetParam().waiter);
}

INSTANTIATE_TEST_SUITE_P(Namespaces, WineTurnNamespaces, testing::ValuesIn(kNamespaces),
                         [](const testing::TestParamInfo<Namespaces>& info) {
                           return CaseName(info.param.why);
                         });

}  // namespace
