#include "Uninstallation.h"

#include <string>
#include <utility>
#include <vector>

#include "Platform.h"

namespace {

// Removes the livery's entries and closes the gaps they leave: an entry
// after a removed one takes the number of as many fewer as were removed
// before it, up to the first free entry; the entries above stay.
bool RemoveEntries(const char* livery, const char* aircraft) {
  std::string titles[kVariantCount];
  ReadVariantTitles(livery, aircraft, titles);
  std::vector<int> removed;
  const int firstFree = WalkEntries(aircraft, 0, [&](int number, std::string_view title) {
    for (const std::string& variant : titles)
      if (IsVariantTitle(title, variant)) {
        removed.push_back(number);
        return;
      }
  });
  if (removed.empty()) return true;

  std::vector<std::string> names;
  for (const int number : removed) names.push_back(EntrySectionName(number));
  std::vector<std::pair<std::string, std::string>> renames;
  std::size_t before = 0;  // removed entries below number
  for (int number = removed.front() + 1; number < firstFree; ++number) {
    while (before < removed.size() && removed[before] < number) ++before;
    if (before < removed.size() && removed[before] == number) continue;
    renames.emplace_back(EntrySectionName(number), EntrySectionName(number - static_cast<int>(before)));
  }
  return RemoveProfileSections(names, aircraft) &&
         (renames.empty() || RenameProfileSections(renames, aircraft));
}

}  // namespace

int RunUninstallation() { return RunOnLivery("uninstall", RemoveEntries); }
