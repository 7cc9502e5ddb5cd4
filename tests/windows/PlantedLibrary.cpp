// A library planted beside a program under a system library's name, as
// anyone who can write to a livery's folder could plant one, for the tests
// under Wine. Loaded into a process, it appends its own path and a line end
// to the file that the environment variable PLANTED_MARK names, and does
// nothing else.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  char mark[MAX_PATH];
  char path[MAX_PATH + 2];
  const DWORD markLength = GetEnvironmentVariableA("PLANTED_MARK", mark, MAX_PATH);
  if (markLength == 0 || markLength >= MAX_PATH) return TRUE;
  DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
  path[length++] = '\r';
  path[length++] = '\n';
  const HANDLE file = CreateFileA(mark, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return TRUE;
  DWORD written = 0;
  WriteFile(file, path, length, &written, nullptr);
  CloseHandle(file);
  return TRUE;
}
