// A livery's folder against its aircraft: its files found as setup finds
// them, each concern's rules in turn, and what setup would write.
#include "LiveryScope.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "AuthorEntries.h"
#include "AuthorFix.h"
#include "CheckAircraft.h"
#include "FileAccess.h"
#include "LiveryRun.h"
#include "Paths.h"
#include "ProfileFile.h"
#include "ProfileLayer.h"
#include "ProfileText.h"
#include "Registration.h"

namespace check_rules {

// What setup would write, entry by entry, by its plan; verbose, the values
// too: every key of a new entry, and the old and new value of each that
// changes.
void Preview(const VariantPlan (&plan)[kVariantCount], const std::string (&titles)[kVariantCount],
             const Opened& aircraft, bool verbose, std::string& out) {
  for (std::size_t v = 0; v < kVariantCount; ++v) {
    const VariantPlan& variant = plan[v];
    const std::string section = EntrySectionName(variant.entry);
    std::string line = "setup would put " + Quoted(Shown(titles[v], aircraft.encoding)) + " into [" +
                       section + "] of " + aircraft.shown + ", ";
    if (!variant.inPlace)
      line += "a new entry";
    else if (variant.writes.empty())
      line += "where it stands already: nothing changes";
    else
      line += "where it stands already: " + std::to_string(variant.writes.size()) +
              (variant.writes.size() == 1 ? " value changes" : " values change");
    Print(out, line);
    if (!verbose) continue;
    for (const auto& [key, value] : variant.writes)
      Print(out, variant.inPlace
                     ? "    " + std::string(key) + ": " +
                           Quoted(ReadProfileString(aircraft.path.c_str(), section.c_str(), key, "")) +
                           " becomes " + Quoted(AsReadBack(value))
                     : "    " + std::string(key) + "=" + value);
  }
}

// Several files of one name in different case, none spelled exactly so:
// setup refuses to guess, as Windows would take any of them.
std::string SpelledTwice(const char* name, int code) {
  return std::string("several files here are named ") + name +
         " in different case, and none exactly so: setup would end with " + std::to_string(code) +
         "; keep the one that belongs here and delete the others";
}

// folder as a full path, as setup finds its own folder; a relative one
// taken from the current folder.
std::string FullFolder(const std::string& folder) {
  if (IsPathSeparator(folder[0]) || (folder.size() > 1 && folder[1] == ':')) return PlainPath(folder);
  std::error_code failed;
  const std::string current = std::filesystem::current_path(failed).string();
  return failed ? PlainPath(folder) : PlainPath(Joined(current, folder));
}

// What would end setup's run with a code other than 0, where the files are
// sound: the paths that it forms from its folder too long (1), or
// aircraft.cfg read-only where setup has something to write (4).
void CheckSetupWouldEnd(const Livery& livery, const VariantPlan (&plan)[kVariantCount], Findings& findings) {
  const std::string full = FullFolder(livery.folder);
  if (!RunPathsFit(full))
    findings.Add(kError, PlainPath(livery.folder), 0,
                 "the paths that setup forms from this folder's, of " + std::to_string(full.size()) +
                     " characters, are too long for the profile functions: setup would end with " +
                     std::to_string(kProgramPathUnusable) + "; move the aircraft to a shorter path");
  FileSnapshot stands{};
  const bool writes = std::any_of(std::begin(plan), std::end(plan),
                                  [](const VariantPlan& variant) { return !variant.writes.empty(); });
  if (writes && SnapshotFile(livery.aircraft.path.c_str(), stands) && stands.readOnly)
    findings.Add(kError, livery.aircraft.shown, 0,
                 FileName(livery.aircraft.path) + " is read-only: setup would end with " +
                     std::to_string(kAircraftNotWritable) +
                     " and change nothing; clear the read-only mark, then start setup");
}

// A texture folder without livery.ini, as a livery arrives with a text to
// paste: where a text holds its author's entry, that entry is the livery,
// said at its place with what check --fix does, and the verdict says it;
// false where none does, and the missing livery.ini stands.
bool CheckAuthorLivery(const Livery& livery, const std::vector<FolderEntry>& present, Findings& findings) {
  const std::string given = FileName(PlainPath(livery.folder));
  if (given.size() <= 8 || !EqualsNoCase(given.substr(0, 8), "texture.")) return false;
  const Listing listing(present);
  const FolderEntry* listed = listing.Find(SoughtName(given, ClassifyText(given)), true);
  if (listed == nullptr) return false;
  const std::string name = listed->name;
  const ProfileFile& profile = *livery.aircraft.Profile();
  const TextEncoding encoding = livery.aircraft.encoding;
  const author_entries::EntrySearch search = author_entries::FindAuthorEntry(livery.aircraftFolder, name);
  if (search.outcome == author_entries::Outcome::NoneFound) return false;
  LiveryVerdict& verdict = LastLiveryVerdict();
  const author_entries::AuthorEntry& entry = search.entries.front();
  // The text as the simmer knows it: by its name alone in the livery's own
  // folder, where check was started.
  const std::string text = FolderOf(entry.at.file) == FolderOf(Joined(Joined(livery.aircraftFolder, name), "x"))
                               ? FileName(entry.at.file)
                               : PlainPath(entry.at.file);
  const std::string place = text + ", line " + std::to_string(entry.at.line);
  const std::string title = entry.title.empty() ? std::string() : ", " + Quoted(Shown(entry.title, entry.encoding));
  if (const int number = EntryNaming(profile, encoding, name); number >= 0) {
    findings.Add(kNote, PlainPath(entry.at.file), entry.at.line,
                 "the author's entry for " + name + title + " is registered, in " + Header(number));
    verdict.author = "the livery is registered, in " + Header(number) + " of " + livery.aircraft.shown +
                     ": the simulator will list it";
    return true;
  }
  // Named by an entry that the simulator never reads: check on the
  // aircraft says which.
  if (TextureFoldersNamed(profile, encoding).count(FoldedFileName(name, ClassifyText(name))) != 0) return false;
  Listings listings;
  std::unique_ptr<EntryRule> rule;
  AuthorChecks checks;
  checks.fault = [&](const std::vector<ProfileFile::KeyLine>& keys, int number) {
    if (!rule) rule = std::make_unique<EntryRule>(livery.aircraftFolder, livery.aircraft, listing, listings);
    return rule->Fault(keys, 0, number);
  };
  const AuthorPlan plan = PlanAuthorEntry(search, profile, encoding, checks);
  if (plan.refused.empty()) {
    findings.Add(kNote, PlainPath(entry.at.file), entry.at.line,
                 "the author's entry for " + name + title + ": check --fix " + PlainPath(livery.folder) +
                     " registers it as " + Header(plan.number));
    verdict.author = "the livery is not registered yet: its entry is in " + place + "; check --fix registers it";
  } else {
    findings.Add(kError, PlainPath(entry.at.file), entry.at.line,
                 "the author's entry for " + name + title + " cannot be registered: " + plan.refused);
    verdict.author = "the livery is not registered yet: its entry is in " + place +
                     ", but check --fix cannot register it: " + plan.refused;
  }
  return true;
}

void CheckLivery(const std::string& folder, bool verbose, std::string& out, Counts& counts) {
  // The livery's own counts, whose first error is its own, added to counts
  // however the check ends.
  struct Added {
    Counts own;
    Counts& to;
    ~Added() {
      to.errors += own.errors;
      to.warnings += own.warnings;
      if (to.firstError.empty()) to.firstError = own.firstError;
      if (to.firstWarning.empty()) to.firstWarning = own.firstWarning;
    }
  } added{{}, counts};
  Findings findings{out, added.own};
  LastLiveryVerdict() = LiveryVerdict{};
  LastLiveryVerdict().checked = true;
  Livery livery;
  livery.folder = folder;
  // ".." taken from the path as given, as setup takes it: a livery folder
  // linked in from elsewhere belongs to the aircraft it was linked into.
  livery.aircraftFolder = PlainPath(Joined(folder, ".."));
  if (livery.aircraftFolder.empty()) livery.aircraftFolder = ".";
  // Each file as setup finds it, whatever case its name is spelled in.
  std::string iniPath = Joined(folder, "livery.ini");
  std::string aircraftPath = Joined(livery.aircraftFolder, "aircraft.cfg");
  const bool iniSeveral = FindSpelling(iniPath) == Spelling::Several;
  const bool aircraftSeveral = FindSpelling(aircraftPath) == Spelling::Several;
  livery.ini = Open(iniPath);
  livery.aircraft = Open(aircraftPath);
  const Closing closeIni{livery.ini};
  const Closing closeAircraft{livery.aircraft};
  livery.aircraftShown = FolderOf(livery.aircraft.shown);
  if (livery.aircraftShown.size() > 1 && IsPathSeparator(livery.aircraftShown.back()))
    livery.aircraftShown.pop_back();

  std::vector<FolderEntry> present;
  const bool listed = ListFolder(livery.aircraftFolder.c_str(), present);
  if (!listed)
    findings.Add(kError, livery.aircraftShown, 0,
                 "the aircraft's folder cannot be listed: nothing in it could be checked (the right to list "
                 "it is missing, or it is no folder)");

  const std::string liveryUnreadable =
      iniSeveral ? SpelledTwice("livery.ini", kLiveryMissing)
                 : Unreadable(livery.ini, "livery.ini is missing or is not a readable file");
  if (!iniSeveral && livery.ini.status == ProfileStatus::Missing && listed && livery.aircraft.Profile() != nullptr &&
      CheckAuthorLivery(livery, present, findings))
    return;
  if (!liveryUnreadable.empty()) findings.Add(kError, livery.ini.shown, 0, liveryUnreadable);
  LastLiveryVerdict().alone = !iniSeveral && !aircraftSeveral &&
                              livery.ini.status == ProfileStatus::Missing &&
                              livery.aircraft.status == ProfileStatus::Missing;
  const FolderEntry* simConfig = listed && livery.aircraft.status == ProfileStatus::Missing
                                     ? FindPlain(present, "sim.cfg", false)
                                     : nullptr;
  if (simConfig != nullptr)
    findings.Add(kWarning, Joined(livery.aircraftShown, simConfig->name), 0,
                 "the aircraft holds " + simConfig->name +
                     ", not aircraft.cfg: setup edits only aircraft.cfg and would not register this livery; "
                     "enter its entries into " +
                     simConfig->name + " by hand");
  const std::string aircraftUnreadable =
      aircraftSeveral
          ? SpelledTwice("aircraft.cfg", kAircraftMissing)
          : Unreadable(
                livery.aircraft,
                "aircraft.cfg is missing one folder up or is not a readable file: the livery folder belongs "
                "inside the aircraft's folder");
  if (!aircraftUnreadable.empty() && simConfig == nullptr)
    findings.Add(kError, livery.aircraft.shown, 0, aircraftUnreadable);

  if (livery.ini.Profile() == nullptr || !CheckDescription(livery, findings)) return;
  if (listed) CheckAircraftFolder(livery, present, findings);
  if (livery.aircraft.Profile() != nullptr) {
    // The two files as setup reads them, through the same calls.
    std::string titles[kVariantCount];
    ReadVariantTitles(livery.ini.path.c_str(), livery.aircraft.path.c_str(), titles);
    // setup's own plan, whose walk over the entries check sees as well.
    EntriesSeen seen(*livery.aircraft.Profile(), titles);
    VariantPlan plan[kVariantCount];
    PlanEntries(livery.ini.path.c_str(), livery.aircraft.path.c_str(), plan,
                [&seen](int number, std::string_view title) { seen.See(number, title); });
    CheckEntries(livery.aircraft, seen, livery.Value("texture"), findings);
    CheckOtherAircraft(livery.aircraft, livery.aircraftFolder, titles, findings);
    if (added.own.errors > 0) LastLiveryVerdict().fault = added.own.firstError;
    CheckSetupWouldEnd(livery, plan, findings);
    Preview(plan, titles, livery.aircraft, verbose, out);
    LiveryVerdict& verdict = LastLiveryVerdict();
    verdict.planned = true;
    verdict.aircraft = livery.aircraft.shown;
    for (std::size_t v = 0; v < kVariantCount; ++v) {
      verdict.entries[v] = plan[v].entry;
      verdict.newEntries = verdict.newEntries || !plan[v].inPlace;
      verdict.changes = verdict.changes || (plan[v].inPlace && !plan[v].writes.empty());
    }
  }
}

}  // namespace check_rules
