// The platform calls on Windows: the system's own private-profile functions.
// A file opened for writing is edited in a working copy beside it, made at
// the first write, which replaces the file in one step at the commit, so
// that a failure half-way leaves the user's file exactly as it was and a run
// that writes nothing leaves it untouched.
//
// The system's functions take a UTF-8 byte-order mark for part of the first
// line and miss a section header behind it; so a file that starts with the
// mark is read through a copy without it (in the temporary folder until the
// first write, then the working copy), and the mark goes back on at the
// commit.
//
// A protected folder refuses a user who is not elevated: such a run starts
// the program again elevated, marked as that run so that it never asks again.
#include <windows.h>
// After the system header, which it builds on.
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "Platform.h"

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr char kElevatedRunMarker[] = "/elevated-run";

struct OpenedFile {
  WIN32_FILE_ATTRIBUTE_DATA seen;  // the file as it was opened, to notice other writers
  bool forWriting;
  bool marked;          // starts with a UTF-8 byte-order mark
  std::string reading;  // a copy without the mark, read until the first write
  std::string working;  // the working copy beside the file, from the first write on
};

std::map<std::string, OpenedFile>& OpenedFiles() {
  static std::map<std::string, OpenedFile> opened;
  return opened;
}

// Set when a write was refused because the user lacks the rights.
bool refusedForRights = false;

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

bool Describe(const char* file, WIN32_FILE_ATTRIBUTE_DATA& data) {
  return GetFileAttributesExA(file, GetFileExInfoStandard, &data) != 0;
}

bool SameFile(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b) {
  return a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
         CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

// Notes a refusal for lack of rights, which an elevated run may not meet;
// the read-only mark is no such refusal.
void NoteRefusal() {
  if (GetLastError() == ERROR_ACCESS_DENIED) refusedForRights = true;
}

bool CanOpen(const char* file, DWORD access) {
  const HANDLE handle = CreateFileA(file, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

bool ReadWholeFile(const char* file, std::string& bytes) {
  const HANDLE handle = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char chunk[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(handle, chunk, sizeof chunk, &got, nullptr) != 0) && got > 0)
    bytes.append(chunk, got);
  CloseHandle(handle);
  return ok;
}

// Writes bytes over an existing file of this run's own and flushes them to disk.
bool WriteWholeFile(const char* file, std::string_view bytes) {
  const HANDLE handle =
      CreateFileA(file, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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

// A new file in folder holding the bytes of file without its byte-order
// mark; its name into copy. False, and no file left, when that fails.
bool CopyWithoutMark(const char* file, const std::string& folder, std::string& copy) {
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) return false;
  char name[MAX_PATH];
  if (GetTempFileNameA(folder.c_str(), "cfg", 0, name) == 0) {
    NoteRefusal();
    return false;
  }
  const std::string_view rest = std::string_view(bytes).substr(
      std::string_view(bytes).substr(0, 3) == kUtf8Mark ? kUtf8Mark.size() : 0);
  if (!WriteWholeFile(name, rest)) {
    DeleteFileA(name);
    return false;
  }
  copy = name;
  return true;
}

bool StartsWithMark(const char* file) {
  const HANDLE handle = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  char start[3] = {};
  DWORD got = 0;
  const bool read = ReadFile(handle, start, sizeof start, &got, nullptr) != 0;
  CloseHandle(handle);
  return read && std::string_view(start, got) == kUtf8Mark;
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

// This process was started as the elevated run of another.
bool IsElevatedRun() {
  for (int i = 1; i < __argc; ++i)
    if (std::strcmp(__argv[i], kElevatedRunMarker) == 0) return true;
  return false;
}

#ifdef PLAY_UNELEVATED_USER
// A build for the tests: Wine runs every program elevated, so this one plays
// a user who is not, in a folder protected from him: every run but the
// elevated one is refused at its first write of a file.
bool IsElevated() { return false; }
bool ProtectedFromThisRun() {
  if (IsElevatedRun()) return false;
  SetLastError(ERROR_ACCESS_DENIED);
  return true;
}
#else
bool IsElevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  const bool known = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) != 0;
  CloseHandle(token);
  return known && elevation.TokenIsElevated != 0;
}
bool ProtectedFromThisRun() { return false; }
#endif

}  // namespace

const char kPathSeparator[] = "\\";

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

const char* NextPathChar(const char* text) {
  if (IsDBCSLeadByte(static_cast<BYTE>(*text)) && text[1] != '\0') return text + 2;
  return text + 1;
}

bool GetProgramPath(char* path, std::size_t size) {
  const DWORD length = GetModuleFileNameA(GetModuleHandleA(nullptr), path, static_cast<DWORD>(size));
  return length > 0 && length < size;
}

ProfileStatus OpenProfile(const char* file, bool forWriting) {
  WIN32_FILE_ATTRIBUTE_DATA seen;
  if (!Describe(file, seen) || (seen.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      !CanOpen(file, GENERIC_READ))
    return ProfileStatus::Missing;
  OpenedFile opened{seen, forWriting, StartsWithMark(file), std::string(), std::string()};
  if (opened.marked) {
    char temporary[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof temporary, temporary);
    if (length == 0 || length >= sizeof temporary || !CopyWithoutMark(file, temporary, opened.reading))
      return ProfileStatus::Missing;
  }
  if (forWriting || opened.marked) {
    DiscardProfile(file);
    OpenedFiles()[file] = opened;
  }
  return ProfileStatus::Ok;
}

void ReadProfileValue(const char* section, const char* key, const char* fallback, char* buffer,
                      std::size_t size, const char* file) {
  GetPrivateProfileStringA(section, key, fallback, buffer, static_cast<DWORD>(size), ReadPath(file));
}

bool WriteProfileValue(const char* section, const char* key, const char* value, const char* file) {
  // Only a file opened for writing is written, and only through its working
  // copy: the system would create a missing file.
  auto& opened = OpenedFiles();
  const auto found = opened.find(file);
  if (found == opened.end() || !found->second.forWriting) return false;
  OpenedFile& edited = found->second;
  if (edited.working.empty()) {
    if ((edited.seen.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
    if (ProtectedFromThisRun() || !CanOpen(file, GENERIC_WRITE)) {
      NoteRefusal();
      return false;
    }
    if (!CopyWithoutMark(file, FolderOf(file), edited.working)) return false;
    if (!edited.reading.empty()) DeleteFileA(edited.reading.c_str());
    edited.reading.clear();
  }
  return WritePrivateProfileStringA(section, key, value, edited.working.c_str()) != 0;
}

ProfileStatus CommitProfile(const char* file) {
  auto& opened = OpenedFiles();
  const auto found = opened.find(file);
  if (found == opened.end() || !found->second.forWriting) return ProfileStatus::WriteFailed;
  OpenedFile edited = found->second;
  opened.erase(found);
  if (edited.working.empty()) {
    DeleteCopies(edited);
    return ProfileStatus::Ok;
  }

  // The system's flush of its profile cache: the copy now holds every write.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, edited.working.c_str());
  ProfileStatus status = ProfileStatus::Ok;
  std::string bytes;
  if (edited.marked && !(ReadWholeFile(edited.working.c_str(), bytes) &&
                         WriteWholeFile(edited.working.c_str(), std::string(kUtf8Mark) + bytes)))
    status = ProfileStatus::WriteFailed;
  WIN32_FILE_ATTRIBUTE_DATA now;
  if (status == ProfileStatus::Ok && (!Describe(file, now) || !SameFile(now, edited.seen)))
    status = ProfileStatus::Changed;
  if (status == ProfileStatus::Ok &&
      !ReplaceFileA(file, edited.working.c_str(), nullptr, REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)) {
    NoteRefusal();
    status = ProfileStatus::WriteFailed;
  }
  if (status == ProfileStatus::Ok) edited.working.clear();
  DeleteCopies(edited);
  return status;
}

void DiscardProfile(const char* file) {
  auto& opened = OpenedFiles();
  const auto found = opened.find(file);
  if (found == opened.end()) return;
  DeleteCopies(found->second);
  opened.erase(found);
}

int RunAgainWithMoreRights() {
  if (!refusedForRights || IsElevatedRun() || IsElevated()) return -1;
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(GetModuleHandleA(nullptr), program, sizeof program);
  if (length == 0 || length >= sizeof program) return -1;
  // The prompt is all the user sees; a refusal comes back as a failure.
  SHELLEXECUTEINFOA run = {};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  run.lpVerb = "runas";
  run.lpFile = program;
  run.lpParameters = kElevatedRunMarker;
  run.nShow = SW_HIDE;
  if (!ShellExecuteExA(&run) || run.hProcess == nullptr) return -1;
  WaitForSingleObject(run.hProcess, INFINITE);
  DWORD code = 0;
  const bool ended = GetExitCodeProcess(run.hProcess, &code) != 0;
  CloseHandle(run.hProcess);
  return ended ? static_cast<int>(code) : -1;
}

void ReportToCaller(const char* line) {
  // A program of the graphical subsystem has a standard error only when its
  // caller handed it one, as a script that redirects it does.
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  const std::string text = std::string(line) + "\r\n";
  DWORD written = 0;
  WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
