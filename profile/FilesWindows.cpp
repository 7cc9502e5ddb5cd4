// File access and file replacement on Windows. The new file is made beside
// the old one and put in place by the system's replace, which keeps the old
// file's attributes and security.
#include <windows.h>

#include <string>

#include "Elevation.h"
#include "FileAccess.h"
#include "FileReplacement.h"

namespace {

bool Describe(const char* path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  return GetFileAttributesExA(path, GetFileExInfoStandard, &data) != 0 &&
         (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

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

}  // namespace

bool ReadWholeFile(const char* path, std::string& bytes, FileSnapshot& seen) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!Describe(path, data)) return false;
  const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  const HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  char temp[MAX_PATH];
  if (GetTempFileNameA(FolderOf(replacement.target).c_str(), "cfg", 0, temp) == 0) {
    NoteRefusal();
    return false;
  }
  replacement.temp = temp;
  const HANDLE file =
      CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  if (!flushed || !ReplaceFileA(replacement.target.c_str(), replacement.temp.c_str(), nullptr,
                                REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)) {
    NoteRefusal();
    RollBackReplacement(replacement);
    return false;
  }
  replacement.temp.clear();
  return true;
}

void RollBackReplacement(FileReplacement& replacement) {
  replacement.pending.clear();
  if (replacement.handle != -1) CloseHandle(HandleOf(replacement));
  replacement.handle = -1;
  if (!replacement.temp.empty()) DeleteFileA(replacement.temp.c_str());
  replacement.temp.clear();
}
