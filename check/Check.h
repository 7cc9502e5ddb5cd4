// Holds a livery's folder against what the simulator needs and what setup
// would do with it, before the livery ships: the reasons that a livery does
// not show in the simulator, which lie outside aircraft.cfg's syntax, told
// with the file and line to fix. It reads and never writes (no file is
// created, changed, renamed or kept open), but with --fix, which repairs
// aircraft.cfg as Repair.h says, and then reports what remains.
//
// RunCheck is the whole program. For each livery folder it writes one
// finding a line, in the form that compilers use and editors and CI
// annotate (FILE:LINE: error: TEXT, FILE:LINE: warning: TEXT or FILE:LINE:
// note: TEXT; FILE: error: TEXT where no line applies), then the entries
// that setup would write; then one summary line of the counts. A FOLDER
// that holds an aircraft, or aircraft, is taken as CheckAircraft.h says.
#ifndef CHECK_CHECK_H
#define CHECK_CHECK_H

#include <string>
#include <vector>

#include "Platform.h"

enum CheckExit {
  kCheckPassed = 0,  // no error (with --strict: no warning either)
  kCheckFailed = 1,  // at least one error (with --strict: or warning)
  kCheckUsage = 2,   // the arguments could not be taken: an unknown option, a folder that does not
                     // exist or a file for a folder, or (Windows) a folder's name
};

// What --diff or --fix came to besides the report: the files that the
// fixes change (or would), and the diffs and lines of the fixes as they
// stand at the head of out, before what remains.
struct RepairShown {
  int changed = 0;
  std::string text;
};

// The whole run on args (the program's name left out): what it prints on
// standard output into out, on standard error into errors, names and
// titles in the encoding shown; the exit code. With --diff or --fix, what
// the fixes came to into repaired, where given.
int RunCheck(const std::vector<std::string>& args, TextEncoding shown, std::string& out, std::string& errors,
             RepairShown* repaired = nullptr);

#endif
