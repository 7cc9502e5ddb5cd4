// A program run at a terminal of its own, as a person at a terminal (or at
// a console window, for a Windows program under Wine) runs it: a
// pseudo-terminal for its standard input, output and error, and keys typed
// when it shows a prompt.
#ifndef TESTS_TERMINAL_H
#define TESTS_TERMINAL_H

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

// Keys typed each time the terminal shows prompt again.
struct Typing {
  std::string prompt;
  std::string keys;
};

struct TerminalRun {
  int code;           // the exit code, or 128 plus the signal that ended it
  std::string shown;  // what the terminal showed, its control sequences and CRs dropped
};

// Runs program with args from cwd at a new pseudo-terminal, 500 columns
// wide, whose CR reaches the program as typed (a console takes CR for
// Enter); each time a prompt of typing appears once more in what it shows,
// its keys are typed. Reads until the program and everything it started
// have let go of the terminal. prepare runs in the child before exec, where
// a test takes a stream away from the terminal.
TerminalRun RunAtTerminal(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
                          const std::vector<Typing>& typing, const std::function<void()>& prepare = {});

// How often text stands in shown.
int Occurrences(const std::string& shown, const std::string& text);

#endif  // TESTS_TERMINAL_H
