// What check --fix promises of any aircraft, held by the tests that break
// aircraft several ways at once: a safe --fix brings no new error or
// warning and takes no entry out of the simulator's list, --diff shows
// what --fix writes with the old file kept as the backup, a second --fix
// changes nothing, and the count left to --unsafe-fixes is the count it
// makes. Needs CHECK_PROGRAM.
#ifndef TESTS_REPAIR_PROMISES_H
#define TESTS_REPAIR_PROMISES_H

#include <cstddef>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CheckCases.h"
#include "TestSupport.h"

// The file's lines, each with its line end, and where each starts.
std::vector<std::pair<std::size_t, std::string>> LinesAt(const std::string& text);

// A line without its line end.
std::string Bare(const std::string& line);

// Whether line is a section's header, its name in lower case into name.
bool IsHeader(const std::string& line, std::string& name);

// The key of a "key = value" line in lower case; "" for any other line.
std::string KeyOf(const std::string& line);

// An entry of the simulator's list.
struct Listed {
  std::string title;
  std::string texture;
  bool operator<(const Listed& other) const {
    return std::tie(title, texture) < std::tie(other.title, other.texture);
  }
};

// The entries that the simulator lists, by a reading of its own: from
// [fltsim.0] up to the first number without a section; the first section
// of a name and the first value of a key win.
std::vector<Listed> SimulatorList(const std::string& text);

// What check finds after the fix that it did not before, a line each; ""
// where nothing.
std::string NewFindings(const std::string& before, const std::string& after);

// What a run of --fix said of its fixes: its "fixed:" and "not fixed:" lines.
std::string FixesSaid(const std::string& out);

// The count of a run's ": fixed: " lines.
int FixedLines(const std::string& out);

// The count that a run without --unsafe-fixes leaves to it; -1 where not said.
int UnsafeLeft(const std::string& out);

// check with options on folder.
Printed Check(const std::vector<std::string>& options, const fs::path& folder);

// The names whose bytes differ between two trees, each with how.
std::string TreeChanges(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after);

// --diff with options, then --fix with options, on folder in root: what
// --diff shows, applied to the old config (folder's aircraft.cfg where not
// given), is the fixed file; the old file is kept as the first free backup
// name; nothing else in the tree changes. Gives --fix's output.
Printed ExpectFixAsShown(const std::vector<std::string>& options, const fs::path& root,
                         const fs::path& folder, const fs::path& config = {});

// A second --fix with options changes no byte of the tree and makes no fix.
void ExpectSecondFixIdle(const std::vector<std::string>& options, const fs::path& root,
                         const fs::path& folder);

#endif  // TESTS_REPAIR_PROMISES_H
