// A file's edit shown as a unified diff, from what the edit kept: the
// edited file comes as pieces in order (ProfileFile::Pieces), each either a
// view into the file as it was or text of the edit's own. The untouched
// stretches are known, so the hunks follow from the lines between them in
// one pass over both files, however large: no search for a longest common
// run of lines is needed.
#ifndef CHECK_UNIFIED_DIFF_H
#define CHECK_UNIFIED_DIFF_H

#include <string>
#include <string_view>
#include <vector>

struct FileEdit {
  std::string after;  // the edited file
  std::string diff;   // empty where after is before
};

// The edit of before into pieces, as a diff of the file named shown on
// both sides, with three lines of context, lines ended by LF; a last line
// without its line end is marked so, as diff and patch mark it.
FileEdit DiffOfEdit(std::string_view before, const std::vector<std::string_view>& pieces,
                    const std::string& shown);

#endif
