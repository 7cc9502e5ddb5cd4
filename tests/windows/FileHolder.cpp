// Holds a file open as another program does (a running simulator, a scanner,
// a backup client), for the tests under Wine.
// Usage: file_holder FILE SHARING READY RELEASE MILLISECONDS
//   SHARING       what it lets others do meanwhile: none, read or readwrite
//   READY         a file it makes once it holds FILE
//   RELEASE       it lets go once this file exists, or after MILLISECONDS
// Ends with 0, or 2 when it could not open FILE.
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 6) return 1;
  DWORD sharing = 0;
  if (std::strcmp(argv[2], "read") == 0) sharing = FILE_SHARE_READ;
  if (std::strcmp(argv[2], "readwrite") == 0) sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
  const HANDLE held =
      CreateFileA(argv[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 2;
  CloseHandle(CreateFileA(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  const DWORD limit = static_cast<DWORD>(std::atol(argv[5]));
  for (DWORD waited = 0; waited < limit && GetFileAttributesA(argv[4]) == INVALID_FILE_ATTRIBUTES;
       waited += 10)
    Sleep(10);
  CloseHandle(held);
  return 0;
}
