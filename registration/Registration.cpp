#include "Registration.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Platform.h"

const char* const LiveryKeyTable[19] = {
    "title",
    "sim",
    "model",
    "panel",
    "sound",
    "texture",
    "kb_checklists",
    "kb_reference",
    "atc_id",
    "atc_id_color",
    "atc_parking_types",
    "ui_manufacturer",
    "ui_type",
    "ui_variation",
    "description",
    "atc_heavy",
    "atc_airline",
    "atc_flight_number",
    "visual_damage",
};

namespace {

constexpr std::size_t kKeyCount = sizeof LiveryKeyTable / sizeof LiveryKeyTable[0];

// The suffix of a key of LiveryKeyTable, spelled as the table spells it.
const char* SuffixFor(const char* key, const Variant& variant) {
  if (std::strcmp(key, "title") == 0) return variant.title;
  if (std::strcmp(key, "model") == 0) return variant.model;
  if (std::strcmp(key, "ui_type") == 0) return variant.uiType;
  return "";
}

// Walks the entries from number from on and returns the first free one's
// number. An entry on the way whose title reads as one of titles, without
// regard to ASCII case, becomes the entry of the first of them that has none
// yet in found (-1); so a title that reads the same for two variants, cut to
// the read buffer, gives each an entry of its own. An empty title finds
// nothing: every entry walked has a title. Each entry goes to seen as well.
int FindVariantEntries(const char* file, int from, const std::string (&titles)[kVariantCount],
                       int (&found)[kVariantCount], const EntrySeen& seen) {
  return WalkEntries(file, from, [&](int number, std::string_view title) {
    if (seen) seen(number, title);
    for (std::size_t v = 0; v < kVariantCount; ++v) {
      if (found[v] < 0 && IsVariantTitle(title, titles[v])) {
        found[v] = number;
        return;
      }
    }
  });
}

// Writes the planned values, unless an entry that the plan walks carries
// one of the livery's titles and is another livery's: setup would write
// this livery over that one.
EditEnd WriteEntries(const char* livery, const char* aircraft, TakenEntry& taken) {
  std::string titles[kVariantCount];
  ReadVariantTitles(livery, aircraft, titles);
  TitleOwners owners(aircraft, ReadLiveryValue(livery, "texture", aircraft), ProfileEncoding(aircraft));
  VariantPlan plan[kVariantCount];
  PlanEntries(livery, aircraft, plan, [&](int number, std::string_view title) {
    if (taken.number >= 0 || !IsLiveryTitle(title, titles)) return;
    const std::string section = EntrySectionName(number);
    taken.folder = owners.OtherLiveryFolder(ReadProfileString(aircraft, section.c_str(), "texture", ""));
    if (!taken.folder.empty()) taken.number = number;
  });
  if (taken.number >= 0) return EditEnd::TitleTaken;
  for (const VariantPlan& variant : plan) {
    const std::string target = EntrySectionName(variant.entry);
    for (const auto& [key, value] : variant.writes)
      if (!WriteProfileString(target.c_str(), key, value, aircraft)) return EditEnd::WriteRefused;
  }
  return EditEnd::Done;
}

}  // namespace

// The full entry, then the 2D-only one, each goes into the entry that holds
// it already or else into the first free entry once the ones before it
// stand. One walk over the entries finds both; it goes on past an entry that
// a variant fills, which may bring entries after a gap into reach. An entry
// that holds its variant gets only the values that would read differently,
// so that a second run writes nothing at all. Nothing planned for one
// variant changes what the other's plan reads.
void PlanEntries(const char* livery, const char* aircraft, VariantPlan (&plan)[kVariantCount],
                 const EntrySeen& seen) {
  std::string values[kVariantCount][kKeyCount];
  for (std::size_t k = 0; k < kKeyCount; ++k) {
    const std::string value = ReadLiveryValue(livery, LiveryKeyTable[k], aircraft);
    for (std::size_t v = 0; v < kVariantCount; ++v)
      values[v][k] = value + SuffixFor(LiveryKeyTable[k], VariantTable[v]);
  }
  // Formed as uninstall forms them, so that it finds what setup wrote.
  std::string titles[kVariantCount];
  ReadVariantTitles(livery, aircraft, titles);
  int found[kVariantCount];
  std::fill(std::begin(found), std::end(found), -1);
  int firstFree = FindVariantEntries(aircraft, 0, titles, found, seen);

  for (std::size_t v = 0; v < kVariantCount; ++v) {
    VariantPlan& variant = plan[v];
    variant.inPlace = found[v] >= 0;
    variant.entry = variant.inPlace ? found[v] : firstFree;
    variant.writes.clear();
    const std::string target = EntrySectionName(variant.entry);
    for (std::size_t k = 0; k < kKeyCount; ++k) {
      if (variant.inPlace &&
          ReadProfileString(aircraft, target.c_str(), LiveryKeyTable[k], "") == AsReadBack(values[v][k]))
        continue;
      variant.writes.emplace_back(LiveryKeyTable[k], values[v][k]);
    }
    if (!variant.inPlace) {
      found[v] = variant.entry;
      firstFree = FindVariantEntries(aircraft, variant.entry + 1, titles, found, seen);
    }
  }
}

int CountFltsimEntries(const char* file) {
  return WalkEntries(file, 0, [](int, std::string_view) {});
}

int RunRegistration() { return RunOnLivery("setup", WriteEntries); }
