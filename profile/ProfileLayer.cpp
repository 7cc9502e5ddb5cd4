// The program's own private-profile layer (ProfileLayer.h).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FileAccess.h"
#include "FileReplacement.h"
#include "ProfileFile.h"
#include "ProfileLayer.h"
#include "TextEncoding.h"

namespace {

struct OpenedProfile {
  std::string path;
  ProfileFile profile;
  FileSnapshot seen;  // the file as it was read, to notice other writers
  bool mapped;        // read through a mapping, which shows other writers' bytes
  bool forWriting;
  bool written;  // holds edits that are not on disk yet
  TextEncoding encoding;
};

// A run opens two files; a list compared by path costs less per read than a
// map that would copy the path into a key first. Linked, so that opening
// another file never moves one that a reader holds (Profile).
std::list<OpenedProfile>& OpenedProfiles() {
  static std::list<OpenedProfile> opened;
  return opened;
}

// A run reads one file many times in a row: the file found goes to the
// front, where the next read finds it first. A node moved stays where a
// reader holds it.
OpenedProfile* FindOpened(const char* file) {
  std::list<OpenedProfile>& opened = OpenedProfiles();
  for (auto at = opened.begin(); at != opened.end(); ++at)
    if (std::strcmp(at->path.c_str(), file) == 0) {
      opened.splice(opened.begin(), opened, at);
      return &opened.front();
    }
  return nullptr;
}

void Forget(const char* file) {
  OpenedProfiles().remove_if([file](const OpenedProfile& o) { return o.path == file; });
}

// The opened file that an edit may change; null when it may not.
OpenedProfile* EditableProfile(const char* file) {
  OpenedProfile* opened = FindOpened(file);
  if (opened == nullptr || !opened->forWriting) return nullptr;
  if (!opened->written && !MayReplace(file, opened->seen)) return nullptr;
  return opened;
}

}  // namespace

namespace Layer {

ProfileStatus OpenProfile(const char* file, bool forWriting) {
  FileBytes bytes;
  FileSnapshot seen{};
  if (!ReadWholeFile(file, bytes, seen))
    return HeldByAnotherProgram()         ? ProfileStatus::InUse
           : seen.size > kLargestFileRead ? ProfileStatus::TooLarge
                                          : ProfileStatus::Missing;
  return AdoptProfile(file, std::move(bytes), seen, forWriting);
}

ProfileStatus AdoptProfile(const char* file, FileBytes bytes, const FileSnapshot& seen, bool forWriting) {
  const std::string_view text(bytes.data.get(), bytes.size);
  // The pass that lays out the sections tells the encoding as well.
  ProfileFile profile(std::move(bytes.data), bytes.size);
  // 8-bit lines must never go into what Windows reads as Unicode.
  TextEncoding encoding = TextEncoding::CodePage;
  if (!EightBitTextOf(text, profile.Scanned(), encoding)) return ProfileStatus::Unsupported;
  Forget(file);
  OpenedProfiles().push_back(
      OpenedProfile{file, std::move(profile), seen, bytes.mapped, forWriting, false, encoding});
  return ProfileStatus::Ok;
}

ProfileStatus AdoptProfile(const char* file, std::string bytes, const FileSnapshot& seen, bool forWriting) {
  const auto owned = std::make_shared<const std::string>(std::move(bytes));
  return AdoptProfile(file,
                      FileBytes{std::shared_ptr<const char>(owned, owned->data()), owned->size(), false},
                      seen, forWriting);
}

bool Holds(const char* file) { return FindOpened(file) != nullptr; }

const ProfileFile* Profile(const char* file) {
  const OpenedProfile* opened = FindOpened(file);
  return opened == nullptr ? nullptr : &opened->profile;
}

TextEncoding ProfileEncoding(const char* file) {
  const OpenedProfile* opened = FindOpened(file);
  return opened == nullptr ? TextEncoding::CodePage : opened->encoding;
}

std::size_t ReadProfileValue(const char* section, const char* key, const char* fallback, char* buffer,
                             std::size_t size, const char* file) {
  if (size == 0) return 0;
  const OpenedProfile* opened = FindOpened(file);
  std::string_view value;
  if (opened != nullptr) value = opened->profile.Read(section, key);
  if (value.empty() && fallback != nullptr) value = fallback;
  const std::size_t length = std::min(value.size(), size - 1);
  std::memcpy(buffer, value.data(), length);
  buffer[length] = '\0';
  return length;
}

bool WriteProfileValue(const char* section, const char* key, const char* value, const char* file) {
  OpenedProfile* opened = EditableProfile(file);
  if (opened == nullptr || !opened->profile.Write(section, key, value)) return false;
  opened->written = true;
  return true;
}

bool RemoveProfileSections(const std::vector<std::string>& names, const char* file) {
  OpenedProfile* opened = EditableProfile(file);
  if (opened == nullptr) return false;
  opened->profile.Remove(names);
  opened->written = true;
  return true;
}

bool RenameProfileSections(const std::vector<std::pair<std::string, std::string>>& renames,
                           const char* file) {
  OpenedProfile* opened = EditableProfile(file);
  if (opened == nullptr || !opened->profile.Rename(renames)) return false;
  opened->written = true;
  return true;
}

bool RenameProfileSectionsAt(const std::vector<std::pair<std::size_t, std::string>>& renames,
                             const char* file) {
  OpenedProfile* opened = EditableProfile(file);
  if (opened == nullptr || !opened->profile.RenameAt(renames)) return false;
  opened->written = true;
  return true;
}

bool AppendProfileSection(const std::string& section, const std::vector<std::string>& lines, const char* file) {
  OpenedProfile* opened = EditableProfile(file);
  if (opened == nullptr || !opened->profile.Append(section, lines)) return false;
  opened->written = true;
  return true;
}

ProfileStatus CommitProfile(const char* file) {
  const OpenedProfile* opened = FindOpened(file);
  if (opened == nullptr || !opened->forWriting) return ProfileStatus::WriteFailed;
  if (!opened->written) {
    Forget(file);
    return ProfileStatus::Ok;
  }
  // What the edits took from another mapped file (the livery's values)
  // counts only while it stands as read; the file itself is checked at the
  // very moment of the replace.
  for (const OpenedProfile& other : OpenedProfiles())
    if (&other != opened && other.mapped && !StillAsSeen(other.path.c_str(), other.seen))
      return ProfileStatus::Changed;
  std::deque<std::string> formed;
  const std::vector<std::string_view> pieces = opened->profile.Pieces(formed);
  // A file past the bound would be refused by the next run that reads it:
  // a livery registered so could never be taken out again.
  std::uint64_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  if (size > kLargestFileRead) return ProfileStatus::WouldBeTooLarge;
  const ProfileStatus status = ReplaceProfileFile(
      file, opened->seen,
      [&pieces](FileReplacement& replacement) { return WritePieces(replacement, pieces); });
  if (status == ProfileStatus::Ok) Forget(file);
  return status;
}

void DiscardProfile(const char* file) { Forget(file); }

}  // namespace Layer
