// Helpers shared by the tests: a temporary folder per test, whole-file
// reads and writes, and running a program as a separate process.
#ifndef TESTS_TEST_SUPPORT_H
#define TESTS_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// A run of a program (a build for the tests that stops at named steps,
// PLAY_STOP_AT) in a livery folder, stopped at a step; killed, where the
// test has not let it finish, as it goes out of scope.
class SteppedRun {
 public:
  // Starts program, named name in folder, to stop at step; env holds more
  // of the environment's variables, "NAME=value".
  SteppedRun(const fs::path& folder, const char* built, const char* name, const std::string& step,
             const std::vector<std::string>& env = {});
  ~SteppedRun();
  SteppedRun(const SteppedRun&) = delete;
  SteppedRun& operator=(const SteppedRun&) = delete;

  // True once the run stands still at its step; false where it ended
  // without reaching it.
  bool Stopped();
  // Lets the run go on to its end; its exit code, its line into line.
  int Finish(std::string& line);
  void Kill();
  // The step where it stands, ended before the test could act: a failure.
  int Ended() const { return ended_; }

 private:
  TempFolder logs_;  // the run's standard error, apart from the tree it works on
  fs::path errors_;
  pid_t pid_ = -1;
  int ended_ = -1;
};

std::string ReadFile(const fs::path& path);
void WriteFile(const fs::path& path, const std::string& bytes);

// Success where actual holds expected's bytes; else where they part: the
// sizes, the first offset that differs and a few lines around it, never a
// comparison of whole large files, which takes minutes and gigabytes.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);

// The bytes of a file under tests/fixtures.
std::string Fixture(const std::string& name);

// Runs program with args from folder cwd and returns its exit code, or 128
// plus the signal that ended it. prepare runs in the child just before exec;
// errors, where given, receives what the program wrote on standard error.
int RunProgram(const fs::path& program, const std::vector<std::string>& args, const fs::path& cwd,
               const std::function<void()>& prepare = {}, std::string* errors = nullptr);

// What tells a file's replacement apart from an untouched file: its inode
// and its modification time.
struct FileStamp {
  unsigned long inode;
  long long modifiedNs;
  bool operator==(const FileStamp& other) const {
    return inode == other.inode && modifiedNs == other.modifiedNs;
  }
};
FileStamp StampOf(const fs::path& path);

// The path as Wine names it: drive Z: is the root.
std::string WindowsPath(const fs::path& path);

// A test name made of a case's description: "a gap is filled" -> AGapIsFilled.
std::string CaseName(const std::string& why);

// Every name in folder and below it, sorted, relative to folder.
std::vector<std::string> ListTree(const fs::path& folder);

// The superuser may read and write anywhere; a run that permissions must
// stop runs as the user nobody. Become, in the child before exec, takes on
// nobody's user and group (and no others) where the test runs as the
// superuser; Own gives nobody a file or folder there.
struct Nobody {
  unsigned uid = 65534;
  unsigned gid = 65534;
  Nobody();
  void Become() const;
  void Own(const fs::path& path) const;
};

#endif
