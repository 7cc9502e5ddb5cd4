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

#include <cstdlib>
#include <iterator>
#include <string>

#include "Elevation.h"
#include "FileAccess.h"
#include "FileReplacement.h"

namespace {

// The pauses between tries of a step that a hold refused: 2,130 ms in all.
constexpr DWORD kPausesMs[] = {10, 20, 40, 80, 160, 320, 500, 500, 500};

bool heldByAnother = false;

HANDLE OpenWhileHeld(const char* path, DWORD access, DWORD sharing, DWORD disposition) {
  HANDLE file = INVALID_HANDLE_VALUE;
  TryWhileHeld([&] {
    file = CreateFileA(path, access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file != INVALID_HANDLE_VALUE;
  });
  return file;
}

bool Describe(const char* path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  return GetFileAttributesExA(path, GetFileExInfoStandard, &data) != 0 &&
         (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

FileSnapshot SnapshotOf(const WIN32_FILE_ATTRIBUTE_DATA& data) {
  return {0, 0, (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
          static_cast<std::int64_t>((static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                    data.ftLastWriteTime.dwLowDateTime),
          (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0};
}

HANDLE HandleOf(const FileReplacement& replacement) { return reinterpret_cast<HANDLE>(replacement.handle); }

// The folder part of path, separator included; "." when it has none.
std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? std::string(".") : path.substr(0, separator + 1);
}

// A name beside target that no file has: the system's unique temporary
// name, given up again at once, so that nothing stands under it.
bool UnusedNameBeside(const std::string& target, std::string& name) {
  char unique[MAX_PATH];
  if (GetTempFileNameA(FolderOf(target).c_str(), "cfg", 0, unique) == 0) return false;
  DeleteFileA(unique);
  name = unique;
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

// The system's replace, given a backup name. No write-through flag: the
// documentation gives it as unsupported, and the new file was flushed to
// disk before it is handed over.
//
// In a build for the tests (PLAY_SYSTEM_FAULTS), where Wine's replace does
// not fail half-way by itself: PLAY_REPLACE_FAILURE=1175, 1176 or 1177
// leaves the files as the documentation of ReplaceFile describes for that
// error, given a backup name, and fails with it; with "-moved" behind the
// number, the replaced file has gone to the backup name first.
bool SystemReplace(const std::string& target, const std::string& temp, const std::string& backup) {
#ifdef PLAY_SYSTEM_FAULTS
  if (const char* failure = std::getenv("PLAY_REPLACE_FAILURE")) {
    if (std::string(failure).find("-moved") != std::string::npos)
      MoveFileExA(target.c_str(), backup.c_str(), MOVEFILE_REPLACE_EXISTING);
    SetLastError(static_cast<DWORD>(std::atoi(failure)));
    return false;
  }
#endif
  return ReplaceFileA(target.c_str(), temp.c_str(), backup.c_str(), 0, nullptr, nullptr) != 0;
}

// Puts a file that the replace moved aside back under its name. In a build
// for the tests, PLAY_PUT_BACK_FAILURE makes it fail, as a hold that never
// ends would.
bool PutBack(const std::string& from, const std::string& to) {
#ifdef PLAY_SYSTEM_FAULTS
  if (std::getenv("PLAY_PUT_BACK_FAILURE") != nullptr) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
#endif
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

// After a failed replace: each file stands under a name this run knows, so
// the target is put back where the replace moved it aside (to the backup
// name, or left only the new file), and then the new file and the backup
// go. Where putting back fails, nothing is deleted, and stranded names the
// file that holds the old contents. The replace's error stands after it.
void RecoverFromReplace(FileReplacement& replacement) {
  const DWORD error = GetLastError();
  const std::string& target = replacement.target;
  if (!Exists(target)) {
    const std::string& aside = Exists(replacement.backup) ? replacement.backup : replacement.temp;
    if (!TryWhileHeld([&] { return PutBack(aside, target); })) {
      replacement.stranded = aside;
      replacement.temp.clear();
      replacement.backup.clear();
      SetLastError(error);
      return;
    }
  }
  if (!replacement.temp.empty()) DeleteFileA(replacement.temp.c_str());
  if (!replacement.backup.empty()) DeleteFileA(replacement.backup.c_str());
  replacement.temp.clear();
  replacement.backup.clear();
  SetLastError(error);
}

}  // namespace

// Gives up once the pauses are spent; the step's last error then stands. A
// denial is a hold only after the rights were checked: it is how a file
// that a scanner holds shows in the replace.
bool TryWhileHeld(const std::function<bool()>& step, bool deniedIsHold) {
  for (std::size_t tried = 0;; ++tried) {
    if (step()) return true;
    const DWORD error = GetLastError();
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                      (deniedIsHold && error == ERROR_ACCESS_DENIED);
    if (!held) return false;
    if (tried == std::size(kPausesMs)) {
      heldByAnother = true;
      SetLastError(error);
      return false;
    }
    Sleep(kPausesMs[tried]);
  }
}

bool HeldByAnotherProgram() { return heldByAnother; }

bool ReadWholeFile(const char* path, std::string& bytes, FileSnapshot& seen) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!Describe(path, data)) return false;
  const HANDLE file = OpenWhileHeld(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char chunk[65536];
  DWORD got = 0;
  bool read = true;
  while ((read = ReadFile(file, chunk, sizeof chunk, &got, nullptr) != 0) && got > 0)
    bytes.append(chunk, got);
  CloseHandle(file);
  if (read) seen = SnapshotOf(data);
  return read;
}

bool SnapshotFile(const char* path, FileSnapshot& seen) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!Describe(path, data)) return false;
  seen = SnapshotOf(data);
  return true;
}

bool MayReplace(const char* path, const FileSnapshot& seen) {
  if (seen.readOnly) return false;
  if (ProtectedFromThisRun()) return false;
  const HANDLE file = OpenWhileHeld(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) {
    NoteRefusal();
    return false;
  }
  CloseHandle(file);
  return true;
}

bool BeginReplacement(const char* path, FileReplacement& replacement) {
  RollBackReplacement(replacement);
  replacement.target = path;
  replacement.stranded.clear();
  char temp[MAX_PATH];
  if (GetTempFileNameA(FolderOf(replacement.target).c_str(), "cfg", 0, temp) == 0) {
    NoteRefusal();
    return false;
  }
  replacement.temp = temp;
  const HANDLE file = OpenWhileHeld(temp, GENERIC_WRITE, 0, CREATE_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) {
    NoteRefusal();
    RollBackReplacement(replacement);
    return false;
  }
  replacement.handle = reinterpret_cast<std::intptr_t>(file);
  return true;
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
  const bool flushed = replacement.handle != -1 && WriteThrough(replacement, replacement.pending) &&
                       FlushFileBuffers(HandleOf(replacement)) != 0;
  if (replacement.handle != -1) CloseHandle(HandleOf(replacement));
  replacement.handle = -1;
  replacement.pending.clear();
  if (!flushed || !UnusedNameBeside(replacement.target, replacement.backup)) {
    NoteRefusal();
    RollBackReplacement(replacement);
    return false;
  }
  // Both files are checked first: where a hold refuses it, Wine's replace
  // leaves a file of its own beside them.
  const bool replaced =
      TryWhileHeld([&] { return CanBeReplaced(replacement.target) && CanBeReplaced(replacement.temp); }) &&
      TryWhileHeld([&] { return SystemReplace(replacement.target, replacement.temp, replacement.backup); },
                   true);
  if (!replaced) {
    if (!heldByAnother) NoteRefusal();
    RecoverFromReplace(replacement);
    return false;
  }
  // The old file, kept under the backup name by the replace, is no longer needed.
  TryWhileHeld([&] { return DeleteFileA(replacement.backup.c_str()) != 0 || !Exists(replacement.backup); });
  replacement.temp.clear();
  replacement.backup.clear();
  return true;
}

void RollBackReplacement(FileReplacement& replacement) {
  replacement.pending.clear();
  if (replacement.handle != -1) CloseHandle(HandleOf(replacement));
  replacement.handle = -1;
  if (!replacement.temp.empty()) DeleteFileA(replacement.temp.c_str());
  replacement.temp.clear();
  replacement.backup.clear();
}
