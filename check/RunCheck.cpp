// check's run, top to bottom: the options, the folders taken, the repair
// where asked for, each folder held in its scope, and the counts.
#include "Check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "CheckAircraft.h"
#include "CheckRules.h"
#include "FileAccess.h"
#include "Paths.h"
#include "Platform.h"
#include "ProfileText.h"
#include "Repair.h"
#include "TextEncoding.h"

using namespace check_rules;

namespace {

constexpr char kUsage[] =
    "usage: check [--strict] [--verbose] [FOLDER...]\n"
    "       check --diff|--fix [--unsafe-fixes] [FOLDER...]\n"
    "Holds each FOLDER against what the simulator needs, by what it holds: a livery's folder\n"
    "(livery.ini) against its aircraft, the folder above it, with what setup would write; an\n"
    "aircraft's folder (aircraft.cfg) entry by entry, with the liveries in it; a folder of aircraft\n"
    "(the simulator's folder, or its folder of airplanes) aircraft by aircraft, and titles across\n"
    "them. Without FOLDER: the folder this program is in.\n"
    "  --strict        a warning fails the check too\n"
    "  --verbose       shows each entry's values as setup would write them\n"
    "  --diff          shows, as a unified diff, what --fix would change in each aircraft.cfg;\n"
    "                  writes nothing\n"
    "  --fix           puts right what a fix can: closes a gap in the numbering, registers a\n"
    "                  livery or brings it up to date as setup does; keeps each file as it was\n"
    "                  beside it as a backup\n"
    "  --unsafe-fixes  with --diff or --fix, also removes the entries whose texture folder is\n"
    "                  gone, as uninstall does, and gives a header given twice a number of its own\n"
    "  --help          this text\n"
    "Exit code: 0 without errors, 1 with at least one (with --strict: or a warning), 2 for an\n"
    "unknown option or an empty FOLDER; --diff: 1 where a fix would change a file too; --fix:\n"
    "setup's code (4 to 8) for a file that could not be fixed.\n";

// True where nothing stands at path: the nearest folder above it that can
// be listed lacks the next name on the way. A folder that cannot be listed
// is no proof, and is left to the scopes, which say so.
bool NothingAt(const std::string& path) {
  std::string at = PlainPath(path);
  while (at.size() > 1 && IsPathSeparator(at.back())) at.pop_back();
  for (;;) {
    const std::string folder = FolderOf(at);
    const std::string name = FileName(at);
    if (name.empty() || name == "." || name == ".." || name == at.substr(0, 2)) return false;
    std::vector<FolderEntry> entries;
    if (ListFolder(folder.c_str(), entries))
      return std::none_of(entries.begin(), entries.end(),
                          [&](const FolderEntry& entry) { return EqualsNoCase(entry.name, name); });
    if (folder == "." || folder.size() >= at.size()) return false;
    at = folder;
    while (at.size() > 1 && IsPathSeparator(at.back())) at.pop_back();
  }
}

// The folder that a FOLDER argument stands for, or a line that says why it
// stands for none: a file of the two that check reads stands for the
// folder that holds it, as a user may drop aircraft.cfg onto check.
bool TakeFolder(std::string& folder, std::string& why) {
  std::vector<FolderEntry> entries;
  if (ListFolder(folder.c_str(), entries)) return true;
  FileSnapshot file{};
  if (SnapshotFile(folder.c_str(), file)) {
    const std::string name = FileName(folder);
    if (EqualsNoCase(name, "aircraft.cfg") || EqualsNoCase(name, "livery.ini")) {
      folder = FolderOf(folder);
      while (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
      return true;
    }
    why = "check: " + Escaped(folder) +
          " is a file, not a folder: name the livery's folder, the aircraft's or the simulator's\n";
    return false;
  }
  if (!NothingAt(folder)) return true;
  why = "check: " + Escaped(folder) +
        " does not exist: name the livery's folder, the aircraft's or the "
        "simulator's\n";
  return false;
}

}  // namespace

int RunCheck(const std::vector<std::string>& args, TextEncoding shown, std::string& out, std::string& errors,
             RepairShown* repaired) {
  SetShownEncoding(shown);
  // The question after a report runs --diff, then --fix, in one process.
  UnstageAll();
  bool strict = false;
  bool verbose = false;
  bool diff = false;
  bool fix = false;
  bool unsafe = false;
  bool options = true;
  std::vector<std::string> folders;
  for (const std::string& arg : args) {
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "--strict") {
      strict = true;
    } else if (options && arg == "--verbose") {
      verbose = true;
    } else if (options && arg == "--diff") {
      diff = true;
    } else if (options && arg == "--fix") {
      fix = true;
    } else if (options && arg == "--unsafe-fixes") {
      unsafe = true;
    } else if (options && arg == "--help") {
      out += kUsage;
      return kCheckPassed;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      errors += "check: unknown option " + Escaped(arg) + "\n" + kUsage;
      return kCheckUsage;
    } else if (arg.empty()) {
      // Not the root, which an empty path would come to.
      errors += "check: an empty FOLDER names no folder\n" + std::string(kUsage);
      return kCheckUsage;
    } else {
      folders.push_back(arg);
    }
  }
  if ((diff && fix) || (unsafe && !diff && !fix)) {
    errors += std::string(diff && fix ? "check: --diff shows what --fix does: give one of them\n"
                                      : "check: --unsafe-fixes goes with --diff or --fix\n") +
              kUsage;
    return kCheckUsage;
  }
  // Started without a folder, as a double-click starts it beside setup:
  // the livery of its own folder, and first a verdict in plain words.
  const bool ownFolder = folders.empty();
  if (folders.empty()) {
    // The folder the program sits in, found as setup finds its own.
    char program[260];
    if (GetProgramPath(program, sizeof program) != ProgramPath::Found) {
      errors += "check: the program's own path is unknown: name the livery's folder\n" + std::string(kUsage);
      return kCheckUsage;
    }
    std::string folder = FolderOf(program);
    if (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
    folders.push_back(folder);
  }
  for (std::string& folder : folders) {
    while (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
    std::string why;
    if (!TakeFolder(folder, why)) {
      errors += why;
      return kCheckUsage;
    }
  }
  RepairResult repair;
  ListingsByAircraft listed;
  if (diff || fix) {
    const std::size_t start = out.size();
    repair = Repair(folders, fix ? RepairMode::Fix : RepairMode::Diff, unsafe, out, listed);
    if (repaired != nullptr) *repaired = RepairShown{repair.changed, out.substr(start)};
    // What remains: with --diff, in the files as a fix would leave them.
    out += fix ? "check: what remains after the fixes:\n" : "check: what would remain after the fixes:\n";
  }
  Counts counts;
  counts.errors = repair.errors;
  LastLiveryVerdict() = LiveryVerdict{};
  for (const std::string& folder : folders) CheckScope(folder, verbose, out, counts, listed);
  if (ownFolder && !diff && !fix) out = Verdict(counts) + out;
  out += "check: " + Counted(counts.errors, "error") + ", " + Counted(counts.warnings, "warning") + "\n";
  if ((diff || fix) && !unsafe)
    out += "check: --unsafe-fixes would make " + std::to_string(repair.unsafeLeft) +
           (repair.unsafeLeft == 1 ? " more fix\n" : " more fixes\n");
  if (fix && repair.failure != 0) return repair.failure;
  const bool failed = counts.errors > 0 || (strict && counts.warnings > 0) || (diff && repair.changed > 0);
  return failed ? kCheckFailed : kCheckPassed;
}
