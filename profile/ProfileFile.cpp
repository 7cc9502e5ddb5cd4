#include "ProfileFile.h"

#include <algorithm>
#include <cstring>

#include "ProfileText.h"
#include "TextEncoding.h"

namespace {

constexpr std::size_t kNone = std::string::npos;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// FNV-1a over the name's bytes without regard to ASCII case.
std::uint32_t HashNoCase(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(LowerAscii(c))) * 16777619u;
  return hash;
}

// The slot of an open table (as many slots as a power of two, each an
// entry's index + 1, or 0 when free, beside its name's hash) that holds the
// entry that matches, or the free one where it would go: probed in turn
// from hash, so that a probe past another name never looks at its entry.
template <typename Slots, typename Matches>
std::size_t ProbeSlot(const Slots& slots, std::uint32_t hash, const Matches& matches) {
  const std::size_t mask = slots.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask)
    if (slots[at].entry == 0 || (slots[at].hash == hash && matches(slots[at].entry - 1))) return at;
}

// Names that each section of a large file is looked up among, by their
// hashes without regard to case, so that no section's name is copied.
class NameIndex {
 public:
  explicit NameIndex(std::vector<std::string_view> names) : names_(std::move(names)) {
    std::size_t slots = 8;
    while (slots < 2 * names_.size()) slots *= 2;
    slots_.assign(slots, Slot{0, 0});
    // Only the first of a name given twice goes in, so that a find answers it.
    for (std::size_t n = 0; n < names_.size(); ++n) {
      const std::uint32_t hash = HashNoCase(names_[n]);
      Slot& slot = slots_[SlotOf(names_[n], hash)];
      if (slot.entry == 0) slot = Slot{static_cast<std::uint32_t>(n + 1), hash};
    }
  }
  // The index of the first of the names that equals name, whose hash is
  // hash; kNone when none does.
  std::size_t Find(std::string_view name, std::uint32_t hash) const {
    const Slot& slot = slots_[SlotOf(name, hash)];
    return slot.entry == 0 ? kNone : slot.entry - 1;
  }

 private:
  struct Slot {
    std::uint32_t entry;
    std::uint32_t hash;
  };
  std::size_t SlotOf(std::string_view name, std::uint32_t hash) const {
    return ProbeSlot(slots_, hash, [&](std::size_t n) { return EqualsNoCase(names_[n], name); });
  }
  std::vector<std::string_view> names_;
  std::vector<Slot> slots_;
};

bool HoldsLineEnd(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The first byte at or after pos that ends the line, or the end of the text.
std::size_t ContentEnd(std::string_view bytes, std::size_t pos) {
  const char* p = bytes.data() + pos;
  const char* end = bytes.data() + bytes.size();
  while (p < end && !IsLineEnd(*p)) ++p;
  return static_cast<std::size_t>(p - bytes.data());
}

// The start of the line after the one whose content ends at contentEnd.
std::size_t NextLine(std::string_view bytes, std::size_t contentEnd) {
  if (contentEnd >= bytes.size()) return bytes.size();
  if (bytes[contentEnd] == '\r' && contentEnd + 1 < bytes.size() && bytes[contentEnd + 1] == '\n')
    return contentEnd + 2;
  return contentEnd + 1;
}

}  // namespace

ProfileFile::ProfileFile(std::string bytes)
    : ProfileFile(std::make_shared<const std::string>(std::move(bytes))) {}

ProfileFile::ProfileFile(const std::shared_ptr<const std::string>& owned)
    : ProfileFile(std::shared_ptr<const char>(owned, owned->data()), owned->size()) {}

ProfileFile::ProfileFile(std::shared_ptr<const char> held, std::size_t size)
    : held_(std::move(held)), bytes_(held_.get(), size) {
  const std::size_t firstEnd = bytes_.find_first_of("\r\n");
  if (firstEnd == kNone)
    lineEnd_ = "\r\n";  // a file without line ends gets the platform's own
  else if (bytes_[firstEnd] == '\n')
    lineEnd_ = "\n";
  else
    lineEnd_ = (firstEnd + 1 < bytes_.size() && bytes_[firstEnd + 1] == '\n') ? "\r\n" : "\r";

  // Only section headers are indexed, and a header is a line whose first
  // character other than a blank is '[': looking for that byte alone keeps
  // the pass over a large file as fast as a copy of it. Room for as many
  // sections as a file of short entries holds is taken at once, so that
  // the table seldom moves.
  sections_.reserve(bytes_.size() / 512 + 16);
  // The bytes are scanned in the same pass, a stretch at a time while it is
  // in the cache. Each stretch ends next to an ASCII byte, which no UTF-8
  // sequence holds, so that the stretches tell what the whole would.
  std::size_t scannedTo = 0;
  const auto scanTo = [&](std::size_t to) {
    if (scan_.nul || to <= scannedTo) return;
    const TextScan part = ScanText(bytes_.substr(scannedTo, to - scannedTo), true);
    scan_.nul = part.nul;
    scan_.high = scan_.high || part.high;
    scan_.wellFormed = scan_.wellFormed && part.wellFormed;
    scannedTo = to;
  };
  const std::size_t start = std::string_view(bytes_).substr(0, 3) == kUtf8Mark ? kUtf8Mark.size() : 0;
  const char* const data = bytes_.data();
  for (std::size_t at = start; at < bytes_.size(); scanTo(at)) {
    const void* found = std::memchr(data + at, '[', bytes_.size() - at);
    if (found == nullptr) break;
    const std::size_t bracket = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    std::size_t lineStart = bracket;
    while (lineStart > start && IsBlank(data[lineStart - 1])) --lineStart;
    at = bracket + 1;
    if (lineStart > start && !IsLineEnd(data[lineStart - 1])) continue;  // inside a line
    const std::size_t end = ContentEnd(bytes_, bracket);
    std::string_view rest(data + bracket + 1, end - bracket - 1);
    const std::string_view name = Trim(rest.substr(0, rest.find(']')));
    sections_.push_back({lineStart, static_cast<std::size_t>(name.data() - data),
                         static_cast<std::uint32_t>(name.size()), HashNoCase(name), -1, -1, false});
    at = end;
  }
  scanTo(bytes_.size());
  // Sized once for all the sections, so that none is placed twice.
  std::size_t slots = 16;
  while (slots < sections_.size() * 2 + 2) slots *= 2;
  slots_.assign(slots, Slot{0, 0});
  for (std::size_t section = 0; section < sections_.size(); ++section) Index(section);
}

std::string_view ProfileFile::NameOf(const Section& section) const {
  if (section.renamed >= 0) return newNames_[static_cast<std::size_t>(section.renamed)];
  if (section.nameAt == kNone) return edits_[static_cast<std::size_t>(section.edit)].name;
  return std::string_view(bytes_).substr(section.nameAt, section.nameSize);
}

// The first byte behind the header line; the end for an appended section.
std::size_t ProfileFile::BodyBegin(const Section& section) const {
  if (section.nameAt == kNone) return bytes_.size();
  return NextLine(bytes_, ContentEnd(bytes_, section.nameAt + section.nameSize));
}

// The first byte of the next header line, or the end.
std::size_t ProfileFile::BodyEnd(const Section& section) const {
  const std::size_t next = static_cast<std::size_t>(&section - sections_.data()) + 1;
  return next < sections_.size() ? sections_[next].headerBegin : bytes_.size();
}

// The slot that holds the section called name, or the free slot where it would go.
std::size_t ProfileFile::SlotOf(std::string_view name, std::uint32_t hash) const {
  return ProbeSlot(slots_, hash,
                   [&](std::size_t section) { return EqualsNoCase(NameOf(sections_[section]), name); });
}

// Indexes a section unless one of the same name came before it.
void ProfileFile::Index(std::size_t section) {
  if ((indexed_ + 1) * 2 > slots_.size()) {
    decltype(slots_) old(slots_.size() * 2, Slot{0, 0});
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& entry : old) {
      if (entry.entry == 0) continue;
      std::size_t slot = entry.hash & mask;
      while (slots_[slot].entry != 0) slot = (slot + 1) & mask;
      slots_[slot] = entry;
    }
  }
  const Section& added = sections_[section];
  const std::size_t slot = SlotOf(NameOf(added), added.hash);
  if (slots_[slot].entry != 0) return;
  slots_[slot] = {static_cast<std::uint32_t>(section + 1), added.hash};
  sections_[section].found = true;
  ++indexed_;
}

// Indexes the sections anew, in file order, once names have changed.
void ProfileFile::Reindex() {
  std::fill(slots_.begin(), slots_.end(), Slot{0, 0});
  for (Section& section : sections_) section.found = false;
  indexed_ = 0;
  for (std::size_t section = 0; section < sections_.size(); ++section)
    if (!sections_[section].removed) Index(section);
}

const ProfileFile::Section* ProfileFile::FindSection(std::string_view name) const {
  name = Trim(name);
  // Entries are looked up in file order, one after the other, and a section
  // key after key: the section found last, or the one behind it, answers
  // without hashing the name or probing the index, which in a large file
  // misses the cache.
  std::size_t index = kNone;
  for (std::size_t near = lastFound_; near < lastFound_ + 2 && near < sections_.size(); ++near) {
    const Section& candidate = sections_[near];
    if (candidate.found && EqualsNoCase(NameOf(candidate), name)) {
      index = near;
      break;
    }
  }
  if (index == kNone) {
    const std::uint32_t entry = slots_[SlotOf(name, HashNoCase(name))].entry;
    if (entry == 0) return nullptr;
    index = entry - 1;
  }
  // Fetching the next few sections' headers early, while this one is read,
  // hides the memory latency of a large file.
  if (index != lastFound_)
    for (std::size_t ahead = index + 1; ahead <= index + 4 && ahead < sections_.size(); ++ahead)
      if (sections_[ahead].nameAt != kNone) __builtin_prefetch(bytes_.data() + sections_[ahead].nameAt);
  lastFound_ = index;
  return &sections_[index];
}

// The first key line of a section's body at or after pos, which moves behind
// it; false when the body, which ends at bodyEnd, holds no more. A key line
// is one whose first non-blank character is not ';' and which holds '=':
// each line is scanned once, up to its '=' and on to its end.
bool ProfileFile::NextKeyLine(std::size_t& pos, std::size_t bodyEnd, RawKeyLine& line) const {
  const char* const data = bytes_.data();
  const std::size_t size = bytes_.size();
  while (pos < bodyEnd) {
    const std::size_t start = pos;
    std::size_t p = pos;
    while (p < size && IsBlank(data[p])) ++p;
    std::size_t equals = p;
    if (p < size && data[p] != ';')
      while (equals < size && data[equals] != '=' && !IsLineEnd(data[equals])) ++equals;
    const std::size_t end = ContentEnd(bytes_, equals);
    pos = NextLine(bytes_, end);
    if (equals < end && data[equals] == '=') {
      line = {Trim(std::string_view(data + p, equals - p)), equals, end, start};
      return true;
    }
  }
  return false;
}

// The offset of the value on key's first line in section, and where that
// line's content ends; kNone when the section has no such line.
std::size_t ProfileFile::FindKeyLine(const Section& section, std::string_view key, std::size_t& end) const {
  RawKeyLine line;
  for (std::size_t pos = BodyBegin(section), bodyEnd = BodyEnd(section); NextKeyLine(pos, bodyEnd, line);) {
    if (!EqualsNoCase(line.name, key)) continue;
    std::size_t value = line.equals + 1;  // the blanks behind '=' stay with the key
    while (value < line.end && IsBlank(bytes_[value])) ++value;
    end = line.end;
    return value;
  }
  return kNone;
}

std::string_view ProfileFile::Read(std::string_view section, std::string_view key) const {
  key = Trim(key);
  const Section* found = FindSection(section);
  if (found == nullptr) return {};
  const Edit* edit = found->edit < 0 ? nullptr : &edits_[static_cast<std::size_t>(found->edit)];
  std::size_t valueEnd = 0;
  const std::size_t valueAt = FindKeyLine(*found, key, valueEnd);
  if (valueAt != kNone) {
    if (edit != nullptr)
      for (const auto& [at, value] : edit->values)
        if (at == valueAt) return ParseValue(value);
    return ParseValue(std::string_view(bytes_).substr(valueAt, valueEnd - valueAt));
  }
  if (edit != nullptr)
    for (const auto& [name, value] : edit->added)
      if (EqualsNoCase(name, key)) return ParseValue(value);
  return {};
}

ProfileFile::Edit& ProfileFile::EditOf(std::string_view name) {
  const std::uint32_t hash = HashNoCase(name);
  const std::uint32_t entry = slots_[SlotOf(name, hash)].entry;
  if (entry == 0) {
    edits_.push_back({std::string(name), sections_.size(), true, bytes_.size(), {}, {}, false, {}});
    sections_.push_back({bytes_.size(), kNone, 0, hash, static_cast<int>(edits_.size() - 1), -1, false});
    Index(sections_.size() - 1);
    return edits_.back();
  }
  Section& section = sections_[entry - 1];
  if (section.edit < 0) {
    // New keys of an existing section go behind its last key line.
    std::size_t insertAt = BodyBegin(section);
    RawKeyLine line;
    for (std::size_t pos = insertAt, bodyEnd = BodyEnd(section); NextKeyLine(pos, bodyEnd, line);)
      insertAt = pos;
    section.edit = static_cast<int>(edits_.size());
    edits_.push_back({std::string(name), static_cast<std::size_t>(entry - 1), false, insertAt, {}, {}, false, {}});
  }
  return edits_[static_cast<std::size_t>(section.edit)];
}

bool ProfileFile::Write(std::string_view section, std::string_view key, std::string_view value) {
  // Names are read trimmed, so they are written so; and nothing may be
  // written that would read back as another line, a comment or a header.
  section = Trim(section);
  key = Trim(key);
  if (HoldsLineEnd(section) || HoldsLineEnd(key) || HoldsLineEnd(value) ||
      section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
      (!key.empty() && (key.front() == ';' || key.front() == '[')))
    return false;
  Edit& edit = EditOf(section);
  if (edit.verbatim) return false;
  std::size_t valueEnd = 0;
  const std::size_t valueAt = FindKeyLine(*FindSection(section), key, valueEnd);
  if (valueAt != kNone) {
    for (auto& [at, stored] : edit.values)
      if (at == valueAt) return stored.assign(value), true;
    edit.values.emplace_back(valueAt, std::string(value));
    return true;
  }
  for (auto& [name, stored] : edit.added)
    if (EqualsNoCase(name, key)) return stored.assign(value), true;
  edit.added.emplace_back(std::string(key), std::string(value));
  return true;
}

bool ProfileFile::Append(std::string_view section, const std::vector<std::string>& lines) {
  section = Trim(section);
  if (section.empty() || HoldsLineEnd(section) || section.find(']') != std::string_view::npos ||
      FindSection(section) != nullptr)
    return false;
  for (const std::string& line : lines) {
    const std::string_view trimmed = Trim(line);
    if (HoldsLineEnd(line) || (!trimmed.empty() && trimmed.front() == '[')) return false;
  }
  Edit& edit = EditOf(section);
  edit.verbatim = true;
  edit.lines = lines;
  // The keys as a read takes them from the file's own lines: a line that
  // holds '=' and does not start with ';'.
  for (const std::string& line : lines) {
    const std::string_view text(line);
    const std::string_view trimmed = Trim(text);
    const std::size_t equals = text.find('=');
    if (trimmed.empty() || trimmed.front() == ';' || equals == std::string_view::npos) continue;
    edit.added.emplace_back(std::string(Trim(text.substr(0, equals))), std::string(text.substr(equals + 1)));
  }
  return true;
}

void ProfileFile::Remove(const std::vector<std::string>& names) {
  std::vector<std::string_view> trimmed;
  for (const std::string& name : names) trimmed.push_back(Trim(name));
  const NameIndex removed(std::move(trimmed));
  for (Section& section : sections_)
    if (!section.removed && removed.Find(NameOf(section), section.hash) != kNone) section.removed = true;
  Reindex();
}

// The new name keeps the header's own spelling of the start that the two
// names share without regard to case.
void ProfileFile::RenameSection(Section& section, std::string_view name) {
  const std::string_view old = NameOf(section);
  std::size_t shared = 0;
  while (shared < old.size() && shared < name.size() && LowerAscii(old[shared]) == LowerAscii(name[shared]))
    ++shared;
  std::string spelled = std::string(old.substr(0, shared)).append(name.substr(shared));
  section.hash = HashNoCase(spelled);
  if (section.nameAt == kNone) {
    edits_[static_cast<std::size_t>(section.edit)].name = std::move(spelled);
  } else {
    section.renamed = static_cast<int>(newNames_.size());
    newNames_.push_back(std::move(spelled));
  }
}

bool ProfileFile::Rename(const std::vector<std::pair<std::string, std::string>>& renames) {
  // A name is written as it is read, without outer blanks, and must not read
  // back as another line or end its header early.
  std::vector<std::string_view> from;
  for (const auto& [old, name] : renames) {
    if (HoldsLineEnd(name) || name.find(']') != std::string::npos) return false;
    from.push_back(Trim(old));
  }
  const NameIndex renamed(std::move(from));
  newNames_.reserve(newNames_.size() + renames.size());
  for (Section& section : sections_) {
    if (section.removed) continue;
    const std::size_t found = renamed.Find(NameOf(section), section.hash);
    if (found != kNone) RenameSection(section, Trim(renames[found].second));
  }
  Reindex();
  return true;
}

bool ProfileFile::RenameAt(const std::vector<std::pair<std::size_t, std::string>>& renames) {
  for (const auto& [at, name] : renames)
    if (HoldsLineEnd(name) || name.find(']') != std::string::npos) return false;
  // One pass: the file's own sections lie in file order, and so do renames.
  std::vector<Section*> found;
  std::size_t next = 0;
  for (Section& section : sections_) {
    if (next == renames.size()) break;
    if (section.nameAt == kNone || section.removed || section.headerBegin != renames[next].first) continue;
    found.push_back(&section);
    ++next;
  }
  if (found.size() != renames.size()) return false;
  for (std::size_t i = 0; i < found.size(); ++i) RenameSection(*found[i], Trim(renames[i].second));
  Reindex();
  return true;
}

std::vector<std::string_view> ProfileFile::Pieces(std::deque<std::string>& formed) const {
  // Edits that fall inside the original bytes, in file order.
  struct Patch {
    std::size_t at;
    std::size_t resume;
    const std::string* value;  // a new value or name, nothing for a removed section, or null for added keys
    const Edit* edit;
  };
  static const std::string kNothing;
  std::vector<Patch> patches;
  for (const Section& section : sections_) {
    if (section.nameAt == kNone) continue;
    if (section.removed)
      patches.push_back({section.headerBegin, BodyEnd(section), &kNothing, nullptr});
    else if (section.renamed >= 0)
      patches.push_back({section.nameAt, section.nameAt + section.nameSize,
                         &newNames_[static_cast<std::size_t>(section.renamed)], nullptr});
  }
  for (const Edit& edit : edits_) {
    if (edit.appended || sections_[edit.section].removed) continue;
    for (const auto& [at, value] : edit.values)
      patches.push_back({at, ContentEnd(bytes_, at), &value, &edit});
    if (!edit.added.empty()) patches.push_back({edit.insertAt, edit.insertAt, nullptr, &edit});
  }
  // At one place, what is added goes before what is replaced. Renamed and
  // removed sections come in file order already.
  const auto inOrder = [](const Patch& a, const Patch& b) {
    return a.at != b.at ? a.at < b.at : a.resume < b.resume;
  };
  if (!std::is_sorted(patches.begin(), patches.end(), inOrder))
    std::stable_sort(patches.begin(), patches.end(), inOrder);

  const std::size_t markSize = std::string_view(bytes_).substr(0, 3) == kUtf8Mark ? kUtf8Mark.size() : 0;
  std::vector<std::string_view> pieces;
  pieces.reserve(patches.size() * 2 + 2);
  std::size_t written = 0;
  char last = '\n';
  auto emit = [&](std::string_view piece) {
    if (piece.empty()) return;
    written += piece.size();
    last = piece.back();
    pieces.push_back(piece);
  };
  // Added lines always start on a line of their own, and go out in one piece.
  // A CR that the file's next byte, an LF, would turn into one line end with
  // it becomes CRLF, so that no line of the file is swallowed.
  auto emitLines = [&](std::string text, const Edit& edit, std::size_t next) {
    if (written > markSize && !IsLineEnd(last)) text.insert(0, lineEnd_);
    if (edit.verbatim)
      for (const std::string& line : edit.lines) text.append(line).append(lineEnd_);
    else
      for (const auto& [key, value] : edit.added) text.append(key).append("=").append(value).append(lineEnd_);
    if (!text.empty() && text.back() == '\r' && next < bytes_.size() && bytes_[next] == '\n') text += '\n';
    emit(formed.emplace_back(std::move(text)));
  };

  const std::string_view original(bytes_);
  std::size_t pos = 0;
  for (const Patch& patch : patches) {
    emit(original.substr(pos, patch.at - pos));
    if (patch.value != nullptr)
      emit(*patch.value);
    else
      emitLines({}, *patch.edit, patch.at);
    pos = patch.resume;
  }
  emit(original.substr(pos));
  for (const Edit& edit : edits_)
    if (edit.appended && !sections_[edit.section].removed)
      emitLines("[" + edit.name + "]" + lineEnd_, edit, kNone);
  return pieces;
}

bool ProfileFile::WriteTo(const Sink& sink) const {
  std::deque<std::string> formed;
  for (const std::string_view piece : Pieces(formed))
    if (!sink(piece)) return false;
  return true;
}

std::string ProfileFile::Contents() const {
  std::string contents;
  contents.reserve(bytes_.size());
  WriteTo([&contents](std::string_view piece) { return contents.append(piece), true; });
  return contents;
}

std::vector<ProfileFile::KeyLine> ProfileFile::KeyLinesOf(const Section& section) const {
  std::vector<KeyLine> keys;
  RawKeyLine line;
  for (std::size_t pos = BodyBegin(section), bodyEnd = BodyEnd(section); NextKeyLine(pos, bodyEnd, line);) {
    const std::string_view raw(bytes_.data() + line.equals + 1, line.end - line.equals - 1);
    keys.push_back({line.name, ParseValue(raw), raw, line.at});
  }
  return keys;
}

void ProfileFile::Outline(const SectionVisit& visit, bool withKeys) const {
  for (std::size_t index = 0; index < sections_.size(); ++index) {
    // Each name lies in the file far from the last: fetched a few early.
    constexpr std::size_t kAhead = 8;
    if (index + kAhead < sections_.size() && sections_[index + kAhead].nameAt != kNone)
      __builtin_prefetch(bytes_.data() + sections_[index + kAhead].nameAt);
    const Section& section = sections_[index];
    if (section.nameAt == kNone) continue;  // added by an edit
    visit({std::string_view(bytes_).substr(section.nameAt, section.nameSize), section.headerBegin,
           section.found, withKeys ? KeyLinesOf(section) : std::vector<KeyLine>()});
  }
}

std::vector<ProfileFile::KeyLine> ProfileFile::KeysOf(std::string_view section) const {
  const Section* found = FindSection(section);
  return found == nullptr || found->nameAt == kNone ? std::vector<KeyLine>() : KeyLinesOf(*found);
}

std::vector<std::size_t> ProfileFile::HeadersOf(std::string_view section) const {
  section = Trim(section);
  const std::uint32_t hash = HashNoCase(section);
  std::vector<std::size_t> headers;
  for (const Section& candidate : sections_)
    if (candidate.nameAt != kNone && candidate.hash == hash &&
        EqualsNoCase(std::string_view(bytes_).substr(candidate.nameAt, candidate.nameSize), section))
      headers.push_back(candidate.headerBegin);
  return headers;
}

std::size_t ProfileFile::LineAt(std::size_t at) const {
  const bool ahead = at >= countedTo_;
  std::size_t from = countedTo_;
  std::size_t line = countedLine_;
  if (!ahead) {
    const std::size_t mark =
        static_cast<std::size_t>(std::upper_bound(lineMarks_.begin(), lineMarks_.end(), at) -
                                 lineMarks_.begin()) -
        1;
    from = lineMarks_[mark];
    line = 1 + mark * kLineMark;
  }
  for (;;) {
    const std::size_t end = ContentEnd(bytes_, from);
    const std::size_t next = NextLine(bytes_, end);
    if (end >= at || next > at || next == from) break;
    from = next;
    ++line;
    if (ahead && (line - 1) % kLineMark == 0) lineMarks_.push_back(from);
  }
  if (ahead) {
    countedTo_ = from;
    countedLine_ = line;
  }
  return line;
}

std::size_t ProfileFile::HeaderOf(std::string_view section) const {
  const Section* found = FindSection(section);
  return found == nullptr ? kNone : found->headerBegin;
}
