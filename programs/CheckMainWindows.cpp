// Before the system's header, whose macros rename some profile routines.
#include "Check.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Elevation.h"
#include "Platform.h"
#include "Question.h"

// text, in the code page, on the stream of handle: on a console in its
// characters, which the console's own code page may lack; elsewhere (a
// file, a pipe) as it is.
void Write(const std::string& text, DWORD handle, FILE* stream) {
  const HANDLE console = GetStdHandle(handle);
  DWORD mode = 0;
  const int size = static_cast<int>(text.size());
  const int length = text.empty() ? 0 : MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (length > 0 && GetConsoleMode(console, &mode)) {
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, &wide[0], length);
    DWORD written = 0;
    WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stream);
}

// A console program. Started from the file manager, or with a folder
// dropped onto it, it has a console of its own, which would close with it
// before the report could be read: then it offers the fix, where one would
// put something right, and waits for Enter.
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
    code = RunCheck(args, TextEncoding::CodePage, out, errors);
  else if (unnamable.empty())
    errors = "check: the command line could not be read\n";
  else
    errors = "check: the name " + unnamable +
             " holds letters that this Windows cannot hand to the profile functions, and has no short name: "
             "rename it with plain letters\n";
  Write(out, STD_OUTPUT_HANDLE, stdout);
  Write(errors, STD_ERROR_HANDLE, stderr);
  // In a console of its own, a fix that would put something right is
  // offered, and the window waits for Enter before it closes.
  if (ConsoleIsTheUsersOwn()) {
    code = AskToPutRight(args, code, TextEncoding::CodePage,
                         Asking{[](const std::string& text) {
                                  Write(text, STD_OUTPUT_HANDLE, stdout);
                                  std::fflush(stdout);
                                },
                                [](const std::string& text) { Write(text, STD_ERROR_HANDLE, stderr); },
                                [](std::string& line) { return ReadAnswer(stdin, line); }});
    std::fputs("Press Enter to close this window.", stdout);
    std::fflush(stdout);
    std::getchar();
  }
  return code;
}
