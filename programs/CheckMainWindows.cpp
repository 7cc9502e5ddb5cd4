// Before the system's header, whose macros rename some profile routines.
#include "Check.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Platform.h"

// A console program. Started from the file manager, or with a folder
// dropped onto it, it has a console of its own, which would close with it
// before the report could be read: then it waits for Enter.
int main(int argc, char** argv) {
  RestrictLibrarySearch();
  EndQuietlyOnFailure("check", kCheckFailed);
  std::string out;
  std::string errors;
  // Each folder as setup takes its own path: exact in the code page, or
  // its short form; never a look-alike that names another folder.
  std::vector<std::string> args;
  std::string unnamable;
  int code = kCheckUsage;
  if (GetProgramArguments(argc, argv, args, unnamable))
    code = RunCheck(args, out, errors);
  else if (unnamable.empty())
    errors = "check: the command line could not be read\n";
  else
    errors = "check: the name " + unnamable +
             " holds letters that this Windows cannot hand to the profile functions, and has no short name: "
             "rename it with plain letters\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(errors.data(), 1, errors.size(), stderr);
  DWORD processes[2];
  DWORD mode = 0;
  if (GetConsoleProcessList(processes, 2) == 1 && GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
    std::fputs("Press Enter to close this window.", stdout);
    std::fflush(stdout);
    std::getchar();
  }
  return code;
}
