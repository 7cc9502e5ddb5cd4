// Prints the short (8.3) form of a path as the volume keeps it, for the
// tests under Wine that start a program by another spelling of its path.
// Usage: short_path PATH
// Ends with 0, or 1 where the path has no short form.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  char brief[MAX_PATH];
  const DWORD length = GetShortPathNameA(argv[1], brief, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  std::printf("%s\n", brief);
  return 0;
}
