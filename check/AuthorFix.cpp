/*
 * Turns an entry that AuthorEntries found into a plan for aircraft.cfg. PlanAuthorEntry takes the
 * search's first entry and refuses it on the search's outcome. Otherwise it renumbers the entry to
 * the first free number that EntriesRead finds and converts it into the file's encoding. It then
 * tests, in order, for lost letters, a stray header, a title already shown, what checks.fault
 * says, entries that filling the gap brings to light, and checks.shownElsewhere; the first test
 * that fails sets refused. EntryNaming and TextureFoldersNamed tell which texture folders
 * aircraft.cfg names already, each folding a texture value as the simulator seeks it.
 */
#include "AuthorFix.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "FolderNames.h"
#include "LiveryRun.h"
#include "Paths.h"

namespace check_rules {

using author_entries::AuthorEntry;
using author_entries::Outcome;

std::string PlaceShown(const author_entries::Place& at) {
  return PlainPath(at.file) + ":" + std::to_string(at.line);
}

std::string Utf8Title(std::string_view title, TextEncoding encoding) {
  return encoding == TextEncoding::Utf8 ? std::string(title)
                                        : ConvertText(std::string(title), encoding, TextEncoding::Utf8);
}

int EntryNaming(const ProfileFile& profile, TextEncoding encoding, const std::string& name) {
  // The listed name is folded by how its own bytes classify, as the system gives it. Each texture
  // value is folded in one or two forms (SoughtName), and the first entry number with a matching
  // form wins.
  const std::u32string folder = FoldedFileName(name, ClassifyText(name));
  int firstFree = 0;
  // Only entries from 0 up to the first free number are walked, as the simulator reads them.
  for (const Entry& entry : EntriesRead(profile, firstFree)) {
    const std::string_view texture =
        SimulatorReading(profile.Read(EntrySectionName(entry.number), "texture").substr(0, kReadLimit));
    // A texture given as a path reaches a folder elsewhere, so it names none of this aircraft's.
    if (IsPath(texture)) continue;
    const std::string sought = texture.empty() ? std::string("texture") : "texture." + std::string(texture);
    for (const std::u32string& form : SoughtName(sought, encoding))
      if (form == folder) return entry.number;
  }
  return -1;
}

std::set<std::u32string> TextureFoldersNamed(const ProfileFile& profile, TextEncoding encoding) {
  std::set<std::u32string> named;
  profile.Outline([&](const ProfileFile::SectionLines& section) {
    // Every fltsim section of a number is taken, including those past a gap, unlike EntryNaming's
    // walk. Only the first texture key of each counts, as a read sees the first.
    if (EntryNumberOf(section.name) < 0) return;
    for (const ProfileFile::KeyLine& key : section.keys)
      if (EqualsNoCase(key.name, "texture")) {
        const std::string_view texture = SimulatorReading(key.value.substr(0, kReadLimit));
        if (!IsPath(texture))
          for (std::u32string& form :
               SoughtName(texture.empty() ? std::string("texture") : "texture." + std::string(texture), encoding))
            named.insert(std::move(form));
        break;
      }
  });
  return named;
}

namespace {

std::string TitleShown(const AuthorEntry& entry) {
  return entry.title.empty() ? std::string("(no title)") : Quoted(Shown(entry.title, entry.encoding));
}

// The different entries for one folder, each with its title and place.
std::string Listed(const std::vector<AuthorEntry>& entries, bool oneText) {
  // Entries are joined by commas. With oneText only their lines are shown, since the refusal names
  // the file once before the list.
  std::string listed;
  for (const AuthorEntry& entry : entries) {
    listed += listed.empty() ? "" : ", ";
    listed += TitleShown(entry) + (oneText ? " at line " + std::to_string(entry.at.line) : " in " + PlaceShown(entry.at));
  }
  return listed;
}

// Why an entry past the gap that the registration fills must stay hidden,
// by the author's rule: no title, a title shown, or what check would say.
std::string WhyHidden(const ProfileFile& profile, TextEncoding encoding, int number, const AuthorChecks& checks) {
  const std::string section = EntrySectionName(number);
  const std::string title(SimulatorReading(profile.Read(section, "title").substr(0, kReadLimit)));
  if (title.empty()) return "it has no title";
  const std::string utf8 = Utf8Title(title, encoding);
  int firstFree = 0;
  // The entry asked about lies past the first free number, so this walk never reaches it and
  // cannot match its own title.
  for (const Entry& entry : EntriesRead(profile, firstFree))
    if (EqualsNoCase(Utf8Title(entry.title, encoding), utf8))
      return "it has the title " + Quoted(Shown(title, encoding)) + " of " + Header(entry.number);
  const std::string fault = checks.fault ? checks.fault(profile.KeysOf(section), number) : std::string();
  return fault.empty() ? std::string() : "check would say of it: " + fault;
}

}  // namespace

std::string ShownElsewhere(const AuthorPlan& plan, TextEncoding encoding, const std::string& file) {
  return "its title " + Quoted(Shown(plan.title, encoding)) + " is one that " + file +
         " shows already, and the simulator would show only one of them; give it a title of its own in " +
         PlaceShown(plan.at);
}

AuthorPlan PlanAuthorEntry(const author_entries::EntrySearch& search, const ProfileFile& profile,
                           TextEncoding encoding, const AuthorChecks& checks) {
  AuthorPlan plan;
  plan.outcome = search.outcome;
  // NoneFound carries no entry, so number stays -1 and refused stays empty. Registers() is then
  // false by its outcome alone.
  if (search.entries.empty()) return plan;
  const AuthorEntry& entry = search.entries.front();
  plan.at = entry.at;
  // The title is converted before any refusal, so a refused plan still carries it.
  plan.title = ConvertText(entry.title, entry.encoding, encoding);
  switch (search.outcome) {
    case Outcome::NoTitle:
      plan.refused = "the entry has no title, and would show untitled in the simulator's list; give it one in " +
                     PlaceShown(entry.at);
      return plan;
    case Outcome::TwiceInText:
      plan.refused = PlainPath(entry.at.file) + " holds different entries for this folder: " +
                     Listed(search.entries, true) + "; delete the ones that are not meant, and keep one";
      return plan;
    case Outcome::DifferentTexts:
      plan.refused = "the texts give different entries for this folder: " + Listed(search.entries, false) +
                     "; delete the ones that are not meant, and keep one";
      return plan;
    default:
      break;
  }

  int firstFree = 0;
  const Entries entries = EntriesRead(profile, firstFree);
  // firstFree is where the title walk first finds no title: with [fltsim.0] to [fltsim.4] titled,
  // it is 5.
  plan.number = firstFree;
  // The author's lines in aircraft.cfg's encoding; a letter that its code
  // page lacks would arrive as '?', and the title or a folder's name with it.
  std::string parsed = "[" + EntrySectionName(firstFree) + "]\n";
  std::ptrdiff_t lost = 0;
  for (std::size_t i = 1; i < entry.lines.size(); ++i) {
    std::string line = ConvertText(entry.lines[i], entry.encoding, encoding);
    lost += std::count(line.begin(), line.end(), '?') - std::count(entry.lines[i].begin(), entry.lines[i].end(), '?');
    parsed += line + "\n";
    plan.lines.push_back(std::move(line));
  }
  if (lost > 0) {
    plan.refused =
        "it holds letters that aircraft.cfg's code page lacks, which would arrive as '?'; write them "
        "plainly in " +
        PlaceShown(entry.at);
    return plan;
  }
  // The first free number has no title, yet a header for it may stand. Appending a second header
  // would leave reads seeing only that untitled first one.
  if (!profile.HeadersOf(EntrySectionName(firstFree)).empty()) {
    plan.refused = "a section " + Header(firstFree) +
                   " without a title stands at the first free number; give it a title or remove it";
    return plan;
  }
  // Titles are compared in UTF-8, so a code-page file and a UTF-8 one compare alike.
  const std::string utf8 = Utf8Title(plan.title, encoding);
  for (const Entry& shown : entries)
    if (EqualsNoCase(Utf8Title(shown.title, encoding), utf8)) {
      plan.refused = "its title " + Quoted(Shown(plan.title, encoding)) + " is that of " + Header(shown.number) +
                     ", which the aircraft shows already; give it a title of its own in " + PlaceShown(entry.at);
      return plan;
    }
  // What check would say of it once listed, its keys read as a read of
  // aircraft.cfg would read them.
  if (checks.fault) {
    // The parsed text is built from the converted lines, so fault sees values in aircraft.cfg's
    // encoding.
    const ProfileFile keysOf(parsed);
    std::vector<ProfileFile::KeyLine> keys = keysOf.KeysOf(EntrySectionName(firstFree));
    for (ProfileFile::KeyLine& key : keys) key.at = 0;  // a line of the text, not of aircraft.cfg
    const std::string fault = checks.fault(keys, firstFree);
    if (!fault.empty()) {
      plan.refused = "check would say of it: " + fault;
      return plan;
    }
  }
  // Entries past a gap that it fills come to light with it.
  for (int number = firstFree + 1;; ++number) {
    if (SimulatorReading(profile.Read(EntrySectionName(number), "title")).empty()) break;
    const std::string why =
        checks.whyBrought ? checks.whyBrought(number) : WhyHidden(profile, encoding, number, checks);
    if (!why.empty()) {
      plan.refused = "it would fill a gap and bring " + Header(number) +
                     " into the simulator's list with it, but " + why + "; close the gap first";
      return plan;
    }
  }
  // This is asked last, once every test against this aircraft has passed. Unlike the tests above,
  // it only sets refused, and the plan is returned complete either way.
  if (checks.shownElsewhere)
    if (const std::string file = checks.shownElsewhere(utf8); !file.empty())
      plan.refused = ShownElsewhere(plan, encoding, file);
  return plan;
}

}  // namespace check_rules
