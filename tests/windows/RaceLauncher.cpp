// Starts two Windows programs a few milliseconds apart, as a user who
// double-clicks twice or a batch installer does, for the tests' races under
// Wine: both start within this one process's timing, not two Wine
// start-ups apart.
// Usage: race_launcher MILLISECONDS FIRST SECOND
//   FIRST is started, then SECOND after MILLISECONDS; each without
//   arguments, from this program's folder, with its standard handles.
// Prints "FIRST_CODE SECOND_CODE" on standard output once both have ended.
// Ends with 0, 1 on wrong usage, or 2 when a program could not be started.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A started program, held until it is closed.
struct Started {
  PROCESS_INFORMATION process = {};
  bool ok = false;
  ~Started() {
    if (!ok) return;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
};

void Start(const char* program, Started& started) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // A start that the system refuses now and then on a loaded machine (Wine
  // under an emulator does) is tried again: a program that never ran is no
  // outcome of the race.
  for (int attempt = 0; attempt < 5 && !started.ok; ++attempt) {
    if (attempt > 0) Sleep(50);
    // Formed anew for each try: the call may change the line it is given.
    std::string line = std::string("\"") + program + "\"";
    started.ok = CreateProcessA(program, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                &started.process) != 0;
  }
  if (!started.ok)
    std::fprintf(stderr, "race_launcher: %s could not be started: error %lu\n", program,
                 static_cast<unsigned long>(GetLastError()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 1;
  const DWORD delay = static_cast<DWORD>(std::atol(argv[1]));
  Started first;
  Started second;
  Start(argv[2], first);
  if (delay > 0) Sleep(delay);
  Start(argv[3], second);
  if (!first.ok || !second.ok) {
    if (first.ok) WaitForSingleObject(first.process.hProcess, INFINITE);
    if (second.ok) WaitForSingleObject(second.process.hProcess, INFINITE);
    return 2;
  }
  const HANDLE both[] = {first.process.hProcess, second.process.hProcess};
  WaitForMultipleObjects(2, both, TRUE, INFINITE);
  DWORD codes[2] = {};
  GetExitCodeProcess(first.process.hProcess, &codes[0]);
  GetExitCodeProcess(second.process.hProcess, &codes[1]);
  std::printf("%lu %lu\n", static_cast<unsigned long>(codes[0]), static_cast<unsigned long>(codes[1]));
  return 0;
}
