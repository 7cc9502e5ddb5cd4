// The entry that a livery's author wrote for aircraft.cfg, found for a
// texture folder that no entry of aircraft.cfg names. Most liveries arrive
// as a folder texture.X and a text to paste (a readme, or a small .txt or
// .cfg beside the folder or inside it), its number left to the user:
//
//     [fltsim.X]
//     title=Example Jet Blue Skies
//     texture=BlueSkies
//     ...
//
// Calling sequence. Make one AuthorTexts for the aircraft's folder: it reads
// the loose texts of that folder once. Ask For(name) for each texture folder
// that no entry names, the name as the aircraft's folder lists it
// ("texture.BlueSkies"): it reads that folder's own texts and gives back an
// EntrySearch, whose outcome says whether an entry can be registered; the
// entry itself, with the file and line that hold it, its lines as the
// author wrote them and the values a caller checks, is in entries.
// FindAuthorEntry does both for a single folder. EntriesInText reads one
// text's bytes, for a caller that holds them already.
//
// Where the texts are. The texture folder itself, then the aircraft's
// folder, each one level deep, files in the order of their names' bytes:
// *.txt; *.cfg but the aircraft's own files (aircraft.cfg, sim.cfg,
// model.cfg, texture.cfg, panel.cfg, sound.cfg); *.ini but livery.ini,
// which setup reads. Extensions and names without regard to case.
//
// What an entry is. A line whose first character other than a blank is
// '[' is a section header, as the simulator takes it, its name what stands
// up to ']', trimmed. An entry's header is named "fltsim." and a number, or
// a placeholder for one: nothing, or any run of one of X, N, #, ? or % in
// either case (X, x, XX, N, #, ?, %), which a pack may count on from (X+1,
// X+2), or a name in braces or angle brackets as tools write templates
// ({AIRCRAFT_INDEX}, <n>); the number, even one the aircraft holds
// already, is never used: the caller gives the entry its own. Its keys read
// as the simulator reads them (ProfileText.h): names and values trimmed,
// names without regard to case, the first of a name given twice wins, a
// value its comment from ';' or "//" dropped and one pair of outer quotes
// taken off (SimulatorReading), cut to what a read gives back. An entry is
// the folder's where its texture, so read, names the folder: "texture." and
// the value (the folder "texture" where the value is empty), sought as the
// simulator seeks a value of aircraft.cfg in the text's encoding, without
// regard to case as Windows compares file names (FolderNames.h); an entry
// without a texture key names none. A text that holds many entries (a
// pack) gives each folder its own.
//
// Where an entry ends. At the next section header, or at the first line of
// prose: a line that is neither blank, nor a comment (its first characters
// other than blanks are ';' or "//"), nor a key line; CR LF, LF and CR
// alone each end a line, as for the simulator. A key line holds '=' behind
// a name of letters, digits, '_', '.' and '-' alone, as every key of an
// entry is named: "Visit www.example.com/?a=b" and "Note: set x = 1" are
// prose, though the simulator would read a key from them. Blank and
// comment lines between two key lines belong to the entry (authors set
// keys apart in groups, and no key is lost); those behind its last key
// line do not (they are the prose's, or the next entry's title comment).
// A header with no key line behind it is no entry.
//
// Encodings. Each text is told as the programs tell a profile file's
// encoding (ClassifyText): UTF-8 where it starts with the UTF-8 mark or
// every byte from 0x80 up belongs to well-formed UTF-8, the code page
// otherwise (plain ASCII reads the same in both). Lines and values come
// back in that encoding, for the caller to convert into aircraft.cfg's
// own; the mark itself is in no line. A text that is not 8-bit text
// (UTF-16, NUL bytes), cannot be read or is larger than any text to paste
// (kLargestText) is not read, and named in unread.
//
// What comes back. Found: one entry for the folder, or several that are
// the same entry (the same key lines in the same order, names without
// regard to case, values as a profile read gives them, byte for byte once
// in UTF-8, a comment behind a value included; comment and blank lines,
// the blanks around names and values, line ends, the header's number and
// the encoding do not count): the first found, in the order the texts are
// looked at, with the others' places in copies. NoTitle: that one entry
// has no title, or an empty one. TwiceInText: different entries for the
// folder, and one text holds them all (the user keeps one by deleting the
// others; each comes back, with its title). DifferentTexts: different
// entries for the folder, in more than one text; each comes back with its
// file and line. NoneFound: no text holds an entry for the folder.
//
// Left to the caller: whether the title is one that the aircraft, or
// another aircraft, shows already, and whether the model, panel, sound and
// flight model (sim) that the entry names are there; the values come back
// for it. Nothing is written, and no folder but the two is listed.
#ifndef CHECK_AUTHOR_ENTRIES_H
#define CHECK_AUTHOR_ENTRIES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform.h"

namespace author_entries {

// A text larger than this is no text to paste (a pack of a thousand
// entries is well under a megabyte) and is not read.
constexpr std::uint64_t kLargestText = std::uint64_t{4} << 20;

// Where an entry stands: its text, and the line of its header, from 1.
struct Place {
  std::string file;
  std::size_t line = 0;
};

// One entry of a text, as its author wrote it.
struct AuthorEntry {
  Place at;  // file empty for an entry of EntriesInText
  // The lines from the header to the last key line, as written: the
  // header first (the author's, with its placeholder or number, which the
  // caller replaces with the entry's own), none with its line end, the
  // first without the UTF-8 mark.
  std::vector<std::string> lines;
  TextEncoding encoding = TextEncoding::CodePage;  // the text's, that of lines and values
  // The values as the simulator reads them; "" where the key is absent.
  std::string title;
  std::string texture;
  bool hasTexture = false;  // a texture key stands, empty or not
  std::string sim;          // the flight model (.air)
  std::string model;
  std::string panel;
  std::string sound;
  // The other places that hold the same entry, in the order found.
  std::vector<Place> copies;
};

// Every entry of a text's bytes, in the order they stand.
std::vector<AuthorEntry> EntriesInText(std::string_view bytes);

// Whether entry names the folder that the aircraft's folder lists as
// folderName (its bytes as the system gives them).
bool NamesFolder(const AuthorEntry& entry, std::string_view folderName);

enum class Outcome { Found, NoneFound, NoTitle, TwiceInText, DifferentTexts };

struct EntrySearch {
  Outcome outcome = Outcome::NoneFound;
  // Found, NoTitle: the one entry. TwiceInText, DifferentTexts: each
  // different entry once, in the order found. NoneFound: none.
  std::vector<AuthorEntry> entries;
  // The texts looked at that could not be read (see Encodings above).
  std::vector<std::string> unread;
};

// The loose texts of an aircraft's folder, read once, and each texture
// folder's own as it is asked for.
class AuthorTexts {
 public:
  // aircraftFolder as the programs form paths, without a separator at its end.
  explicit AuthorTexts(std::string aircraftFolder);

  // The author's entry for the texture folder that the aircraft's folder
  // lists as folderName.
  EntrySearch For(const std::string& folderName) const;

 private:
  std::string aircraftFolder_;
  std::vector<AuthorEntry> entries_;  // of the aircraft's folder's texts, in the order read
  std::vector<std::string> unread_;
};

EntrySearch FindAuthorEntry(const std::string& aircraftFolder, const std::string& folderName);

}  // namespace author_entries

#endif
