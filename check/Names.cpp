// Names in a folder as the simulator and Windows find them: without
// regard to case, each folder listed once.
#include "CheckRules.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FileAccess.h"
#include "LiveryRun.h"
#include "TextEncoding.h"

namespace check_rules {

const Listing* Listings::Of(const std::string& folder) {
  const auto [at, isNew] = held_.emplace(folder, nullptr);
  if (isNew) {
    std::vector<FolderEntry> entries;
    if (ListFolder(folder.c_str(), entries)) at->second = std::make_unique<Listing>(std::move(entries));
  }
  return at->second.get();
}

bool LiveryIniIn(Listings& listings, const std::string& folder, std::string& ini) {
  const Listing* listing = listings.Of(folder);
  std::string spelled;
  // A folder that cannot be listed may still give its file by name.
  if (listing != nullptr && SpellingIn(listing->Entries(), "livery.ini", spelled) == Spelling::Absent)
    return false;
  // The name as setup opens it first, as the programs find it (on Windows
  // in any case); else the folder's own spelling.
  ini = Joined(folder, "livery.ini");
  FileSnapshot stands{};
  if (SnapshotFile(ini.c_str(), stands)) return true;
  if (listing == nullptr) return false;
  ini = Joined(folder, spelled);
  return SnapshotFile(ini.c_str(), stands);
}

}  // namespace check_rules
