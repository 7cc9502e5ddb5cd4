// Holds a file open as another program does (a running simulator, a scanner,
// a backup or sync client, an editor saving), for the tests under Wine.
// Usage: file_holder FILE SHARING READY RELEASE MILLISECONDS [LINE]
//   SHARING       what it lets others do meanwhile: none, read or readwrite
//   READY         a file it makes once it holds FILE
//   RELEASE       it lets go once this file exists, or after MILLISECONDS
//   LINE          written at FILE's end through the held handle just before
//                 it lets go, as a save made during the hold is
// Ends with 0, 2 when it could not open FILE, or 3 when it could not write LINE.
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) return 1;
  const char* line = argc == 7 ? argv[6] : nullptr;
  DWORD sharing = 0;
  if (std::strcmp(argv[2], "read") == 0) sharing = FILE_SHARE_READ;
  if (std::strcmp(argv[2], "readwrite") == 0) sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
  const DWORD access = GENERIC_READ | (line != nullptr ? GENERIC_WRITE : 0);
  const HANDLE held =
      CreateFileA(argv[1], access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 2;
  CloseHandle(CreateFileA(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  const DWORD limit = static_cast<DWORD>(std::atol(argv[5]));
  for (DWORD waited = 0; waited < limit && GetFileAttributesA(argv[4]) == INVALID_FILE_ATTRIBUTES;
       waited += 10)
    Sleep(10);
  int result = 0;
  if (line != nullptr) {
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(std::strlen(line));
    if (SetFilePointer(held, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER ||
        !WriteFile(held, line, size, &written, nullptr) || written != size)
      result = 3;
  }
  CloseHandle(held);
  return result;
}
