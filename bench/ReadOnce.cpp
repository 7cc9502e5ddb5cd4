// The floor of a run that only reads: every byte of a file read once, as a
// program that streams it reads it, through one buffer, and nothing written.
// Usage: read_once FILE
#include <fcntl.h>
#include <unistd.h>

#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int in = open(argv[1], O_RDONLY);
  if (in < 0) return 1;
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    const ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0) return 1;
    if (got == 0) break;
  }
  return close(in) == 0 ? 0 : 1;
}
