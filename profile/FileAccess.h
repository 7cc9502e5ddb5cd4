// Reading a profile file whole, and what the layer must know to replace it
// safely: whether another program changed it since, and whether this run may
// replace it at all. One source file per platform implements these, beside
// its file replacement.
#ifndef PROFILE_FILE_ACCESS_H
#define PROFILE_FILE_ACCESS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// How a file stood when it was read.
struct FileSnapshot {
  std::uint64_t device;    // the file system's device: the volume's serial number on Windows
  std::uint64_t identity;  // the file on it: the inode, or Windows's file index
  std::uint64_t size;
  std::int64_t modified;  // in the platform's own ticks; on POSIX the change time, which no program sets back
  bool readOnly;          // the read-only mark: no write bit at all, or the attribute
};

// The largest file read whole. Real aircraft.cfg files are under a few MB;
// the benchmark's aircraft of 100,000 entries, far beyond any real one, is
// 76 MB and must still work. A program of 32 bits holds the file two or
// three times over in its 2 GB, which some hundred MB more would exhaust.
constexpr std::uint64_t kLargestFileRead = std::uint64_t{128} << 20;

// The bytes of path and how it stood; false when it is absent, not a
// readable regular file, held by another program past the wait, or larger
// than kLargestFileRead (seen then tells how it stood, its size included).
bool ReadWholeFile(const char* path, std::string& bytes, FileSnapshot& seen);

// A file's bytes as read, alive while any copy of data is. Where the
// platform can, a read-only mapping of the file itself (mapped), so that a
// large file costs no copy of the run's own; else a buffer of the run's
// own. A mapping shows what another program writes into the file later, so
// what was taken from it counts only while the file still stands as seen
// (StillAsSeen); a mapped file that another program cuts short reads as
// zeros past its new end, never ending the run, and the next commit of the
// run finds it Changed.
struct FileBytes {
  std::shared_ptr<const char> data;
  std::size_t size = 0;
  bool mapped = false;
};

// As the read into a string, into bytes.
bool ReadWholeFile(const char* path, FileBytes& bytes, FileSnapshot& seen);

// Memory for a large table of a file held in memory, in as few page faults
// as the platform allows: on Linux in large pages, each of which costs the
// run one fault where the same memory in ordinary pages costs hundreds, and
// below a large page with all its pages at once. Freed with the size it was
// asked for.
void* AllocateTable(std::size_t bytes);
void FreeTable(void* table, std::size_t bytes);

// The allocator of a container that holds such a table.
template <typename T>
struct TableAllocator {
  using value_type = T;
  TableAllocator() = default;
  template <typename U>
  TableAllocator(const TableAllocator<U>&) {}
  T* allocate(std::size_t count) { return static_cast<T*>(AllocateTable(count * sizeof(T))); }
  void deallocate(T* table, std::size_t count) { FreeTable(table, count * sizeof(T)); }
  template <typename U>
  bool operator==(const TableAllocator<U>&) const {
    return true;
  }
  template <typename U>
  bool operator!=(const TableAllocator<U>&) const {
    return false;
  }
};

// How path stands now, without reading it; false when it is absent or not
// a regular file.
bool SnapshotFile(const char* path, FileSnapshot& seen);

// True when two snapshots are of the same file: one volume, one index.
inline bool SameIdentity(const FileSnapshot& a, const FileSnapshot& b) {
  return a.device == b.device && a.identity == b.identity;
}

// True when now shows the file that seen describes, as it stood then.
inline bool StandsAsSeen(const FileSnapshot& now, const FileSnapshot& seen) {
  return SameIdentity(now, seen) && now.size == seen.size && now.modified == seen.modified;
}

// True when path still stands as it was seen: the same file (not another
// one under its name), of the same size, last written at the same time.
inline bool StillAsSeen(const char* path, const FileSnapshot& seen) {
  FileSnapshot now{};
  return SnapshotFile(path, now) && StandsAsSeen(now, seen);
}

// True when this run may replace path: no read-only mark, and the right to
// write it. A refusal for lack of rights is remembered, for an elevated run.
bool MayReplace(const char* path, const FileSnapshot& seen);

// Runs step on path, which leaves the system's error behind when it fails,
// and again with growing pauses while it fails because another program
// holds the file, for about two seconds in all: a run waits so once, and
// after a hold outlasted the wait, a step that meets one gives up at once
// (path is then the file that HeldFile names). POSIX files are never held,
// so there the step runs once. With deniedIsHold, a denial counts as a hold
// too.
bool TryWhileHeld(const char* path, const std::function<bool()>& step, bool deniedIsHold = false);

// True once a step of this run gave up because another program held the
// file past the wait for it; never where files are not held (POSIX).
bool HeldByAnotherProgram();

// True once this run was refused a new file beside one it replaces for
// lack of the right to create files in that folder (the file itself may
// be writable): a refusal an elevated run may overcome, as for the file.
bool FolderRefusedNewFile();

// Makes a new file path holding bytes, where no file stands under the name:
// written and flushed to disk under a name of the run's own, or none, and
// only then given path, in one step that never overwrites an earlier file,
// so that a run ended at any moment leaves under path the whole file or
// none. False, and nothing left under the name, where that fails (the name
// is taken, the folder refuses new files, the disk is full).
bool WriteNewFile(const char* path, std::string_view bytes);

// Deletes a file that this run made (a copy, a new file, a backup), tried
// again while another program holds it; one that still stands is noted in
// FilesLeftBehind (Platform.h). Nothing is done for an empty path.
void DeleteOwnFile(const std::string& path);

#endif
