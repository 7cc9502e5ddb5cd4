// Replaces a file whole, so that a crash or kill at any moment leaves either
// the old file or the complete new one under its name.
//
//   FileReplacement replacement;
//   if (!BeginReplacement(path, replacement)) ...      // nothing changed yet
//   if (!WriteReplacement(replacement, bytes)) ...     // repeat as needed
//   if (!CommitReplacement(replacement)) ...           // false: old file kept (but see stranded)
//   RollBackReplacement(replacement);                  // on any failure
//
// The new file is made beside the one it replaces and flushed to disk before
// it takes the name. Given how the file stood when it was read (seen), the
// commit puts the new file in place only while it still stands so, checked
// after every wait and immediately before the replace: another program's
// save, made meanwhile, is never overwritten (changed notes it, and the old
// file stays). On POSIX systems it is the link's target that is replaced,
// when path is a symbolic link, so the link stays, and the new file takes
// the old one's permission bits and, where allowed, its owner; on Windows
// the system's replace keeps the old file's attributes and security, and
// replaces the name itself: a symbolic link there goes to the backup name
// and a plain file with the new contents takes its place (under Wine, whose
// delete follows a Linux link, the file linked to goes with the backup). There
// the replace is given a backup name beside the file, so that each of its
// documented failures leaves every file under a name the commit knows: a
// failed commit puts the old file back under its name and removes the
// others, and where even that fails it removes nothing and names, in
// stranded, the file that belongs under the name (the old contents; the
// new file, or another program's save, where the replace lost the old). A step that another
// program's hold refuses is tried again for about two seconds first.
// Written bytes are gathered into large writes, so that a file streamed in
// many small pieces costs a system call per buffer, not per piece; pieces
// handed over all at once (WritePieces) go out as they lie, without a copy
// of the run's own, and a piece of a mapped file as read may be copied by
// the system from that file. A failed commit rolls back by itself; rolling
// back twice is harmless.
#ifndef PROFILE_FILE_REPLACEMENT_H
#define PROFILE_FILE_REPLACEMENT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "FileAccess.h"
#include "Platform.h"

// How many written bytes are gathered before they go to the new file.
constexpr std::size_t kReplacementBufferSize = 256 * 1024;

struct FileReplacement {
  std::string target;                  // the file replaced: links resolved on POSIX, the name on Windows
  std::string temp;                    // the new file's own name while it has one
  std::intptr_t handle = -1;           // the open new file: a descriptor, or a Windows handle
  std::string pending;                 // written bytes not yet handed to the new file
  std::string backup;                  // Windows: where the replace puts the old file
  std::string stranded;                // after a failed commit: what belongs under target, if not put back
  const FileSnapshot* seen = nullptr;  // how target stood when read, to notice another program's save
  bool changed = false;                // after a failed commit: target no longer stood as seen
};

// True while the replacement's target still stands as it was read; false,
// and changed noted, once it does not.
inline bool TargetStillAsSeen(FileReplacement& replacement) {
  if (replacement.seen == nullptr || StillAsSeen(replacement.target.c_str(), *replacement.seen)) return true;
  replacement.changed = true;
  return false;
}

bool BeginReplacement(const char* path, FileReplacement& replacement);
// Windows: a new, empty file of this run's own beside path (a working copy),
// created under a name that no file had, into name, for this user,
// administrators and the system alone, and held open for reading and
// writing, sharing both but never deletion, so that no one can rename,
// delete or swap it while a handle on it stays open; -1 where it cannot be
// made.
std::intptr_t NewFileBeside(const char* path, std::string& name);
// Windows: once the run has written its new file name through handle, the
// same file open again by name for reading alone, sharing reads and writes
// but never deletion, so that the system's functions, which open it by name
// to write it, need only let others read; handle is closed. -1, and nothing
// held, where that fails or name no longer names that file.
std::intptr_t KeepForReading(const std::string& name, std::intptr_t handle);
// Windows: true while name names the file open as handle, a plain file
// with no other link: what the system's calls that take a name reach.
bool StillOwnFile(const std::string& name, std::intptr_t handle);
// Windows: false, leaving a sharing violation, where a build for the tests
// plays another program's hold on the run's own files; true otherwise.
bool PlayedOwnFileHold();
bool CommitReplacement(FileReplacement& replacement);
void RollBackReplacement(FileReplacement& replacement);

// Hands bytes to the new file at once; each platform's own. The commit
// hands over what is pending first.
bool WriteThrough(FileReplacement& replacement, std::string_view bytes);

inline bool WriteReplacement(FileReplacement& replacement, std::string_view bytes) {
  if (replacement.pending.size() + bytes.size() > kReplacementBufferSize) {
    if (!WriteThrough(replacement, replacement.pending)) return false;
    replacement.pending.clear();
    if (bytes.size() >= kReplacementBufferSize) return WriteThrough(replacement, bytes);
  }
  replacement.pending.append(bytes);
  return true;
}

// Hands the new file pieces, in order, all at once; each stays valid until
// the call returns. False, and changed noted, where a piece of a mapped file
// could not be read because another program cut the file short.
bool WritePieces(FileReplacement& replacement, const std::vector<std::string_view>& pieces);

// Why a write of this run was refused: InUse where another program held a
// file past the wait, FolderRefused where the folder refused a new file,
// WriteFailed otherwise.
inline ProfileStatus RefusalStatus() {
  return HeldByAnotherProgram()   ? ProfileStatus::InUse
         : FolderRefusedNewFile() ? ProfileStatus::FolderRefused
                                  : ProfileStatus::WriteFailed;
}

// The file that held the old contents after this run's last stranded commit.
inline std::string& StrandedFile() {
  static std::string name;
  return name;
}

// What a failed step of a replacement means to the run: Stranded where the
// old contents were left under another name (noted in StrandedFile), Changed
// where another program changed the file meanwhile, and otherwise why the
// write was refused (RefusalStatus).
inline ProfileStatus ReplacementFailure(const FileReplacement& replacement) {
  if (replacement.changed) return ProfileStatus::Changed;
  if (!replacement.stranded.empty()) {
    StrandedFile() = replacement.stranded;
    return ProfileStatus::Stranded;
  }
  return RefusalStatus();
}

// A profile file's commit: hands write a replacement of file to fill, and
// puts it in place unless another program changed file since it stood as
// seen. What came of it, as the profile calls report it.
inline ProfileStatus ReplaceProfileFile(const char* file, const FileSnapshot& seen,
                                        const std::function<bool(FileReplacement&)>& write) {
  FileReplacement replacement;
  if (!BeginReplacement(file, replacement)) return ReplacementFailure(replacement);
  replacement.seen = &seen;
  if (!write(replacement)) {
    RollBackReplacement(replacement);
    return replacement.changed ? ProfileStatus::Changed : ProfileStatus::WriteFailed;
  }
  if (!CommitReplacement(replacement)) return ReplacementFailure(replacement);
  return ProfileStatus::Ok;
}

#endif
