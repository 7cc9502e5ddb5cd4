#include "FolderNames.h"

#include <algorithm>
#include <utility>

#include "FileAccess.h"
#include "Paths.h"
#include "ProfileText.h"
#include "TextEncoding.h"

namespace {

// A letter in upper case, as Windows folds case when it compares file
// names: the letters of Latin (with its extensions), Greek and Cyrillic;
// every other character stands for itself.
char32_t UpperLetter(char32_t c) {
  const auto paired = [c](char32_t first, char32_t last, bool upperEven) {
    return c >= first && c <= last && (c % 2 == 0) != upperEven;
  };
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  if (paired(0x100, 0x137, true) || paired(0x14A, 0x177, true) || paired(0x1E00, 0x1E95, true) ||
      paired(0x1EA0, 0x1EFF, true) || paired(0x460, 0x481, true) || paired(0x48A, 0x4BF, true) ||
      paired(0x4D0, 0x52F, true))
    return c - 1;
  if (paired(0x139, 0x148, false) || paired(0x179, 0x17E, false) || paired(0x4C1, 0x4CE, false)) return c - 1;
  if (c == 0x192) return 0x191;
  if ((c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) || (c >= 0x430 && c <= 0x44F)) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 37;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 63;
  return c;
}

}  // namespace

std::u32string FoldedFileName(std::string_view name, TextEncoding encoding) {
  const std::string text = encoding == TextEncoding::Utf8
                               ? std::string(name)
                               : ConvertText(std::string(name), TextEncoding::CodePage, TextEncoding::Utf8);
  std::u32string folded;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : Utf8SequenceAt(text, i);
    if (length == 0) {
      folded += static_cast<char32_t>(0x110000 + lead);
      ++i;
      continue;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    folded += UpperLetter(c);
    i += length;
  }
  return folded;
}

std::vector<std::u32string> SoughtName(std::string_view name, TextEncoding encoding) {
  std::vector<std::u32string> forms{FoldedFileName(name, encoding)};
  if (encoding == TextEncoding::Utf8) forms.push_back(FoldedFileName(name, TextEncoding::CodePage));
  return forms;
}

// The entry of entries that the simulator finds under sought, without
// regard to case, as Windows finds it: a name as the system lists it is
// UTF-8 where its bytes read as UTF-8 (Linux, or a Windows whose code page
// is UTF-8), and 8-bit text in the code page otherwise.
const FolderEntry* Find(const std::vector<FolderEntry>& entries, const std::vector<std::u32string>& sought,
                        bool isFolder) {
  for (const FolderEntry& entry : entries) {
    if (entry.isFolder != isFolder) continue;
    const std::u32string name = FoldedFileName(entry.name, ClassifyText(entry.name));
    if (std::find(sought.begin(), sought.end(), name) != sought.end()) return &entry;
  }
  return nullptr;
}

const FolderEntry* FindPlain(const std::vector<FolderEntry>& entries, std::string_view name, bool isFolder) {
  return Find(entries, {FoldedFileName(name, TextEncoding::Utf8)}, isFolder);
}

// A listing of a few names, as most texture folders are, is searched name
// by name: an index of its own would cost more than it saves, and an AI
// package's aircraft holds thousands of such folders.
constexpr std::size_t kIndexedFrom = 16;

Listing::Listing(std::vector<FolderEntry> entries) : entries_(std::move(entries)) {
  if (entries_.size() < kIndexedFrom) return;
  byName_.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Firsts& firsts = byName_[FoldedFileName(entries_[i].name, ClassifyText(entries_[i].name))];
    std::size_t& first = entries_[i].isFolder ? firsts.folder : firsts.file;
    first = std::min(first, i);
  }
}

const FolderEntry* Listing::Find(const std::vector<std::u32string>& sought, bool isFolder) const {
  if (entries_.size() < kIndexedFrom) return ::Find(entries_, sought, isFolder);
  std::size_t first = SIZE_MAX;
  for (const std::u32string& name : sought)
    if (const auto found = byName_.find(name); found != byName_.end())
      first = std::min(first, isFolder ? found->second.folder : found->second.file);
  return first == SIZE_MAX ? nullptr : &entries_[first];
}

Spelling SpellingIn(const std::vector<FolderEntry>& entries, const std::string& name, std::string& spelled) {
  spelled = name;
  int others = 0;
  for (const FolderEntry& entry : entries) {
    if (entry.isFolder) continue;
    if (entry.name == name) {
      spelled = name;
      return Spelling::Exact;
    }
    if (EqualsNoCase(entry.name, name) && others++ == 0) spelled = entry.name;
  }
  if (others > 1) spelled = name;
  return others == 0 ? Spelling::Absent : others == 1 ? Spelling::Other : Spelling::Several;
}

Spelling FindSpelling(std::string& path) {
  FileSnapshot seen{};
  if (SnapshotFile(path.c_str(), seen)) return Spelling::Exact;
  const std::string folder = FolderOf(path);
  const std::string name = folder == "." ? path : path.substr(folder.size());
  std::vector<FolderEntry> entries;
  std::string spelled;
  if (!ListFolder(folder.c_str(), entries)) return Spelling::Absent;
  const Spelling spelling = SpellingIn(entries, name, spelled);
  path.replace(path.size() - name.size(), name.size(), spelled);
  return spelling;
}
