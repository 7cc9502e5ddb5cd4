// aircraft.cfg's entries as the simulator reads them: the numbers it asks
// for, from [fltsim.0] up to the first free one, and the headers it never
// reads.
#include "CheckRules.h"

#include <string>
#include <string_view>

#include "LiveryRun.h"
#include "ProfileFile.h"
#include "ProfileText.h"

namespace check_rules {

// The entry number that a section name stands for, as the simulator asks
// for it ("fltsim." and a number in plain decimal); -1 for any other name.
int EntryNumberOf(std::string_view name) {
  constexpr std::string_view kStem = "fltsim.";
  if (name.size() <= kStem.size() || name.size() > kStem.size() + 6 ||
      !EqualsNoCase(name.substr(0, kStem.size()), kStem))
    return -1;
  const std::string_view digits = name.substr(kStem.size());
  if (digits.size() > 1 && digits[0] == '0') return -1;
  int number = 0;  // of at most six digits
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return -1;
    number = number * 10 + (digit - '0');
  }
  return number;
}

Entries EntriesRead(const ProfileFile& profile, int& firstFree) {
  Entries entries;
  entries.reserve(profile.SectionCount());  // a bound: taken once, touched as far as used
  for (firstFree = 0;; ++firstFree) {
    const std::string_view title = profile.Read(EntrySectionName(firstFree), "title");
    if (title.empty()) break;
    entries.push_back({firstFree, SimulatorReading(title.substr(0, kReadLimit))});
  }
  return entries;
}

std::size_t HeaderLine(const ProfileFile& profile, int number) {
  return profile.LineAt(profile.HeaderOf(EntrySectionName(number)));
}

std::string Header(int number) { return "[" + EntrySectionName(number) + "]"; }

void CheckEntryHeaders(const Opened& aircraft, int firstFree, const PastGap& pastGap, Findings& findings) {
  const ProfileFile& profile = *aircraft.Profile();
  profile.Outline(
      [&](const ProfileFile::SectionLines& section) {
        const int number = EntryNumberOf(section.name);
        if (number < 0) return;
        if (!section.first)
          findings.Add(kWarning, aircraft.shown, profile.LineAt(section.at),
                       "[" + std::string(section.name) +
                           "] is given twice: a read sees only the first, at line " +
                           std::to_string(profile.LineAt(profile.HeaderOf(section.name))));
        else if (number > firstFree)
          pastGap(section, number);
      },
      false);
}

}  // namespace check_rules
