// File access and file replacement on Windows. The new file is made beside
// the old one and put in place by the system's replace, which keeps the old
// file's attributes and security.
//
// Other programs hold files for a moment or for long: a running simulator,
// a scanner that looks at every new file, a backup or sync client. Every
// step that such a hold refuses is tried again with growing pauses, for
// about two seconds in all; a hold that outlasts them is noted, so that the
// run can say the file is in use rather than missing or read-only.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "Elevation.h"
#include "FileAccess.h"
#include "FileReplacement.h"
#include "Paths.h"
#include "Platform.h"

namespace {

// The pauses between tries of a step that a hold refused: 2,130 ms in all.
constexpr DWORD kPausesMs[] = {10, 20, 40, 80, 160, 320, 500, 500, 500};

// Set once a step of this run gave up on a hold, with the file it was held on.
bool heldByAnother = false;
std::string heldFile;

// Set once the folder of a file replaced refused this run a new file.
bool folderRefused = false;

std::vector<std::string> leftBehind;

#ifdef PLAY_SYSTEM_FAULTS
// Builds for the tests, which count waits rather than time them: where
// PLAY_WAITS_NOTED names a file, each wait for a hold appends to it the
// path of the file waited on and a line end; and the run reaches its step
// "held", where a test acts while the run waits, at that very moment.
void NoteWait(const char* path) {
  if (const char* noted = std::getenv("PLAY_WAITS_NOTED")) {
    const HANDLE file = CreateFileA(noted, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::string line = PlainPath(path) + "\r\n";
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE) {
      WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      CloseHandle(file);
    }
  }
  ReachStep("held");
}
#else
void NoteWait(const char*) {}
#endif

// Runs step on the file at path, and again with the pauses while it fails
// for a hold; pauses only where wait. True once it succeeds; outlasted when
// a hold remained.
bool RetryWhileHeld(const char* path, const std::function<bool()>& step, bool deniedIsHold, bool wait,
                    bool& outlasted) {
  outlasted = false;
  for (std::size_t tried = 0;; ++tried) {
    if (step()) return true;
    const DWORD error = GetLastError();
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                      (deniedIsHold && error == ERROR_ACCESS_DENIED);
    if (!held) return false;
    if (!wait || tried == std::size(kPausesMs)) {
      outlasted = true;
      SetLastError(error);
      return false;
    }
    if (tried == 0) NoteWait(path);
    Sleep(kPausesMs[tried]);
  }
}

HANDLE OpenWhileHeld(const char* path, DWORD access, DWORD sharing, DWORD disposition) {
  HANDLE file = INVALID_HANDLE_VALUE;
  TryWhileHeld(path, [&] {
    file = CreateFileA(path, access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file != INVALID_HANDLE_VALUE;
  });
  return file;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// How an open file stands: its volume and index tell it apart from another
// file put under its name, as the name alone cannot.
bool SnapshotOf(HANDLE file, FileSnapshot& seen) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return false;
  seen = {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
          (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
          static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                    info.ftLastWriteTime.dwLowDateTime),
          (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0};
  return true;
}

HANDLE HandleOf(const FileReplacement& replacement) { return reinterpret_cast<HANDLE>(replacement.handle); }

// The identity of the file open as handle (its volume and index); false
// where it is not a plain file with this one name, as a file that someone
// linked elsewhere is not.
bool OwnIdentity(HANDLE file, FileSnapshot& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(file, &info) && info.nNumberOfLinks == 1 && SnapshotOf(file, identity);
}

// True when path names the very file that identity describes.
bool SameFile(const std::string& path, const FileSnapshot& identity) {
  FileSnapshot now{};
  return SnapshotFile(path.c_str(), now) && SameIdentity(now, identity);
}

// A handle closed when it goes.
class ScopedHandle {
 public:
  ScopedHandle() = default;
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() { Reset(); }
  void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = handle;
  }
  HANDLE Get() const { return handle_; }
  bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// True when the file open as handle is the file that seen describes, as it stood.
bool IsSeenFile(HANDLE file, const FileSnapshot& seen) {
  FileSnapshot now{};
  return SnapshotOf(file, now) && StandsAsSeen(now, seen);
}

// Gives the file open as handle (with the right to delete it) the name to,
// over whatever stands there: through the handle, so that it is found
// whatever name it has by then.
bool RenameThrough(HANDLE file, const std::string& to) {
  const int length = MultiByteToWideChar(CP_ACP, 0, to.data(), static_cast<int>(to.size()), nullptr, 0);
  if (length <= 0) return false;
  // The structure ends in the first letter of the name; one more stays zero.
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + static_cast<std::size_t>(length) * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(length) * sizeof(wchar_t);
  MultiByteToWideChar(CP_ACP, 0, to.data(), static_cast<int>(to.size()), rename->FileName, length);
  return SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != 0;
}

// The system's unique name in folder for number, into name, without
// making the file: the very spelling that the elevated run's caller forms
// again from the number.
//
// Its documentation allows a folder of at most MAX_PATH - 14 characters;
// in a build for the tests (PLAY_SYSTEM_FAULTS) a longer one fails as it
// says, where Wine takes it.
bool UniqueName(const std::string& folder, UINT number, char (&name)[MAX_PATH]) {
#ifdef PLAY_SYSTEM_FAULTS
  if (folder.size() > MAX_PATH - 14) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return false;
  }
#endif
  return GetTempFileNameA(folder.c_str(), kOwnFilePrefix, number, name) != 0;
}

// The system's create of a new file. In a build for the tests
// (PLAY_SYSTEM_FAULTS), PLAY_FOLDER_REFUSES_FILES plays a folder whose
// access rules grant this user no right to create files: the create is
// denied, as CreateFile's documentation gives a denied access.
HANDLE CreateNew(const char* path, DWORD access, DWORD sharing, SECURITY_ATTRIBUTES* security, DWORD flags) {
#ifdef PLAY_SYSTEM_FAULTS
  if (RefusesNewFiles()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
#endif
  return CreateFileA(path, access, sharing, security, CREATE_NEW, flags, nullptr);
}

// True unless the system says that nothing stands under path: a file
// being deleted, or held, is refused to a new create too, and its name
// is taken all the same.
bool NameStands(const char* path) {
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES || GetLastError() != ERROR_FILE_NOT_FOUND;
}

// A new file beside target, created under a name that no file had (one of
// the system's unique names), never one opened by a name that could already
// stand, with security (null: the folder's); its name into name. A create
// denied where no file stands is the folder's refusal: noted, the denial
// left for the caller, and no other name tried.
HANDLE CreateUniqueFile(const std::string& target, DWORD access, DWORD sharing, DWORD flags,
                        SECURITY_ATTRIBUTES* security, std::string& name) {
  const std::string folder = FolderOf(target);
  const DWORD start = GetTickCount();
  for (DWORD tried = 0; tried < 0x10000; ++tried) {
    const UINT number = (start + tried) & 0xFFFF;
    char unique[MAX_PATH];
    if (number == 0) continue;
    if (!UniqueName(folder, number, unique)) return INVALID_HANDLE_VALUE;
    name = unique;
    const HANDLE made = CreateNew(unique, access, sharing, security, flags);
    if (made != INVALID_HANDLE_VALUE) return made;
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && !NameStands(unique)) {
      folderRefused = true;
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
    // A name taken, or one whose file is being deleted: the next number.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED)
      return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// As CreateUniqueFile, for a file that the run alone uses (OwnFilesSecurity).
HANDLE CreateOwnFile(const std::string& target, DWORD access, DWORD sharing, DWORD flags, std::string& name) {
  SECURITY_ATTRIBUTES* const security = OwnFilesSecurity();
  if (security == nullptr) return INVALID_HANDLE_VALUE;
  return CreateUniqueFile(target, access, sharing, flags, security, name);
}

// A name beside target for the replace's backup, made as a new, empty file
// of the run's own and kept: no other run can be handed it meanwhile, as
// one made and deleted again could be. The replace puts the old file over
// it; whatever of it stands at the end is deleted, or named.
bool ReserveBackupName(const std::string& target, std::string& name) {
  const HANDLE file = CreateOwnFile(target, FILE_READ_ATTRIBUTES, 0, FILE_ATTRIBUTE_NORMAL, name);
  if (file == INVALID_HANDLE_VALUE) {
    name.clear();
    return false;
  }
  CloseHandle(file);
  return true;
}

// True when the system's replace could open path as it needs to: no other
// program holds it without sharing writes and deletion.
bool CanBeReplaced(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// path as the folder's listing spells its name (Aircraft.CFG, say): the
// replace gives the new file the very name it is handed, and the name
// keeps the spelling it had. path itself where the listing tells nothing
// else than path in other letter cases.
std::string AsListed(const std::string& path) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return path;
  FindClose(search);
  const std::string folder = FolderOf(path);
  const std::string listed = found.cFileName;
  if (path.compare(0, folder.size(), folder) != 0) return path;
  const auto folded = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (listed.size() != path.size() - folder.size() ||
      !std::equal(listed.begin(), listed.end(), path.begin() + static_cast<std::ptrdiff_t>(folder.size()),
                  [&](char a, char b) { return folded(a) == folded(b); }))
    return path;
  return folder + listed;
}

// The hidden and system marks that the replaced file had, given to the new
// file under target (made) where the replace lost them: its documentation
// keeps the replaced file's attributes, which Wine's replace does not.
// Through a handle checked to be the new file; a mark that cannot be set
// leaves the edit standing.
void KeepAttributes(const std::string& target, const FileSnapshot& made, DWORD attributes) {
  const DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  if (kept == 0) return;
  ScopedHandle file;
  file.Reset(CreateFileA(target.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  FileSnapshot now{};
  if (!file.Open() || !GetFileInformationByHandle(file.Get(), &info) || !SnapshotOf(file.Get(), now) ||
      !SameIdentity(now, made) || (info.dwFileAttributes & kept) == kept)
    return;
  // Times of zero stay as they are.
  FILE_BASIC_INFO basic = {};
  basic.FileAttributes = (info.dwFileAttributes & ~DWORD{FILE_ATTRIBUTE_NORMAL}) | kept;
  SetFileInformationByHandle(file.Get(), FileBasicInfo, &basic, sizeof basic);
}

// The system's replace, given a backup name. No write-through flag: the
// documentation gives it as unsupported, and the new file was flushed to
// disk before it is handed over.
//
// In a build for the tests (PLAY_SYSTEM_FAULTS), where Wine's replace does
// not fail half-way by itself: PLAY_REPLACE_FAILURE=1175, 1176 or 1177
// leaves the files as the documentation of ReplaceFile describes for that
// error, given a backup name, and fails with it; with "-moved" behind the
// number, the replaced file has gone to the backup name first; with
// "-lost", it has gone altogether, which no documented failure does. Where
// the run may not delete the file (PLAY_NO_DELETE_RIGHT), the replace is
// denied, as it deletes the replaced file. PLAY_SAVE_BEFORE_REPLACE has
// another program save, through a handle of its own, in the instant between
// the run's last check and the replace, which no call of the system's
// excludes: the replaced file is opened sharing writes.
bool SystemReplace(const std::string& target, const std::string& temp, const std::string& backup) {
#ifdef PLAY_SYSTEM_FAULTS
  if (LacksTheRightToDelete()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (std::getenv("PLAY_SAVE_BEFORE_REPLACE") != nullptr) {
    ScopedHandle other;
    other.Reset(CreateFileA(target.c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    constexpr char kSaved[] = "[Saved]\r\nby=another program\r\n";
    DWORD written = 0;
    if (other.Open()) WriteFile(other.Get(), kSaved, sizeof kSaved - 1, &written, nullptr);
  }
  if (const char* failure = std::getenv("PLAY_REPLACE_FAILURE")) {
    if (std::string(failure).find("-moved") != std::string::npos)
      MoveFileExA(target.c_str(), backup.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (std::string(failure).find("-lost") != std::string::npos) DeleteFileA(target.c_str());
    SetLastError(static_cast<DWORD>(std::atoi(failure)));
    return false;
  }
#endif
  return ReplaceFileA(target.c_str(), temp.c_str(), backup.c_str(), 0, nullptr, nullptr) != 0;
}

// Puts a file that the replace moved aside back under its name; over
// whatever stands there only where over. In a build for the tests,
// PLAY_PUT_BACK_FAILURE makes it fail, as a hold that never ends would.
bool PutBack(const std::string& from, const std::string& to, bool over) {
#ifdef PLAY_SYSTEM_FAULTS
  if (std::getenv("PLAY_PUT_BACK_FAILURE") != nullptr) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
#endif
  return MoveFileExA(from.c_str(), to.c_str(),
                     MOVEFILE_WRITE_THROUGH | (over ? MOVEFILE_REPLACE_EXISTING : 0)) != 0;
}

// Deletes a file. In a build for the tests, PLAY_DELETE_FAILURE plays a
// scanner that holds each file with contents, as it looks at it, without
// sharing deletion; as the documentation of DeleteFile describes, the call
// then fails with a sharing violation.
bool SystemDelete(const std::string& path) {
#ifdef PLAY_SYSTEM_FAULTS
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (std::getenv("PLAY_DELETE_FAILURE") != nullptr &&
      GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) &&
      (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return false;
  }
#endif
  return DeleteFileA(path.c_str()) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND;
}

// After a failed replace: each file stands under a name this run knows, so
// the target is put back where the replace moved it aside (the backup name
// then names the old file, as held), and then the new file and the backup
// go. Where the replace left the target under neither name, the new file,
// complete, takes it: the commit then stands (true). Where putting back
// fails, stranded names the file that belongs under the name (the old
// file; where the replace lost it, the new one), and neither it nor a new
// file beside the old one is deleted. The replace's error stands after it.
bool RecoverFromReplace(FileReplacement& replacement, const FileSnapshot& old) {
  const DWORD error = GetLastError();
  const std::string& target = replacement.target;
  bool committed = false;
  if (!Exists(target)) {
    committed = !SameFile(replacement.backup, old);
    const std::string& aside = committed ? replacement.temp : replacement.backup;
    // Waited for even after a hold outlasted the wait: the user's file is at stake.
    bool outlasted = false;
    if (!RetryWhileHeld(
            target.c_str(), [&] { return PutBack(aside, target, false); }, false, true, outlasted)) {
      replacement.stranded = aside;
      // The other file is the run's own: the backup name, kept for the
      // replace, holds nothing where the replace went through; else the
      // new file, of no use with the old one stranded. Gone, or named.
      DeleteOwnFile(committed ? replacement.backup : replacement.temp);
      replacement.temp.clear();
      replacement.backup.clear();
      SetLastError(error);
      return false;
    }
    if (committed) replacement.temp.clear();
  }
  DeleteOwnFile(replacement.temp);
  DeleteOwnFile(replacement.backup);
  replacement.temp.clear();
  replacement.backup.clear();
  SetLastError(error);
  return committed;
}

}  // namespace

// In a build for the tests (PLAY_SYSTEM_FAULTS), where another program
// cannot open a file of the run while the run holds it without sharing
// writes: PLAY_OWN_FILE_HELD_MS=N plays a scanner that holds the run's own files
// for N milliseconds from the first step on them, as the documentation of
// CreateFile shows such a hold, by a sharing violation.
bool PlayedOwnFileHold() {
#ifdef PLAY_SYSTEM_FAULTS
  static const DWORD start = GetTickCount();
  if (const char* held = std::getenv("PLAY_OWN_FILE_HELD_MS");
      held != nullptr && GetTickCount() - start < static_cast<DWORD>(std::atol(held))) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return false;
  }
#endif
  return true;
}

// Gives up once the pauses are spent; the step's last error then stands. A
// denial is a hold only after the rights were checked: it is how a file
// that a scanner holds shows in the replace. Once a hold outlasted the
// wait, nothing read since can be trusted and the run ends: no step waits
// again.
bool TryWhileHeld(const char* path, const std::function<bool()>& step, bool deniedIsHold) {
  bool outlasted = false;
  if (RetryWhileHeld(path, step, deniedIsHold, !heldByAnother, outlasted)) return true;
  if (outlasted && !heldByAnother) {
    heldByAnother = true;
    heldFile = PlainPath(path);
  }
  return false;
}

bool HeldByAnotherProgram() { return heldByAnother; }

bool FolderRefusedNewFile() { return folderRefused; }

std::string HeldFile() { return heldFile; }

bool WriteNewFile(const char* path, std::string_view bytes) {
  // Written under a name of the run's own beside path, with the security
  // that the folder gives a new file, and marked for deletion while it is
  // written, so that a run ended at any moment takes it along; flushed, then
  // moved to path by a move that never replaces a file: no run leaves a
  // file cut short under path.
  std::string temp;
  ScopedHandle file;
  file.Reset(CreateUniqueFile(path, GENERIC_WRITE | DELETE, 0, FILE_ATTRIBUTE_NORMAL, nullptr, temp));
  if (!file.Open()) return false;
  FILE_DISPOSITION_INFO dispose = {TRUE};
  const bool marked =
      SetFileInformationByHandle(file.Get(), FileDispositionInfo, &dispose, sizeof dispose) != 0;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(file.Get(), bytes.data() + written, chunk, &wrote, nullptr) || wrote == 0) break;
    written += wrote;
  }
  FILE_DISPOSITION_INFO keep = {FALSE};
  const bool whole =
      written == bytes.size() && FlushFileBuffers(file.Get()) != 0 &&
      (!marked || SetFileInformationByHandle(file.Get(), FileDispositionInfo, &keep, sizeof keep) != 0);
  file.Reset();
  // A scanner may hold the file of the run's own for a moment once it is let
  // go: waited for, but never taken for the run's own hold.
  bool outlasted = false;
  const bool moved =
      whole && RetryWhileHeld(
                   temp.c_str(), [&] { return MoveFileExA(temp.c_str(), path, MOVEFILE_WRITE_THROUGH) != 0; },
                   false, !heldByAnother, outlasted);
  if (!moved) DeleteOwnFile(temp);
  return moved;
}

void DeleteOwnFile(const std::string& path) {
  if (path.empty()) return;
  // A file of our own, which a scanner may hold for a moment, and which the
  // run's result does not hang on: waited for, but never taken for the
  // run's own hold.
  bool outlasted = false;
  if (!RetryWhileHeld(
          path.c_str(), [&] { return SystemDelete(path); }, true, !heldByAnother, outlasted) &&
      Exists(path))
    leftBehind.push_back(PlainPath(path));
}

std::vector<std::string> FilesLeftBehind() { return leftBehind; }

bool ReadWholeFile(const char* path, std::string& bytes, FileSnapshot& seen) {
  const HANDLE file = OpenWhileHeld(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return false;
  FileSnapshot stood{};
  bool read = SnapshotOf(file, stood);
  // Refused before a byte is read; a file that grows meanwhile, at the bound.
  const bool fits = read && stood.size <= kLargestFileRead;
  if (read && !fits) seen = stood;
  read = fits;
  bytes.clear();
  if (read) bytes.reserve(static_cast<std::size_t>(stood.size));
  char chunk[65536];
  DWORD got = 0;
  while (read && (read = ReadFile(file, chunk, sizeof chunk, &got, nullptr) != 0) && got > 0 &&
         (read = bytes.size() + got <= kLargestFileRead))
    bytes.append(chunk, got);
  CloseHandle(file);
  if (read) seen = stood;
  return read;
}

bool SnapshotFile(const char* path, FileSnapshot& seen) {
  // Asking for no access at all is refused by no other program's hold.
  const HANDLE file =
      CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = SnapshotOf(file, seen);
  CloseHandle(file);
  return known;
}

namespace {

// Opens path for what the replace does to it: write and delete. In a build
// for the tests, PLAY_NO_DELETE_RIGHT plays access rules that let this run
// write the file but not delete it: the open is denied, as CreateFile's
// documentation gives a denied access. The system checks the rights before
// other programs' sharing: a hold that refuses the deletion leaves the
// rights granted, and is waited for at the write alone, as the replace
// waits for it later.
HANDLE OpenToReplace(const char* path) {
#ifdef PLAY_SYSTEM_FAULTS
  if (LacksTheRightToDelete()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
#endif
  const HANDLE file =
      CreateFileA(path, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD error = GetLastError();
  if (file != INVALID_HANDLE_VALUE || (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION))
    return file;
  return OpenWhileHeld(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
}

// Another program's file met the replace: where it stands under the name
// again (backUnderName), the run says that the file changed; else it names
// the backup name, where that file stands. The run's own names are let go,
// and the commit has failed.
bool EndAtOtherSave(FileReplacement& replacement, bool backUnderName) {
  if (backUnderName)
    replacement.changed = true;
  else
    replacement.stranded = replacement.backup;
  replacement.temp.clear();
  replacement.backup.clear();
  return false;
}

}  // namespace

bool MayReplace(const char* path, const FileSnapshot& seen) {
  if (seen.readOnly) return false;
  if (ProtectedFromThisRun()) return false;
  // The replace deletes the old file: a user who may write it but not
  // delete it is refused for lack of rights, which the elevated run has.
  const HANDLE file = OpenToReplace(path);
  if (file == INVALID_HANDLE_VALUE) {
    NoteRefusal();
    return false;
  }
  CloseHandle(file);
  return true;
}

bool BeginReplacement(const char* path, FileReplacement& replacement) {
  RollBackReplacement(replacement);
  // As the system resolves it, and no longer than its calls allow.
  replacement.target = PlainPath(path);
  replacement.stranded.clear();
  replacement.changed = false;
  // Shared with readers alone, a scanner among them: no one else may write,
  // rename or delete it while the run writes it.
  const HANDLE file = CreateOwnFile(replacement.target, GENERIC_READ | GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ, FILE_ATTRIBUTE_NORMAL, replacement.temp);
  if (file == INVALID_HANDLE_VALUE) {
    NoteRefusal();
    replacement.temp.clear();
    return false;
  }
  replacement.handle = reinterpret_cast<std::intptr_t>(file);
  return true;
}

std::intptr_t NewFileBeside(const char* path, std::string& name) {
  // The system's profile functions open it by name for reading and writing,
  // sharing both: so may they, and no one may take its name meanwhile.
  const HANDLE file = CreateOwnFile(PlainPath(path), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL, name);
  if (file == INVALID_HANDLE_VALUE) name.clear();
  return reinterpret_cast<std::intptr_t>(file);
}

std::intptr_t KeepForReading(const std::string& name, std::intptr_t handle) {
  const HANDLE written = reinterpret_cast<HANDLE>(handle);
  FileSnapshot own{};
  HANDLE reading = INVALID_HANDLE_VALUE;
  // Opened by name while the written handle still keeps anyone from
  // taking the name; checked to be the same file all the same.
  if (OwnIdentity(written, own))
    reading = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  FileSnapshot now{};
  if (reading != INVALID_HANDLE_VALUE && !(SnapshotOf(reading, now) && SameIdentity(now, own))) {
    CloseHandle(reading);
    reading = INVALID_HANDLE_VALUE;
  }
  CloseHandle(written);
  return reinterpret_cast<std::intptr_t>(reading);
}

bool StillOwnFile(const std::string& name, std::intptr_t handle) {
  FileSnapshot own{};
  return OwnIdentity(reinterpret_cast<HANDLE>(handle), own) && SameFile(name, own);
}

bool WriteThrough(FileReplacement& replacement, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(HandleOf(replacement), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                   nullptr) ||
        written == 0)
      return false;
    bytes.remove_prefix(written);
  }
  return true;
}

bool CommitReplacement(FileReplacement& replacement) {
  FileSnapshot made{};
  const bool flushed = replacement.handle != -1 && WriteThrough(replacement, replacement.pending) &&
                       FlushFileBuffers(HandleOf(replacement)) != 0;
  // A new file that someone linked elsewhere meanwhile is not put in place.
  if (flushed && !OwnIdentity(HandleOf(replacement), made)) {
    replacement.changed = true;
    RollBackReplacement(replacement);
    return false;
  }
  replacement.pending.clear();
  if (!flushed || !ReserveBackupName(replacement.target, replacement.backup)) {
    NoteRefusal();
    RollBackReplacement(replacement);
    return false;
  }
  // The replace opens the new file by its name and cannot while the run
  // holds it without sharing deletion: from here on, what took the name is
  // checked by the identity that the handle gave.
  CloseHandle(HandleOf(replacement));
  replacement.handle = -1;
  // Both files are checked first: where a hold refuses it, Wine's replace
  // leaves a file of its own beside them. A wait for a hold is the very
  // moment in which the holder may save, or take the file away: the file
  // must still stand as it was read after every wait, and immediately
  // before the replace. Only a replace that ran may have moved the old file.
  // The old file is held open meanwhile, sharing all that the replace
  // needs, so that it can be put back whatever name it has by then.
  bool ran = false;
  const std::string* blocked = &replacement.target;
  ScopedHandle old;
  FileSnapshot oldFile{};
  DWORD oldAttributes = 0;
  const bool replaced = TryWhileHeld(
      replacement.target.c_str(),
      [&] {
        ran = false;
        blocked = &replacement.target;
        old.Reset();
        if (!TargetStillAsSeen(replacement)) {
          SetLastError(ERROR_INVALID_DATA);
          return false;
        }
        if (!CanBeReplaced(replacement.target)) return false;
        old.Reset(CreateFileA(replacement.target.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
        BY_HANDLE_FILE_INFORMATION info;
        if (!old.Open() || !GetFileInformationByHandle(old.Get(), &info) || !SnapshotOf(old.Get(), oldFile))
          return false;
        oldAttributes = info.dwFileAttributes;
        if (replacement.seen != nullptr && !IsSeenFile(old.Get(), *replacement.seen)) {
          replacement.changed = true;
          SetLastError(ERROR_INVALID_DATA);
          return false;
        }
        blocked = &replacement.temp;
        if (!PlayedOwnFileHold() || !CanBeReplaced(replacement.temp)) return false;
        ran = true;
        return SystemReplace(AsListed(replacement.target), replacement.temp, replacement.backup);
      },
      true);
  if (!replaced && heldByAnother && heldFile == PlainPath(replacement.target.c_str()))
    heldFile = PlainPath(blocked->c_str());
  if (!replaced && !ran) {
    if (!heldByAnother && !replacement.changed) NoteRefusal();
    old.Reset();
    RollBackReplacement(replacement);
    return false;
  }
  if (!replaced) {
    if (!heldByAnother) NoteRefusal();
    old.Reset();
    return RecoverFromReplace(replacement, oldFile);
  }
  // The old file went to the backup name, and the new one took its name,
  // unless someone put another file under the new file's name in the
  // instant before the replace: then the old file goes back over it, and
  // the run says that another program changed the file.
  if (!SameFile(replacement.target, made) && replacement.seen != nullptr) {
    const FileSnapshot& seen = *replacement.seen;
    // From the backup name while it still names the old file; else through
    // the handle held on it, which finds it under any name (Windows does;
    // Wine renames what stands under the name it was opened by).
    // Waited for even after a hold outlasted the wait: the user's file is at stake.
    bool outlasted = false;
    RetryWhileHeld(
        replacement.target.c_str(),
        [&] {
          return SameFile(replacement.backup, seen)
                     ? MoveFileExA(replacement.backup.c_str(), replacement.target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0
                     : RenameThrough(old.Get(), replacement.target);
        },
        false, true, outlasted);
    return EndAtOtherSave(replacement,
                          SameFile(replacement.target, seen) || !SameFile(replacement.backup, seen));
  }
  old.Reset();
  // The replace moved aside what stood under the name at its instant: where
  // that is not the file as read, another program saved in the instant
  // after the last check (through its own handle, as the old file's was
  // held open). Its file goes back under the name, over the new one, and
  // the run says so; where that fails, the line names where it stands.
  if (replacement.seen != nullptr && Exists(replacement.backup) &&
      !StillAsSeen(replacement.backup.c_str(), *replacement.seen)) {
    // Waited for even after a hold outlasted the wait: the other program's file is at stake.
    bool outlasted = false;
    return EndAtOtherSave(
        replacement,
        RetryWhileHeld(
            replacement.target.c_str(), [&] { return PutBack(replacement.backup, replacement.target, true); },
            false, true, outlasted));
  }
  KeepAttributes(replacement.target, made, oldAttributes);
  // The old file, kept under the backup name by the replace, is no longer needed.
  DeleteOwnFile(replacement.backup);
  replacement.temp.clear();
  replacement.backup.clear();
  return true;
}

void RollBackReplacement(FileReplacement& replacement) {
  replacement.pending.clear();
  if (replacement.handle != -1) {
    // Deleted through the run's own handle where it can be: no name is used
    // that someone could have pointed at another file.
    FILE_DISPOSITION_INFO dispose = {TRUE};
    if (SetFileInformationByHandle(HandleOf(replacement), FileDispositionInfo, &dispose, sizeof dispose))
      replacement.temp.clear();
    CloseHandle(HandleOf(replacement));
  }
  replacement.handle = -1;
  DeleteOwnFile(replacement.temp);
  DeleteOwnFile(replacement.backup);
  replacement.temp.clear();
  replacement.backup.clear();
}
