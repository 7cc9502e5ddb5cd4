// The files and folders that check reads, opened and listed as setup
// opens and lists them, and what it says where it cannot.
#include "CheckRules.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FileAccess.h"
#include "Paths.h"
#include "ProfileLayer.h"

namespace check_rules {

std::string Joined(const std::string& folder, const std::string& name) {
  return folder + kPathSeparator + name;
}

std::string FileName(const std::string& path) {
  const std::string folder = FolderOf(path);
  return folder == "." ? path : path.substr(folder.size());
}

std::string ShownPath(const std::string& path) {
  const std::string plain = PlainPath(path);
  if (plain == path) return plain;
  FileSnapshot real{};
  FileSnapshot textual{};
  const bool realFound = SnapshotFile(path.c_str(), real);
  const bool textualFound = SnapshotFile(plain.c_str(), textual);
  const bool same = realFound
                        ? textualFound && real.device == textual.device && real.identity == textual.identity
                        : !textualFound;  // neither stands: nothing tells them apart
  return same ? plain : path;
}

namespace {
// The files that --diff would change, as it would leave them, by identity.
std::map<std::pair<std::uint64_t, std::uint64_t>, std::string>& Staged() {
  static std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> staged;
  return staged;
}
}  // namespace

void Stage(const std::string& path, std::string bytes) {
  FileSnapshot stands{};
  if (SnapshotFile(path.c_str(), stands)) Staged()[{stands.device, stands.identity}] = std::move(bytes);
}

void UnstageAll() { Staged().clear(); }

Opened Open(const std::string& path) {
  Opened file;
  file.path = path;
  file.shown = ShownPath(path);
  FileSnapshot stands{};
  const auto staged = !Staged().empty() && SnapshotFile(path.c_str(), stands)
                          ? Staged().find({stands.device, stands.identity})
                          : Staged().end();
  file.status = staged != Staged().end() ? Layer::AdoptProfile(path.c_str(), staged->second, stands, false)
                                         : OpenProfile(path.c_str(), false);
  if (file.status == ProfileStatus::Ok) file.encoding = ProfileEncoding(path.c_str());
  return file;
}

// What keeps setup from a file, in its words; empty for an open file.
std::string Unreadable(const Opened& file, const char* missing) {
  switch (file.status) {
    case ProfileStatus::Ok:
      return std::string();
    case ProfileStatus::Unsupported:
      return file.shown.substr(file.shown.find_last_of("\\/") + 1) +
             " is not 8-bit text (UTF-16, or NUL bytes), which setup refuses: save it as plain text";
    case ProfileStatus::InUse:
      return "another program holds the file: close it, then check again";
    case ProfileStatus::TooLarge:
      return "the file is larger than 128 MiB, far larger than any aircraft's, which setup refuses: check "
             "that it is the right file";
    default:
      return missing;
  }
}

// What could not be looked into, said rather than passed over.
void NotListed(const std::string& folder, const char* unchecked, Findings& findings) {
  findings.Add(kNote, PlainPath(folder), 0, std::string("the folder cannot be listed: ") + unchecked);
}

bool ListFolderByName(const std::string& folder, std::vector<FolderEntry>& entries) {
  if (!ListFolder(folder.c_str(), entries)) return false;
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

void NotRead(const Opened& file, const char* unchecked, Findings& findings) {
  findings.Add(kNote, file.shown, 0,
               std::string("the file cannot be read as setup reads files: ") + unchecked);
}

}  // namespace check_rules
