// The program's own private-profile layer: the profile calls of Platform.h
// on files held in memory (ProfileFile), read whole at opening (mapped where
// the platform allows, FileAccess.h) and put in place whole at the commit
// (FileReplacement), from the untouched bytes as read and the edits. The Linux programs and
// uninstall.exe make every profile call here (ProfileLayerCalls.cpp);
// setup.exe makes here the calls on the files that the system's functions
// would misread. Each call is the one of Platform.h of the same name.
#ifndef PROFILE_PROFILE_LAYER_H
#define PROFILE_PROFILE_LAYER_H

#include <string>
#include <utility>
#include <vector>

#include "FileAccess.h"
#include "Platform.h"
#include "ProfileFile.h"

namespace Layer {

ProfileStatus OpenProfile(const char* file, bool forWriting);
// As OpenProfile, with the bytes read already and how the file stood then.
ProfileStatus AdoptProfile(const char* file, FileBytes bytes, const FileSnapshot& seen, bool forWriting);
ProfileStatus AdoptProfile(const char* file, std::string bytes, const FileSnapshot& seen, bool forWriting);
// True when file was opened here and not yet committed or discarded.
bool Holds(const char* file);
// The file as opened here, for a reader that lays it out line by line;
// null when file is not open here.
const ProfileFile* Profile(const char* file);
TextEncoding ProfileEncoding(const char* file);
std::size_t ReadProfileValue(const char* section, const char* key, const char* fallback, char* buffer,
                             std::size_t size, const char* file);
bool WriteProfileValue(const char* section, const char* key, const char* value, const char* file);
bool RemoveProfileSections(const std::vector<std::string>& names, const char* file);
bool RenameProfileSections(const std::vector<std::pair<std::string, std::string>>& renames, const char* file);
// As RenameProfileSections, for the sections whose headers start at the
// offsets given (ProfileFile::RenameAt): a second section of a name alone.
bool RenameProfileSectionsAt(const std::vector<std::pair<std::size_t, std::string>>& renames,
                             const char* file);
// A section added at the end with its lines as given (ProfileFile::Append).
bool AppendProfileSection(const std::string& section, const std::vector<std::string>& lines, const char* file);
ProfileStatus CommitProfile(const char* file);
void DiscardProfile(const char* file);

}  // namespace Layer

#endif
