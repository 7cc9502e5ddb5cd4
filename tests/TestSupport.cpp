/*
 * Gives the tests a temporary folder, whole-file reads and writes, child processes run from a
 * chosen folder, and small tools that compare bytes, list trees and name cases. RunProgram and
 * SteppedRun both fork and exec. Each maps an ending by signal to 128 plus its number, and 126 and
 * 127 mark a failure before exec and a failed exec. A SteppedRun is started in its constructor,
 * waited on with Stopped, then let go with Finish or ended with Kill; its destructor kills a run
 * still going. Nobody changes user only where the tests run as the superuser.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "livery-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX of pattern in place, which is why the writable data() is passed.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Tests take write bits away; give them back so that everything goes.
  for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // At once: a file of 128 MiB is read in a moment, not byte by byte.
  std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Cut to what was actually read, in case the file shrank after file_size was taken.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string Fixture(const std::string& name) { return ReadFile(fs::path(FIXTURE_DIR) / name); }

int RunProgram(const fs::path& program, const std::vector<std::string>& args, const fs::path& cwd,
               const std::function<void()>& prepare, std::string* errors) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int pipeEnds[2] = {-1, -1};
  if (errors != nullptr && pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (errors != nullptr) {
      dup2(pipeEnds[1], 2);
      close(pipeEnds[0]);
      close(pipeEnds[1]);
    }
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (prepare) prepare();
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (errors != nullptr) {
    // The parent closes its write end so that read returns 0 once the child and anything it
    // started have closed theirs.
    close(pipeEnds[1]);
    errors->clear();
    char chunk[4096];
    // 0 ends the loop, EINTR retries it, and any other error stops reading.
    for (ssize_t got; (got = read(pipeEnds[0], chunk, sizeof chunk)) != 0;)
      if (got > 0)
        errors->append(chunk, static_cast<std::size_t>(got));
      else if (errno != EINTR)
        break;
    close(pipeEnds[0]);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

FileStamp StampOf(const fs::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path.string());
  // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
  return {static_cast<unsigned long>(info.st_ino), info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

std::string WindowsPath(const fs::path& path) {
  // "/tmp/x" becomes "Z:\tmp\x".
  std::string text = "Z:" + path.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

std::string CaseName(const std::string& why) {
  std::string name;
  bool upper = true;
  for (const char c : why) {
    // Each run of other characters is dropped, and the letter after it is raised: "a gap is
    // filled" gives AGapIsFilled.
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      upper = true;
    } else {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = false;
    }
  }
  return name;
}

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // Compared over the shorter length only; where one string is a prefix of the other, at is the
  // shorter one's size.
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(actual.begin(),
                    actual.begin() + static_cast<std::ptrdiff_t>(std::min(actual.size(), expected.size())),
                    expected.begin())
          .first -
      actual.begin());
  // Two lines either side of the offset, in each.
  const auto around = [at](const std::string& text) {
    std::size_t from = std::min(at, text.size());
    // Backs up past three line ends, so the excerpt starts at the third one before the offset.
    // Forward, it ends just after the third one, capped at 600 bytes.
    for (int lines = 0; from > 0 && lines < 3; --from)
      if (text[from - 1] == '\n') ++lines;
    std::size_t to = std::min(at, text.size());
    for (int lines = 0; to < text.size() && lines < 3; ++to)
      if (text[to] == '\n') ++lines;
    return ::testing::PrintToString(text.substr(from, std::min<std::size_t>(to - from, 600)));
  };
  return ::testing::AssertionFailure()
         << "sizes " << actual.size() << " and " << expected.size() << ", first difference at offset " << at
         << "\n  actual:   " << around(actual) << "\n  expected: " << around(expected);
}

std::vector<std::string> ListTree(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

Nobody::Nobody() {
  if (const passwd* entry = getpwnam("nobody")) {
    uid = entry->pw_uid;
    gid = entry->pw_gid;
  }
}

void Nobody::Become() const {
  if (geteuid() != 0) return;
  // Groups and gid go first, since after setuid the process may no longer change them; 125 marks a
  // failed switch.
  if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(125);
}

void Nobody::Own(const fs::path& path) const {
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path.c_str(), uid, gid), 0) << path;
  }
}

SteppedRun::SteppedRun(const fs::path& folder, const char* built, const char* name, const std::string& step,
                       const std::vector<std::string>& env)
    : errors_(logs_.Path() / "errors") {
  const fs::path program = folder / name;
  if (!fs::exists(program)) fs::copy_file(built, program);
  pid_ = fork();
  if (pid_ == 0) {
    const int fd = open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
    // The run is expected to stop itself at this step, which Stopped sees through WUNTRACED.
    setenv("PLAY_STOP_AT", step.c_str(), 1);
    // putenv keeps the pointer itself; env's strings outlive the call up to execl.
    for (const std::string& variable : env) putenv(const_cast<char*>(variable.c_str()));
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

SteppedRun::~SteppedRun() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool SteppedRun::Stopped() {
  int status = 0;
  // A failed waitpid also gives false, leaving ended_ as it was.
  if (waitpid(pid_, &status, WUNTRACED) != pid_) return false;
  if (WIFSTOPPED(status)) return true;
  pid_ = -1;
  ended_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

int SteppedRun::Finish(std::string& line) {
  if (pid_ > 0) {
    // SIGCONT resumes a run stopped at its step before waiting for its end.
    kill(pid_, SIGCONT);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    ended_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  line = ReadFile(errors_);
  return ended_;
}

void SteppedRun::Kill() {
  // A run already ended, by Finish, Kill or Stopped, has pid_ -1 and is left alone.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}
