// An INI-format profile file held in memory, read and edited the way the
// Windows private-profile functions read and edit it, but without ever
// disturbing a byte that an edit does not concern.
//
// Sequence: construct from the file's bytes (a string of its own, or bytes
// held elsewhere, such as a mapping of the file, which it keeps alive but
// never copies); Read, Write, Remove and Rename any number of times (a Read
// sees every earlier edit); WriteTo streams the edited file, Pieces lays it
// out as views. Outline lays the file as given out line by line, for a
// reader that must say where a read finds what it finds.
//
// Reading: section and key names match without regard to ASCII case; blanks
// (spaces, tabs) around names and values are ignored; one matching pair of
// outer quotes is removed from a value; lines whose first non-blank character
// is ';' are comments; the first of two equal sections or keys wins; CR, LF
// and CRLF each end a line; a leading UTF-8 byte-order mark is skipped.
//
// Writing: an existing key keeps its line up to and including '=', and only
// the value behind it changes; a new key goes right after the last key line
// of its section; a new section goes at the end of the file. Added lines end
// in the file's own line-ending style. Removing a section takes out its
// header line and everything up to the next header; renaming changes only
// the name between the brackets. Both concern every section of the name, so
// that a duplicate, which readers never see, never comes to light.
#ifndef PROFILE_PROFILE_FILE_H
#define PROFILE_PROFILE_FILE_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FileAccess.h"
#include "TextEncoding.h"

class ProfileFile {
 public:
  explicit ProfileFile(std::string bytes);
  // The size bytes at data, which stay alive as long as the profile.
  ProfileFile(std::shared_ptr<const char> data, std::size_t size);

  // The value of key in section; empty when the section or key is absent.
  // The view stays valid until the next Write.
  std::string_view Read(std::string_view section, std::string_view key) const;

  // Stores value under key in section. False, and nothing stored, when a
  // name or the value holds a line end, which would forge further lines.
  bool Write(std::string_view section, std::string_view key, std::string_view value);

  // Adds a section at the end of the file, where Write adds a new one, its
  // lines below its header as they stand (an entry that a livery's author
  // wrote, with its comment and blank lines), each ended by the file's own
  // line end. Reads see its key lines as those of any section. False, and
  // nothing added, where a section of the name stands already, or a line
  // holds a line end or would read as a header. Write refuses such a
  // section afterwards: its lines stay as given.
  bool Append(std::string_view section, const std::vector<std::string>& lines);

  // Takes every section called one of names out of the file.
  void Remove(const std::vector<std::string>& names);

  // Gives every section called first the name second, all at once. The
  // header keeps its own spelling of the start that the two names share
  // without regard to case: [FLTSIM.5] renamed to fltsim.3 reads [FLTSIM.3].
  // False, and nothing renamed, when a new name holds a line end or ']'.
  bool Rename(const std::vector<std::pair<std::string, std::string>>& renames);

  // Gives each section whose header line starts at offset first of the file
  // as given the name second, as Rename names a section: a second section of
  // a name, which no read sees, is renamed apart from the first so. The
  // offsets in file order. False, and nothing renamed, where no section of
  // the file as given starts at one of them (or it was removed) or a name
  // holds a line end or ']'.
  bool RenameAt(const std::vector<std::pair<std::size_t, std::string>>& renames);

  // The file as it was given, before any edit: the bytes that the views of
  // Pieces into the file lie in.
  std::string_view Given() const { return bytes_; }

  // Hands the whole edited file to sink, in order, piece by piece; stops and
  // returns false as soon as sink does.
  using Sink = std::function<bool(std::string_view)>;
  bool WriteTo(const Sink& sink) const;

  // The whole edited file as pieces in order, none empty: views into the
  // file as given (the first of them starts at its first byte, unless an
  // edit comes first), into the edits, and into formed, which takes the
  // lines that the edits add. Valid until the next edit.
  std::vector<std::string_view> Pieces(std::deque<std::string>& formed) const;

  // The whole edited file as one string.
  std::string Contents() const;

  // The file as it was given, before any edit, as a read sees it: each
  // section header in file order (a second of a name included, which no
  // read sees), with each of its key lines; each at the offset of its line,
  // which LineAt turns into a line number.
  struct KeyLine {
    std::string_view name;   // trimmed
    std::string_view value;  // as a read gives it
    std::string_view raw;    // everything behind the '='
    std::size_t at;
  };
  struct SectionLines {
    std::string_view name;  // trimmed
    std::size_t at;
    bool first;  // the one that a read of its name finds, not a second of the name
    std::vector<KeyLine> keys;
  };
  // Each section is handed to visit in turn, so that a file of a hundred
  // thousand sections costs no table of them. Without keys, only the
  // headers are laid out, which costs far less.
  using SectionVisit = std::function<void(const SectionLines&)>;
  void Outline(const SectionVisit& visit, bool withKeys = true) const;

  // The key lines of the section that a read of section finds, laid out as
  // Outline lays them; none where there is no such section.
  std::vector<KeyLine> KeysOf(std::string_view section) const;

  // The offset of every header of section in the file as given, in file
  // order: more than one where the name is given twice.
  std::vector<std::size_t> HeadersOf(std::string_view section) const;

  // The number, from 1, of the line at offset at of the file as given.
  // Counting goes on from the furthest offset asked for, so that asking in
  // file order costs one pass in all; an earlier offset is counted to from
  // the nearest of the line starts noted on the way, one every kLineMark
  // lines.
  std::size_t LineAt(std::size_t at) const;

  // How many sections the file holds, a second of a name included: a bound
  // on any count of them.
  std::size_t SectionCount() const { return sections_.size(); }

  // The offset of the header of the section that a read of section finds,
  // or std::string::npos where there is none.
  std::size_t HeaderOf(std::string_view section) const;

  // What the file as given holds, from the one pass over it that lays out
  // its sections: ScanText's answer, which tells its encoding.
  const TextScan& Scanned() const { return scan_; }

 private:
  // Small, as there is one for each section of a file of a hundred thousand
  // entries: where its body lies follows from its header and the next one's.
  struct Section {
    std::size_t headerBegin;  // first byte of the header line
    std::size_t nameAt;       // the name in the file, or kNone for an appended one (in its edit)
    std::uint32_t nameSize;
    std::uint32_t hash;  // of the name without regard to case
    int edit;            // index into edits_, or -1 while untouched
    int renamed;         // index into newNames_, or -1 under its own name
    bool removed;
    bool found = false;  // the one that a read of its name finds: indexed, not a later duplicate
  };
  struct Edit {
    std::string name;                                         // as first written, or renamed
    std::size_t section;                                      // index into sections_
    bool appended;                                            // a section new to the file
    std::size_t insertAt;                                     // where added keys go
    std::vector<std::pair<std::size_t, std::string>> values;  // value start -> new value
    std::vector<std::pair<std::string, std::string>> added;   // new keys in order
    bool verbatim = false;                                    // an appended section of lines as given
    std::vector<std::string> lines;                           // those lines, which added holds the keys of
  };

  explicit ProfileFile(const std::shared_ptr<const std::string>& owned);
  std::string_view NameOf(const Section& section) const;
  std::size_t BodyBegin(const Section& section) const;
  std::size_t BodyEnd(const Section& section) const;
  std::size_t SlotOf(std::string_view name, std::uint32_t hash) const;
  void Index(std::size_t section);
  void Reindex();
  const Section* FindSection(std::string_view name) const;
  struct RawKeyLine {
    std::string_view name;  // trimmed
    std::size_t equals;     // the '=' that ends the name
    std::size_t end;        // where the line's content ends
    std::size_t at;         // the line's first byte
  };
  bool NextKeyLine(std::size_t& pos, std::size_t bodyEnd, RawKeyLine& line) const;
  std::size_t FindKeyLine(const Section& section, std::string_view key, std::size_t& end) const;
  Edit& EditOf(std::string_view name);
  void RenameSection(Section& section, std::string_view name);
  std::vector<KeyLine> KeyLinesOf(const Section& section) const;

  TextScan scan_;
  std::shared_ptr<const char> held_;  // what keeps bytes_ alive
  std::string_view bytes_;
  std::string lineEnd_;
  std::vector<Section, TableAllocator<Section>> sections_;
  // The first section of each name, by open addressing on its hash: a
  // section's index + 1, or 0 for a free slot, beside the name's hash, so
  // that a probe past another name never looks at its section. Flat, so
  // that a file of a hundred thousand entries costs no allocation per
  // section.
  struct Slot {
    std::uint32_t entry;
    std::uint32_t hash;
  };
  std::vector<Slot, TableAllocator<Slot>> slots_;
  std::size_t indexed_ = 0;
  std::vector<Edit> edits_;
  std::vector<std::string> newNames_;  // of renamed sections, as their headers spell them
  mutable std::size_t lastFound_ = 0;  // the section that FindSection found last
  mutable std::size_t countedTo_ = 0;  // LineAt's place: the offset counted to, and its line
  mutable std::size_t countedLine_ = 1;
  // The first byte of lines 1, 1 + kLineMark, 1 + 2 kLineMark, ... up to
  // countedTo_, noted as the count passes them: an offset asked out of
  // order is counted to from the mark before it.
  static constexpr std::size_t kLineMark = 64;
  mutable std::vector<std::size_t> lineMarks_{0};
};

#endif
