/*
 * Runs the check on the program's arguments read as UTF-8, prints its report and errors, and at a
 * terminal that is the user's own offers a fix before exiting with the resulting code.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "Check.h"
#include "Platform.h"
#include "Question.h"

// Flushed at once, so a question shows before its answer is read.
void Show(const std::string& text, FILE* stream) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

int main(int argc, char** argv) {
  std::string out;
  std::string errors;
  std::vector<std::string> args;
  std::string unnamable;
  GetProgramArguments(argc, argv, args, unnamable);
  // The check's code is returned unless the offer of a fix replaces it.
  int code = RunCheck(args, TextEncoding::Utf8, out, errors);
  Show(out, stdout);
  Show(errors, stderr);
  // At a terminal, a fix that would put something right is offered.
  if (ConsoleIsTheUsersOwn())
    code = AskToPutRight(args, code, TextEncoding::Utf8,
                         Asking{[](const std::string& text) { Show(text, stdout); },
                                [](const std::string& text) { Show(text, stderr); },
                                [](std::string& line) { return ReadAnswer(stdin, line); }});
  return code;
}
