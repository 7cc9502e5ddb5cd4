#include "AuthorEntries.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "CheckRules.h"
#include "FileAccess.h"
#include "FolderNames.h"
#include "LiveryRun.h"
#include "ProfileText.h"
#include "TextEncoding.h"

namespace author_entries {

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && EqualsNoCase(text.substr(text.size() - end.size()), end);
}

// The files of a folder that may hold an entry to paste: never the
// aircraft's own files, which the simulator reads for itself.
bool MayHoldEntries(std::string_view name) {
  static constexpr std::string_view kOwnFiles[] = {"aircraft.cfg", "sim.cfg",   "model.cfg", "texture.cfg",
                                                   "panel.cfg",    "sound.cfg", "livery.ini"};
  for (const std::string_view own : kOwnFiles)
    if (EqualsNoCase(name, own)) return false;
  return EndsWithNoCase(name, ".txt") || EndsWithNoCase(name, ".cfg") || EndsWithNoCase(name, ".ini");
}

bool IsKeyNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '-';
}

// "fltsim." and a number or a placeholder that stands for one.
bool IsEntryHeaderName(std::string_view name) {
  constexpr std::string_view kStart = "fltsim.";
  if (name.size() < kStart.size() || !EqualsNoCase(name.substr(0, kStart.size()), kStart)) return false;
  const std::string_view number = name.substr(kStart.size());
  if (number.empty()) return true;
  const bool digits = std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  // A name in braces or angle brackets, as a tool's template writes it:
  // {AIRCRAFT_INDEX}, <n>.
  if (number.size() > 2 &&
      ((number.front() == '{' && number.back() == '}') || (number.front() == '<' && number.back() == '>'))) {
    const std::string_view inner = number.substr(1, number.size() - 2);
    return std::all_of(inner.begin(), inner.end(), [](char c) { return IsKeyNameChar(c) || IsBlank(c); });
  }
  // A pack numbers its later entries from the first: X, X+1, X+2.
  const std::size_t plus = number.find('+');
  const std::string_view run = number.substr(0, plus);
  const std::string_view more = plus == std::string_view::npos ? std::string_view() : number.substr(plus + 1);
  const char first = run.empty() ? '\0' : LowerAscii(run.front());
  const bool placeholder =
      (first == 'x' || first == 'n' || first == '#' || first == '?' || first == '%') &&
      std::all_of(run.begin(), run.end(), [first](char c) { return LowerAscii(c) == first; }) &&
      (plus == std::string_view::npos ||
       (!more.empty() && std::all_of(more.begin(), more.end(), [](char c) { return c >= '0' && c <= '9'; })));
  return digits || placeholder;
}

enum class LineKind { Blank, Comment, Header, Key, Prose };

struct Line {
  std::string_view text;  // without its line end
  std::size_t number;     // from 1
};

LineKind KindOf(std::string_view text, std::string_view& name, std::string_view& raw) {
  const std::string_view trimmed = Trim(text);
  if (trimmed.empty()) return LineKind::Blank;
  if (trimmed.front() == ';' || trimmed.substr(0, 2) == "//") return LineKind::Comment;
  if (trimmed.front() == '[') {
    const std::string_view rest = trimmed.substr(1);
    name = Trim(rest.substr(0, rest.find(']')));
    return LineKind::Header;
  }
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return LineKind::Prose;
  name = Trim(text.substr(0, equals));
  if (name.empty() || !std::all_of(name.begin(), name.end(), IsKeyNameChar)) return LineKind::Prose;
  raw = text.substr(equals + 1);
  return LineKind::Key;
}

// A value as the simulator reads it: as a profile read gives it back, then
// its comment dropped.
std::string Read(std::string_view raw) {
  return std::string(SimulatorReading(ParseValue(raw).substr(0, check_rules::kReadLimit)));
}

// What tells two entries apart: their key lines in order, each name in
// small letters and its value as a profile read gives it, in UTF-8.
std::string Signature(const AuthorEntry& entry) {
  std::string signature;
  for (std::size_t i = 1; i < entry.lines.size(); ++i) {
    std::string_view name, raw;
    if (KindOf(entry.lines[i], name, raw) != LineKind::Key) continue;
    for (const char c : name) signature += LowerAscii(c);
    signature += '=';
    signature += ConvertText(std::string(ParseValue(raw).substr(0, check_rules::kReadLimit)), entry.encoding,
                             TextEncoding::Utf8);
    signature += '\n';
  }
  return signature;
}

// The entry that begins with its header at lines[at], its lines up to its
// last key line; at is left on the line where it ended.
bool ReadEntry(const std::vector<Line>& lines, std::size_t& at, AuthorEntry& entry) {
  const std::size_t header = at;
  std::size_t last = header;  // the last key line
  // The values that a caller holds against the aircraft, each the first of
  // its name, as a read finds it.
  static constexpr std::string_view kKeys[] = {"title", "texture", "sim", "model", "panel", "sound"};
  std::string* const values[] = {&entry.title, &entry.texture, &entry.sim,
                                 &entry.model, &entry.panel,   &entry.sound};
  bool seen[std::size(kKeys)] = {};
  for (++at; at < lines.size(); ++at) {
    std::string_view name, raw;
    const LineKind kind = KindOf(lines[at].text, name, raw);
    if (kind == LineKind::Header || kind == LineKind::Prose) break;
    if (kind != LineKind::Key) continue;
    last = at;
    for (std::size_t k = 0; k < std::size(kKeys); ++k) {
      if (seen[k] || !EqualsNoCase(name, kKeys[k])) continue;
      seen[k] = true;
      *values[k] = Read(raw);
    }
  }
  if (last == header) return false;
  entry.hasTexture = seen[1];
  entry.at.line = lines[header].number;
  for (std::size_t i = header; i <= last; ++i) entry.lines.emplace_back(lines[i].text);
  return true;
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder + kPathSeparator + name;
}

// The entries of the texts of folder, read in the order of their names;
// the texts that cannot be read go to unread.
void ReadTexts(const std::string& folder, std::vector<AuthorEntry>& entries,
               std::vector<std::string>& unread) {
  std::vector<FolderEntry> listed;
  if (!ListFolder(folder.c_str(), listed)) return;
  std::sort(listed.begin(), listed.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  for (const FolderEntry& file : listed) {
    if (file.isFolder || !MayHoldEntries(file.name)) continue;
    const std::string path = Joined(folder, file.name);
    FileSnapshot seen{};
    std::string bytes;
    // Its size is asked before it is read, and held again after: a file
    // may grow between the two.
    if (!SnapshotFile(path.c_str(), seen) || seen.size > kLargestText ||
        !ReadWholeFile(path.c_str(), bytes, seen) || bytes.size() > kLargestText || !IsEightBitText(bytes)) {
      unread.push_back(path);
      continue;
    }
    for (AuthorEntry& entry : EntriesInText(bytes)) {
      entry.at.file = path;
      entries.push_back(std::move(entry));
    }
  }
}

}  // namespace

std::vector<AuthorEntry> EntriesInText(std::string_view bytes) {
  const TextEncoding encoding = ClassifyText(bytes);
  if (StartsWithUtf8Mark(bytes)) bytes.remove_prefix(kUtf8Mark.size());
  // CR LF, LF and CR alone each end a line, as for the simulator.
  std::vector<Line> lines;
  for (std::size_t begin = 0, number = 1; begin < bytes.size(); ++number) {
    std::size_t end = bytes.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) end = bytes.size();
    lines.push_back({bytes.substr(begin, end - begin), number});
    begin = end;
    if (begin < bytes.size())
      begin += bytes[begin] == '\r' && begin + 1 < bytes.size() && bytes[begin + 1] == '\n' ? 2 : 1;
  }
  std::vector<AuthorEntry> entries;
  for (std::size_t at = 0; at < lines.size();) {
    std::string_view name, raw;
    if (KindOf(lines[at].text, name, raw) != LineKind::Header || !IsEntryHeaderName(name)) {
      ++at;
      continue;
    }
    AuthorEntry entry;
    entry.encoding = encoding;
    if (ReadEntry(lines, at, entry)) entries.push_back(std::move(entry));
  }
  return entries;
}

bool NamesFolder(const AuthorEntry& entry, std::string_view folderName) {
  if (!entry.hasTexture) return false;
  const std::string name = entry.texture.empty() ? std::string("texture") : "texture." + entry.texture;
  // Sought as the simulator seeks a value of aircraft.cfg in the text's
  // encoding, among a listing of the one folder.
  return Find({FolderEntry{std::string(folderName), true}}, SoughtName(name, entry.encoding), true) !=
         nullptr;
}

AuthorTexts::AuthorTexts(std::string aircraftFolder) : aircraftFolder_(std::move(aircraftFolder)) {
  ReadTexts(aircraftFolder_, entries_, unread_);
}

EntrySearch AuthorTexts::For(const std::string& folderName) const {
  EntrySearch search;
  std::vector<AuthorEntry> own;
  ReadTexts(Joined(aircraftFolder_, folderName), own, search.unread);
  search.unread.insert(search.unread.end(), unread_.begin(), unread_.end());

  std::vector<std::string> signatures;
  const auto take = [&](const AuthorEntry& entry) {
    if (!NamesFolder(entry, folderName)) return;
    std::string signature = Signature(entry);
    const auto same = std::find(signatures.begin(), signatures.end(), signature);
    if (same != signatures.end()) {
      search.entries[static_cast<std::size_t>(same - signatures.begin())].copies.push_back(entry.at);
      return;
    }
    signatures.push_back(std::move(signature));
    search.entries.push_back(entry);
  };
  for (const AuthorEntry& entry : own) take(entry);
  for (const AuthorEntry& entry : entries_) take(entry);

  if (search.entries.empty()) {
    search.outcome = Outcome::NoneFound;
  } else if (search.entries.size() == 1) {
    search.outcome = search.entries.front().title.empty() ? Outcome::NoTitle : Outcome::Found;
  } else {
    // One text that holds every one of the different entries, itself or a
    // copy: the user keeps one by deleting the others there.
    const auto holds = [](const AuthorEntry& entry, const std::string& file) {
      return entry.at.file == file || std::any_of(entry.copies.begin(), entry.copies.end(),
                                                  [&file](const Place& copy) { return copy.file == file; });
    };
    const AuthorEntry& first = search.entries.front();
    std::vector<std::string> files{first.at.file};
    for (const Place& copy : first.copies) files.push_back(copy.file);
    const bool oneText = std::any_of(files.begin(), files.end(), [&](const std::string& file) {
      return std::all_of(search.entries.begin(), search.entries.end(),
                         [&](const AuthorEntry& entry) { return holds(entry, file); });
    });
    search.outcome = oneText ? Outcome::TwiceInText : Outcome::DifferentTexts;
  }
  return search;
}

EntrySearch FindAuthorEntry(const std::string& aircraftFolder, const std::string& folderName) {
  return AuthorTexts(aircraftFolder).For(folderName);
}

}  // namespace author_entries
