// File access and file replacement on Linux and other POSIX systems.
#include "FileAccess.h"
#include "FileReplacement.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Paths.h"

namespace {

std::vector<std::string> leftBehind;

// Set once the folder of a file replaced refused this run a new file.
bool folderRefused = false;

int Descriptor(const FileReplacement& replacement) { return static_cast<int>(replacement.handle); }

void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

#ifdef PLAY_STEPS
// A build for the tests: PLAY_NO_ANONYMOUS_FILES plays a file system
// without anonymous files, whose open(2) refuses O_TMPFILE with EOPNOTSUPP.
bool NoAnonymousFiles() { return std::getenv("PLAY_NO_ANONYMOUS_FILES") != nullptr; }
#else
bool NoAnonymousFiles() { return false; }
#endif

// Names of the run's own beside target, tried in turn while one is taken:
// target.tmp-PID, then target.tmp-PID-1, and on. make gives the file a name
// or fails, leaving errno; the name it took goes into taken.
bool TakeOwnName(const std::string& target, const std::function<bool(const std::string&)>& make,
                 std::string& taken) {
  const std::string stem = target + ".tmp-" + std::to_string(getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
    if (make(name)) {
      taken = std::move(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Gives the anonymous file open as fd the name path, where no file stands
// under it: link(2) never replaces a name.
bool LinkAnonymousFile(int fd, const std::string& path) {
  const std::string fdPath = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the anonymous new file a name beside the target, as late as possible,
// so that the name exists only for the moment before the rename.
bool NameAnonymousFile(FileReplacement& replacement) {
  return TakeOwnName(
      replacement.target,
      [&](const std::string& name) { return LinkAnonymousFile(Descriptor(replacement), name); },
      replacement.temp);
}

// A new, empty file of the run's own in target's folder, open for writing,
// made with mode less the umask: anonymous where the file system allows, so
// that a run ended at any moment leaves nothing of it until it is given a
// name; else under a name of the run's own beside target, into temp, which
// the run removes. -1 where the folder refuses it; a refusal for lack of the
// right to create files there is noted.
int OpenOwnFile(const std::string& target, mode_t mode, std::string& temp) {
  // A file-size limit must fail the write, not kill the run half-way.
  std::signal(SIGXFSZ, SIG_IGN);
  int fd = NoAnonymousFiles() ? -1 : open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (NoAnonymousFiles()) errno = EOPNOTSUPP;
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
    TakeOwnName(
        target,
        [&](const std::string& name) {
          fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
          return fd >= 0;
        },
        temp);
  // A folder without the write right refuses new files while the file in
  // it may stay writable.
  if (fd < 0 && (errno == EACCES || errno == EPERM)) folderRefused = true;
  return fd;
}

// Gives the new file of the run's own, written whole, the name path in one
// step that fails where a file stands under it. A file with a name of the
// run's own moves to path where the file system can rename without
// replacing; else it is linked there, and its own name goes with the roll
// back.
bool NameNewFile(FileReplacement& made, const std::string& path) {
  if (made.temp.empty()) return LinkAnonymousFile(Descriptor(made), path);
  if (renameat2(AT_FDCWD, made.temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    made.temp.clear();
    return true;
  }
  return (errno == EINVAL || errno == ENOSYS) && link(made.temp.c_str(), path.c_str()) == 0;
}

// A large file held in large pages costs a fraction of the page faults and
// address-translation misses that ordinary pages would cost.
void AskForLargePages(char* data, std::size_t size) {
  constexpr std::uintptr_t kLarge = 2u << 20;
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kLarge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Reads into a buffer that nothing fills first, which grows if the file does.
bool ReadAll(int fd, std::size_t sizeHint, FileBytes& bytes) {
  std::size_t capacity = sizeHint + 1;
  std::unique_ptr<char[]> buffer(new char[capacity]);
  AskForLargePages(buffer.get(), capacity);
  std::size_t done = 0;
  for (;;) {
    if (done == capacity) {
      std::unique_ptr<char[]> larger(new char[capacity * 2]);
      std::memcpy(larger.get(), buffer.get(), done);
      buffer = std::move(larger);
      capacity *= 2;
    }
    const ssize_t got = read(fd, buffer.get() + done, capacity - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes = {std::shared_ptr<const char>(buffer.release(), std::default_delete<const char[]>()), done, false};
  return true;
}

constexpr std::size_t kLargePage = 2u << 20;
constexpr std::size_t kMappedTable = 64u << 10;
std::size_t pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

}  // namespace

// Aligned to a large page, and large pages asked for only where whole ones
// fit, so that the table costs no more memory than in ordinary pages. A table
// smaller than a large page is mapped with all its pages in one call, which
// costs far less than a fault for each page; a small one comes from the heap.
void* AllocateTable(std::size_t bytes) {
  if (bytes < kMappedTable) return ::operator new(bytes);
  if (bytes < kLargePage) {
    void* mapped =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    return mapped;
  }
  void* mapped =
      mmap(nullptr, bytes + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (begin + kLargePage - 1) & ~(kLargePage - 1);
  if (aligned > begin) munmap(mapped, aligned - begin);
  const std::uintptr_t end = (aligned + bytes + pageSize - 1) & ~(pageSize - 1);
  if (begin + bytes + kLargePage > end)
    munmap(reinterpret_cast<void*>(end), begin + bytes + kLargePage - end);
  madvise(reinterpret_cast<void*>(aligned), bytes & ~(kLargePage - 1), MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void FreeTable(void* table, std::size_t bytes) {
  if (bytes < kMappedTable) return ::operator delete(table);
  munmap(table, bytes);
}

namespace {

// Below this size one read costs less than a mapping, and a small file, such
// as a livery's description, is taken whole at once.
constexpr std::size_t kMapFrom = 64 * 1024;

// The run's mappings of files as read: the guard against a file cut short
// under the run must tell their pages from any other, and the commit copies
// a mapped file's untouched start from the file itself. Written only
// outside the guard, which runs on the thread whose access faulted.
struct Mapping {
  const char* begin;  // null: a free slot
  std::size_t size;   // the file's size as seen, which the run never reads past
  int fd;
  volatile std::sig_atomic_t cut;  // pages of it went under the run
};
Mapping mappings[8];
struct sigaction previousGuard {};

// Touching a page of a mapped file past its end raises SIGBUS. Another
// program may truncate the file at any moment of the run, so a page of one
// of the run's mappings that faults so is replaced by a page of zeros, and
// the access goes on; what was read then is wrong, and no commit of the run
// trusts it while the mapping lives (its file no longer stands as seen
// either). A fault anywhere else goes to the handler that was there before.
void GuardMappings(int signal, siginfo_t* info, void*) {
  const char* at = static_cast<const char*>(info->si_addr);
  for (Mapping& mapping : mappings) {
    if (mapping.begin == nullptr || at < mapping.begin || at >= mapping.begin + mapping.size) continue;
    void* page = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(at) & ~(pageSize - 1));
    if (mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) break;
    mapping.cut = 1;
    return;
  }
  sigaction(SIGBUS, &previousGuard, nullptr);
  if (info->si_code <= 0) raise(signal);  // sent, not a fault that comes again
}

bool AnyMappingCut() {
  for (const Mapping& mapping : mappings)
    if (mapping.begin != nullptr && mapping.cut != 0) return true;
  return false;
}

const Mapping* MappingOf(const char* at) {
  for (const Mapping& mapping : mappings)
    if (mapping.begin != nullptr && at >= mapping.begin && at < mapping.begin + mapping.size) return &mapping;
  return nullptr;
}

// Maps the size bytes of fd read-only, guarded; false, and nothing mapped,
// where the file system refuses or the run holds as many mappings as it keeps.
bool MapAll(int fd, std::size_t size, FileBytes& bytes) {
  Mapping* slot = std::find_if(std::begin(mappings), std::end(mappings),
                               [](const Mapping& mapping) { return mapping.begin == nullptr; });
  if (slot == std::end(mappings)) return false;
  static const bool guarded = [] {
    struct sigaction guard {};
    guard.sa_sigaction = GuardMappings;
    guard.sa_flags = SA_SIGINFO;
    sigemptyset(&guard.sa_mask);
    return sigaction(SIGBUS, &guard, &previousGuard) == 0;
  }();
  if (!guarded) return false;
  // Populated at once: the file is in the page cache as a rule, and the run
  // reads all of it.
  void* data = mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
  if (data == MAP_FAILED) return false;
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);  // for the copy of the untouched start at the commit
  if (own < 0) {
    munmap(data, size);
    return false;
  }
  *slot = {static_cast<const char*>(data), size, own, 0};
  bytes = {std::shared_ptr<const char>(static_cast<const char*>(data),
                                       [slot](const char* begin) {
                                         munmap(const_cast<char*>(begin), slot->size);
                                         close(slot->fd);
                                         *slot = {nullptr, 0, -1, 0};
                                       }),
           size, true};
  return true;
}

// The time that tells a write is the inode's change time: every write and
// truncation moves it on as it moves the modification time, and so does
// setting that back, which a program may do after rewriting a file in place
// (a copy that keeps times); none can set the change time itself.
FileSnapshot SnapshotOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec,
          (info.st_mode & 0222) == 0};
}

}  // namespace

// Files here have no mandatory locks: no other program holds them.
bool TryWhileHeld(const char*, const std::function<bool()>& step, bool) { return step(); }

bool HeldByAnotherProgram() { return false; }

bool FolderRefusedNewFile() { return folderRefused; }

std::string HeldFile() { return std::string(); }

bool WriteNewFile(const char* path, std::string_view bytes) {
  // Written whole and flushed before it takes the name: no run ended at any
  // moment leaves a file cut short under it.
  FileReplacement made;
  made.target = path;
  made.handle = OpenOwnFile(made.target, 0666, made.temp);
  const bool named = Descriptor(made) >= 0 && WriteThrough(made, bytes) && fsync(Descriptor(made)) == 0 &&
                     NameNewFile(made, made.target);
  // The file goes from the run's own name, or, anonymous, with its descriptor.
  RollBackReplacement(made);
  if (named) SyncFolder(FolderOf(made.target));
  return named;
}

void DeleteOwnFile(const std::string& path) {
  if (!path.empty() && unlink(path.c_str()) != 0 && errno != ENOENT) leftBehind.push_back(path);
}

std::vector<std::string> FilesLeftBehind() { return leftBehind; }

bool ReadWholeFile(const char* path, FileBytes& bytes, FileSnapshot& seen) {
  // Non-blocking, so that a pipe in the file's place cannot hold the run.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // Refused before a byte is read; a file that grows meanwhile, at the bound.
  const bool fits = regular && static_cast<std::uint64_t>(info.st_size) <= kLargestFileRead;
  const std::size_t size = static_cast<std::size_t>(info.st_size);
  const bool read = fits && ((size >= kMapFrom && MapAll(fd, size, bytes)) || ReadAll(fd, size, bytes)) &&
                    bytes.size <= kLargestFileRead;
  close(fd);
  if (read || (regular && !fits)) seen = SnapshotOf(info);
  return read;
}

bool ReadWholeFile(const char* path, std::string& bytes, FileSnapshot& seen) {
  FileBytes read;
  if (!ReadWholeFile(path, read, seen)) return false;
  bytes.assign(read.data.get(), read.size);
  return true;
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

  replacement.handle = OpenOwnFile(replacement.target, mode, replacement.temp);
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

// Writes the gathered pieces, [begin, end), at the new file's end.
bool WriteGathered(int fd, iovec* begin, iovec* end) {
  while (begin != end) {
    const ssize_t written = writev(fd, begin, static_cast<int>(end - begin));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    for (std::size_t left = static_cast<std::size_t>(written); left > 0;) {
      const std::size_t part = std::min(left, begin->iov_len);
      begin->iov_base = static_cast<char*>(begin->iov_base) + part;
      begin->iov_len -= part;
      left -= part;
      if (begin->iov_len == 0) ++begin;
    }
    while (begin != end && begin->iov_len == 0) ++begin;
  }
  return true;
}

// Copies the first size bytes of the mapped file to the new file's end by
// the system's own copy, which on file systems that share extents shares
// them; how many it copied: fewer where the call is missing or refused, and
// the rest is for plain writes.
std::size_t CopyStart(const Mapping& source, std::size_t size, int fd) {
  loff_t from = 0;
  while (static_cast<std::size_t>(from) < size) {
    const ssize_t copied =
        copy_file_range(source.fd, &from, fd, nullptr, size - static_cast<std::size_t>(from), 0);
    if (copied < 0 && errno == EINTR) continue;
    if (copied <= 0) break;  // refused, or the file ends early: the plain write tells which
  }
  return static_cast<std::size_t>(from);
}

bool WritePieces(FileReplacement& replacement, const std::vector<std::string_view>& pieces) {
  const int fd = Descriptor(replacement);
  if (!WriteThrough(replacement, replacement.pending)) return false;
  replacement.pending.clear();
  std::vector<iovec> gathered;
  gathered.reserve(std::min<std::size_t>(pieces.size(), IOV_MAX));
  bool written = true;
  for (std::size_t at = 0; written && at < pieces.size(); ++at) {
    std::string_view piece = pieces[at];
    if (at == 0) {
      // The untouched start of a mapped file, up to the first edit.
      const Mapping* source = MappingOf(piece.data());
      if (source != nullptr && piece.data() == source->begin)
        piece.remove_prefix(CopyStart(*source, piece.size(), fd));
    }
    if (!piece.empty()) gathered.push_back({const_cast<char*>(piece.data()), piece.size()});
    if (gathered.size() == IOV_MAX || at + 1 == pieces.size()) {
      written = WriteGathered(fd, gathered.data(), gathered.data() + gathered.size());
      gathered.clear();
    }
  }
  // A piece of a mapped file that another program cut short cannot be read.
  if (!written || AnyMappingCut()) {
    replacement.changed = AnyMappingCut() || !TargetStillAsSeen(replacement);
    return false;
  }
  return true;
}

bool CommitReplacement(FileReplacement& replacement) {
  // A mapped file cut short under the run gave zeros where its bytes were.
  if (AnyMappingCut()) replacement.changed = true;
  if (Descriptor(replacement) < 0 || replacement.changed || !WriteThrough(replacement, replacement.pending) ||
      fsync(Descriptor(replacement)) != 0) {
    RollBackReplacement(replacement);
    return false;
  }
  ReachStep("written");
  if (!TargetStillAsSeen(replacement) || (replacement.temp.empty() && !NameAnonymousFile(replacement))) {
    RollBackReplacement(replacement);
    return false;
  }
  ReachStep("named");
  if (rename(replacement.temp.c_str(), replacement.target.c_str()) != 0) {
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
