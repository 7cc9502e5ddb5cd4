// The platform calls on Linux and other POSIX systems that concern the
// program itself; its profile files go through the program's own layer
// (ProfileLayer.cpp).
#include <dirent.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Platform.h"
#include "TextEncoding.h"

// Libraries here come from the system's own folders, never the program's.
void RestrictLibrarySearch() {}

// A failure here ends the program with its signal or the runtime's own
// message on standard error; no window waits.
void EndQuietlyOnFailure(const char*, int) {}

// The arguments arrive as the bytes of their names, which are the paths.
bool GetProgramArguments(int argc, char** argv, std::vector<std::string>& args, std::string&) {
  args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
  return true;
}

const char kPathSeparator[] = "/";

bool IsPathSeparator(char c) { return c == '/'; }

const char* NextPathChar(const char* text) { return text + 1; }

namespace {

// The current folder as the user reached it: the shell's PWD, links kept,
// where it names that folder; else the folder's own path. A livery folder
// linked in from a library so belongs to the aircraft it was linked into.
std::string CurrentFolderAsTyped() {
  const char* typed = std::getenv("PWD");
  struct stat there {};
  struct stat here {};
  if (typed != nullptr && *typed == '/' && stat(typed, &there) == 0 && stat(".", &here) == 0 &&
      there.st_dev == here.st_dev && there.st_ino == here.st_ino)
    return typed;
  char current[PATH_MAX];
  return getcwd(current, sizeof current) == nullptr ? std::string() : std::string(current);
}

}  // namespace

ProgramPath GetProgramPath(char* path, std::size_t size) {
  if (size == 0) return ProgramPath::Unknown;
  path[0] = '\0';
  // The path that the program was started by, as the kernel took it: unlike
  // /proc/self/exe it keeps links, so a linked copy in another livery's
  // folder registers that livery. A relative one is taken against the folder
  // that is current at the start, which the run never leaves.
  const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (started == nullptr || *started == '\0') return ProgramPath::Unknown;
  std::string full;
  bool known = true;
  if (*started != '/') {
    // A folder whose path the system cannot tell (deeper than PATH_MAX):
    // the line shows the program as it was started.
    full = CurrentFolderAsTyped();
    known = !full.empty();
    if (known && full.back() != '/') full += '/';
  }
  full += started;
  const std::size_t length = std::min(full.size(), size - 1);
  std::memcpy(path, full.data(), length);
  path[length] = '\0';
  // Any bytes name a file here: a path is never unnamable.
  return known && full.size() < size ? ProgramPath::Found : ProgramPath::Unknown;
}

#ifdef PLAY_STEPS
void ReachStep(const char* step) {
  const char* stopAt = std::getenv("PLAY_STOP_AT");
  if (stopAt != nullptr && std::strcmp(stopAt, step) == 0) raise(SIGSTOP);
}
#else
void ReachStep(const char*) {}
#endif

// The turn is a lock on the aircraft's file itself, which the system drops
// with the last descriptor, so when the process ends. A run replaces the
// file by another under its name, so a lock taken on a file that no longer
// has the name is let go and taken again on the one that has it.
namespace {

// The descriptors that hold this run's turns, by the path each was taken by.
std::map<std::string, int>& HeldTurns() {
  static std::map<std::string, int> held;
  return held;
}

}  // namespace

void EndTurnAt(const char* aircraft) {
  const auto held = HeldTurns().find(aircraft);
  if (held == HeldTurns().end()) return;
  close(held->second);
  HeldTurns().erase(held);
}

bool TakeTurnAt(const char* aircraft) {
  if (HeldTurns().count(aircraft) != 0) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTurnWaitSeconds);
  bool waited = false;
  for (;;) {
    const int fd = open(aircraft, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return true;
    struct stat locked {};
    if (fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
      close(fd);
      return true;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat named {};
      if (stat(aircraft, &named) == 0 && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
        HeldTurns()[aircraft] = fd;  // kept open until EndTurnAt or the process ends
        return true;
      }
      close(fd);  // replaced meanwhile: the turn is at the file that has the name now
    } else {
      const int error = errno;
      close(fd);
      if (error != EWOULDBLOCK && error != EINTR) return true;  // no locks on this file system
      if (!waited) ReachStep("waiting");
      waited = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

bool ListFolder(const char* folder, std::vector<FolderEntry>& entries) {
  DIR* listing = opendir(folder);
  if (listing == nullptr) return false;
  entries.clear();
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // The listing tells a folder from a file on most file systems; a link,
    // or a file system that does not tell, is asked where it leads.
    bool isFolder = entry->d_type == DT_DIR;
    if (entry->d_type != DT_DIR && entry->d_type != DT_REG) {
      struct stat info {};
      isFolder = stat((std::string(folder) + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    entries.push_back({name, isFolder});
  }
  closedir(listing);
  return true;
}

namespace {

// Code page 1252, as a Western Windows has it, from 0x80 to 0x9F; from 0xA0
// up its bytes are the code points of the same number. The five bytes that
// it leaves unassigned stand for the code points of their number, as the
// Windows conversion takes them.
constexpr char32_t kCodePage1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char ToCodePage1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (std::size_t i = 0; i < 32; ++i)
    if (kCodePage1252High[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

// The next code point of UTF-8 text from at on; a byte that starts no
// well-formed sequence counts as one code point that no code page holds.
char32_t NextCodePoint(const std::string& text, std::size_t& at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : Utf8SequenceAt(text, at);
  if (length == 0) {
    ++at;
    return 0xFFFD;
  }
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  at += length;
  return c;
}

}  // namespace

std::string ConvertText(const std::string& text, TextEncoding from, TextEncoding to) {
  if (from == to) return text;
  std::string out;
  out.reserve(text.size() * (to == TextEncoding::Utf8 ? 2 : 1));
  if (to == TextEncoding::Utf8) {
    for (const char byte : text) {
      const unsigned char b = static_cast<unsigned char>(byte);
      AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kCodePage1252High[b - 0x80] : b);
    }
  } else {
    for (std::size_t at = 0; at < text.size();) out += ToCodePage1252(NextCodePoint(text, at));
  }
  return out;
}

// Here the rights to a file are the user's own; nothing is asked for.
int RunAgainWithMoreRights() { return -1; }

bool RunsWithMoreRights() { return false; }

// The run's own files here have names of the target's own plus a suffix,
// and no run hands them on by number.
bool NumberOfOwnFile(const std::string&, const char*, unsigned&) { return false; }

std::string OwnFileOfNumber(unsigned, const char*) { return std::string(); }

void ShowProgress(const std::string& text) {
  static std::size_t shown = 0;  // the length of the text on the line now
  if ((text.empty() && shown == 0) || isatty(STDERR_FILENO) == 0) return;
  const std::string line = "\r" + text + std::string(shown > text.size() ? shown - text.size() : 0, ' ') +
                           (text.empty() ? "\r" : "");
  shown = text.size();
  if (write(STDERR_FILENO, line.data(), line.size()) < 0) return;
}

bool ConsoleIsTheUsersOwn() { return isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0; }

void ReportToCaller(const char* line) {
  const std::string text = std::string(line) + "\n";
  for (std::string_view rest = text; !rest.empty();) {
    const ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}
