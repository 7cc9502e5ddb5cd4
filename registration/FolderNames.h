// Names in a folder as Windows and the simulator find them: without
// regard to case, as Windows compares file names, whatever encoding the
// file that names them is in. setup and uninstall find their two files
// and tell a livery's folder so; check finds every folder and file that an
// entry names so.
#ifndef REGISTRATION_FOLDER_NAMES_H
#define REGISTRATION_FOLDER_NAMES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform.h"

// A name as Windows compares file names, each letter of Latin (with its
// extensions), Greek and Cyrillic in upper case, from its bytes in encoding;
// a byte that is no character stands for itself, apart from every character.
std::u32string FoldedFileName(std::string_view name, TextEncoding encoding);

// The folded forms of a name that the simulator looks for, written into a
// file in encoding: a UTF-8 file may be read as UTF-8 or, by a simulator
// that knows only its code page, as 8-bit text, and either reading counts.
std::vector<std::u32string> SoughtName(std::string_view name, TextEncoding encoding);

// The entry of entries that the simulator finds under sought, without
// regard to case, as Windows finds it; null where there is none. FindPlain:
// an ASCII name of the simulator's own (model.cfg, texture.cfg).
const FolderEntry* Find(const std::vector<FolderEntry>& entries, const std::vector<std::u32string>& sought,
                        bool isFolder);
const FolderEntry* FindPlain(const std::vector<FolderEntry>& entries, std::string_view name, bool isFolder);

// A folder's listing with each name folded once and found by hash: an
// aircraft whose every entry names a folder of its own asks for thousands
// of names in one listing.
class Listing {
 public:
  explicit Listing(std::vector<FolderEntry> entries = {});
  // As Find: the first entry of the listing's order that sought names.
  const FolderEntry* Find(const std::vector<std::u32string>& sought, bool isFolder) const;
  const std::vector<FolderEntry>& Entries() const { return entries_; }

 private:
  struct Firsts {
    std::size_t folder = SIZE_MAX;
    std::size_t file = SIZE_MAX;
  };
  std::vector<FolderEntry> entries_;
  std::unordered_map<std::u32string, Firsts> byName_;
};

// How a file of the run is spelled in its folder. Windows finds a name
// without regard to case, Linux by its exact bytes, and an aircraft's own
// files come as Aircraft.cfg as often as not: the programs and check take
// the exact name first, else the one name that differs from it in case
// alone; several of those, and none exactly, are refused.
enum class Spelling { Exact, Other, Several, Absent };

// The spelling of name among a folder's entries, into spelled (name
// itself where none is another).
Spelling SpellingIn(const std::vector<FolderEntry>& entries, const std::string& name, std::string& spelled);

// The same for the file that path names: path becomes the file's own
// spelling; the folder is listed only where path names no file.
Spelling FindSpelling(std::string& path);

#endif
