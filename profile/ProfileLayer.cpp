// The profile calls of the platform boundary on the program's own layer:
// the Linux programs' only profile access, and the Windows uninstall's, which
// renames sections as the Windows functions cannot.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FileAccess.h"
#include "FileReplacement.h"
#include "Platform.h"
#include "ProfileFile.h"
#include "TextEncoding.h"

namespace {

struct OpenedProfile {
  std::string path;
  ProfileFile profile;
  FileSnapshot seen;  // the file as it was read, to notice other writers
  bool forWriting;
  bool written;  // holds edits that are not on disk yet
  TextEncoding encoding;
};

// A run opens two files; a list compared by path costs less per read than a
// map that would copy the path into a key first.
std::vector<OpenedProfile>& OpenedProfiles() {
  static std::vector<OpenedProfile> opened;
  return opened;
}

OpenedProfile* FindOpened(const char* file) {
  for (OpenedProfile& opened : OpenedProfiles())
    if (std::strcmp(opened.path.c_str(), file) == 0) return &opened;
  return nullptr;
}

void Forget(const char* file) {
  auto& opened = OpenedProfiles();
  opened.erase(
      std::remove_if(opened.begin(), opened.end(), [file](const OpenedProfile& o) { return o.path == file; }),
      opened.end());
}

// What Windows would read as Unicode, and what no 8-bit profile file holds:
// a UTF-16 byte-order mark in either order, or a NUL byte anywhere (UTF-16
// without its mark is full of them).
bool IsEightBitText(const std::string& bytes) {
  if (bytes.size() >= 2 &&
      ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
    return false;
  return std::memchr(bytes.data(), '\0', bytes.size()) == nullptr;
}

// The opened file that an edit may change; null when it may not.
OpenedProfile* EditableProfile(const char* file) {
  OpenedProfile* opened = FindOpened(file);
  if (opened == nullptr || !opened->forWriting) return nullptr;
  if (!opened->written && !MayReplace(file, opened->seen)) return nullptr;
  return opened;
}

}  // namespace

ProfileStatus OpenProfile(const char* file, bool forWriting) {
  std::string bytes;
  FileSnapshot seen{};
  if (!ReadWholeFile(file, bytes, seen))
    return HeldByAnotherProgram() ? ProfileStatus::InUse : ProfileStatus::Missing;
  // 8-bit lines must never go into what Windows reads as Unicode.
  if (!IsEightBitText(bytes)) return ProfileStatus::Unsupported;
  Forget(file);
  const TextEncoding encoding = ClassifyText(bytes);
  OpenedProfiles().push_back(
      OpenedProfile{file, ProfileFile(std::move(bytes)), seen, forWriting, false, encoding});
  return ProfileStatus::Ok;
}

TextEncoding ProfileEncoding(const char* file) {
  const OpenedProfile* opened = FindOpened(file);
  return opened == nullptr ? TextEncoding::CodePage : opened->encoding;
}

void ReadProfileValue(const char* section, const char* key, const char* fallback, char* buffer,
                      std::size_t size, const char* file) {
  if (size == 0) return;
  const OpenedProfile* opened = FindOpened(file);
  std::string_view value;
  if (opened != nullptr) value = opened->profile.Read(section, key);
  if (value.empty() && fallback != nullptr) value = fallback;
  const std::size_t length = std::min(value.size(), size - 1);
  std::memcpy(buffer, value.data(), length);
  buffer[length] = '\0';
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

ProfileStatus CommitProfile(const char* file) {
  const OpenedProfile* opened = FindOpened(file);
  if (opened == nullptr || !opened->forWriting) return ProfileStatus::WriteFailed;
  if (!opened->written) {
    Forget(file);
    return ProfileStatus::Ok;
  }
  const ProfileStatus status = ReplaceProfileFile(file, opened->seen, [opened](FileReplacement& replacement) {
    return opened->profile.WriteTo(
        [&replacement](std::string_view piece) { return WriteReplacement(replacement, piece); });
  });
  if (status == ProfileStatus::Ok) Forget(file);
  return status;
}

ProfileStatus WhyRefused() { return RefusalStatus(); }

std::string OldContentsOf(const char*) { return StrandedFile(); }

void DiscardProfile(const char* file) { Forget(file); }
