#include "Uninstallation.h"

#include <string>
#include <utility>
#include <vector>

#include "Platform.h"

namespace {

// Removes the livery's entries and closes the gaps they leave: an entry
// after a removed one takes the number of as many fewer as were removed
// before it, up to the first free entry; the entries above stay. An entry
// of the livery's title that is another livery's stays too, the first of
// them named in taken by its number in the file as left.
EditEnd RemoveEntries(const char* livery, const char* aircraft, TakenEntry& taken) {
  std::string titles[kVariantCount];
  ReadVariantTitles(livery, aircraft, titles);
  TitleOwners owners(aircraft, ReadLiveryValue(livery, "texture", aircraft), ProfileEncoding(aircraft));
  std::vector<int> removed;
  const int firstFree = WalkEntries(aircraft, 0, [&](int number, std::string_view title) {
    if (!IsLiveryTitle(title, titles)) return;
    const std::string section = EntrySectionName(number);
    const std::string theirs =
        owners.OtherLiveryFolder(ReadProfileString(aircraft, section.c_str(), "texture", ""));
    if (theirs.empty())
      removed.push_back(number);
    else if (taken.number < 0)
      taken = {number, theirs};
  });
  if (removed.empty()) return taken.number >= 0 ? EditEnd::OnlyAnothers : EditEnd::Done;

  std::vector<std::string> names;
  for (const int number : removed) names.push_back(EntrySectionName(number));
  std::vector<std::pair<std::string, std::string>> renames;
  std::size_t before = 0;  // removed entries below number
  for (int number = removed.front() + 1; number < firstFree; ++number) {
    while (before < removed.size() && removed[before] < number) ++before;
    if (before < removed.size() && removed[before] == number) continue;
    renames.emplace_back(EntrySectionName(number), EntrySectionName(number - static_cast<int>(before)));
    if (number == taken.number) taken.number -= static_cast<int>(before);
  }
  return RemoveProfileSections(names, aircraft) &&
                 (renames.empty() || RenameProfileSections(renames, aircraft))
             ? EditEnd::Done
             : EditEnd::WriteRefused;
}

}  // namespace

int RunUninstallation() { return RunOnLivery("uninstall", RemoveEntries); }
