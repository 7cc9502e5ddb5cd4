// Faults around a run of the native program: folders and files it may not
// write, links and odd permission bits, another program changing the file,
// and the program killed while it puts the new file in place.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>

#include "Platform.h"
#include "Registration.h"
#include "RegistrationCases.h"
#include "TestSupport.h"

namespace {

const Program kNative{SETUP_PROGRAM, "setup", {}};

TEST(Faults, AReadOnlyFolderLeavesTheAircraftAsItWas) {
  const Nobody nobody;
  AircraftTree tree(kNative, kThreeEntries, kRedLivery);
  fs::permissions(tree.temp.Path(), fs::perms(0755));
  nobody.Own(tree.Config());
  nobody.Own(tree.aircraftFolder);
  fs::permissions(tree.aircraftFolder, fs::perms(0555));
  const auto files = ListTree(tree.temp.Path());
  EXPECT_EQ(tree.Run([&nobody] { nobody.Become(); }), kAircraftNotWritable);
  EXPECT_EQ(ReadFile(tree.Config()), kThreeEntries);
  EXPECT_EQ(ListTree(tree.temp.Path()), files);
}

// The worked example's aircraft once registered.
std::string Registered() { return RunCases().front().expected; }

// Each program's run, and the aircraft before and after it.
struct ProgramRun {
  const char* why;
  Program program;
  std::string before;
  std::string after;
};
void PrintTo(const ProgramRun& r, std::ostream* os) { *os << r.why; }

std::vector<ProgramRun> ProgramRuns() {
  return {
      {"setup", kNative, kThreeEntries, Registered()},
      {"uninstall", Program{UNINSTALL_PROGRAM, "uninstall", {}, "uninstall"}, Registered(), kThreeEntries}};
}

class ReplacedFile : public testing::TestWithParam<ProgramRun> {};

TEST_P(ReplacedFile, ALinkStaysAndItsTargetIsReplaced) {
  const ProgramRun& r = GetParam();
  AircraftTree tree(r.program, r.before, kRedLivery);
  const fs::path shared = tree.temp.Path() / "shared";
  fs::create_directory(shared);
  fs::rename(tree.Config(), shared / "jet.cfg");
  fs::create_symlink("../shared/jet.cfg", tree.Config());
  EXPECT_EQ(tree.Run(), kRegistered);
  EXPECT_TRUE(fs::is_symlink(tree.Config()));
  EXPECT_EQ(fs::read_symlink(tree.Config()), "../shared/jet.cfg");
  EXPECT_EQ(ReadFile(shared / "jet.cfg"), r.after);
  EXPECT_EQ(ListTree(shared), std::vector<std::string>{"jet.cfg"});
}

// Run by the superuser, the new file goes back to the old one's owner and
// group; run by the owner, it is his anyway, and keeps the group he is in.

void ExpectKeepsItsBitsAndOwner(const ProgramRun& r, bool asOwner) {
  const Nobody nobody;
  AircraftTree tree(r.program, r.before, kRedLivery);
  if (asOwner) {
    fs::permissions(tree.temp.Path(), fs::perms(0755));
    nobody.Own(tree.aircraftFolder);
  }
  nobody.Own(tree.Config());
  ASSERT_EQ(chmod(tree.Config().c_str(), 02664), 0);
  struct stat before {};
  ASSERT_EQ(stat(tree.Config().c_str(), &before), 0);
  EXPECT_EQ(tree.Run([&nobody, asOwner] {
    if (asOwner) nobody.Become();
  }),
            kRegistered);
  struct stat after {};
  ASSERT_EQ(stat(tree.Config().c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(ReadFile(tree.Config()), r.after);
}

TEST_P(ReplacedFile, KeepsItsPermissionBitsAndOwner) { ExpectKeepsItsBitsAndOwner(GetParam(), false); }

TEST_P(ReplacedFile, KeepsItsPermissionBitsAndOwnerRunByItsOwner) {
  if (geteuid() != 0)
    GTEST_SKIP() << "skipped: only the superuser can run the program as the file's owner here";
  ExpectKeepsItsBitsAndOwner(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(Programs, ReplacedFile, testing::ValuesIn(ProgramRuns()),
                         [](const testing::TestParamInfo<ProgramRun>& info) {
                           return CaseName(info.param.why);
                         });

// A livery manager keeps liveries in a library of its own and links each
// into the aircraft it paints; the library holds an aircraft.cfg of its
// own, which the run must not touch. As Windows does, the run takes ".."
// from the path it was started by, so the aircraft is the one the link is in.
struct LinkedStart {
  const char* why;
  bool relative;  // started as ./setup from the linked folder, as a shell starts it
};

void PrintTo(const LinkedStart& s, std::ostream* os) { *os << s.why; }

class LinkedLivery : public testing::TestWithParam<LinkedStart> {};

TEST_P(LinkedLivery, RegistersWithTheAircraftTheLinkIsIn) {
  AircraftTree tree(kNative, kThreeEntries, kRedLivery);
  const fs::path library = tree.temp.Path() / "library";
  fs::create_directory(library);
  WriteFile(library / "aircraft.cfg", kThreeEntries);
  fs::rename(tree.liveryFolder, library / "RedLivery");
  fs::create_directory_symlink(library / "RedLivery", tree.liveryFolder);
  const std::string linked = tree.liveryFolder.string();
  const int code = GetParam().relative ? RunProgram("./setup", {}, tree.liveryFolder,
                                                    [&linked] { setenv("PWD", linked.c_str(), 1); })
                                       : tree.Run();
  EXPECT_EQ(code, kRegistered);
  EXPECT_EQ(ReadFile(tree.Config()), Registered());
  EXPECT_EQ(ReadFile(library / "aircraft.cfg"), kThreeEntries);
}

INSTANTIATE_TEST_SUITE_P(Starts, LinkedLivery,
                         testing::Values(LinkedStart{"by its full path", false},
                                         LinkedStart{"from the linked folder", true}),
                         [](const testing::TestParamInfo<LinkedStart>& info) {
                           return CaseName(info.param.why);
                         });

// A chain of folders deeper than any path the system tells (PATH_MAX):
// made and removed a step at a time, as no path reaches its end.
class DeepFolder {
 public:
  static constexpr int kDepth = 20;  // 20 names of 250 characters: past 4,096
  explicit DeepFolder(const fs::path& top) : top_(top) {
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < kDepth && fd >= 0; ++level) {
      EXPECT_EQ(mkdirat(fd, kName.c_str(), 0755), 0);
      const int next = openat(fd, kName.c_str(), O_RDONLY | O_DIRECTORY);
      close(fd);
      fd = next;
    }
    bottom_ = fd;
  }
  ~DeepFolder() {
    close(bottom_);
    Remove(open(top_.c_str(), O_RDONLY | O_DIRECTORY), 0);
  }
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;

  // Puts bytes in a file of the deepest folder (at one folder up, above).
  void Write(const std::string& name, const std::string& bytes, bool above = false,
             mode_t mode = 0644) const {
    const int folder = above ? openat(bottom_, "..", O_RDONLY | O_DIRECTORY) : bottom_;
    const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    EXPECT_GE(fd, 0) << name;
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    if (above) close(folder);
  }
  // Makes the deepest folder current: in a child, before it starts a program.
  void Enter() const {
    if (fchdir(bottom_) != 0) _exit(126);
  }

 private:
  static inline const std::string kName = std::string(250, 'D');
  // Removes the chain below the folder open as fd, and closes fd.
  static void Remove(int fd, int level) {
    if (fd < 0) return;
    if (level < kDepth) {
      const int next = openat(fd, kName.c_str(), O_RDONLY | O_DIRECTORY);
      if (next >= 0) {
        for (const char* file : {"setup", "uninstall", "livery.ini", "aircraft.cfg"}) unlinkat(next, file, 0);
        Remove(next, level + 1);
      }
      unlinkat(fd, kName.c_str(), AT_REMOVEDIR);
    }
    close(fd);
  }
  fs::path top_;
  int bottom_ = -1;
};

// Started by a relative name from a folder whose path the system cannot
// tell, the program cannot know where it is: code 1, and a line that shows
// it as it was started (its "./" dropped, as every path in a line is plain).
class UnknownPath : public testing::TestWithParam<ProgramRun> {};

TEST_P(UnknownPath, EndsTheRunWithOne) {
  const ProgramRun& r = GetParam();
  TempFolder temp;
  const DeepFolder deep(temp.Path());
  deep.Write("aircraft.cfg", r.before, true);
  deep.Write("livery.ini", kRedLivery);
  deep.Write(r.program.name, ReadFile(r.program.built), false, 0755);
  std::string errors;
  const std::string started = "./" + r.program.name;
  EXPECT_EQ(RunProgram(
                started, {}, temp.Path(), [&deep] { deep.Enter(); }, &errors),
            kProgramPathUnusable);
  // A build with the address sanitizer says first, in a line of its own,
  // that it too could not tell the program's path.
  if (errors.rfind("==", 0) == 0) errors.erase(0, errors.find('\n') + 1);
  EXPECT_EQ(errors, r.program.calledAs +
                        ": the program's own path is unknown, or too long for the paths formed from it (" +
                        r.program.name + "): move the aircraft to a shorter path\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, UnknownPath, testing::ValuesIn(ProgramRuns()),
                         [](const testing::TestParamInfo<ProgramRun>& info) {
                           return CaseName(info.param.why);
                         });

// Files of exactly the bound that every run reads: read, so a livery in
// such a file can be taken out; but a registration that would grow one past
// the bound is refused, since no run could read the result again, and the
// file stays as it was.
struct NearTheBound {
  const char* why;
  bool uninstall;
  bool registered;  // the red livery's entries in the file already
  int code;
  bool shrinks;  // the red livery's entries taken out
};
void PrintTo(const NearTheBound& c, std::ostream* os) { *os << c.why; }

class SizeBound : public testing::TestWithParam<NearTheBound> {};

TEST_P(SizeBound, HoldsBothWays) {
  const NearTheBound& c = GetParam();
  const std::size_t bound = std::size_t{128} << 20;
  const std::string body = c.registered ? Registered() : kThreeEntries;
  // Comment lines before the first section, up to the bound exactly.
  std::string padding;
  const std::string comment = "; " + std::string(76, 'x') + "\n";
  while (padding.size() + comment.size() + body.size() <= bound) padding += comment;
  padding += std::string(bound - body.size() - padding.size(), '\n');
  const Program program = c.uninstall ? Program{UNINSTALL_PROGRAM, "uninstall", {}, "uninstall"} : kNative;
  AircraftTree tree(program, padding + body, kRedLivery);
  ASSERT_EQ(fs::file_size(tree.Config()), bound);
  const auto names = ListTree(tree.temp.Path());
  std::string errors;
  EXPECT_EQ(tree.Run({}, &errors), c.code);
  if (c.code == kRegistered) {
    EXPECT_EQ(errors, "");
  } else {
    EXPECT_EQ(errors,
              "setup: the new aircraft.cfg would be larger than 128 MiB, which no run reads again, and "
              "is not written (" +
                  tree.Config().string() + "): take out entries that are no longer used, then run again\n");
  }
  EXPECT_TRUE(SameBytes(ReadFile(tree.Config()), padding + (c.shrinks ? kThreeEntries : body)));
  EXPECT_EQ(ListTree(tree.temp.Path()), names);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SizeBound,
    testing::Values(
        NearTheBound{"setup that would pass the bound", false, false, kAircraftNotWritable, false},
        NearTheBound{"setup of a livery registered in a file at the bound", false, true, kRegistered, false},
        NearTheBound{"uninstall from a file at the bound", true, true, kRegistered, true}),
    [](const testing::TestParamInfo<NearTheBound>& info) { return CaseName(info.param.why); });

TEST(Faults, AFileChangedByAnotherProgramDuringTheRunIsNotOverwritten) {
  // What the run guarantees: an edit made by another program between the
  // run's read and its commit is kept, and the run reports it.
  TempFolder temp;
  const std::string path = (temp.Path() / "aircraft.cfg").string();
  WriteFile(path, kThreeEntries);
  ASSERT_EQ(OpenProfile(path.c_str(), true), ProfileStatus::Ok);
  ASSERT_TRUE(WriteProfileString("fltsim.3", "title", "Jet Red Full", path.c_str()));
  const std::string theirs = std::string(kThreeEntries) + "[fltsim.3]\ntitle=Their livery\n";
  WriteFile(path, theirs);
  EXPECT_EQ(CommitProfile(path.c_str()), ProfileStatus::Changed);
  EXPECT_EQ(ReadFile(path), theirs);
  EXPECT_EQ(ListTree(temp.Path()), std::vector<std::string>{"aircraft.cfg"});
}

// An aircraft with many entries, so that a run spends a while committing.
std::string LargeConfiguration(int entries) {
  std::string text = "[General]\r\natc_type=JET\r\n";
  for (int n = 0; n < entries; ++n) {
    const std::string number = std::to_string(n);
    text += "[fltsim." + number + "]\r\ntitle=Jet " + number + "\r\n";
    for (int key = 0; key < 19; ++key) text += "key" + std::to_string(key) + "=value " + number + "\r\n";
  }
  return text;
}

// Another program acting on a large aircraft, which the layer reads through
// a mapping of the file, between the run's opening and its commit: what it
// leaves behind, from the file as the run opened it.
struct OtherWriter {
  const char* what;
  std::function<std::string(const std::string& path, const std::string& old)> act;
};

// Rewrites the file where it stands: its own inode, none other.
std::string Rewritten(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  return bytes;
}

std::string CutTo(const std::string& path, const std::string& old, std::size_t size) {
  EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
  return old.substr(0, size);
}

const OtherWriter OtherWriterTable[] = {
    {"cuts the file to nothing",
     [](const std::string& path, const std::string& old) { return CutTo(path, old, 0); }},
    {"cuts the file in half",
     [](const std::string& path, const std::string& old) { return CutTo(path, old, old.size() / 2); }},
    {"rewrites it longer",
     [](const std::string& path, const std::string& old) {
       return Rewritten(path, old + "[fltsim.9999]\r\ntitle=Their livery\r\n");
     }},
    {"rewrites it shorter",
     [](const std::string& path, const std::string& old) { return Rewritten(path, old.substr(0, 1000)); }},
    // What a copy that keeps times does: the same size, the old modification
    // time, other bytes.
    {"rewrites it at the same size and sets its time back",
     [](const std::string& path, const std::string& old) {
       struct stat before {};
       EXPECT_EQ(stat(path.c_str(), &before), 0);
       std::string theirs = old;
       theirs.replace(theirs.size() / 2, 5, "THEIR");
       Rewritten(path, theirs);
       const timespec times[2] = {before.st_atim, before.st_mtim};
       EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
       return theirs;
     }},
    {"saves its own file under the name",
     [](const std::string& path, const std::string& old) {
       const std::string theirs = "[fltsim.0]\r\ntitle=Their livery\r\n" + old;
       WriteFile(path + ".theirs", theirs);
       EXPECT_EQ(rename((path + ".theirs").c_str(), path.c_str()), 0);
       return theirs;
     }},
};

void PrintTo(const OtherWriter& writer, std::ostream* out) { *out << writer.what; }

class OtherWriters : public ::testing::TestWithParam<OtherWriter> {};

TEST_P(OtherWriters, NeverEndTheRunNorLetItCommitWhatItRead) {
  // Large enough to be mapped; the edits both near the start and past the
  // middle, so that the commit takes bytes from every part of the file.
  TempFolder temp;
  const std::string path = (temp.Path() / "aircraft.cfg").string();
  const std::string old = LargeConfiguration(2000);
  WriteFile(path, old);
  ASSERT_EQ(OpenProfile(path.c_str(), true), ProfileStatus::Ok);
  ASSERT_TRUE(WriteProfileString("fltsim.1", "title", "Jet Red Full", path.c_str()));
  ASSERT_TRUE(WriteProfileString("fltsim.1500", "title", "Jet Red 2D", path.c_str()));
  const std::string theirs = GetParam().act(path, old);
  // Reads on: a read of a part that is gone finds nothing there.
  const std::string last = ReadProfileString(path.c_str(), "fltsim.1999", "title", "");
  EXPECT_TRUE(last.empty() || last == "Jet 1999") << last;
  EXPECT_EQ(CommitProfile(path.c_str()), ProfileStatus::Changed);
  EXPECT_TRUE(SameBytes(ReadFile(path), theirs));
  EXPECT_EQ(ListTree(temp.Path()), std::vector<std::string>{"aircraft.cfg"});
  // The next run opens the file as it stands now and commits its edit.
  ASSERT_EQ(OpenProfile(path.c_str(), true), ProfileStatus::Ok);
  ASSERT_TRUE(WriteProfileString("fltsim.0", "title", "Jet Red Full", path.c_str()));
  EXPECT_EQ(CommitProfile(path.c_str()), ProfileStatus::Ok);
}

INSTANTIATE_TEST_SUITE_P(Faults, OtherWriters, ::testing::ValuesIn(OtherWriterTable),
                         [](const ::testing::TestParamInfo<OtherWriter>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c != '\0'; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

TEST(Faults, AMappedFileThatEditsCameFromMustStillStandAsReadAtTheCommit) {
  // What the edit took from a large file opened only for reading counts
  // only while that file stands as read: its mapping shows later writes.
  TempFolder temp;
  const std::string source = (temp.Path() / "livery.ini").string();
  const std::string path = (temp.Path() / "aircraft.cfg").string();
  WriteFile(source, LargeConfiguration(2000));
  WriteFile(path, kThreeEntries);
  ASSERT_EQ(OpenProfile(source.c_str(), false), ProfileStatus::Ok);
  ASSERT_EQ(OpenProfile(path.c_str(), true), ProfileStatus::Ok);
  const std::string title = ReadProfileString(source.c_str(), "fltsim.1999", "title", "");
  ASSERT_EQ(title, "Jet 1999");
  ASSERT_TRUE(WriteProfileString("fltsim.3", "title", title, path.c_str()));
  WriteFile(source, LargeConfiguration(1000));
  EXPECT_EQ(CommitProfile(path.c_str()), ProfileStatus::Changed);
  EXPECT_EQ(ReadFile(path), kThreeEntries);
  DiscardProfile(path.c_str());
  DiscardProfile(source.c_str());
}

TEST(Faults, AKillAtAnyMomentLeavesTheOldOrTheCompleteNewFile) {
  const std::string old = LargeConfiguration(5000);
  AircraftTree tree(kNative, old, kRedLivery);
  const auto files = ListTree(tree.temp.Path());

  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(tree.Run(), 0);
  const auto runTime = std::chrono::steady_clock::now() - start;
  const std::string complete = ReadFile(tree.Config());
  ASSERT_NE(complete, old);

  std::mt19937 random(20261211);
  std::uniform_int_distribution<long> delay(
      0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count() * 3 / 2);
  int keptOld = 0, madeNew = 0, leftovers = 0;
  for (int round = 0; round < 300; ++round) {
    WriteFile(tree.Config(), old);
    const fs::path program = tree.liveryFolder / kNative.name;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);

    const std::string now = ReadFile(tree.Config());
    ASSERT_TRUE(now == old || now == complete)
        << "round " << round << ": a damaged file of " << now.size() << " bytes";
    (now == old ? keptOld : madeNew) += 1;
    // Only a kill in the instant between naming the finished new file and
    // renaming it can leave that name behind: then it holds the complete file.
    for (const std::string& name : ListTree(tree.temp.Path())) {
      if (std::find(files.begin(), files.end(), name) != files.end()) continue;
      ++leftovers;
      EXPECT_TRUE(SameBytes(ReadFile(tree.temp.Path() / name), complete)) << name;
      fs::remove(tree.temp.Path() / name);
    }
  }
  // How often each came about depends on the machine's pace, so it is only
  // told; the kills at each named step (StepTest.cpp) hold each one exactly.
  std::printf("kills: %d kept the old file, %d found the new one, %d left the finished file's name\n",
              keptOld, madeNew, leftovers);
}

// check --fix killed at random moments: it writes the backup, then the new
// file, each of a few MB so that kills land while one is written. Where the
// file system has no anonymous files, the files are written under names of
// the run's own first, so only those may be left cut short.
struct FixKill {
  const char* why;
  const char* program;
  bool namedFromTheStart;
};
void PrintTo(const FixKill& k, std::ostream* os) { *os << k.why; }

class KilledFix : public testing::TestWithParam<FixKill> {};

// The outcomes of the kills, told and not held: they depend on the machine's pace.
struct KillCounts {
  int keptOld = 0, madeNew = 0, ended = 0, backups = 0;
  int newFileNames = 0, newFileNamesCut = 0, ownNames = 0, ownNamesCut = 0;
};

// Starts check --fix on folder, its lines let go.
pid_t StartFix(const FixKill& k, const fs::path& folder) {
  const pid_t child = fork();
  if (child == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    if (k.namedFromTheStart) setenv("PLAY_NO_ANONYMOUS_FILES", "1", 1);
    execl(k.program, k.program, "--fix", folder.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  EXPECT_GT(child, 0);
  return child;
}

// The run's status once it ended, after a kill where kill.
int EndOf(pid_t run, bool kill) {
  if (kill) ::kill(run, SIGKILL);
  int status = 0;
  waitpid(run, &status, 0);
  return status;
}

TEST_P(KilledFix, LeavesTheOldOrTheNewFileAndBesideItOnlyWholeBackups) {
  const FixKill& k = GetParam();
  TempFolder temp;
  const fs::path jet = temp.Path() / "Jet";
  fs::copy(EXAMPLE_AIRCRAFT, jet, fs::copy_options::recursive);
  // The example's last entry numbered past a gap, which --fix closes;
  // comment lines in front make the file 4 MB.
  const fs::path config = jet / "aircraft.cfg";
  std::string old;
  const std::string comment = "; " + std::string(76, 'x') + "\r\n";
  while (old.size() < (std::size_t{4} << 20)) old += comment;
  const std::string example = ReadFile(config);
  const std::size_t last = example.find("[fltsim.2]");
  ASSERT_NE(last, std::string::npos);
  old += example.substr(0, last) + "[fltsim.3]" + example.substr(last + 10);
  WriteFile(config, old);
  const auto files = ListTree(temp.Path());

  // The kills spread over the fastest of three whole runs: the first is
  // slowed by cold caches.
  auto runTime = std::chrono::steady_clock::duration::max();
  std::string complete;
  for (int run = 0; run < 3; ++run) {
    WriteFile(config, old);
    const auto start = std::chrono::steady_clock::now();
    const int status = EndOf(StartFix(k, jet), false);
    runTime = std::min(runTime, std::chrono::steady_clock::now() - start);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    complete = ReadFile(config);
    ASSERT_FALSE(complete == old) << "nothing was fixed";
    ASSERT_TRUE(SameBytes(ReadFile(jet / "aircraft.cfg.backup"), old));
    fs::remove(jet / "aircraft.cfg.backup");
  }

  std::mt19937 random(20261213);
  std::uniform_int_distribution<long> delay(
      0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count() * 5 / 4);
  KillCounts counts;
  constexpr int kRounds = 120;
  for (int round = 0; round < kRounds; ++round) {
    WriteFile(config, old);
    const pid_t run = StartFix(k, jet);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    const int status = EndOf(run, true);
    const bool ended = WIFEXITED(status);
    counts.ended += ended ? 1 : 0;
    const std::string now = ReadFile(config);
    ASSERT_TRUE(now == old || now == complete)
        << "round " << round << ": a damaged aircraft.cfg of " << now.size() << " bytes";
    (now == old ? counts.keptOld : counts.madeNew) += 1;
    std::vector<std::string> left;
    for (const std::string& name : ListTree(temp.Path()))
      if (std::find(files.begin(), files.end(), name) == files.end()) left.push_back(name);
    // A run that ended by itself fixed the file and left the backup alone beside it.
    if (ended) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round;
      EXPECT_EQ(left, std::vector<std::string>{"Jet/aircraft.cfg.backup"}) << "round " << round;
    }
    for (const std::string& name : left) {
      const std::string bytes = ReadFile(temp.Path() / name);
      if (name.rfind("Jet/aircraft.cfg.tmp-", 0) == 0) {
        // The new file, named in the instant before it takes the file's
        // name; or, named from the start, being written.
        ++counts.newFileNames;
        counts.newFileNamesCut += bytes == complete ? 0 : 1;
        if (k.namedFromTheStart) {
          EXPECT_EQ(complete.compare(0, bytes.size(), bytes), 0) << "round " << round << ": " << name;
        } else {
          EXPECT_TRUE(SameBytes(bytes, complete)) << "round " << round << ": " << name;
        }
      } else if (k.namedFromTheStart && name.rfind("Jet/aircraft.cfg.backup.tmp-", 0) == 0) {
        // The backup under the run's own name, written or being written.
        ++counts.ownNames;
        counts.ownNamesCut += bytes == old ? 0 : 1;
        EXPECT_EQ(old.compare(0, bytes.size(), bytes), 0) << "round " << round << ": " << name;
      } else {
        ++counts.backups;
        EXPECT_TRUE(SameBytes(bytes, old)) << "round " << round << ": " << name;
      }
      fs::remove(temp.Path() / name);
    }
  }
  std::printf(
      "%s, killed %d times: %d kept the old file, %d found the new one, %d ended before the kill; left "
      "beside it: %d whole backups, %d new files under the run's own name (%d cut short), %d backups "
      "under the run's own name (%d cut short)\n",
      k.why, kRounds, counts.keptOld, counts.madeNew, counts.ended, counts.backups, counts.newFileNames,
      counts.newFileNamesCut, counts.ownNames, counts.ownNamesCut);
}

INSTANTIATE_TEST_SUITE_P(Files, KilledFix,
                         testing::Values(FixKill{"check --fix", CHECK_PROGRAM, false},
                                         FixKill{"check --fix on a file system without anonymous files",
                                                 CHECK_STEPS_PROGRAM, true}),
                         [](const testing::TestParamInfo<FixKill>& info) {
                           return CaseName(info.param.why);
                         });

}  // namespace
