// The platform calls on Linux and other POSIX systems that concern the
// program itself; its profile files go through the program's own layer
// (ProfileLayer.cpp).
#include <sys/auxv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "Platform.h"

const char kPathSeparator[] = "/";

bool IsPathSeparator(char c) { return c == '/'; }

const char* NextPathChar(const char* text) { return text + 1; }

ProgramPath GetProgramPath(char* path, std::size_t size) {
  if (size == 0) return ProgramPath::Unknown;
  path[0] = '\0';
  // The path that the program was started by, as the kernel took it: unlike
  // /proc/self/exe it keeps links, so a linked copy in another livery's
  // folder registers that livery. A relative one is taken against the folder
  // that is current at the start, which the run never leaves.
  const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (started == nullptr || *started == '\0') return ProgramPath::Unknown;
  std::string full;
  if (*started != '/') {
    char current[PATH_MAX];
    if (getcwd(current, sizeof current) == nullptr) return ProgramPath::Unknown;
    full = current;
    if (full.back() != '/') full += '/';
  }
  full += started;
  const std::size_t length = std::min(full.size(), size - 1);
  std::memcpy(path, full.data(), length);
  path[length] = '\0';
  // Any bytes name a file here: a path is never unnamable.
  return full.size() < size ? ProgramPath::Found : ProgramPath::Unknown;
}

// Here the rights to a file are the user's own; nothing is asked for.
int RunAgainWithMoreRights() { return -1; }

void ReportToCaller(const char* line) {
  const std::string text = std::string(line) + "\n";
  for (std::string_view rest = text; !rest.empty();) {
    const ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}
