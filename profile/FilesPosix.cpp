// File access and file replacement on Linux and other POSIX systems.
#include "FileAccess.h"
#include "FileReplacement.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Paths.h"

namespace {

std::vector<std::string> leftBehind;

int Descriptor(const FileReplacement& replacement) { return static_cast<int>(replacement.handle); }

void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Gives the anonymous new file a name beside the target, as late as possible,
// so that the name exists only for the moment before the rename.
bool NameAnonymousFile(FileReplacement& replacement) {
  const std::string fdPath = "/proc/self/fd/" + std::to_string(replacement.handle);
  const std::string stem = replacement.target + ".tmp-" + std::to_string(getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
    if (linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      replacement.temp = std::move(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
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
bool ReadAll(int fd, std::size_t sizeHint, std::string& bytes) {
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

FileSnapshot SnapshotOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
          (info.st_mode & 0222) == 0};
}

}  // namespace

// Files here have no mandatory locks: no other program holds them.
bool TryWhileHeld(const char*, const std::function<bool()>& step, bool) { return step(); }

bool HeldByAnotherProgram() { return false; }

std::string HeldFile() { return std::string(); }

void DeleteOwnFile(const std::string& path) {
  if (!path.empty() && unlink(path.c_str()) != 0 && errno != ENOENT) leftBehind.push_back(path);
}

std::vector<std::string> FilesLeftBehind() { return leftBehind; }

bool ReadWholeFile(const char* path, std::string& bytes, FileSnapshot& seen) {
  // Non-blocking, so that a pipe in the file's place cannot hold the run.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // Refused before a byte is read; a file that grows meanwhile, at the bound.
  const bool fits = regular && static_cast<std::uint64_t>(info.st_size) <= kLargestFileRead;
  const bool read =
      fits && ReadAll(fd, static_cast<std::size_t>(info.st_size), bytes) && bytes.size() <= kLargestFileRead;
  close(fd);
  if (read || (regular && !fits)) seen = SnapshotOf(info);
  return read;
}

bool SnapshotFile(const char* path, FileSnapshot& seen) {
  struct stat info {};
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  seen = SnapshotOf(info);
  return true;
}

bool MayReplace(const char* path, const FileSnapshot& seen) {
  // No write bit at all is the read-only mark, which even the superuser respects here.
  return !seen.readOnly && faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

bool BeginReplacement(const char* path, FileReplacement& replacement) {
  RollBackReplacement(replacement);
  char* resolved = realpath(path, nullptr);
  if (resolved == nullptr) return false;
  replacement.target = resolved;
  replacement.changed = false;
  std::free(resolved);

  struct stat old {};
  if (stat(replacement.target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return false;
  const mode_t mode = old.st_mode & 07777;

  // A file-size limit must fail the write, not kill the run half-way.
  std::signal(SIGXFSZ, SIG_IGN);

  replacement.handle = open(FolderOf(replacement.target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (Descriptor(replacement) < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // The file system has no anonymous files: a named one, removed on roll back.
    std::string name = replacement.target + ".tmp-XXXXXX";
    replacement.handle = mkostemp(name.data(), O_CLOEXEC);
    if (Descriptor(replacement) >= 0) replacement.temp = std::move(name);
  }
  if (Descriptor(replacement) < 0) return false;
  // Only the superuser may hand the file to its old owner; refused that, the
  // new file is the runner's, and its permission bits still carry over.
  if ((fchown(Descriptor(replacement), old.st_uid, old.st_gid) != 0 && errno != EPERM) ||
      fchmod(Descriptor(replacement), mode) != 0) {
    RollBackReplacement(replacement);
    return false;
  }
  return true;
}

bool WriteThrough(FileReplacement& replacement, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(Descriptor(replacement), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool CommitReplacement(FileReplacement& replacement) {
  if (Descriptor(replacement) < 0 || !WriteThrough(replacement, replacement.pending) ||
      fsync(Descriptor(replacement)) != 0 || !TargetStillAsSeen(replacement) ||
      (replacement.temp.empty() && !NameAnonymousFile(replacement)) ||
      rename(replacement.temp.c_str(), replacement.target.c_str()) != 0) {
    RollBackReplacement(replacement);
    return false;
  }
  replacement.temp.clear();
  replacement.pending.clear();
  close(Descriptor(replacement));
  replacement.handle = -1;
  SyncFolder(FolderOf(replacement.target));
  return true;
}

void RollBackReplacement(FileReplacement& replacement) {
  replacement.pending.clear();
  DeleteOwnFile(replacement.temp);
  replacement.temp.clear();
  if (Descriptor(replacement) >= 0) close(Descriptor(replacement));
  replacement.handle = -1;
}
