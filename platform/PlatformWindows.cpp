// The platform calls on Windows that concern the program itself: its path,
// its caller, and its rights. A protected folder refuses a user who is not
// elevated: such a run starts the program again elevated, marked as that run
// so that it never asks again.
#include <windows.h>
// After the system header, which it builds on.
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Elevation.h"
#include "Platform.h"

namespace {

constexpr char kElevatedRunMarker[] = "/elevated-run";

// Set when a write was refused because the user lacks the rights.
bool refusedForRights = false;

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
#endif

}  // namespace

void NoteRefusal() {
  if (GetLastError() == ERROR_ACCESS_DENIED) refusedForRights = true;
}

#ifdef PLAY_UNELEVATED_USER
bool ProtectedFromThisRun() {
  if (IsElevatedRun()) return false;
  SetLastError(ERROR_ACCESS_DENIED);
  NoteRefusal();
  return true;
}
#else
bool ProtectedFromThisRun() { return false; }
#endif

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
