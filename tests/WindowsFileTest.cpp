// The Windows programs in real hands, under Wine in the suite's prefix:
// another program holding aircraft.cfg, the system's replace failing
// half-way, and folders named with letters that the code page lacks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <tuple>

#include "Registration.h"
#include "RegistrationCases.h"
#include "TestSupport.h"

namespace {

const char* const kWine = "/usr/lib/wine/wine64";
const Program kSetup{WINDOWS_SETUP_PROGRAM, "setup.exe", {kWine}};
const Program kUninstall{WINDOWS_UNINSTALL_PROGRAM, "uninstall.exe", {kWine}, "uninstall"};
const Program kSetupSeams{WINDOWS_SETUP_SEAMS_PROGRAM, "setup.exe", {kWine}};
const Program kUninstallSeams{WINDOWS_UNINSTALL_SEAMS_PROGRAM, "uninstall.exe", {kWine}, "uninstall"};
// setup.exe through the system's private-profile functions, as it runs on
// Windows: under Wine it edits through the program's own layer, unless the
// seams build is told to keep the system's functions.
const Program kSetupSystem{
    WINDOWS_SETUP_SEAMS_PROGRAM, "setup.exe", {"/usr/bin/env", "PLAY_SYSTEM_PROFILE=1", kWine}};

// A Windows program of the tests' own beside the run, started with its two
// arguments, a file it makes once it is ready, a file whose making ends it,
// the longest it runs, and where given one more argument; from its
// construction until it is released or has gone.
class Companion {
 public:
  Companion(const char* program, const std::string& first, const std::string& second, int milliseconds,
            const std::string& last = "") {
    const std::string ready = (signals_.Path() / "ready").string();
    release_ = signals_.Path() / "release";
    holder_ = fork();
    if (holder_ == 0) {
      const std::string args[] = {kWine,
                                  program,
                                  first,
                                  second,
                                  WindowsPath(ready),
                                  WindowsPath(release_),
                                  std::to_string(milliseconds)};
      char* argv[] = {const_cast<char*>(args[0].c_str()),
                      const_cast<char*>(args[1].c_str()),
                      const_cast<char*>(args[2].c_str()),
                      const_cast<char*>(args[3].c_str()),
                      const_cast<char*>(args[4].c_str()),
                      const_cast<char*>(args[5].c_str()),
                      const_cast<char*>(args[6].c_str()),
                      last.empty() ? nullptr : const_cast<char*>(last.c_str()),
                      nullptr};
      execv(kWine, argv);
      _exit(127);
    }
    for (int waited = 0; waited < 600 && !fs::exists(ready); ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ready_ = fs::exists(ready);
  }
  ~Companion() { Release(); }
  bool Ready() const { return ready_; }

  // Lets go and waits until the program has ended; its exit code.
  int Release() {
    WriteFile(release_, "");
    if (holder_ > 0) waitpid(holder_, &status_, 0);
    holder_ = -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  TempFolder signals_;
  fs::path release_;
  pid_t holder_ = -1;
  int status_ = 0;
  bool ready_ = false;
};

// Another Windows program holding a file open, sharing what sharing says,
// from its construction until it is released, it goes or milliseconds have
// passed; where line is given, it writes line at the file's end as it lets go.
class HeldFile : public Companion {
 public:
  HeldFile(const fs::path& file, const std::string& sharing, int milliseconds, const std::string& line = "")
      : Companion(FILE_HOLDER_PROGRAM, WindowsPath(file), sharing, milliseconds, line) {}
  bool Held() const { return Ready(); }
};

std::shared_ptr<void> Hold(const fs::path& file, const std::string& sharing, int milliseconds) {
  auto held = std::make_shared<HeldFile>(file, sharing, milliseconds);
  EXPECT_TRUE(held->Held()) << "the holder could not open " << file;
  return held;
}

// A run of a seams build that stands still at each wait for a hold as it
// begins (its step "held") while atWait acts, and goes on once it has; each
// wait noted by the run with the file waited on (PLAY_WAITS_NOTED). The
// moment is the run's own mark, never a time.
struct WaitsSeen {
  int code = -1;
  std::vector<std::string> waits;  // the file of each wait, as the run names it
};

WaitsSeen RunStoppingAtEachWait(const AircraftTree& tree, const std::function<void()>& atWait,
                                std::string* errors, const std::function<void()>& prepare = {}) {
  TempFolder signals;
  const fs::path waiting = signals.Path() / "waiting";
  const fs::path noted = signals.Path() / "waits.txt";
  const std::string waitingName = WindowsPath(waiting);
  const std::string notedName = WindowsPath(noted);
  std::atomic<bool> ended{false};
  std::thread watch([&] {
    while (!ended) {
      if (fs::exists(waiting)) {
        if (atWait) atWait();
        fs::remove(waiting);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  WaitsSeen seen;
  seen.code = tree.Run(
      [&] {
        setenv("PLAY_STOP_AT", "held", 1);
        setenv("PLAY_STEP_MARK", waitingName.c_str(), 1);
        setenv("PLAY_WAITS_NOTED", notedName.c_str(), 1);
        if (prepare) prepare();
      },
      errors);
  ended = true;
  watch.join();
  std::istringstream lines(fs::exists(noted) ? ReadFile(noted) : "");
  for (std::string line; std::getline(lines, line);) seen.waits.push_back(line.substr(0, line.find('\r')));
  return seen;
}

// Holds that outlast the programs' wait of about two seconds: each step
// that meets one says the file is in use, whatever the step.
std::vector<FailureCase> HoldCases() {
  std::vector<FailureCase> cases;
  const std::pair<const char*, const char*> holds[] = {
      {"aircraft.cfg held sharing nothing: in use, not missing", "none"},
      {"aircraft.cfg held sharing reads only: in use, not read-only", "read"},
      {"aircraft.cfg held sharing reads and writes but not deletion", "readwrite"},
  };
  for (const auto& [why, sharing] : holds)
    cases.push_back(FailureCase{
        why,
        [](AircraftTree&) {},
        {},
        kAircraftInUse,
        "aircraft.cfg",
        false,
        [sharing = std::string(sharing)](AircraftTree& t) { return Hold(t.Config(), sharing, 20000); }});
  return cases;
}

class WineHeldFile : public testing::TestWithParam<FailureCase> {};

TEST_P(WineHeldFile, SetupSaysTheFileIsInUseAndLeavesItAsItWas) {
  ExpectFailureLeavesTheAircraftAsItWas(kSetup, GetParam());
}

TEST_P(WineHeldFile, UninstallSaysTheFileIsInUseAndLeavesItAsItWas) {
  ExpectFailureLeavesTheAircraftAsItWas(kUninstall, GetParam(), RemovalCases().front().aircraft);
}

INSTANTIATE_TEST_SUITE_P(Holds, WineHeldFile, testing::ValuesIn(HoldCases()),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return CaseName(info.param.why);
                         });

// A hold that ends within the wait costs nothing but the wait: held from
// before the run starts until the run has begun its wait on aircraft.cfg,
// which it does once. The seams build only marks the wait here.
class WineBriefHold : public testing::TestWithParam<const char*> {};

// aircraft.cfg after a run of program on c's tree that met a brief hold.
std::string AfterABriefHold(const Program& program, const RunCase& c, const char* sharing) {
  AircraftTree tree(program, c.aircraft, c.livery);
  HeldFile held(tree.Config(), sharing, 60000);
  EXPECT_TRUE(held.Held()) << "the holder could not open " << tree.Config();
  std::string errors;
  const WaitsSeen run = RunStoppingAtEachWait(
      tree, [&] { held.Release(); }, &errors);
  EXPECT_EQ(run.code, kRegistered) << errors;
  EXPECT_EQ(run.waits, std::vector<std::string>{WindowsPath(tree.Config())})
      << "the run must meet the hold, on aircraft.cfg, and wait for it once";
  return ReadFile(tree.Config());
}

TEST_P(WineBriefHold, SetupWaitsAndRegisters) {
  const RunCase& c = RunCases().front();
  EXPECT_EQ(EntryValues(AfterABriefHold(kSetupSeams, c, GetParam())), EntryValues(c.expected));
}

TEST_P(WineBriefHold, UninstallWaitsAndTakesTheLiveryOut) {
  const RunCase& c = RemovalCases().front();
  EXPECT_EQ(AfterABriefHold(kUninstallSeams, c, GetParam()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Sharing, WineBriefHold, testing::Values("none", "read", "readwrite"));

// Another program at work on aircraft.cfg while the run waits for its hold:
// an editor or a sync client holds aircraft.cfg sharing reads and writes but
// not deletion, so the run reads and writes its new file and then waits at
// the replace. Meanwhile the other program saves through its handle, or
// takes the file away (an editor that saves by deleting the old file and
// renaming its new one does), or puts another file under its name, and lets
// go. The file no longer stands as the run read it: whatever the other
// program left stands, the run ends with 6, puts no aircraft.cfg of its own
// in place, and leaves nothing of its own beside it.
struct WaitingProgram {
  const char* why;
  Program program;
  std::string aircraft;
  std::size_t ownFiles;  // files of the run's own beside aircraft.cfg once it waits at the replace
};
struct Meanwhile {
  const char* why;
  std::string saved;                                // what the holder appends as it lets go
  std::function<void(const fs::path& config)> act;  // what else befalls aircraft.cfg during the wait
  // What the aircraft's folder holds afterwards, from aircraft.cfg's bytes before.
  std::function<std::map<std::string, std::string>(const std::string& before)> after;
};
using DuringTheWait = std::tuple<WaitingProgram, Meanwhile>;

const std::string kOtherSave = "[Saved]\r\nby=another program\r\n";

const Meanwhile kMeanwhile[] = {
    {"a save through the held file", kOtherSave, [](const fs::path&) {},
     [](const std::string& before) {
       return std::map<std::string, std::string>{{"aircraft.cfg", before + kOtherSave}};
     }},
    {"the file deleted", "", [](const fs::path& config) { fs::remove(config); },
     [](const std::string&) { return std::map<std::string, std::string>{}; }},
    {"the file renamed", "",
     [](const fs::path& config) { fs::rename(config, config.parent_path() / "aircraft.old"); },
     [](const std::string& before) {
       return std::map<std::string, std::string>{{"aircraft.old", before}};
     }},
    {"another file put under its name", "",
     [](const fs::path& config) {
       WriteFile(config.parent_path() / "saving", kOtherSave);
       fs::rename(config.parent_path() / "saving", config);
     },
     [](const std::string&) {
       return std::map<std::string, std::string>{{"aircraft.cfg", kOtherSave}};
     }},
};

class WineOtherProgramDuringTheWait : public testing::TestWithParam<DuringTheWait> {};

std::size_t OwnFilesBeside(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".tmp") ++count;
  return count;
}

// The files of folder, but for its folders, and their bytes.
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path());
  return files;
}

TEST_P(WineOtherProgramDuringTheWait, LeavesWhatTheOtherProgramDidAndSaysSo) {
  const auto& [c, meanwhile] = GetParam();
  AircraftTree tree(c.program, c.aircraft, kRedLivery);
  const std::string before = ReadFile(tree.Config());
  const auto livery = ListTree(tree.liveryFolder);
  std::string errors;
  int holder = -1;
  std::size_t ownFiles = 0;
  HeldFile held(tree.Config(), "readwrite", 60000, meanwhile.saved);
  ASSERT_TRUE(held.Held());
  // The other program acts while the run waits at the replace for the hold.
  const WaitsSeen run = RunStoppingAtEachWait(
      tree,
      [&] {
        if (holder != -1) return;
        ownFiles = OwnFilesBeside(tree.aircraftFolder);
        meanwhile.act(tree.Config());
        holder = held.Release();
      },
      &errors);
  EXPECT_EQ(ownFiles, c.ownFiles) << "the run did not wait at the replace";
  EXPECT_EQ(run.waits, std::vector<std::string>{WindowsPath(tree.Config())});
  EXPECT_EQ(holder, 0) << "the holder could not save";
  EXPECT_EQ(run.code, kAircraftChanged) << errors;
  EXPECT_EQ(FilesIn(tree.aircraftFolder), meanwhile.after(before));
  EXPECT_EQ(ListTree(tree.liveryFolder), livery);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WineOtherProgramDuringTheWait,
    // The new file and the backup's name; setup through the system's
    // functions has its working copy besides.
    testing::Combine(testing::Values(WaitingProgram{"setup", kSetupSeams, kThreeEntries, 2},
                                     WaitingProgram{"setupThroughTheSystem", kSetupSystem, kThreeEntries, 3},
                                     WaitingProgram{"uninstall", kUninstallSeams,
                                                    RemovalCases().front().aircraft, 2}),
                     testing::ValuesIn(kMeanwhile)),
    [](const testing::TestParamInfo<DuringTheWait>& info) {
      return std::string(std::get<0>(info.param).why) + "_" + CaseName(std::get<1>(info.param).why);
    });

// A program and the case that it runs, for tables of programs.
struct ProgramRun {
  const char* why;
  Program program;
  RunCase run;
};
void PrintTo(const ProgramRun& c, std::ostream* os) { *os << c.why; }

// A scanner that holds the run's own files (its working copy, its new
// file) as they appear, played by the seams build as the documentation of
// CreateFile shows such a hold, by a sharing violation: every step on them
// waits as those on aircraft.cfg do. Held for a moment, the run waits and
// succeeds; held past the wait, it ends with 7 naming the file held, and
// leaves aircraft.cfg and the folder as they were.
class WineOwnFileHeld : public testing::TestWithParam<ProgramRun> {};

TEST_P(WineOwnFileHeld, ABriefHoldIsWaitedFor) {
  const ProgramRun& c = GetParam();
  AircraftTree tree(c.program, c.run.aircraft, c.run.livery);
  const auto files = ListTree(tree.temp.Path());
  std::string errors;
  const WaitsSeen run =
      RunStoppingAtEachWait(tree, {}, &errors, [] { setenv("PLAY_OWN_FILE_HELD_MS", "800", 1); });
  EXPECT_EQ(run.code, kRegistered) << errors;
  EXPECT_EQ(run.waits.size(), 1u) << "the run met the hold and waited once";
  EXPECT_EQ(EntryValues(ReadFile(tree.Config())), EntryValues(c.run.expected));
  EXPECT_EQ(ListTree(tree.temp.Path()), files);
}

TEST_P(WineOwnFileHeld, AHoldPastTheWaitEndsWith7NamingTheFileHeld) {
  const ProgramRun& c = GetParam();
  AircraftTree tree(c.program, c.run.aircraft, c.run.livery);
  const auto files = ListTree(tree.temp.Path());
  std::string errors;
  EXPECT_EQ(tree.Run([] { setenv("PLAY_OWN_FILE_HELD_MS", "5000", 1); }, &errors), kAircraftInUse);
  const std::string head =
      c.program.calledAs +
      ": a file that this run made beside aircraft.cfg is in use by another program, such "
      "as a virus scanner (" +
      WindowsPath(tree.aircraftFolder) + "\\cfg";
  const std::string tail = ".tmp): wait a moment, then run again\r\n";
  EXPECT_EQ(errors.compare(0, head.size(), head), 0) << errors;
  EXPECT_GT(errors.size(), head.size() + tail.size()) << errors;
  EXPECT_EQ(errors.substr(errors.size() - std::min(errors.size(), tail.size())), tail) << errors;
  EXPECT_EQ(ReadFile(tree.Config()), c.run.aircraft);
  EXPECT_EQ(ListTree(tree.temp.Path()), files);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WineOwnFileHeld,
    testing::Values(ProgramRun{"setup", kSetupSeams, RunCases().front()},
                    ProgramRun{"setupThroughTheSystem", kSetupSystem, RunCases().front()},
                    ProgramRun{"uninstall", kUninstallSeams, RemovalCases().front()}),
    [](const testing::TestParamInfo<ProgramRun>& info) { return std::string(info.param.why); });

// A user who may create and delete files in the aircraft's folder swaps
// each file of the run's own, the moment it appears, for a hard link to a
// file of his choice (to one he may only read, in the elevated run's
// case). The run's files are made new, held without sharing deletion, and
// checked to be the very files that took the names: the other file stays
// as it was, and aircraft.cfg is either the old file, with a line saying
// what happened, or the old file with the edit, never anything else.
class WineSwappedName : public testing::TestWithParam<ProgramRun> {};

TEST_P(WineSwappedName, TheOtherFileStaysAndAircraftCfgIsOldOrEdited) {
  const ProgramRun& c = GetParam();
  AircraftTree tree(c.program, c.run.aircraft, c.run.livery);
  const fs::path other = tree.temp.Path() / "other.txt";
  const std::string otherBytes = "[Other]\r\nkept=exactly as it is\r\n";
  WriteFile(other, otherBytes);
  std::string errors;
  int code = -1;
  int swapped = -1;
  {
    Companion swapper(FILE_SWAPPER_PROGRAM, WindowsPath(tree.aircraftFolder), WindowsPath(other), 60000);
    ASSERT_TRUE(swapper.Ready());
    code = tree.Run({}, &errors);
    swapped = swapper.Release();
  }
  // The swapper saw the run's first file and tried at once: the file held
  // refuses it with a sharing violation (32), and the run goes on
  // untouched; a swap that went through (1) could only be one in the
  // instant between the run letting go of its new file and the replace.
  ASSERT_NE(swapped, 0) << "the swapper never saw a file of the run's own";
  ASSERT_TRUE(swapped == 1 || swapped == 32) << "the swapper met error " << swapped;
  EXPECT_EQ(ReadFile(other), otherBytes);
  if (swapped == 32) {
    EXPECT_EQ(code, kRegistered) << errors;
    EXPECT_EQ(errors, "");
  }
  if (code == kRegistered)
    EXPECT_EQ(EntryValues(ReadFile(tree.Config())), EntryValues(c.run.expected)) << errors;
  else
    EXPECT_EQ(ReadFile(tree.Config()), c.run.aircraft) << code << ": " << errors;
  EXPECT_EQ(errors.empty(), code == kRegistered) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WineSwappedName,
    testing::Values(ProgramRun{"setup", kSetup, RunCases().front()},
                    ProgramRun{"setupThroughTheSystem", kSetupSystem, RunCases().front()},
                    ProgramRun{"uninstall", kUninstall, RemovalCases().front()}),
    [](const testing::TestParamInfo<ProgramRun>& info) { return std::string(info.param.why); });

// A hold that begins in the middle of a run, between two of its reads,
// played by the seams build as the documentation of the system's read
// shows a held file (the fallback given, a sharing violation left): the
// run through the system's functions waits for it once, not once per later
// read, and names the file held.
struct MidRunHold {
  const char* readsBefore;
  const char* held;
  const char* problem;
  const char* advice;
};
void PrintTo(const MidRunHold& c, std::ostream* os) { *os << c.held; }

class WineMidRunHold : public testing::TestWithParam<MidRunHold> {};

TEST_P(WineMidRunHold, CostsOneWaitAndNamesTheFileHeld) {
  const MidRunHold& c = GetParam();
  AircraftTree tree(kSetupSystem, kThreeEntries, kRedLivery);
  const auto files = ListTree(tree.temp.Path());
  std::string errors;
  const WaitsSeen run =
      RunStoppingAtEachWait(tree, {}, &errors, [&] { setenv("PLAY_HOLD_AFTER_READS", c.readsBefore, 1); });
  EXPECT_EQ(run.code, kAircraftInUse);
  const fs::path held = std::string(c.held) == "livery.ini" ? tree.liveryFolder / c.held : tree.Config();
  EXPECT_EQ(errors,
            std::string("setup: ") + c.problem + " (" + WindowsPath(held) + "): " + c.advice + "\r\n");
  EXPECT_EQ(run.waits.size(), 1u) << "the run waited again after the hold outlasted its wait";
  EXPECT_EQ(ReadFile(tree.Config()), kThreeEntries);
  EXPECT_EQ(ListTree(tree.temp.Path()), files);
}

// The run reads livery.ini's twenty values and its texture once more (whose
// entries of its title are its own), then the entries' titles.
INSTANTIATE_TEST_SUITE_P(
    Files, WineMidRunHold,
    testing::Values(MidRunHold{"3", "livery.ini", "livery.ini is in use by another program",
                               "close the program that holds it, then run again"},
                    MidRunHold{"22", "aircraft.cfg", "aircraft.cfg is in use by another program",
                               "close the simulator or the program that holds it, then run again"}),
    [](const testing::TestParamInfo<MidRunHold>& info) { return CaseName(info.param.held); });

// The system's replace failing half-way, played by the seams build as the
// documentation of ReplaceFile describes each error when a backup name is
// given: 1175, the replaced file could not be deleted; 1176, the
// replacement could not be renamed; 1177, the replacement could not be
// moved, the replaced file standing under the backup name. Each is played
// with the replaced file left under its name and moved to the backup name.
// Whatever the state, the old file must stand under its name afterwards and
// nothing be left beside it.
std::vector<FailureCase> ReplaceFailureCases() {
  std::vector<FailureCase> cases;
  for (const char* error : {"1175", "1176", "1177"})
    for (const char* how : {"", "-moved"}) {
      const std::string failure = std::string(error) + how;
      cases.push_back(FailureCase{
          "the replace fails with " + std::string(error) + (*how ? ", the old file moved aside" : ""),
          [](AircraftTree&) {}, [failure] { setenv("PLAY_REPLACE_FAILURE", failure.c_str(), 1); },
          kAircraftNotWritable, "aircraft.cfg", false});
    }
  return cases;
}

class WineReplaceFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(WineReplaceFailure, SetupPutsTheOldFileBackAndLeavesNothingBeside) {
  ExpectFailureLeavesTheAircraftAsItWas(kSetupSeams, GetParam());
}

TEST_P(WineReplaceFailure, UninstallPutsTheOldFileBackAndLeavesNothingBeside) {
  ExpectFailureLeavesTheAircraftAsItWas(kUninstallSeams, GetParam(), RemovalCases().front().aircraft);
}

INSTANTIATE_TEST_SUITE_P(Errors, WineReplaceFailure, testing::ValuesIn(ReplaceFailureCases()),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return CaseName(info.param.why);
                         });

TEST(WineReplaceFailure, WhereTheOldFileCannotBePutBackTheLineNamesItAndNothingElseIsLeft) {
  AircraftTree tree(kSetupSeams, kThreeEntries, kRedLivery);
  std::string errors;
  EXPECT_EQ(tree.Run(
                [] {
                  setenv("PLAY_REPLACE_FAILURE", "1177-moved", 1);
                  setenv("PLAY_PUT_BACK_FAILURE", "1", 1);
                },
                &errors),
            kAircraftStranded);
  EXPECT_FALSE(fs::exists(tree.Config()));
  const std::string head =
      "setup: a failed replace left the file that belongs under the name aircraft.cfg under another name, "
      "and it could not be put back (";
  const std::string tail = "): rename that file to aircraft.cfg\r\n";
  ASSERT_EQ(errors.compare(0, head.size(), head), 0) << errors;
  ASSERT_GT(errors.size(), head.size() + tail.size()) << errors;
  ASSERT_EQ(errors.compare(errors.size() - tail.size(), tail.size(), tail), 0) << errors;
  const std::string named = errors.substr(head.size(), errors.size() - head.size() - tail.size());
  const std::string name = named.substr(named.find_last_of('\\') + 1);
  EXPECT_EQ(ReadFile(tree.aircraftFolder / name), kThreeEntries) << named;
  // The run's new file, of no use beside the stranded old one, is gone.
  EXPECT_EQ(ListTree(tree.aircraftFolder).size(), ListTree(tree.liveryFolder).size() + 2)
      << "expected the livery folder, its files and the old file";
}

// The seams builds of both programs, each with its first case; made when
// the suites are instantiated, after the cases' own constants.
std::vector<ProgramRun> SeamsPrograms() {
  return {{"setup", kSetupSeams, RunCases().front()}, {"uninstall", kUninstallSeams, RemovalCases().front()}};
}

std::string ProgramRunName(const testing::TestParamInfo<ProgramRun>& info) { return info.param.why; }

class WineReplaceLost : public testing::TestWithParam<ProgramRun> {};

TEST_P(WineReplaceLost, WhereTheReplaceLeftNeitherTheOldFileNorItsBackupTheNewFileStands) {
  // No documented failure does this; the run's edit then stands whole.
  const ProgramRun& c = GetParam();
  AircraftTree tree(c.program, c.run.aircraft, c.run.livery);
  const auto files = ListTree(tree.temp.Path());
  std::string errors;
  EXPECT_EQ(tree.Run([] { setenv("PLAY_REPLACE_FAILURE", "1176-lost", 1); }, &errors), kRegistered) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(EntryValues(ReadFile(tree.Config())), EntryValues(c.run.expected));
  EXPECT_EQ(ListTree(tree.temp.Path()), files);
}

// A scanner that holds each file with contents as it appears, without
// sharing deletion: the working copy and the backup of the old file cannot
// be deleted after the replace, which went through. Only setup through the
// system's functions makes a working copy.
struct ScannerKeeps {
  ProgramRun c;
  std::size_t kept;  // the run's files left beside aircraft.cfg
};
void PrintTo(const ScannerKeeps& c, std::ostream* os) { *os << c.c.why; }

class WineScannerKeepsFiles : public testing::TestWithParam<ScannerKeeps> {};

TEST_P(WineScannerKeepsFiles, FilesOfTheRunThatAScannerKeepsAreNamedAndTheResultStands) {
  const auto& [c, kept] = GetParam();
  AircraftTree tree(c.program, c.run.aircraft, c.run.livery);
  std::string errors;
  EXPECT_EQ(tree.Run([] { setenv("PLAY_DELETE_FAILURE", "1", 1); }, &errors), kRegistered) << errors;
  EXPECT_EQ(EntryValues(ReadFile(tree.Config())), EntryValues(c.run.expected));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(tree.aircraftFolder))
    if (entry.path().extension() == ".tmp") left.push_back(WindowsPath(entry.path()));
  ASSERT_EQ(left.size(), kept) << errors;
  const std::string head = c.program.calledAs + ": a file of this run could not be deleted (";
  EXPECT_EQ(errors.compare(0, head.size(), head), 0) << errors;
  const std::string tail = "): delete it\r\n";
  EXPECT_EQ(errors.substr(errors.size() - std::min(errors.size(), tail.size())), tail) << errors;
  bool backupKept = false;
  for (const std::string& file : left) {
    EXPECT_NE(errors.find(file), std::string::npos) << file << " is not named: " << errors;
    backupKept =
        backupKept || ReadFile(tree.aircraftFolder / file.substr(file.rfind('\\') + 1)) == c.run.aircraft;
  }
  EXPECT_TRUE(backupKept) << "the old contents are not among the files named";
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WineScannerKeepsFiles,
    testing::Values(ScannerKeeps{{"setupThroughTheSystem", kSetupSystem, RunCases().front()}, 2},
                    ScannerKeeps{{"setup", kSetupSeams, RunCases().front()}, 1},
                    ScannerKeeps{{"uninstall", kUninstallSeams, RemovalCases().front()}, 1}),
    [](const testing::TestParamInfo<ScannerKeeps>& info) { return std::string(info.param.c.why); });

// The name, beside aircraft.cfg, that the line of code 8 gives the file to
// rename to aircraft.cfg; empty where errors is no such line.
std::string StrandedFileNamed(const std::string& errors, const Program& program, const AircraftTree& tree) {
  const std::string head =
      program.calledAs +
      ": a failed replace left the file that belongs under the name aircraft.cfg under another name, and it "
      "could not be put back (" +
      WindowsPath(tree.aircraftFolder) + "\\";
  const std::string tail = "): rename that file to aircraft.cfg\r\n";
  if (errors.size() <= head.size() + tail.size() || errors.compare(0, head.size(), head) != 0 ||
      errors.compare(errors.size() - tail.size(), tail.size(), tail) != 0)
    return "";
  return errors.substr(head.size(), errors.size() - head.size() - tail.size());
}

TEST_P(WineReplaceLost, WhereTheReplaceLostTheOldFileAndTheNewCannotTakeTheNameTheLineNamesTheNewFile) {
  // The old contents are gone (no documented failure does this) and the
  // new file, complete, cannot be put under the name: it is the file that
  // belongs there, named for the user, and nothing else of the run's stays.
  const ProgramRun& c = GetParam();
  AircraftTree tree(c.program, c.run.aircraft, c.run.livery);
  const auto files = ListTree(tree.temp.Path());
  std::string errors;
  EXPECT_EQ(tree.Run(
                [] {
                  setenv("PLAY_REPLACE_FAILURE", "1176-lost", 1);
                  setenv("PLAY_PUT_BACK_FAILURE", "1", 1);
                },
                &errors),
            kAircraftStranded)
      << errors;
  const std::string name = StrandedFileNamed(errors, c.program, tree);
  ASSERT_FALSE(name.empty()) << errors;
  EXPECT_EQ(EntryValues(ReadFile(tree.aircraftFolder / name)), EntryValues(c.run.expected)) << name;
  EXPECT_FALSE(fs::exists(tree.Config()));
  auto expected = files;
  std::replace(expected.begin(), expected.end(), std::string("Jet/aircraft.cfg"), "Jet/" + name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListTree(tree.temp.Path()), expected) << errors;
}

INSTANTIATE_TEST_SUITE_P(Programs, WineReplaceLost, testing::ValuesIn(SeamsPrograms()), ProgramRunName);

// Another program saves aircraft.cfg, through a handle of its own, in the
// instant between the run's last check and the replace, which no call of
// the system's excludes (ReplaceFile opens the replaced file sharing writes;
// played by the seams build in that instant). The replace moves its save to
// the backup name: the run puts it back under the name, over its own new
// file, and ends with 6; where that fails, with 8, naming the file that
// holds the save.
struct SaveBeforeReplace {
  const char* why;
  Program program;
  bool putBackFails;
};
void PrintTo(const SaveBeforeReplace& c, std::ostream* os) { *os << c.why; }

class WineSaveBeforeTheReplace : public testing::TestWithParam<SaveBeforeReplace> {};

TEST_P(WineSaveBeforeTheReplace, TheOtherProgramsSaveStandsUnderTheNameOrIsNamed) {
  const SaveBeforeReplace& c = GetParam();
  const bool setup = c.program.calledAs == "setup";
  const RunCase& run = setup ? RunCases().front() : RemovalCases().front();
  AircraftTree tree(c.program, run.aircraft, run.livery);
  const auto files = ListTree(tree.temp.Path());
  const std::string saved = run.aircraft + kOtherSave;
  std::string errors;
  const int code = tree.Run(
      [&] {
        setenv("PLAY_SAVE_BEFORE_REPLACE", "1", 1);
        if (c.putBackFails) setenv("PLAY_PUT_BACK_FAILURE", "1", 1);
      },
      &errors);
  if (!c.putBackFails) {
    EXPECT_EQ(code, kAircraftChanged) << errors;
    EXPECT_EQ(ReadFile(tree.Config()), saved);
    EXPECT_EQ(ListTree(tree.temp.Path()), files);
    return;
  }
  EXPECT_EQ(code, kAircraftStranded) << errors;
  const std::string name = StrandedFileNamed(errors, c.program, tree);
  ASSERT_FALSE(name.empty()) << errors;
  EXPECT_EQ(ReadFile(tree.aircraftFolder / name), saved) << name;
  EXPECT_EQ(EntryValues(ReadFile(tree.Config())), EntryValues(run.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WineSaveBeforeTheReplace,
    testing::Values(SaveBeforeReplace{"setup", kSetupSeams, false},
                    SaveBeforeReplace{"setup through the system", kSetupSystem, false},
                    SaveBeforeReplace{"uninstall", kUninstallSeams, false},
                    SaveBeforeReplace{"setup whose put back fails", kSetupSeams, true},
                    SaveBeforeReplace{"uninstall whose put back fails", kUninstallSeams, true}),
    [](const testing::TestParamInfo<SaveBeforeReplace>& info) { return CaseName(info.param.why); });

// The backup's name is made as a file of the run's own and kept until the
// replace has put the old file there, never made and deleted again, which
// would hand the name to whoever asks the system for one next. Seen while
// the run waits at the replace for a hold on aircraft.cfg, which ends
// within the wait.
class WineBackupName : public testing::TestWithParam<ProgramRun> {};

TEST_P(WineBackupName, StandsWhileTheRunWaitsAndGoesWithTheOldFile) {
  const ProgramRun& c = GetParam();
  AircraftTree tree(c.program, c.run.aircraft, c.run.livery);
  const auto files = ListTree(tree.temp.Path());
  std::string errors;
  std::size_t waiting = 0;
  HeldFile held(tree.Config(), "readwrite", 60000);
  ASSERT_TRUE(held.Held());
  const WaitsSeen run = RunStoppingAtEachWait(
      tree,
      [&] {
        waiting = OwnFilesBeside(tree.aircraftFolder);
        held.Release();
      },
      &errors);
  EXPECT_EQ(run.code, kRegistered) << errors;
  EXPECT_EQ(run.waits, std::vector<std::string>{WindowsPath(tree.Config())}) << "one wait, at the replace";
  EXPECT_EQ(waiting, 2u) << "the new file and the backup's name, while the run waits";
  EXPECT_EQ(EntryValues(ReadFile(tree.Config())), EntryValues(c.run.expected));
  EXPECT_EQ(ListTree(tree.temp.Path()), files);
}

INSTANTIATE_TEST_SUITE_P(Programs, WineBackupName, testing::ValuesIn(SeamsPrograms()), ProgramRunName);

// The elevated run hands its line back to the run that started it through
// its exit code alone: the builds that play a user who is not elevated play
// each fault in their elevated run, and the line of the first run must read
// as the elevated run's would, naming the very file concerned.
struct ElevatedLineCase {
  const char* why;
  Program program;
  std::vector<std::pair<const char*, const char*>> environment;
  int expected;
  std::string line;   // {file} stands for the file named
  const char* named;  // livery.ini or aircraft.cfg; "" for a file of the run's own beside aircraft.cfg
};
void PrintTo(const ElevatedLineCase& c, std::ostream* os) { *os << c.why; }

const Program kSetupUnelevated{WINDOWS_UNELEVATED_PROGRAM, "setup.exe", {kWine}};
const Program kUninstallUnelevated{
    WINDOWS_UNINSTALL_UNELEVATED_PROGRAM, "uninstall.exe", {kWine}, "uninstall"};

const std::string kStrandedLine =
    ": a failed replace left the file that belongs under the name aircraft.cfg under another name, and it "
    "could not be put back ({file}): "
    "rename that file to aircraft.cfg\r\n";

class WineElevatedRunLine : public testing::TestWithParam<ElevatedLineCase> {};

TEST_P(WineElevatedRunLine, NamesWhatTheElevatedRunsLineWouldName) {
  const ElevatedLineCase& c = GetParam();
  const bool setup = c.program.calledAs == "setup";
  const RunCase& run = setup ? RunCases().front() : RemovalCases().front();
  AircraftTree tree(c.program, run.aircraft, run.livery);
  std::string errors;
  EXPECT_EQ(tree.Run(
                [&] {
                  for (const auto& [name, value] : c.environment) setenv(name, value, 1);
                },
                &errors),
            c.expected)
      << errors;
  const std::size_t at = c.line.find("{file}");
  ASSERT_NE(at, std::string::npos);
  const std::string head = c.program.calledAs + c.line.substr(0, at);
  const std::string tail = c.line.substr(at + 6);
  ASSERT_EQ(errors.compare(0, head.size(), head), 0) << errors;
  ASSERT_GE(errors.size(), head.size() + tail.size()) << errors;
  ASSERT_EQ(errors.compare(errors.size() - tail.size(), tail.size(), tail), 0) << errors;
  const std::string named = errors.substr(head.size(), errors.size() - head.size() - tail.size());
  if (*c.named != '\0') {
    const fs::path file = std::string(c.named) == "livery.ini" ? tree.liveryFolder / c.named : tree.Config();
    EXPECT_EQ(named, WindowsPath(file));
    EXPECT_EQ(ReadFile(tree.Config()), run.aircraft);
    return;
  }
  // A file of the run's own: beside aircraft.cfg, under the name it has.
  const std::string folder = WindowsPath(tree.aircraftFolder) + "\\";
  ASSERT_EQ(named.compare(0, folder.size(), folder), 0) << named;
  const fs::path file = tree.aircraftFolder / named.substr(folder.size());
  ASSERT_TRUE(fs::is_regular_file(file)) << named;
  if (c.expected == kAircraftStranded) {
    EXPECT_FALSE(fs::exists(tree.Config()));
    EXPECT_EQ(ReadFile(file), run.aircraft) << "the file named does not hold the old contents";
  } else {
    EXPECT_EQ(EntryValues(ReadFile(tree.Config())), EntryValues(run.expected));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WineElevatedRunLine,
    testing::Values(
        ElevatedLineCase{"setup whose replace fails half way and cannot put back",
                         kSetupUnelevated,
                         {{"PLAY_REPLACE_FAILURE", "1177-moved"}, {"PLAY_PUT_BACK_FAILURE", "1"}},
                         kAircraftStranded,
                         kStrandedLine,
                         ""},
        ElevatedLineCase{"uninstall whose replace fails half way and cannot put back",
                         kUninstallUnelevated,
                         {{"PLAY_REPLACE_FAILURE", "1177-moved"}, {"PLAY_PUT_BACK_FAILURE", "1"}},
                         kAircraftStranded,
                         kStrandedLine,
                         ""},
        // The elevated run reads livery.ini's twenty values first, then the
        // titles, through the system's functions, whose reads the seams hold.
        ElevatedLineCase{
            "livery.ini held in the elevated run",
            kSetupUnelevated,
            {{"PLAY_HOLD_AFTER_READS", "3"}, {"PLAY_SYSTEM_PROFILE", "1"}},
            kAircraftInUse,
            ": livery.ini is in use by another program ({file}): close the program that holds it, "
            "then run again\r\n",
            "livery.ini"},
        ElevatedLineCase{
            "aircraft.cfg held in the elevated run",
            kSetupUnelevated,
            {{"PLAY_HOLD_AFTER_READS", "22"}, {"PLAY_SYSTEM_PROFILE", "1"}},
            kAircraftInUse,
            ": aircraft.cfg is in use by another program ({file}): close the simulator or the program "
            "that holds it, then run again\r\n",
            "aircraft.cfg"},
        // setup through the system's functions leaves its working copy and
        // the old file's backup, uninstall the backup.
        ElevatedLineCase{
            "setup whose files a scanner keeps",
            kSetupUnelevated,
            {{"PLAY_DELETE_FAILURE", "1"}, {"PLAY_SYSTEM_PROFILE", "1"}},
            kRegistered,
            ": a file of this run could not be deleted ({file}, and others beside it): delete it\r\n",
            ""},
        ElevatedLineCase{"uninstall whose file a scanner keeps",
                         kUninstallUnelevated,
                         {{"PLAY_DELETE_FAILURE", "1"}},
                         kRegistered,
                         ": a file of this run could not be deleted ({file}): delete it\r\n",
                         ""}),
    [](const testing::TestParamInfo<ElevatedLineCase>& info) { return CaseName(info.param.why); });

// A user who may write aircraft.cfg but not delete it (access rules that
// grant writing alone) cannot have it replaced: that is a lack of rights,
// which the elevated run has, and never another program's hold. Played by
// the seams, as CreateFile's and ReplaceFile's documentation give the
// denial: the build that plays a user who is not elevated gets the prompt
// and its elevated run registers; the seams build, elevated already,
// refuses at once.
struct NoDeleteRightCase {
  const char* why;
  Program program;
  int expected;
};
void PrintTo(const NoDeleteRightCase& c, std::ostream* os) { *os << c.why; }

class WineNoDeleteRight : public testing::TestWithParam<NoDeleteRightCase> {};

TEST_P(WineNoDeleteRight, IsALackOfRightsNotAHold) {
  const NoDeleteRightCase& c = GetParam();
  const bool setup = c.program.calledAs == "setup";
  const RunCase& run = setup ? RunCases().front() : RemovalCases().front();
  AircraftTree tree(c.program, run.aircraft, run.livery);
  const auto files = ListTree(tree.temp.Path());
  std::string errors;
  const WaitsSeen seen =
      RunStoppingAtEachWait(tree, {}, &errors, [] { setenv("PLAY_NO_DELETE_RIGHT", "1", 1); });
  EXPECT_EQ(seen.code, c.expected) << errors;
  EXPECT_EQ(seen.waits, std::vector<std::string>{}) << "the denial was waited on as a hold";
  if (c.expected == kRegistered) {
    EXPECT_EQ(errors, "");
    EXPECT_EQ(EntryValues(ReadFile(tree.Config())), EntryValues(run.expected));
  } else {
    EXPECT_EQ(errors.rfind(c.program.calledAs +
                               ": aircraft.cfg is read-only, or its new version could not be "
                               "written (" +
                               WindowsPath(tree.Config()) + "): ",
                           0),
              0u)
        << errors;
    EXPECT_EQ(ReadFile(tree.Config()), run.aircraft);
  }
  EXPECT_EQ(ListTree(tree.temp.Path()), files);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WineNoDeleteRight,
    testing::Values(NoDeleteRightCase{"setup asks for the elevated run", kSetupUnelevated, kRegistered},
                    NoDeleteRightCase{"uninstall asks for the elevated run", kUninstallUnelevated,
                                      kRegistered},
                    NoDeleteRightCase{"setup elevated already", kSetupSeams, kAircraftNotWritable},
                    NoDeleteRightCase{"uninstall elevated already", kUninstallSeams, kAircraftNotWritable}),
    [](const testing::TestParamInfo<NoDeleteRightCase>& info) { return CaseName(info.param.why); });

// A folder whose access rules grant this user no right to create files,
// while aircraft.cfg itself stays writable: the run's new file is refused
// for lack of rights, which the elevated run has, at once and never taken
// for a name that another file holds. Played by the seams, as CreateFile's
// documentation gives a denied access, in every run but the elevated one:
// the builds that play a user who is not elevated get the prompt, and
// their elevated run registers; the seams build, elevated already, ends
// with 4 and a line that says what the folder lacks.
struct FolderRefusalCase {
  const char* why;
  Program program;
  bool throughTheSystem;  // setup through the system's functions: its working copy is refused first
  int expected;
};
void PrintTo(const FolderRefusalCase& c, std::ostream* os) { *os << c.why; }

class WineFolderRefusesFiles : public testing::TestWithParam<FolderRefusalCase> {};

TEST_P(WineFolderRefusesFiles, IsALackOfRightsThatSaysWhatTheFolderLacks) {
  const FolderRefusalCase& c = GetParam();
  const bool setup = c.program.calledAs == "setup";
  const RunCase& run = setup ? RunCases().front() : RemovalCases().front();
  AircraftTree tree(c.program, run.aircraft, run.livery);
  const auto files = ListTree(tree.temp.Path());
  std::string errors;
  EXPECT_EQ(tree.Run(
                [&] {
                  setenv("PLAY_FOLDER_REFUSES_FILES", "1", 1);
                  if (c.throughTheSystem) setenv("PLAY_SYSTEM_PROFILE", "1", 1);
                },
                &errors),
            c.expected)
      << errors;
  if (c.expected == kRegistered) {
    EXPECT_EQ(errors, "");
    EXPECT_EQ(EntryValues(ReadFile(tree.Config())), EntryValues(run.expected));
  } else {
    const std::string head = c.program.calledAs +
                             ": this user may not create files in the aircraft's folder, which replacing "
                             "aircraft.cfg needs (";
    const std::string tail = "): grant the right to create files in that folder, or run as administrator\r\n";
    EXPECT_EQ(errors.compare(0, head.size(), head), 0) << errors;
    EXPECT_GT(errors.size(), head.size() + tail.size()) << errors;
    EXPECT_EQ(errors.substr(errors.size() - std::min(errors.size(), tail.size())), tail) << errors;
    EXPECT_EQ(ReadFile(tree.Config()), run.aircraft);
  }
  EXPECT_EQ(ListTree(tree.temp.Path()), files);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WineFolderRefusesFiles,
    testing::Values(
        FolderRefusalCase{"setup asks for the elevated run", kSetupUnelevated, false, kRegistered},
        FolderRefusalCase{"setup through the system asks for the elevated run", kSetupUnelevated, true,
                          kRegistered},
        FolderRefusalCase{"uninstall asks for the elevated run", kUninstallUnelevated, false, kRegistered},
        FolderRefusalCase{"setup elevated already", kSetupSeams, false, kAircraftNotWritable},
        FolderRefusalCase{"setup through the system elevated already", kSetupSeams, true,
                          kAircraftNotWritable},
        FolderRefusalCase{"uninstall elevated already", kUninstallSeams, false, kAircraftNotWritable}),
    [](const testing::TestParamInfo<FolderRefusalCase>& info) { return CaseName(info.param.why); });

// A new aircraft.cfg past the size bound would be refused by the next run
// that reads it, so that the livery could never be taken out: setup through
// the system's functions refuses it and leaves the file as it was. The seams
// build takes PLAY_LARGEST_NEW_FILE for the bound of 128 MiB, where Wine's
// functions would rewrite a file of that size at every value written; here
// any growth passes it.
TEST(WineSizeBound, SetupThroughTheSystemRefusesANewFilePastTheBound) {
  AircraftTree tree(kSetupSystem, kThreeEntries, kRedLivery);
  const auto files = ListTree(tree.temp.Path());
  const std::string bound = std::to_string(std::string(kThreeEntries).size());
  std::string errors;
  EXPECT_EQ(tree.Run([&] { setenv("PLAY_LARGEST_NEW_FILE", bound.c_str(), 1); }, &errors),
            kAircraftNotWritable);
  EXPECT_EQ(errors,
            "setup: the new aircraft.cfg would be larger than 128 MiB, which no run reads again, and is "
            "not written (" +
                WindowsPath(tree.Config()) +
                "): take out entries that are no longer used, then run again\r\n");
  EXPECT_EQ(ReadFile(tree.Config()), kThreeEntries);
  EXPECT_EQ(ListTree(tree.temp.Path()), files);
}

// Which of the hidden and system marks file has, as Wine's attrib shows them.
std::string MarksOf(const fs::path& file) {
  TempFolder out;
  const fs::path shown = out.Path() / "attrib.txt";
  RunProgram(kWine, {"attrib", WindowsPath(file)}, out.Path(), [&] {
    const int printed = open(shown.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(printed, 1);
  });
  const std::string text = ReadFile(shown);
  const std::string flags = text.substr(0, text.find(WindowsPath(file)));
  std::string marks;
  for (const char mark : {'H', 'S'})
    if (flags.find(mark) != std::string::npos) marks += mark;
  return marks;
}

// An aircraft.cfg marked hidden and system, and spelled Aircraft.CFG, as
// some installers leave it: the marks and the spelling survive setup and
// uninstall, as the documentation of ReplaceFile keeps the replaced file's
// attributes and its name is its user's. Wine's replace clears the marks
// and gives the new file the name as the program spells it.
class WineAttributesAndName : public testing::TestWithParam<ProgramRun> {};

TEST_P(WineAttributesAndName, SurviveTheReplace) {
  const ProgramRun& c = GetParam();
  AircraftTree tree(c.program, c.run.aircraft, c.run.livery);
  const fs::path spelled = tree.aircraftFolder / "Aircraft.CFG";
  fs::rename(tree.Config(), spelled);
  // Wine's attrib sets one mark a call.
  for (const char* mark : {"+H", "+S"})
    ASSERT_EQ(RunProgram(kWine, {"attrib", mark, WindowsPath(spelled)}, tree.temp.Path()), 0);
  ASSERT_EQ(MarksOf(spelled), "HS") << "Wine keeps no marks here";
  std::string errors;
  EXPECT_EQ(tree.Run({}, &errors), kRegistered) << errors;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(tree.aircraftFolder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Aircraft.CFG", "RedLivery"}));
  EXPECT_EQ(EntryValues(ReadFile(spelled)), EntryValues(c.run.expected));
  EXPECT_EQ(MarksOf(spelled), "HS");
}

INSTANTIATE_TEST_SUITE_P(Programs, WineAttributesAndName,
                         testing::Values(ProgramRun{"setup", kSetup, RunCases().front()},
                                         ProgramRun{"setupThroughTheSystem", kSetupSystem,
                                                    RunCases().front()},
                                         ProgramRun{"uninstall", kUninstall, RemovalCases().front()}),
                         ProgramRunName);

// A failure inside the program (the C runtime's abort, an exception that
// nothing catches, as memory that runs out throws, an access to no memory)
// ends it at once with code 4 and its line, never with a window that waits
// for someone to close it: no crash dialog of Wine's, which the system's
// error box stands for. In the elevated run, hidden, the first run then
// ends with 4 and its own line. Played by the seams at the program's start.
struct RuntimeFailureCase {
  const char* failure;
  Program program;
  std::string line;  // the last line on standard error; {aircraft} stands for that file
};
void PrintTo(const RuntimeFailureCase& c, std::ostream* os) { *os << c.failure << " " << c.program.built; }

class WineRuntimeFailure : public testing::TestWithParam<RuntimeFailureCase> {};

TEST_P(WineRuntimeFailure, EndsTheRunWithItsCodeAndNoWindow) {
  const RuntimeFailureCase& c = GetParam();
  AircraftTree tree(c.program, kThreeEntries, kRedLivery);
  const auto files = ListTree(tree.temp.Path());
  std::string errors;
  EXPECT_EQ(tree.Run(
                [&] {
                  setenv("PLAY_RUNTIME_FAILURE", c.failure, 1);
                  // Wine says so where it starts its crash dialog.
                  setenv("WINEDEBUG", "err+seh", 1);
                },
                &errors),
            kAircraftNotWritable);
  EXPECT_EQ(errors.find("starting debugger"), std::string::npos) << errors;
  std::string line = "setup: " + c.line + "\r\n";
  if (const std::size_t at = line.find("{aircraft}"); at != std::string::npos)
    line.replace(at, 10, WindowsPath(tree.Config()));
  EXPECT_EQ(errors.substr(errors.size() - std::min(errors.size(), line.size())), line) << errors;
  EXPECT_EQ(ReadFile(tree.Config()), kThreeEntries);
  EXPECT_EQ(ListTree(tree.temp.Path()), files);
}

const std::string kStoppedLine = "the program stopped on an error of its own";

INSTANTIATE_TEST_SUITE_P(
    Failures, WineRuntimeFailure,
    testing::Values(RuntimeFailureCase{"abort", kSetupSeams, kStoppedLine},
                    RuntimeFailureCase{"exception", kSetupSeams, kStoppedLine},
                    RuntimeFailureCase{"fault", kSetupSeams, kStoppedLine},
                    RuntimeFailureCase{
                        "fault", kSetupUnelevated,
                        "aircraft.cfg is read-only, or its new version could not be written "
                        "({aircraft}): clear the read-only mark or free space, then run again"}),
    [](const testing::TestParamInfo<RuntimeFailureCase>& info) {
      return std::string(info.param.failure) +
             (info.param.program.built == kSetupSeams.built ? "" : "InTheElevatedRun");
    });

// The longest livery folder that the user's guide promises to work, 242
// characters: the system's unique names are formed in the aircraft's folder
// as the user knows it. The seams build enforces what the documentation of
// GetTempFileName allows the folder, MAX_PATH - 14 characters, where Wine
// takes more.
TEST(WineLongPath, ALiveryFolderOfTheLongestPromisedPathWorks) {
  AircraftTree tree(kSetupSeams, kThreeEntries, kRedLivery);
  const std::size_t aircraft = WindowsPath(tree.aircraftFolder).size();
  const fs::path longest = tree.aircraftFolder / std::string(242 - aircraft - 1, 'R');
  fs::rename(tree.liveryFolder, longest);
  tree.liveryFolder = longest;
  ASSERT_EQ(WindowsPath(tree.liveryFolder).size(), 242u);
  std::string errors;
  EXPECT_EQ(tree.Run({}, &errors), kRegistered) << errors;
  EXPECT_EQ(EntryValues(ReadFile(tree.Config())), EntryValues(RunCases().front().expected));
  fs::copy_file(kUninstallSeams.built, tree.liveryFolder / kUninstallSeams.name);
  tree.program = kUninstallSeams;
  EXPECT_EQ(tree.Run({}, &errors), kRegistered) << errors;
  EXPECT_EQ(EntryValues(ReadFile(tree.Config())), EntryValues(kThreeEntries));
  EXPECT_EQ(OwnFilesBeside(tree.aircraftFolder), 0u);
}

// Folder names in letters that the code page lacks: under this locale Wine
// takes code page 1252, which has no Ł and no ź, and maps Łódź to Lódz by
// best fit. The program must work from its own folder, through the short
// path, and never read that of another.
struct ForeignFolder {
  AircraftTree tree;
  explicit ForeignFolder(const Program& program, const std::string& aircraft = kThreeEntries)
      : tree(program, aircraft, kRedLivery) {
    const fs::path named = tree.aircraftFolder / kPolishTown;
    fs::rename(tree.liveryFolder, named);
    tree.liveryFolder = named;
    fs::create_directory(tree.aircraftFolder / kBestFit);
    WriteFile(tree.aircraftFolder / kBestFit / "livery.ini", "[fltsim.0]\ntitle=Impostor\n");
  }
};

TEST(WineForeignFolder, SetupAndUninstallWorkFromAFolderWhoseNameTheCodePageLacks) {
  ForeignFolder at(kSetup);
  std::string errors;
  EXPECT_EQ(at.tree.Run({}, &errors), kRegistered) << errors;
  EXPECT_EQ(EntryValues(ReadFile(at.tree.Config())), EntryValues(RunCases().front().expected));

  fs::copy_file(kUninstall.built, at.tree.liveryFolder / kUninstall.name);
  at.tree.program = kUninstall;
  EXPECT_EQ(at.tree.Run({}, &errors), kRegistered) << errors;
  EXPECT_EQ(EntryValues(ReadFile(at.tree.Config())), EntryValues(kThreeEntries));
}

TEST(WineForeignFolder, TheElevatedRunStartsFromTheSameFolder) {
  // The program that plays a user who is not elevated is refused its first
  // write and starts itself again elevated, by its exact path.
  ForeignFolder at(Program{WINDOWS_UNELEVATED_PROGRAM, "setup.exe", {kWine}});
  std::string errors;
  EXPECT_EQ(at.tree.Run({}, &errors), kRegistered) << errors;
  EXPECT_EQ(EntryValues(ReadFile(at.tree.Config())), EntryValues(RunCases().front().expected));
}

class WineForeignFolderWithoutShortNames : public testing::TestWithParam<ProgramRun> {};

TEST_P(WineForeignFolderWithoutShortNames, TheRunRefusesAndReadsNoOtherFolder) {
  const Program& program = GetParam().program;
  const std::string aircraft = std::string(kThreeEntries) + "[fltsim.3]\ntitle=Impostor Full\n";
  ForeignFolder at(program, aircraft);
  const auto files = ListTree(at.tree.temp.Path());
  std::string errors;
  EXPECT_EQ(at.tree.Run([] { setenv("PLAY_NO_SHORT_NAMES", "1", 1); }, &errors), kProgramPathUnusable);
  EXPECT_NE(errors.find(program.calledAs +
                        ": a folder's name in the program's path holds letters that this Windows cannot "
                        "hand to the profile functions ("),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("): rename the livery's folder (or the aircraft's) with plain letters"),
            std::string::npos)
      << errors;
  EXPECT_EQ(ReadFile(at.tree.Config()), aircraft);
  EXPECT_EQ(ListTree(at.tree.temp.Path()), files);
}

INSTANTIATE_TEST_SUITE_P(Programs, WineForeignFolderWithoutShortNames, testing::ValuesIn(SeamsPrograms()),
                         ProgramRunName);

}  // namespace

namespace {

// setup.exe keeps every byte that it does not write, where the system's
// functions would not: 8-bit text beyond ASCII where the code page is a
// double-byte one, in which they take such a byte with the next for one
// letter (UTF-8's, or a Western letter before a blank or a line end) and
// write the file back through Unicode; and under Wine, whose functions
// write any file anew (blank lines dropped, the blanks around '=' gone).
// The files go through the program's own layer, so the bytes arrive
// exactly as the Linux program writes them, every other byte stays, a
// second run changes nothing and uninstall gives back the original bytes.
struct ExactBytesCase {
  const char* why;
  const char* locale;  // and so the code page: ja_JP 932, zh_CN 936
  std::string aircraft;
  std::string livery;
};
void PrintTo(const ExactBytesCase& c, std::ostream* os) { *os << c.why; }

const char kUtf8Livery[] =
    "[fltsim.0]\ntitle=Jet Libert\xC3\xA9 \xC3\x85ngstr\xC3\xB6m\ntexture=Red\n"
    "description=caf\xC3\xA9 na\xC3\xAFve \xC3\xBC\xC3\x9F\n";
const std::string kUtf8Aircraft = std::string(kThreeEntries) + "[fltsim.3]\ntitle=Jet Gr\xC3\xBCn\n";
// Saved in a Western code page: another livery's title with an \xE9 before a
// blank, and one before a line end.
const std::string kWesternAircraft =
    std::string(kThreeEntries) +
    "[fltsim.3]\r\ntitle=Caf\xE9 White\r\nui_variation=Caf\xE9\r\n\r\n[Notes]\r\n";

// Blank lines, comments and blanks around '=' in plain ASCII, as people
// and other tools save them.
const std::string kSpacedAircraft =
    "; saved by hand\r\n[General]\r\natc_type = JET\r\n\r\n[fltsim.0]\r\ntitle = Jet White\r\nmodel =\r\n\r\n"
    "[fltsim.1]\r\ntitle=Jet Blue\r\n\r\n\r\n[fltsim.2]\r\ntitle = Jet Green\r\n"
    "max_gross_weight = 8000\r\n";
const std::string kSpacedLfAircraft =
    "[General]\n  atc_type = JET  \n\n[fltsim.0]\ntitle =  Jet White\n\n[fltsim.1]\ntitle\t=\tJet Blue\n\n";

class WineKeepsEveryByte : public testing::TestWithParam<ExactBytesCase> {};

TEST_P(WineKeepsEveryByte, KeepsTheExactBytesAndTheLiveryCanBeTakenOut) {
  const ExactBytesCase& c = GetParam();
  AircraftTree native(Program{SETUP_PROGRAM, "setup", {}}, c.aircraft, c.livery);
  ASSERT_EQ(native.Run(), kRegistered);
  const std::string registered = ReadFile(native.Config());

  AircraftTree tree(kSetup, c.aircraft, c.livery);
  const auto files = ListTree(tree.temp.Path());
  const auto inLocale = [&] { setenv("LC_ALL", c.locale, 1); };
  std::string errors;
  EXPECT_EQ(tree.Run(inLocale, &errors), kRegistered) << errors;
  EXPECT_EQ(ReadFile(tree.Config()), registered);
  const FileStamp once = StampOf(tree.Config());
  EXPECT_EQ(tree.Run(inLocale, &errors), kRegistered) << errors;
  EXPECT_TRUE(StampOf(tree.Config()) == once) << "a second run rewrote the file";

  fs::copy_file(kUninstall.built, tree.liveryFolder / kUninstall.name);
  tree.program = kUninstall;
  EXPECT_EQ(tree.Run(inLocale, &errors), kRegistered) << errors;
  EXPECT_EQ(ReadFile(tree.Config()), c.aircraft);
  EXPECT_EQ(ListTree(tree.temp.Path()).size(), files.size() + 1) << "only uninstall.exe is new";
}

INSTANTIATE_TEST_SUITE_P(
    Files, WineKeepsEveryByte,
    testing::Values(
        ExactBytesCase{"932 UTF-8 with the mark", "ja_JP.UTF-8", "\xEF\xBB\xBF" + kUtf8Aircraft, kUtf8Livery},
        ExactBytesCase{"932 UTF-8 without a mark", "ja_JP.UTF-8", kUtf8Aircraft, kUtf8Livery},
        ExactBytesCase{"936 UTF-8 with the mark", "zh_CN.UTF-8", "\xEF\xBB\xBF" + kUtf8Aircraft, kUtf8Livery},
        ExactBytesCase{"936 UTF-8 without a mark", "zh_CN.UTF-8", kUtf8Aircraft, kUtf8Livery},
        ExactBytesCase{"932 Western 8-bit", "ja_JP.UTF-8", kWesternAircraft, kRedLivery},
        ExactBytesCase{"936 Western 8-bit", "zh_CN.UTF-8", kWesternAircraft, kRedLivery},
        ExactBytesCase{"1252 blank lines and blanks around equals", "C.UTF-8", kSpacedAircraft, kRedLivery},
        ExactBytesCase{"1252 the same with LF line ends", "C.UTF-8", kSpacedLfAircraft, kRedLivery}),
    [](const testing::TestParamInfo<ExactBytesCase>& info) { return CaseName(info.param.why); });

TEST(WineEncoding, AUtf8TitleInJapaneseGoesIntoAnEightBitAircraftInCodePage932) {
  // 日本 in UTF-8, and in code page 932 as the aircraft's 8-bit text holds it.
  AircraftTree tree(kSetup, kThreeEntries, "[fltsim.0]\ntitle=\xE6\x97\xA5\xE6\x9C\xAC\n");
  EXPECT_EQ(tree.Run([] { setenv("LC_ALL", "ja_JP.UTF-8", 1); }), kRegistered);
  EXPECT_EQ(
      EntryValues(ReadFile(tree.Config())),
      EntryValues(kThreeEntries + Entry(3, {{"title", "\x93\xFA\x96\x7B Full"}}) +
                  Entry(4, {{"title", "\x93\xFA\x96\x7B 2D"}, {"model", "2D"}, {"ui_type", " 2D only"}})));
}

}  // namespace
