// check --diff and check --fix: puts right in aircraft.cfg what check finds
// and a fix can put right without a user's say, and with --unsafe-fixes what
// needs it, each as the programs that own the edit make it: a gap in the
// numbering closed by the headers' numbers alone, a livery registered or
// brought up to date by setup's own plan, an entry whose texture folder is
// gone removed as uninstall removes one, a header given twice given the
// lowest free number. A fix that would bring a broken entry to light, or
// take another livery's titles, is not made, and said.
//
// --diff writes nothing: it prints a unified diff of each file a fix would
// change. --fix takes the aircraft's turn before it reads a file it will
// write, keeps the file as it was beside it under a name of its own, and
// commits the new file in one step as setup does (a file that another
// program changed meanwhile is never overwritten); it prints one line per
// fix. Every byte that no fix concerns stays as it was.
#ifndef CHECK_REPAIR_H
#define CHECK_REPAIR_H

#include <string>
#include <vector>

#include "CheckRules.h"

enum class RepairMode { Diff, Fix };

struct RepairResult {
  int changed = 0;     // the files a fix changed, or would change
  int unsafeLeft = 0;  // the fixes that --unsafe-fixes would make besides
  int failure = 0;     // setup's exit code for the first file that could not be fixed; 0 for none
  int errors = 0;      // the files that could not be fixed, each said as an error
};

// Repairs what each folder holds, in check's scopes: a livery's folder (that
// livery alone, registered or brought up to date), an aircraft's folder
// (every fix), a folder of aircraft (each aircraft's file on its own, titles
// across all of them). The diffs, the fixes and what was not fixed go into
// out; a file that could not be written is said there, as an error.
// The listings of each aircraft's folders, made as the liveries are looked
// for, go into listed for the report of what remains.
RepairResult Repair(const std::vector<std::string>& folders, RepairMode mode, bool unsafe, std::string& out,
                    check_rules::ListingsByAircraft& listed);

#endif
