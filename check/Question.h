// The question for a simmer who never types an option: after check's
// report, where a fix on the folders checked would put something right,
// what the fix would change is shown, short, and the user is asked
//
//     Put this right now? A backup is kept. [y/N]
//
// "y", "Y" or "yes" (any case, blanks around it) runs check --fix on the
// same folders and shows its report; anything else, an empty line or the
// end of input changes nothing and says so.
//
// Who is asked is the program's call, not this room's: only where a person
// sits at a console or terminal that is the program's own
// (ConsoleIsTheUsersOwn, Platform.h), never in a script, from a pipe or
// with input from a file. What is asked after is this room's:
// - only a plain report, check [--verbose] [FOLDER...]. Not --diff or
//   --fix, whose user has said already what he wants; not --strict, the
//   form of a gate (an author before shipping, a script), whose code is
//   its answer; not --help or a run whose arguments were refused.
// - only where check --diff on the same folders, run as RunCheck runs it
//   and writing nothing, would change a file: nothing is asked where
//   nothing would change.
// - the fix is exactly check --fix on those folders: the safe fixes, with
//   a backup of each file changed; never --unsafe-fixes.
// - a file that changed while the question waited (the diff now differs
//   from the one shown) is not fixed: what the user said yes to is no
//   longer what would be done. Nothing is changed, and the line says to
//   run check again.
#ifndef CHECK_QUESTION_H
#define CHECK_QUESTION_H

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Platform.h"

// Where the question and its answer go: show writes to standard output,
// at once (the answer is waited for after it), complain to standard
// error; answer reads one line, its line end dropped, and is false at the
// end of input.
struct Asking {
  std::function<void(const std::string&)> show;
  std::function<void(const std::string&)> complain;
  std::function<bool(std::string&)> answer;
};

// At most this many lines of the diff are shown; the rest are counted.
constexpr int kQuestionDiffLines = 20;

// True where args (the program's name left out) are a plain report after
// which the question may come: no option but --verbose, and -- before
// folders.
bool MayAsk(const std::vector<std::string>& args);

// After check's run on args ended with code, its report shown: asks where
// MayAsk and a fix would change a file, and on a yes makes the fix. The
// exit code: the fix's after a yes that was made, code otherwise.
int AskToPutRight(const std::vector<std::string>& args, int code, TextEncoding shown, const Asking& asking);

// One line of the answer from in, its line end dropped; false at the end
// of input before any of it.
bool ReadAnswer(std::FILE* in, std::string& line);

// True for an answer that says yes.
bool SaysYes(const std::string& answer);

#endif
