// The platform calls on Linux and other POSIX systems: the program's own
// private-profile layer stands in for the Windows functions.
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FileReplacement.h"
#include "Platform.h"
#include "ProfileFile.h"

namespace {

struct OpenedProfile {
  std::string path;
  ProfileFile profile;
  struct stat seen;  // the file as it was read, to notice other writers
  bool forWriting;
  bool written;  // holds writes that are not on disk yet
};

// A run opens two files; a list compared by path costs less per read than a
// map that would copy the path into a key first.
std::vector<OpenedProfile>& OpenedProfiles() {
  static std::vector<OpenedProfile> opened;
  return opened;
}

OpenedProfile* FindOpened(const char* file) {
  for (OpenedProfile& opened : OpenedProfiles())
    if (std::strcmp(opened.path.c_str(), file) == 0) return &opened;
  return nullptr;
}

void Forget(const char* file) {
  auto& opened = OpenedProfiles();
  opened.erase(
      std::remove_if(opened.begin(), opened.end(), [file](const OpenedProfile& o) { return o.path == file; }),
      opened.end());
}

// A large file held in large pages costs a fraction of the page faults and
// address-translation misses that ordinary pages would cost.
void AskForLargePages(char* data, std::size_t size) {
  constexpr std::uintptr_t kLarge = 2u << 20;
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kLarge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Reads straight into the string, which may grow if the file does.
bool ReadWhole(int fd, std::size_t sizeHint, std::string& bytes) {
  bytes.reserve(sizeHint + 1);
  AskForLargePages(bytes.data(), bytes.capacity());
  bytes.resize(sizeHint + 1);
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return true;
}

// What Windows would read as Unicode, and what no 8-bit profile file holds:
// a UTF-16 byte-order mark in either order, or a NUL byte anywhere (UTF-16
// without its mark is full of them).
bool IsEightBitText(const std::string& bytes) {
  if (bytes.size() >= 2 &&
      ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
    return false;
  return std::memchr(bytes.data(), '\0', bytes.size()) == nullptr;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

const char kPathSeparator[] = "/";

bool IsPathSeparator(char c) { return c == '/'; }

const char* NextPathChar(const char* text) { return text + 1; }

bool GetProgramPath(char* path, std::size_t size) {
  if (size == 0) return false;
  path[0] = '\0';
  // The path that the program was started by, as the kernel took it: unlike
  // /proc/self/exe it keeps links, so a linked copy in another livery's
  // folder registers that livery. A relative one is taken against the folder
  // that is current at the start, which the run never leaves.
  const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (started == nullptr || *started == '\0') return false;
  std::string full;
  if (*started != '/') {
    char current[PATH_MAX];
    if (getcwd(current, sizeof current) == nullptr) return false;
    full = current;
    if (full.back() != '/') full += '/';
  }
  full += started;
  const std::size_t length = std::min(full.size(), size - 1);
  std::memcpy(path, full.data(), length);
  path[length] = '\0';
  return full.size() < size;
}

ProfileStatus OpenProfile(const char* file, bool forWriting) {
  // Non-blocking, so that a pipe in the file's place cannot hold the run.
  const int fd = open(file, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return ProfileStatus::Missing;
  struct stat seen {};
  std::string bytes;
  const bool read = fstat(fd, &seen) == 0 && S_ISREG(seen.st_mode) &&
                    ReadWhole(fd, static_cast<std::size_t>(seen.st_size), bytes);
  close(fd);
  if (!read) return ProfileStatus::Missing;
  // 8-bit lines must never go into what Windows reads as Unicode.
  if (!IsEightBitText(bytes)) return ProfileStatus::Unsupported;
  Forget(file);
  OpenedProfiles().push_back(OpenedProfile{file, ProfileFile(std::move(bytes)), seen, forWriting, false});
  return ProfileStatus::Ok;
}

void ReadProfileValue(const char* section, const char* key, const char* fallback, char* buffer,
                      std::size_t size, const char* file) {
  if (size == 0) return;
  const OpenedProfile* opened = FindOpened(file);
  std::string_view value;
  if (opened != nullptr) value = opened->profile.Read(section, key);
  if (value.empty() && fallback != nullptr) value = fallback;
  const std::size_t length = std::min(value.size(), size - 1);
  std::memcpy(buffer, value.data(), length);
  buffer[length] = '\0';
}

namespace {

// The opened file that an edit may change; null when it may not. No write
// bit at all is the read-only mark, which even the superuser respects here.
OpenedProfile* EditableProfile(const char* file) {
  OpenedProfile* opened = FindOpened(file);
  if (opened == nullptr || !opened->forWriting) return nullptr;
  if (!opened->written &&
      ((opened->seen.st_mode & 0222) == 0 || faccessat(AT_FDCWD, file, W_OK, AT_EACCESS) != 0))
    return nullptr;
  return opened;
}

}  // namespace

bool WriteProfileValue(const char* section, const char* key, const char* value, const char* file) {
  OpenedProfile* opened = EditableProfile(file);
  if (opened == nullptr || !opened->profile.Write(section, key, value)) return false;
  opened->written = true;
  return true;
}

bool RemoveProfileSections(const std::vector<std::string>& names, const char* file) {
  OpenedProfile* opened = EditableProfile(file);
  if (opened == nullptr) return false;
  opened->profile.Remove(names);
  opened->written = true;
  return true;
}

bool RenameProfileSections(const std::vector<std::pair<std::string, std::string>>& renames,
                           const char* file) {
  OpenedProfile* opened = EditableProfile(file);
  if (opened == nullptr || !opened->profile.Rename(renames)) return false;
  opened->written = true;
  return true;
}

ProfileStatus CommitProfile(const char* file) {
  const OpenedProfile* opened = FindOpened(file);
  if (opened == nullptr || !opened->forWriting) return ProfileStatus::WriteFailed;
  if (!opened->written) {
    Forget(file);
    return ProfileStatus::Ok;
  }
  FileReplacement replacement;
  if (!BeginReplacement(file, replacement)) return ProfileStatus::WriteFailed;
  if (!opened->profile.WriteTo(
          [&replacement](std::string_view piece) { return WriteReplacement(replacement, piece); })) {
    RollBackReplacement(replacement);
    return ProfileStatus::WriteFailed;
  }
  // Another program's edit since the read would be lost by the rename.
  struct stat now {};
  if (stat(file, &now) != 0 || !SameFile(now, opened->seen)) {
    RollBackReplacement(replacement);
    return ProfileStatus::Changed;
  }
  if (!CommitReplacement(replacement)) return ProfileStatus::WriteFailed;
  Forget(file);
  return ProfileStatus::Ok;
}

void DiscardProfile(const char* file) { Forget(file); }

// Here the rights to a file are the user's own; nothing is asked for.
int RunAgainWithMoreRights() { return -1; }

void ReportToCaller(const char* line) {
  std::string text = std::string(line) + "\n";
  for (std::string_view rest = text; !rest.empty();) {
    const ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}
