// The profile calls of the platform boundary, all on the program's own
// layer: the Linux programs' only profile access, and the Windows
// uninstall's, which renames sections as the Windows functions cannot.
#include "FileReplacement.h"
#include "Platform.h"
#include "ProfileLayer.h"

ProfileStatus OpenProfile(const char* file, bool forWriting) { return Layer::OpenProfile(file, forWriting); }

TextEncoding ProfileEncoding(const char* file) { return Layer::ProfileEncoding(file); }

std::size_t ReadProfileValue(const char* section, const char* key, const char* fallback, char* buffer,
                             std::size_t size, const char* file) {
  return Layer::ReadProfileValue(section, key, fallback, buffer, size, file);
}

bool WriteProfileValue(const char* section, const char* key, const char* value, const char* file) {
  return Layer::WriteProfileValue(section, key, value, file);
}

bool RemoveProfileSections(const std::vector<std::string>& names, const char* file) {
  return Layer::RemoveProfileSections(names, file);
}

bool RenameProfileSections(const std::vector<std::pair<std::string, std::string>>& renames,
                           const char* file) {
  return Layer::RenameProfileSections(renames, file);
}

ProfileStatus CommitProfile(const char* file) { return Layer::CommitProfile(file); }

void DiscardProfile(const char* file) { Layer::DiscardProfile(file); }

ProfileStatus WhyRefused() { return RefusalStatus(); }

std::string OldContentsOf(const char*) { return StrandedFile(); }
