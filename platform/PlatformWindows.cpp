// The platform calls on Windows that concern the program itself: its path,
// its caller, and its rights. A protected folder refuses a user who is not
// elevated: such a run starts the program again elevated, marked as that run
// so that it never asks again.
//
// The profile functions take paths in the ANSI code page, which may not
// hold every letter of a folder's name; the program's path is taken in
// Unicode and handed on only where it converts exactly, so that no run ever
// reads or writes another folder's files.
//
// The program sits in a folder that anyone who can write there may have put
// a library into, under a system library's name; loaded, it would run with
// the program's rights, and in the elevated run with an administrator's. So
// the program imports only KERNEL32 and msvcrt at load time, restricts the
// search to the system folder before anything else, and loads every other
// library (ADVAPI32 for its rights, SHELL32 to ask for more) at first use,
// from the system folder alone; where that fails, the call fails as if
// refused, and the run ends with its code and line.
#include <windows.h>
// After the system header, which it builds on.
#include <shellapi.h>

#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "Elevation.h"
#include "Paths.h"
#include "Platform.h"

namespace {

// A system library, loaded from the system folder alone; null where it
// cannot be. Windows without the search flags (before the update that
// brought them) takes the library by its full path in the system folder.
//
// In the builds for the tests, PLAY_NO_SYSTEM_LIBRARIES plays a system whose
// libraries cannot be loaded, as the documentation of LoadLibraryEx gives
// the failure: null, and the error that the module was not found.
HMODULE SystemLibrary(const wchar_t* name) {
#if defined(PLAY_SYSTEM_FAULTS) || defined(PLAY_UNELEVATED_USER)
  if (std::getenv("PLAY_NO_SYSTEM_LIBRARIES") != nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
#endif
  if (const HMODULE library = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return library;
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L"\\" + name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The routine called name in library, as the type Routine; null where
// either is missing.
template <typename Routine>
Routine SystemRoutine(HMODULE library, const char* name) {
  if (library == nullptr) return nullptr;
  // Through the one pointer type that any routine's converts to and from.
  return reinterpret_cast<Routine>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

constexpr char kElevatedRunMarker[] = "/elevated-run";
constexpr wchar_t kElevatedRunMarkerWide[] = L"/elevated-run";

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
// Not known to be elevated where the rights cannot be asked for.
bool IsElevated() {
  const HMODULE rights = SystemLibrary(L"advapi32.dll");
  const auto openToken = SystemRoutine<BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE)>(rights, "OpenProcessToken");
  const auto tokenInformation =
      SystemRoutine<BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD)>(
          rights, "GetTokenInformation");
  HANDLE token = nullptr;
  if (openToken == nullptr || tokenInformation == nullptr ||
      !openToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    return false;
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  const bool known = tokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) != 0;
  CloseHandle(token);
  return known && elevation.TokenIsElevated != 0;
}
#endif

// The running program's path as the system holds it; empty when unknown.
std::wstring OwnPath() {
  std::vector<wchar_t> path(32768);
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return std::wstring();
  return std::wstring(path.data(), length);
}

#ifdef PLAY_SYSTEM_FAULTS
// A build for the tests: PLAY_NO_SHORT_NAMES plays a volume that keeps no
// short names, where the documentation of GetShortPathName says it gives
// back the long path.
bool NoShortNames() { return std::getenv("PLAY_NO_SHORT_NAMES") != nullptr; }
#else
bool NoShortNames() { return false; }
#endif

std::wstring ShortPath(const std::wstring& path) {
  if (NoShortNames()) return path;
  std::vector<wchar_t> brief(32768);
  const DWORD length = GetShortPathNameW(path.c_str(), brief.data(), static_cast<DWORD>(brief.size()));
  if (length == 0 || length >= brief.size()) return std::wstring();
  return std::wstring(brief.data(), length);
}

// The path in the ANSI code page; false where that is not exact: a letter
// the code page lacks, or one it holds only by a best fit, which names some
// other file. The way back must give the same path.
bool InCodePage(const std::wstring& wide, std::string& narrow) {
  if (wide.empty()) return false;
  const int size = static_cast<int>(wide.size());
  // UTF-8 as the code page holds every letter, and takes neither check.
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  const int length =
      WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, nullptr, utf8 ? nullptr : &defaulted);
  if (length <= 0 || defaulted) return false;
  narrow.assign(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, flags, wide.data(), size, &narrow[0], length, nullptr,
                      utf8 ? nullptr : &defaulted);
  if (defaulted) return false;
  const int back = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, narrow.data(), length, nullptr, 0);
  std::wstring again(static_cast<std::size_t>(back > 0 ? back : 0), L'\0');
  if (back > 0) MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, narrow.data(), length, &again[0], back);
  return again == wide;
}

// The path in the ANSI code page for a message only, the letters that do
// not convert replaced: it is never opened.
std::string Shown(const std::wstring& wide) {
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), size, &narrow[0], length, nullptr, nullptr);
  return narrow;
}

// The path as it is, or else its short form, which holds only plain
// letters where the volume keeps short names; false where neither is exact
// in the code page.
bool NamableInCodePage(const std::wstring& path, std::string& narrow) {
  return InCodePage(path, narrow) || InCodePage(ShortPath(path), narrow);
}

// What ends the program on a failure inside it: its exit code and its line.
int failureCode = 1;
std::string* failureLine = nullptr;

// Ends the program at once, with nothing that could fail again on the way:
// the line was formed beforehand.
[[noreturn]] void EndOnFailure() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (failureLine != nullptr && error != nullptr && error != INVALID_HANDLE_VALUE)
    WriteFile(error, failureLine->data(), static_cast<DWORD>(failureLine->size()), &written, nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(failureCode));
  _exit(failureCode);
}

void OnAbort(int) { EndOnFailure(); }

void __cdecl OnInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, std::uintptr_t) {
  EndOnFailure();
}

void __cdecl OnPureCall() { EndOnFailure(); }

LONG WINAPI OnFault(EXCEPTION_POINTERS*) { EndOnFailure(); }

#ifdef PLAY_SYSTEM_FAULTS
// A build for the tests: PLAY_RUNTIME_FAILURE=abort, exception or fault
// fails here, as a bug or exhausted memory would later in the run: the C
// runtime's abort, an exception that nothing catches (as memory that runs
// out throws), or an access to no memory.
void PlayRuntimeFailure() {
  const char* failure = std::getenv("PLAY_RUNTIME_FAILURE");
  if (failure == nullptr || !PlaysSystemFaults()) return;
  const std::string how = failure;
  if (how == "abort") std::abort();
  if (how == "exception") throw std::bad_alloc();
  if (how == "fault") *static_cast<volatile int*>(nullptr) = 0;
}
#else
void PlayRuntimeFailure() {}
#endif

// Copies text into path of size, cut to fit; true when it fitted whole.
bool CopyCut(const std::string& text, char* path, std::size_t size) {
  const std::size_t length = text.size() < size ? text.size() : size - 1;
  std::memcpy(path, text.data(), length);
  path[length] = '\0';
  return text.size() < size;
}

}  // namespace

void NoteRefusal() {
  if (GetLastError() == ERROR_ACCESS_DENIED) refusedForRights = true;
}

bool UnderWine() {
  const HMODULE system = GetModuleHandleW(L"ntdll.dll");
  return system != nullptr && GetProcAddress(system, "wine_get_version") != nullptr;
}

#ifdef PLAY_UNELEVATED_USER
bool ProtectedFromThisRun() {
  // A user who may write aircraft.cfg is refused only where his rights end:
  // at its deletion, or at a new file in its folder.
  if (IsElevatedRun() || LacksTheRightToDelete() || RefusesNewFiles()) return false;
  SetLastError(ERROR_ACCESS_DENIED);
  NoteRefusal();
  return true;
}
#else
bool ProtectedFromThisRun() { return false; }
#endif

SECURITY_ATTRIBUTES* OwnFilesSecurity() {
  static SECURITY_ATTRIBUTES security = {};
  static bool built = false;
  if (built) return &security;
  const HMODULE rights = SystemLibrary(L"advapi32.dll");
  const auto openToken = SystemRoutine<BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE)>(rights, "OpenProcessToken");
  const auto tokenInformation =
      SystemRoutine<BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD)>(
          rights, "GetTokenInformation");
  const auto sidText = SystemRoutine<BOOL(WINAPI*)(PSID, LPSTR*)>(rights, "ConvertSidToStringSidA");
  const auto descriptorOf = SystemRoutine<BOOL(WINAPI*)(LPCSTR, DWORD, PSECURITY_DESCRIPTOR*, PULONG)>(
      rights, "ConvertStringSecurityDescriptorToSecurityDescriptorA");
  HANDLE token = nullptr;
  if (openToken == nullptr || tokenInformation == nullptr || sidText == nullptr || descriptorOf == nullptr ||
      !openToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    return nullptr;
  alignas(TOKEN_USER) char user[512];
  DWORD size = 0;
  LPSTR sid = nullptr;
  const bool known = tokenInformation(token, TokenUser, user, sizeof user, &size) &&
                     sidText(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &sid);
  CloseHandle(token);
  if (!known) return nullptr;
  // Protected, so that nothing is inherited from the folder: full access
  // for the system, the administrators and this user.
  const std::string text = std::string("D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;") + sid + ")";
  LocalFree(sid);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!descriptorOf(text.c_str(), 1 /* SDDL_REVISION_1 */, &descriptor, nullptr)) return nullptr;
  // Kept for the whole run.
  security = {sizeof security, descriptor, FALSE};
  built = true;
  return &security;
}

#ifdef PLAY_SYSTEM_FAULTS
#ifdef PLAY_UNELEVATED_USER
bool PlaysSystemFaults() { return IsElevatedRun(); }
#else
bool PlaysSystemFaults() { return true; }
#endif

bool LacksTheRightToDelete() { return std::getenv("PLAY_NO_DELETE_RIGHT") != nullptr && !IsElevatedRun(); }

bool RefusesNewFiles() { return std::getenv("PLAY_FOLDER_REFUSES_FILES") != nullptr && !IsElevatedRun(); }
#endif

void RestrictLibrarySearch() {
  // Looked up, so that the program still starts where the call is missing.
  const auto restrict =
      SystemRoutine<BOOL(WINAPI*)(DWORD)>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
  if (restrict == nullptr || !restrict(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
}

void EndQuietlyOnFailure(const char* program, int code) {
  failureCode = code;
  static std::string line = std::string(program) + ": the program stopped on an error of its own\r\n";
  failureLine = &line;
  // No box of the system's for a fault or a missing disk, and none of the
  // runtime's: its messages go to standard error, and its abort, its checks
  // of parameters and its pure virtual calls end here. The runtime's
  // handlers are looked up: older versions of the system's msvcrt lack them.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(OnFault);
  _set_error_mode(_OUT_TO_STDERR);
  std::signal(SIGABRT, OnAbort);
  std::set_terminate(EndOnFailure);
  const HMODULE runtime = GetModuleHandleW(L"msvcrt.dll");
  using InvalidParameter =
      void(__cdecl*)(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, std::uintptr_t);
  if (const auto handle =
          SystemRoutine<InvalidParameter (*)(InvalidParameter)>(runtime, "_set_invalid_parameter_handler"))
    handle(OnInvalidParameter);
  using PureCall = void(__cdecl*)();
  if (const auto handle = SystemRoutine<PureCall (*)(PureCall)>(runtime, "_set_purecall_handler"))
    handle(OnPureCall);
  // Without the abort's message and its report to the system.
  if (const auto behave = SystemRoutine<unsigned (*)(unsigned, unsigned)>(runtime, "_set_abort_behavior"))
    behave(0, _WRITE_ABORT_MSG | _CALL_REPORTFAULT);
  PlayRuntimeFailure();
}

const char kPathSeparator[] = "\\";

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

const char* NextPathChar(const char* text) {
  if (IsDBCSLeadByte(static_cast<BYTE>(*text)) && text[1] != '\0') return text + 2;
  return text + 1;
}

ProgramPath GetProgramPath(char* path, std::size_t size) {
  if (size == 0) return ProgramPath::Unknown;
  path[0] = '\0';
  const std::wstring own = OwnPath();
  if (own.empty()) return ProgramPath::Unknown;
  std::string narrow;
  if (NamableInCodePage(own, narrow))
    return CopyCut(narrow, path, size) ? ProgramPath::Found : ProgramPath::Unknown;
  CopyCut(Shown(own), path, size);
  return ProgramPath::Unnamable;
}

bool GetProgramArguments(int, char**, std::vector<std::string>& args, std::string& unnamable) {
  // The system's own split of the command line, in Unicode: the arguments
  // that the runtime hands main have lost the letters that the code page
  // lacks, and may name another folder.
  args.clear();
  unnamable.clear();
  const auto split =
      SystemRoutine<LPWSTR*(WINAPI*)(LPCWSTR, int*)>(SystemLibrary(L"shell32.dll"), "CommandLineToArgvW");
  int count = 0;
  LPWSTR* const wide = split == nullptr ? nullptr : split(GetCommandLineW(), &count);
  if (wide == nullptr) return false;
  bool namable = true;
  for (int i = 1; i < count && namable; ++i) {
    std::string narrow;
    namable = NamableInCodePage(wide[i], narrow);
    if (namable)
      args.push_back(narrow);
    else
      unnamable = Shown(wide[i]);
  }
  LocalFree(wide);
  return namable;
}

namespace {

// This run's turns, by the path each was taken by: the mutexes that make
// each, which the system lets go of when the process ends, however it ends.
std::map<std::string, std::vector<HANDLE>>& Turns() {
  static std::map<std::string, std::vector<HANDLE>> turns;
  return turns;
}

// What the system tells of a file or folder by its handle, as Windows 8 and
// later give it: the volume's 64-bit serial number and the 128-bit file id.
struct FolderIdentity {
  ULONGLONG volume;
  BYTE id[16];
};
constexpr int kFileIdInfo = 18;  // the class of GetFileInformationByHandleEx that gives it

// The aircraft's folder as the system knows it, whatever path reaches it (a
// second drive letter for it, a link or junction to it, a network share and
// its mapped drive): its volume's serial number and its file id, as text;
// empty where the folder cannot be opened. The folder, not the file: each
// replace puts another file under the name.
std::wstring FolderIdentityOf(const char* aircraft) {
  std::string folder = FolderOf(aircraft);
  if (folder != ".") folder += ".";  // C:\Sim\Jet\. names the folder, and C:\. a drive's root
  // Its attributes alone, sharing everything: no run or program is kept
  // from the folder meanwhile.
  const HANDLE handle = CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::wstring();
  // Looked up, so that the program still starts where the routine is
  // missing. Windows before 8 refuses the class: there, the 32-bit serial
  // and the 64-bit index.
  const auto informationEx = SystemRoutine<BOOL(WINAPI*)(HANDLE, int, void*, DWORD)>(
      GetModuleHandleW(L"kernel32.dll"), "GetFileInformationByHandleEx");
  FolderIdentity identity = {};
  BY_HANDLE_FILE_INFORMATION information = {};
  bool known = informationEx != nullptr && informationEx(handle, kFileIdInfo, &identity, sizeof identity);
  if (!known && GetFileInformationByHandle(handle, &information)) {
    identity = {};
    identity.volume = information.dwVolumeSerialNumber;
    const ULONGLONG index = (ULONGLONG{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    std::memcpy(identity.id, &index, sizeof index);
    known = true;
  }
  CloseHandle(handle);
  if (!known) return std::wstring();
  wchar_t text[64];
  int length = std::swprintf(text, 64, L"%016llx.", static_cast<unsigned long long>(identity.volume));
  for (int byte = 15; byte >= 0; --byte)
    length += std::swprintf(text + length, 64 - length, L"%02x", static_cast<unsigned>(identity.id[byte]));
  return text;
}

// The name of the turn at aircraft, without its namespace: from its
// folder's identity; where the folder cannot be opened, from the file's
// full path, short names made long and folded as the system folds names, so
// that at least every spelling of that path meets, hashed.
std::wstring TurnName(const char* aircraft) {
  const std::wstring identity = FolderIdentityOf(aircraft);
  if (!identity.empty()) return L"LiveryRegistration." + identity;
  const int length = MultiByteToWideChar(CP_ACP, 0, aircraft, -1, nullptr, 0);
  std::wstring path(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, aircraft, -1, &path[0], length);
  std::vector<wchar_t> full(32768);
  DWORD size = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (size > 0 && size < full.size()) path.assign(full.data(), size);
  size = GetLongPathNameW(path.c_str(), full.data(), static_cast<DWORD>(full.size()));
  if (size > 0 && size < full.size()) path.assign(full.data(), size);
  const int folded = LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, path.c_str(),
                                  static_cast<int>(path.size()), full.data(), static_cast<int>(full.size()));
  if (folded > 0) path.assign(full.data(), static_cast<std::size_t>(folded));
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the UTF-16 units
  for (const wchar_t unit : path) {
    hash = (hash ^ (unit & 0xFFu)) * 1099511628211ull;
    hash = (hash ^ (unit >> 8)) * 1099511628211ull;
  }
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"LiveryRegistration.%016llx",
                static_cast<unsigned long long>(hash));
  return name;
}

constexpr wchar_t kGlobal[] = L"Global\\";

#ifdef PLAY_SYSTEM_FAULTS
// Builds for the tests, as "Kernel Object Namespaces" describes the system:
// PLAY_NO_GLOBAL_OBJECTS plays a run without the privilege to create global
// objects, which may open one that stands and is refused a new one;
// PLAY_OTHER_SESSION a run in another logon session, whose Local\ names
// are its own. Under Wine every run may create global objects, and all
// share one session.
bool PlaysNoGlobalObjects() { return std::getenv("PLAY_NO_GLOBAL_OBJECTS") != nullptr; }
std::wstring LocalNamespace() {
  return std::getenv("PLAY_OTHER_SESSION") != nullptr ? L"Local\\AnotherSession." : L"Local\\";
}
#else
bool PlaysNoGlobalObjects() { return false; }
std::wstring LocalNamespace() { return L"Local\\"; }
#endif

// The mutex called name, made where none stands; null with the system's
// error otherwise.
HANDLE CreateTurnMutex(const std::wstring& name) {
  if (PlaysNoGlobalObjects() && name.compare(0, std::wcslen(kGlobal), kGlobal) == 0) {
    const HANDLE standing = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name.c_str());
    if (standing == nullptr && GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_ACCESS_DENIED);
    return standing;
  }
  return CreateMutexW(nullptr, FALSE, name.c_str());
}

// What waiting for one of the turn's mutexes came to.
enum class Wait {
  Taken,     // the mutex is this run's
  TimedOut,  // another run kept it past the deadline
  NoMutex,   // none to be had: the namespace refuses this run a new one, or the system none at all
};

// Waits for the mutex called name until deadline; waited tells whether this
// run met another's turn already, so that "waiting" is reached once.
Wait TakeMutex(const std::wstring& name, ULONGLONG deadline, bool& waited, HANDLE& mutex) {
  bool lookedAgain = false;
  for (;;) {
    mutex = CreateTurnMutex(name);
    if (mutex != nullptr) {
      DWORD wait = WaitForSingleObject(mutex, 0);
      if (wait == WAIT_TIMEOUT) {
        if (!waited) ReachStep("waiting");
        waited = true;
        const ULONGLONG now = GetTickCount64();
        wait = WaitForSingleObject(mutex, now < deadline ? static_cast<DWORD>(deadline - now) : 0);
      }
      // Abandoned: the run that held it ended without letting go; the
      // file stands as its replace left it, whole, so the turn is ours.
      if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) return Wait::Taken;
      CloseHandle(mutex);
      mutex = nullptr;
      return wait == WAIT_FAILED ? Wait::NoMutex : Wait::TimedOut;
    }
    if (GetLastError() != ERROR_ACCESS_DENIED) return Wait::NoMutex;
    // Refused: a mutex stands that this run may not open (an elevated
    // run's, or another user's), which is waited out; or none stands, and
    // the namespace refuses this run a new one. Looked at once more where
    // none stands, in case one stood and has just gone.
    const HANDLE standing = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    const DWORD error = GetLastError();
    if (standing != nullptr) CloseHandle(standing);
    if (standing == nullptr && error == ERROR_FILE_NOT_FOUND) {
      if (lookedAgain) return Wait::NoMutex;
      lookedAgain = true;
      continue;
    }
    if (!waited) ReachStep("waiting");
    waited = true;
    if (GetTickCount64() >= deadline) return Wait::TimedOut;
    Sleep(20);
  }
}

void LetGo(const std::vector<HANDLE>& mutexes) {
  for (const HANDLE mutex : mutexes) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
}

// Lets go of the turn, for the elevated run that takes it over.
void HandTurnOn() {
  for (const auto& [aircraft, mutexes] : Turns()) LetGo(mutexes);
  Turns().clear();
}

}  // namespace

void EndTurnAt(const char* aircraft) {
  const auto turn = Turns().find(aircraft);
  if (turn == Turns().end()) return;
  LetGo(turn->second);
  Turns().erase(turn);
}

bool TakeTurnAt(const char* aircraft) {
  if (Turns().count(aircraft) != 0) return true;
  const std::wstring name = TurnName(aircraft);
  const ULONGLONG deadline = GetTickCount64() + kTurnWaitSeconds * 1000ull;
  bool waited = false;
  // Across logon sessions where this run may create global objects, and
  // always in its own session's namespace too, where every run of the
  // session meets, one refused global objects among them. Taken in that
  // order by every run, so that no two wait for each other.
  std::vector<HANDLE> mutexes;
  for (const std::wstring& space : {std::wstring(kGlobal), LocalNamespace()}) {
    HANDLE mutex = nullptr;
    const Wait wait = TakeMutex(space + name, deadline, waited, mutex);
    if (wait == Wait::TimedOut) {
      LetGo(mutexes);
      return false;
    }
    if (wait == Wait::Taken) mutexes.push_back(mutex);
  }
  // None at all: no turn to be had, and the open that follows says why.
  if (!mutexes.empty()) Turns()[aircraft] = mutexes;
  return true;
}

bool ListFolder(const char* folder, std::vector<FolderEntry>& entries) {
  // Listed in Unicode: the ANSI listing gives a name that the code page
  // lacks by a best fit (Łódź as Lódz), which may name another folder, or
  // none. Such a name is given by its short name, which opens this one.
  const std::string pattern = std::string(folder) + "\\*";
  const int length = MultiByteToWideChar(CP_ACP, 0, pattern.c_str(), -1, nullptr, 0);
  if (length <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, pattern.c_str(), -1, &wide[0], length);
  WIN32_FIND_DATAW found;
  const HANDLE listing = FindFirstFileW(wide.c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) return false;
  entries.clear();
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    std::string narrow;
    // Named in no form that opens it: each letter the code page lacks as
    // '?', which no file's name holds, so that it opens nothing else.
    if (!InCodePage(name, narrow) && !InCodePage(found.cAlternateFileName, narrow)) {
      const int size = static_cast<int>(name.size());
      const int bytes =
          WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.data(), size, nullptr, 0, "?", nullptr);
      narrow.assign(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
      if (bytes > 0)
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.data(), size, &narrow[0], bytes, "?", nullptr);
    }
    entries.push_back({narrow, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(listing, &found));
  FindClose(listing);
  return true;
}

std::string ConvertText(const std::string& text, TextEncoding from, TextEncoding to) {
  const UINT source = from == TextEncoding::Utf8 ? CP_UTF8 : CP_ACP;
  const UINT target = to == TextEncoding::Utf8 ? CP_UTF8 : CP_ACP;
  if (from == to || text.empty() || GetACP() == CP_UTF8) return text;
  const int size = static_cast<int>(text.size());
  const int wideLength = MultiByteToWideChar(source, 0, text.data(), size, nullptr, 0);
  if (wideLength <= 0) return std::string(text.size(), '?');
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(source, 0, text.data(), size, &wide[0], wideLength);
  // Into the code page without best fit: a letter it lacks becomes '?'.
  const DWORD flags = target == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* fallback = target == CP_UTF8 ? nullptr : "?";
  const int length =
      WideCharToMultiByte(target, flags, wide.data(), wideLength, nullptr, 0, fallback, nullptr);
  if (length <= 0) return std::string(text.size(), '?');
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(target, flags, wide.data(), wideLength, &out[0], length, fallback, nullptr);
  return out;
}

int RunAgainWithMoreRights() {
  if (!refusedForRights || IsElevatedRun() || IsElevated()) return -1;
  // Started by its exact path, as the system holds it.
  const std::wstring program = OwnPath();
  if (program.empty()) return -1;
  // Held, sharing reads alone, until the elevated run has ended: no one who
  // may write in the livery's folder can put another program under its
  // name meanwhile for the elevated start to run.
  const HANDLE own = CreateFileW(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (own == INVALID_HANDLE_VALUE) return -1;
  HandTurnOn();
  struct Release {
    HANDLE file;
    ~Release() { CloseHandle(file); }
  } const held{own};
  // The prompt is all the user sees; a refusal comes back as a failure.
  SHELLEXECUTEINFOW run = {};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  run.lpVerb = L"runas";
  run.lpFile = program.c_str();
  run.lpParameters = kElevatedRunMarkerWide;
  run.nShow = SW_HIDE;
  const auto shellExecute =
      SystemRoutine<BOOL(WINAPI*)(SHELLEXECUTEINFOW*)>(SystemLibrary(L"shell32.dll"), "ShellExecuteExW");
  if (shellExecute == nullptr || !shellExecute(&run) || run.hProcess == nullptr) return -1;
  WaitForSingleObject(run.hProcess, INFINITE);
  DWORD code = 0;
  const bool ended = GetExitCodeProcess(run.hProcess, &code) != 0;
  CloseHandle(run.hProcess);
  return ended ? static_cast<int>(code) : -1;
}

bool RunsWithMoreRights() { return IsElevatedRun(); }

std::string OwnFileOfNumber(unsigned number, const char* aircraft) {
  if (number == 0 || number > 0xFFFF) return std::string();
  // The very call that named the file, given its number: it names the
  // file alone, and makes none.
  char name[MAX_PATH];
  const std::string folder = FolderOf(PlainPath(aircraft));
  if (GetTempFileNameA(folder.c_str(), kOwnFilePrefix, number, name) == 0) return std::string();
  return PlainPath(name);
}

bool NumberOfOwnFile(const std::string& file, const char* aircraft, unsigned& number) {
  // The hexadecimal digits after the prefix, up to the extension.
  const std::string folder = FolderOf(PlainPath(aircraft));
  const std::size_t digits = folder.size() + std::strlen(kOwnFilePrefix);
  if (file.size() <= digits || file.compare(0, folder.size(), folder) != 0) return false;
  std::size_t count = 0;
  while (count < 4 && std::isxdigit(static_cast<unsigned char>(file[digits + count]))) ++count;
  const auto value = static_cast<unsigned>(std::strtoul(file.substr(digits, count).c_str(), nullptr, 16));
  // Formed again from the number, it must be the very same name.
  if (value == 0 || OwnFileOfNumber(value, aircraft) != file) return false;
  number = value;
  return true;
}

void ShowProgress(const std::string& text) {
  static std::size_t shown = 0;  // the length of the text on the line now
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if ((text.empty() && shown == 0) || error == nullptr || error == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(error, &mode))
    return;
  const std::string line = "\r" + text + std::string(shown > text.size() ? shown - text.size() : 0, ' ') +
                           (text.empty() ? "\r" : "");
  shown = text.size();
  DWORD written = 0;
  WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

bool ConsoleIsTheUsersOwn() {
  bool wine = UnderWine();
#ifdef PLAY_SYSTEM_FAULTS
  // Wine gives a program started at a terminal a console on that terminal
  // which lists this process alone, as Windows gives one to a program
  // started from the file manager (GetConsoleProcessList); a build for the
  // tests lifts the rule that keeps Wine out where PLAY_OWN_CONSOLE is set,
  // so that the rest of the rule meets that console.
  if (std::getenv("PLAY_OWN_CONSOLE") != nullptr) wine = false;
#endif
  DWORD processes[2];
  DWORD mode = 0;
  return !wine && GetConsoleProcessList(processes, 2) == 1 &&
         GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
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

#ifdef PLAY_SYSTEM_FAULTS
void ReachStep(const char* step) {
  const char* stopAt = std::getenv("PLAY_STOP_AT");
  const char* mark = std::getenv("PLAY_STEP_MARK");
  if (stopAt == nullptr || mark == nullptr || std::strcmp(stopAt, step) != 0) return;
  CloseHandle(CreateFileA(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  while (GetFileAttributesA(mark) != INVALID_FILE_ATTRIBUTES) Sleep(10);
}
#else
void ReachStep(const char*) {}
#endif
