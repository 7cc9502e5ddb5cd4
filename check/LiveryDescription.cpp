// livery.ini on its own: the [fltsim.0] that setup reads, its keys and
// values as they would arrive in aircraft.cfg.
#include "LiveryScope.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "ProfileFile.h"
#include "ProfileText.h"
#include "Registration.h"
#include "TextEncoding.h"

namespace check_rules {

namespace {

// The number of single-letter edits that turn a into b, or limit + 1 once
// it is past limit.
std::size_t EditsBetween(std::string_view a, std::string_view b, std::size_t limit) {
  // The difference in length alone already needs that many edits, so a pair far apart in length
  // returns limit + 1 without building the table; e.g. 5 letters against 9 with limit 2 returns 3.
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return limit + 1;
  // One row of the edit table is kept: row[j] holds the edits between the first i letters of a and
  // the first j of b, and starts as j insertions.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // diagonal keeps the previous row's value at j - 1, which row[j - 1] has already overwritten.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // Letters are matched without regard to ASCII case, so "Title" against "title" costs
      // nothing.
      const bool same = LowerAscii(a[i - 1]) == LowerAscii(b[j - 1]);
      // Deleting, inserting or changing a letter each cost one, whichever is least wins.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  // When the lengths are close this can exceed limit + 1; the caller treats every value past its
  // bound alike.
  return row[b.size()];
}

// Whether name is one of the keys setup writes into an entry, matched without regard to ASCII
// case.
bool IsEntryKey(std::string_view name) {
  return std::any_of(std::begin(LiveryKeyTable), std::end(LiveryKeyTable),
                     [&](const char* key) { return EqualsNoCase(name, key); });
}

// Keys of an entry that the simulator reads but setup does not carry.
constexpr const char* kSimulatorKeys[] = {
    "ui_typerole",     "ui_createdby",       "ui_thumbnailfile",  "ui_certified_ceiling",
    "ui_max_range",    "ui_autonomy",        "ui_fuel_burn_rate", "atc_parking_codes",
    "atc_id_enable",   "atc_id_font",        "atc_type",          "atc_model",
    "prop_anim_ratio", "isUserSelectable",   "isAirTraffic",      "canBeUsedByAITraffic",
    "effectbasename",  "texture_folder",     "model_folder",      "panel_folder",
    "sound_folder",    "visual_damage_type", "kb_checklists_ex",  "tailnumber",
};

// Asked only of keys that setup does not write, to tell a known simulator key from a misspelling.
bool IsSimulatorKey(std::string_view name) {
  return std::any_of(std::begin(kSimulatorKeys), std::end(kSimulatorKeys),
                     [&](const char* key) { return EqualsNoCase(name, key); });
}

}  // namespace

// A comment behind a value that setup gives each entry's suffix: setup
// writes `title=My Livery ; by me Full`, and the simulator, which drops
// the comment, reads both entries' titles as `My Livery`.
void CheckCommentBeforeSuffix(const ProfileFile::KeyLine& key, const std::string& file,
                              const ProfileFile& profile, TextEncoding encoding, Findings& findings) {
  // Only a value holding ';' or "//" can carry a comment, so any other value returns before the
  // table walk.
  if (key.value.find(';') == std::string_view::npos && key.value.find("//") == std::string_view::npos) return;
  std::string suffixes;
  for (const Variant& variant : VariantTable) {
    // Each variant's suffix for this key; any key but title, ui_type and model gets none.
    const char* suffix = EqualsNoCase(key.name, "title")     ? variant.title
                         : EqualsNoCase(key.name, "ui_type") ? variant.uiType
                         : EqualsNoCase(key.name, "model")   ? variant.model
                                                             : "";
    // Two variants with suffixes for the key give "'first' and 'second'", each quoted.
    if (*suffix != '\0') suffixes += (suffixes.empty() ? "" : " and ") + Quoted(suffix);
  }
  // A comment in a key that no variant gives a suffix, such as 'description', loses nothing.
  if (suffixes.empty()) return;
  findings.Add(kWarning, file, profile.LineAt(key.at),
               "the value of " + Quoted(key.name) + " holds a comment, and setup writes " + suffixes +
                   " behind it: the simulator drops them with the comment and reads both entries' " +
                   std::string(key.name) + " as " + Quoted(Shown(SimulatorReading(key.value), encoding)) +
                   "; put the comment on a line of its own");
}

// Everything about livery.ini on its own; false when it holds no entry.
bool CheckDescription(Livery& livery, Findings& findings) {
  const std::string& file = livery.ini.shown;
  const ProfileFile& profile = *livery.ini.Profile();
  // Every header named [fltsim.0], in file order; only the first is read.
  const std::vector<std::size_t> headers = profile.HeadersOf(EntrySectionName(0));
  if (headers.empty()) {
    findings.Add(kError, file, 0, "no [fltsim.0] section: setup would register two entries without values");
    return false;
  }
  livery.header = headers.front();
  livery.keys = profile.KeysOf(EntrySectionName(0));
  livery.first.reserve(livery.keys.size());
  // emplace leaves a name's first line in place, so a later repeat finds the line that a read
  // sees.
  for (const ProfileFile::KeyLine& key : livery.keys) livery.first.emplace(key.name, &key);

  const auto title = livery.first.find("title");
  if (title == livery.first.end() || title->second->value.empty())
    findings.Add(kError, file, livery.LineOf("title"),
                 "'title' is empty: the entries would be titled \" Full\" and \" 2D\", the same for every "
                 "untitled livery");

  // Only a UTF-8 livery.ini going into a code-page aircraft.cfg that could be opened is converted
  // on the way.
  const bool converted = livery.aircraft.Profile() != nullptr && livery.ini.encoding == TextEncoding::Utf8 &&
                         livery.aircraft.encoding == TextEncoding::CodePage;
  for (const ProfileFile::KeyLine& key : livery.keys) {
    // The find always succeeds, as every key was entered above; it points elsewhere only for a
    // repeat.
    const ProfileFile::KeyLine* seen = livery.first.find(key.name)->second;
    if (seen != &key) {
      findings.Add(kWarning, file, profile.LineAt(key.at),
                   Quoted(key.name) + " is given twice: a read sees only the first, at line " +
                       std::to_string(profile.LineAt(seen->at)));
      continue;
    }
    if (!IsEntryKey(key.name)) {
      if (IsSimulatorKey(key.name)) {
        findings.Add(kNote, file, profile.LineAt(key.at),
                     Quoted(key.name) + " is a key that the simulator reads, but setup writes only its " +
                         std::to_string(std::size(LiveryKeyTable)) + " keys: it will not arrive");
        // A key that will not arrive gets no checks of its value.
        continue;
      }
      std::string text = Quoted(key.name) + " is not a key of an entry: setup ignores it";
      // The nearest key within two edits, the first of the table's order on a tie.
      const char* nearest = nullptr;
      // Starting at 3 keeps only keys within two edits; e.g. "titel" is two edits from "title" and
      // is suggested.
      std::size_t fewest = 3;
      for (const char* known : LiveryKeyTable)
        if (const std::size_t edits = EditsBetween(key.name, known, 2); edits < fewest) {
          fewest = edits;
          nearest = known;
        }
      if (nearest != nullptr) text += "; did you mean " + Quoted(nearest) + "?";
      findings.Add(kWarning, file, profile.LineAt(key.at), text);
      continue;
    }
    // A value longer than 1023 characters reads back as its first 1023 only.
    if (key.value.size() > kReadLimit)
      findings.Add(kError, file, profile.LineAt(key.at),
                   "the value of " + Quoted(key.name) + " has " + std::to_string(key.value.size()) +
                       " characters: a read gives back only its first " + std::to_string(kReadLimit));
    const std::string_view trimmed = Trim(key.raw);
    // raw is the value as written, value as read: blanks at its end are said first, and a quoted
    // value that also ends in blanks gets only that note.
    if (key.raw.size() > 0 && IsBlank(key.raw.back()))
      findings.Add(kNote, file, profile.LineAt(key.at),
                   "the value of " + Quoted(key.name) + " ends in blanks: it reads back without them");
    else if (trimmed.size() != key.value.size())
      findings.Add(kNote, file, profile.LineAt(key.at),
                   "the value of " + Quoted(key.name) + " is in quotes: it reads back without them");
    CheckCommentBeforeSuffix(key, file, profile, livery.ini.encoding, findings);
    if (converted) {
      const std::string value(key.value);
      const std::string arrives = ConvertText(value, TextEncoding::Utf8, TextEncoding::CodePage);
      // Counting '?' before and after means a '?' already in the value is never taken for a lost
      // letter.
      if (std::count(arrives.begin(), arrives.end(), '?') > std::count(value.begin(), value.end(), '?'))
        findings.Add(kWarning, file, profile.LineAt(key.at),
                     "the value of " + Quoted(key.name) +
                         " holds letters that aircraft.cfg's code page lacks: they arrive as '?'");
    }
  }
  // Every key setup writes that has no line here, in the table's order.
  std::string absent;
  for (const char* key : LiveryKeyTable)
    if (livery.first.find(key) == livery.first.end())
      absent += (absent.empty() ? "" : ", ") + std::string(key);
  if (!absent.empty())
    findings.Add(kNote, file, profile.LineAt(livery.header),
                 "keys absent, which the entries get empty: " + absent);
  // From the second header on: each later [fltsim.0] is one that setup passes over.
  for (std::size_t h = 1; h < headers.size(); ++h)
    findings.Add(kWarning, file, profile.LineAt(headers[h]),
                 "[fltsim.0] is given again: setup reads only the first, at line " +
                     std::to_string(profile.LineAt(headers.front())) + ", and ignores what this one holds");
  // True even where errors were said above, such as an empty title: the entry exists.
  return true;
}

}  // namespace check_rules
