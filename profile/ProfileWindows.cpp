// The profile calls of the platform boundary on Windows, for the setup
// program: the system's own private-profile functions.
// A file opened for writing is edited in a working copy beside it, made at
// the first write, whose contents replace the file in one step at the
// commit (FileReplacement), so that a failure half-way leaves the user's
// file exactly as it was and a run that writes nothing leaves it untouched.
//
// The system's functions take a UTF-8 byte-order mark for part of the first
// line and miss a section header behind it; so a file that starts with the
// mark is read through a copy without it (in the temporary folder until the
// first write, then the working copy), and the mark goes back on at the
// commit.
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "Elevation.h"
#include "FileAccess.h"
#include "FileReplacement.h"
#include "Platform.h"
#include "TextEncoding.h"

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

struct OpenedFile {
  FileSnapshot seen;  // the file as it was opened, to notice other writers
  bool forWriting;
  bool marked;          // starts with a UTF-8 byte-order mark
  std::string reading;  // a copy without the mark, read until the first write
  std::string working;  // the working copy beside the file, from the first write on
  TextEncoding encoding;
  std::string bytes;  // of a file opened for writing, as opened, until its working copy is made
};

std::map<std::string, OpenedFile>& OpenedFiles() {
  static std::map<std::string, OpenedFile> opened;
  return opened;
}

// Where reads of file go: its working copy or its copy without the mark, if
// it has one.
const char* ReadPath(const char* file) {
  const auto& opened = OpenedFiles();
  const auto found = opened.find(file);
  if (found == opened.end()) return file;
  if (!found->second.working.empty()) return found->second.working.c_str();
  if (!found->second.reading.empty()) return found->second.reading.c_str();
  return file;
}

bool StartsWithMark(std::string_view bytes) { return bytes.substr(0, 3) == kUtf8Mark; }

// Writes bytes over an existing file of this run's own and flushes them to disk.
bool WriteWholeFile(const char* file, std::string_view bytes) {
  // A scanner may look at the new file the moment it exists.
  HANDLE handle = INVALID_HANDLE_VALUE;
  TryWhileHeld([&] {
    handle = CreateFileA(file, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  while (ok && !bytes.empty()) {
    DWORD written = 0;
    ok = WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
         written > 0;
    bytes.remove_prefix(written);
  }
  ok = FlushFileBuffers(handle) != 0 && ok;
  CloseHandle(handle);
  return ok;
}

// A new file in folder holding bytes without a leading byte-order mark; its
// name into copy. False, and no file left, when that fails.
bool CopyWithoutMark(std::string_view bytes, const std::string& folder, std::string& copy) {
  char name[MAX_PATH];
  if (GetTempFileNameA(folder.c_str(), "cfg", 0, name) == 0) {
    NoteRefusal();
    return false;
  }
  if (!WriteWholeFile(name, bytes.substr(StartsWithMark(bytes) ? kUtf8Mark.size() : 0))) {
    DeleteFileA(name);
    return false;
  }
  copy = name;
  return true;
}

// The folder part of file, separator included; "." when it has none.
std::string FolderOf(const char* file) {
  const char* end = file;
  for (const char* p = file; *p != '\0'; p = NextPathChar(p))
    if (IsPathSeparator(*p)) end = p + 1;
  return end == file ? std::string(".") : std::string(file, end);
}

void DeleteCopies(OpenedFile& opened) {
  if (!opened.reading.empty()) DeleteFileA(opened.reading.c_str());
  if (!opened.working.empty()) DeleteFileA(opened.working.c_str());
  opened.reading.clear();
  opened.working.clear();
}

}  // namespace

ProfileStatus OpenProfile(const char* file, bool forWriting) {
  FileSnapshot seen{};
  std::string bytes;
  if (!ReadWholeFile(file, bytes, seen))
    return HeldByAnotherProgram() ? ProfileStatus::InUse : ProfileStatus::Missing;
  OpenedFile opened{seen,          forWriting,          StartsWithMark(bytes), std::string(),
                    std::string(), ClassifyText(bytes), std::string()};
  if (opened.marked) {
    char temporary[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof temporary, temporary);
    if (length == 0 || length >= sizeof temporary || !CopyWithoutMark(bytes, temporary, opened.reading))
      return ProfileStatus::Missing;
  }
  // The working copy is made from the very bytes that seen describes.
  if (forWriting) opened.bytes = std::move(bytes);
  DiscardProfile(file);
  OpenedFiles()[file] = std::move(opened);
  return ProfileStatus::Ok;
}

TextEncoding ProfileEncoding(const char* file) {
  const auto& opened = OpenedFiles();
  const auto found = opened.find(file);
  return found == opened.end() ? TextEncoding::CodePage : found->second.encoding;
}

void ReadProfileValue(const char* section, const char* key, const char* fallback, char* buffer,
                      std::size_t size, const char* file) {
  // The system's read gives the fallback, and leaves its error, when
  // another program holds the file: a read in that moment is tried again,
  // never taken for an absent value.
  TryWhileHeld([&] {
    SetLastError(ERROR_SUCCESS);
    GetPrivateProfileStringA(section, key, fallback, buffer, static_cast<DWORD>(size), ReadPath(file));
    const DWORD error = GetLastError();
    return error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION;
  });
}

bool WriteProfileValue(const char* section, const char* key, const char* value, const char* file) {
  // Only a file opened for writing is written, and only through its working
  // copy: the system would create a missing file.
  // After a read that a hold kept from the file, nothing read can be trusted.
  if (HeldByAnotherProgram()) return false;
  auto& opened = OpenedFiles();
  const auto found = opened.find(file);
  if (found == opened.end() || !found->second.forWriting) return false;
  OpenedFile& edited = found->second;
  if (edited.working.empty()) {
    if (!MayReplace(file, edited.seen) || !CopyWithoutMark(edited.bytes, FolderOf(file), edited.working))
      return false;
    if (!edited.reading.empty()) DeleteFileA(edited.reading.c_str());
    edited.reading.clear();
    edited.bytes = std::string();
  }
  return WritePrivateProfileStringA(section, key, value, edited.working.c_str()) != 0;
}

ProfileStatus CommitProfile(const char* file) {
  auto& opened = OpenedFiles();
  const auto found = opened.find(file);
  if (found == opened.end() || !found->second.forWriting) return ProfileStatus::WriteFailed;
  OpenedFile edited = found->second;
  opened.erase(found);
  if (HeldByAnotherProgram() || edited.working.empty()) {
    DeleteCopies(edited);
    return HeldByAnotherProgram() ? ProfileStatus::InUse : ProfileStatus::Ok;
  }

  // The system's flush of its profile cache: the copy now holds every write.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, edited.working.c_str());
  std::string bytes;
  FileSnapshot unused{};
  const ProfileStatus status =
      !ReadWholeFile(edited.working.c_str(), bytes, unused)
          ? ProfileStatus::WriteFailed
          : ReplaceProfileFile(file, edited.seen, [&](FileReplacement& replacement) {
              return WriteReplacement(replacement, edited.marked ? kUtf8Mark : std::string_view()) &&
                     WriteReplacement(replacement, bytes);
            });
  DeleteCopies(edited);
  return status;
}

ProfileStatus WhyRefused() { return RefusalStatus(); }

std::string OldContentsOf(const char*) { return StrandedFile(); }

void DiscardProfile(const char* file) {
  auto& opened = OpenedFiles();
  const auto found = opened.find(file);
  if (found == opened.end()) return;
  DeleteCopies(found->second);
  opened.erase(found);
}
