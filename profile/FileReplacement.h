// Replaces a file whole, so that a crash or kill at any moment leaves either
// the old file or the complete new one under its name.
//
//   FileReplacement replacement;
//   if (!BeginReplacement(path, replacement)) ...      // nothing changed yet
//   if (!WriteReplacement(replacement, bytes)) ...     // repeat as needed
//   if (!CommitReplacement(replacement)) ...           // false: old file kept
//   RollBackReplacement(replacement);                  // on any failure
//
// The new file is made beside the one it replaces and flushed to disk before
// it takes the name. On POSIX systems it is the link's target that is
// replaced, when path is a symbolic link, so the link stays, and the new file
// takes the old one's permission bits and, where allowed, its owner; on
// Windows the system's replace keeps the old file's attributes and security.
// A failed commit rolls back by itself; rolling back twice is harmless.
#ifndef PROFILE_FILE_REPLACEMENT_H
#define PROFILE_FILE_REPLACEMENT_H

#include <cstdint>
#include <string>
#include <string_view>

struct FileReplacement {
  std::string target;         // the file that is replaced, links resolved
  std::string temp;           // the new file's own name while it has one
  std::intptr_t handle = -1;  // the open new file: a descriptor, or a Windows handle
};

bool BeginReplacement(const char* path, FileReplacement& replacement);
bool WriteReplacement(FileReplacement& replacement, std::string_view bytes);
bool CommitReplacement(FileReplacement& replacement);
void RollBackReplacement(FileReplacement& replacement);

#endif
