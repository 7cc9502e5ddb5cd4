// The floor of a run that maps the file, as the programs do: mapped
// read-only with its pages at once, and every byte looked at once (a search
// for a NUL byte through all of it), nothing written. It shows what touching
// the file's pages costs on the machine apart from what a run does with them.
// Usage: map_once FILE
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int in = open(argv[1], O_RDONLY);
  struct stat info {};
  if (in < 0 || fstat(in, &info) != 0 || info.st_size <= 0) return 1;
  const auto size = static_cast<std::size_t>(info.st_size);
  void* data = mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, in, 0);
  if (data == MAP_FAILED) return 1;
  const bool nul = std::memchr(data, '\0', size) != nullptr;
  return munmap(data, size) == 0 && close(in) == 0 && !nul ? 0 : 1;
}
