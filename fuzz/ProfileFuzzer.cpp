// Arbitrary files and arbitrary reads and writes through the profile layer.
// An input is the file's bytes, then a line "%%", then one operation a line:
//   R<tab>section<tab>key   or   W<tab>section<tab>key<tab>value
// and, applied after those as one removal and one renaming,
//   D<tab>section           or   M<tab>section<tab>new name
// and a line L to make the same edits, besides, through the layer on a file
// padded past the size that the layer maps, as a large aircraft is edited.
// Checked on every input: a read sees the write before it; without D and M
// lines, the written file keeps every byte outside the lines that were
// written; with D or M lines alone, as uninstall edits, the written file is
// the original without the removed sections and with the renamed ones'
// names changed between their brackets, every other byte kept; a removed
// section reads as empty unless a renaming took its name; the written file
// read again gives the values that the edited one gave; and the large file
// committed holds what the edits in memory give.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ProfileFile.h"
#include "ProfileLayer.h"

namespace {

struct Operation {
  bool write;
  std::string section, key, value;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// What a value reads as, written out again here so as not to trust the layer.
std::string_view Expected(std::string_view value) {
  value = Trim(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

bool SameName(std::string_view a, std::string_view b) {
  a = Trim(a);
  b = Trim(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

void Fail() { std::abort(); }

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (std::size_t at = 0;;) {
    const std::size_t next = text.find(separator, at);
    parts.emplace_back(text.substr(at, next - at));
    if (next == std::string_view::npos) return parts;
    at = next + 1;
  }
}

struct Line {
  std::string_view text;
  std::string_view end;
};

std::vector<Line> Lines(std::string_view bytes) {
  std::vector<Line> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    std::size_t next = end;
    if (next < bytes.size())
      next += (bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n') ? 2 : 1;
    lines.push_back({bytes.substr(at, end - at), bytes.substr(end, next - end)});
    at = next;
  }
  return lines;
}

// Checks that edited is original with only these changes: values behind the
// '=' of written keys replaced, lines of written keys and sections added, and
// a line end put behind an unterminated last line.
void CheckKeptBytes(std::string_view original, std::string_view edited, const std::vector<Operation>& ops) {
  // A byte-order mark stays in front; after a bare one, added lines follow it directly.
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (original.substr(0, 3) == kMark) {
    if (edited.substr(0, 3) != kMark) Fail();
    original.remove_prefix(3);
    edited.remove_prefix(3);
  }
  std::string_view rest = edited;
  // An added line: a written section's header, or a written key with the
  // spelling of its first write and the value of any write of it.
  auto isAdded = [&](std::string_view& at) {
    const std::size_t end = at.find_first_of("\r\n");
    if (end == std::string_view::npos) return false;
    const std::string_view line = at.substr(0, end);
    const std::size_t eq = line.find('=');
    bool known = false;
    for (const Operation& spelled : ops) {
      if (line == "[" + std::string(Trim(spelled.section)) + "]") known = true;
      if (eq == std::string_view::npos || line.substr(0, eq) != Trim(spelled.key)) continue;
      for (const Operation& valued : ops)
        if (SameName(valued.key, spelled.key) && line.substr(eq + 1) == valued.value) known = true;
    }
    if (!known) return false;
    at.remove_prefix(end + ((at[end] == '\r' && end + 1 < at.size() && at[end + 1] == '\n') ? 2 : 1));
    return true;
  };
  const std::vector<Line> lines = Lines(original);
  for (const Line& line : lines) {
    for (;;) {
      // An unterminated last line must end where the file or a line ends.
      const std::string whole = std::string(line.text) + std::string(line.end);
      auto endsThere = [&](std::size_t length) {
        return !line.end.empty() || rest.size() == length || rest[length] == '\r' || rest[length] == '\n';
      };
      if (rest.substr(0, whole.size()) == whole && endsThere(whole.size())) {
        rest.remove_prefix(whole.size());
        break;
      }
      // A key line whose value was written keeps all up to the value.
      const std::size_t eq = line.text.find('=');
      if (eq != std::string_view::npos) {
        std::size_t valueAt = eq + 1;
        while (valueAt < line.text.size() && IsBlank(line.text[valueAt])) ++valueAt;
        const std::string_view prefix = line.text.substr(0, valueAt);
        bool replaced = false;
        for (const Operation& op : ops) {
          if (!op.write || !SameName(op.key, line.text.substr(0, eq))) continue;
          const std::string now = std::string(prefix) + op.value;
          if (rest.substr(0, now.size()) != now) continue;
          const std::string_view after = rest.substr(now.size());
          if (after.substr(0, line.end.size()) == line.end && endsThere(now.size())) {
            rest = after.substr(line.end.size());
            replaced = true;
            break;
          }
        }
        if (replaced) break;
      }
      if (!isAdded(rest)) Fail();
    }
  }
  // The end: possibly a line end for an unterminated last line, then added lines.
  if (!lines.empty() && lines.back().end.empty() && !rest.empty() && (rest[0] == '\r' || rest[0] == '\n'))
    rest.remove_prefix(rest.substr(0, 2) == "\r\n" ? 2 : 1);
  while (!rest.empty())
    if (!isAdded(rest)) Fail();
}

// The name of a header line, as the layer takes it: a line whose first
// character other than a blank is '[', the name up to the first ']' (or the
// line's end), blanks around it dropped; false for any other line.
bool HeaderName(std::string_view line, std::size_t& nameAt, std::size_t& nameEnd) {
  std::size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  if (at == line.size() || line[at] != '[') return false;
  std::size_t end = line.find(']', at + 1);
  if (end == std::string_view::npos) end = line.size();
  nameAt = at + 1;
  while (nameAt < end && IsBlank(line[nameAt])) ++nameAt;
  nameEnd = end;
  while (nameEnd > nameAt && IsBlank(line[nameEnd - 1])) --nameEnd;
  return true;
}

// Checks that edited is original with whole sections of a removed name taken
// out (header to the next header) and the headers of renamed sections
// changed between the name's first and last letter alone.
void CheckRemovedAndRenamed(std::string_view original, std::string_view edited,
                            const std::vector<std::string>& removed,
                            const std::vector<std::pair<std::string, std::string>>& renamed) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (original.substr(0, 3) == kMark) {
    if (edited.substr(0, 3) != kMark) Fail();
    original.remove_prefix(3);
    edited.remove_prefix(3);
  }
  bool inRemoved = false;
  for (const Line& line : Lines(original)) {
    std::size_t nameAt = 0, nameEnd = 0;
    const bool header = HeaderName(line.text, nameAt, nameEnd);
    const std::string_view name = header ? line.text.substr(nameAt, nameEnd - nameAt) : std::string_view();
    if (header) {
      inRemoved = false;
      for (const std::string& gone : removed) inRemoved = inRemoved || SameName(gone, name);
    }
    if (inRemoved) continue;
    const std::pair<std::string, std::string>* rename = nullptr;
    for (const auto& pair : renamed)
      if (header && rename == nullptr && SameName(pair.first, name)) rename = &pair;
    if (rename == nullptr) {
      const std::string whole = std::string(line.text) + std::string(line.end);
      if (edited.substr(0, whole.size()) != whole) Fail();
      edited.remove_prefix(whole.size());
      continue;
    }
    const std::string_view before = line.text.substr(0, nameAt);
    const std::string_view after = line.text.substr(nameEnd);
    const std::string_view to = Trim(rename->second);
    if (edited.substr(0, before.size()) != before || !SameName(edited.substr(before.size(), to.size()), to))
      Fail();
    edited.remove_prefix(before.size() + to.size());
    const std::string rest = std::string(after) + std::string(line.end);
    if (edited.substr(0, rest.size()) != rest) Fail();
    edited.remove_prefix(rest.size());
  }
  if (!edited.empty()) Fail();
}

// A file of this process's own for the edits through the layer.
const std::string& ScratchFile() {
  static const std::string path = [] {
    char name[] = "/tmp/profile-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
}

// The edits made in memory and through the layer on a file padded past the
// size that the layer maps: committed, the file holds what memory holds.
void CheckLargeCommit(const std::string& original, const std::vector<Operation>& ops,
                      const std::vector<std::string>& removed,
                      const std::vector<std::pair<std::string, std::string>>& renamed) {
  // The layer's calls take names as C strings, which end at a NUL.
  const auto holdsNul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
  for (const Operation& op : ops)
    if (holdsNul(op.section) || holdsNul(op.key) || holdsNul(op.value)) return;
  for (const std::string& name : removed)
    if (holdsNul(name)) return;
  for (const auto& [from, to] : renamed)
    if (holdsNul(from) || holdsNul(to)) return;
  const std::string padded = original + "\n;" + std::string(70000, 'x') + "\n";
  const char* const path = ScratchFile().c_str();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << padded;
  }
  if (Layer::OpenProfile(path, true) != ProfileStatus::Ok) return;  // not 8-bit text: never written
  ProfileFile expected(padded);
  for (const Operation& op : ops)
    if (op.write && expected.Write(op.section, op.key, op.value) !=
                        Layer::WriteProfileValue(op.section.c_str(), op.key.c_str(), op.value.c_str(), path))
      Fail();
  if (!removed.empty()) {
    expected.Remove(removed);
    if (!Layer::RemoveProfileSections(removed, path)) Fail();
  }
  if (!renamed.empty() && expected.Rename(renamed) != Layer::RenameProfileSections(renamed, path)) Fail();
  if (Layer::CommitProfile(path) != ProfileStatus::Ok) Fail();
  std::ifstream in(path, std::ios::binary);
  const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (committed != expected.Contents()) Fail();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find("\n%%\n");
  const std::string original(input.substr(0, split));
  std::vector<Operation> ops;
  std::vector<std::string> removed;
  std::vector<std::pair<std::string, std::string>> renamed;
  bool large = false;
  if (split != std::string_view::npos) {
    for (const std::string& line : Split(input.substr(split + 4), '\n')) {
      const std::vector<std::string> fields = Split(line, '\t');
      if (fields.size() == 1 && fields[0] == "L") large = true;
      if (fields.size() == 2 && fields[0] == "D") removed.push_back(fields[1]);
      if (fields.size() == 3 && fields[0] == "M") renamed.emplace_back(fields[1], fields[2]);
      if (fields.size() == 3 && fields[0] == "R") ops.push_back({false, fields[1], fields[2], ""});
      if (fields.size() == 4 && fields[0] == "W") ops.push_back({true, fields[1], fields[2], fields[3]});
    }
  } else {
    ops = {{true, "fltsim.1", "title", "Jet"},
           {false, "fltsim.1", "title", ""},
           {false, "fltsim.0", "title", ""}};
  }

  ProfileFile profile(original);
  std::vector<Operation> written;
  for (const Operation& op : ops) {
    if (!op.write) {
      profile.Read(op.section, op.key);
      continue;
    }
    if (!profile.Write(op.section, op.key, op.value)) continue;
    written.push_back(op);
    if (profile.Read(op.section, op.key) != Expected(op.value)) Fail();
  }

  if (!removed.empty()) profile.Remove(removed);
  if (!renamed.empty() && !profile.Rename(renamed)) renamed.clear();
  const auto takenByRenaming = [&](const std::string& name) {
    for (const auto& [from, to] : renamed)
      if (SameName(to, name)) return true;
    return false;
  };
  for (const std::string& name : removed)
    for (const Operation& op : ops)
      if (SameName(op.section, name) && !takenByRenaming(name) && !profile.Read(op.section, op.key).empty())
        Fail();

  const std::string edited = profile.Contents();
  if (removed.empty() && renamed.empty()) CheckKeptBytes(original, edited, written);
  // Renames whose old names differ, as uninstall's always do.
  bool distinct = true;
  for (std::size_t i = 0; i < renamed.size(); ++i)
    for (std::size_t j = 0; j < i; ++j) distinct = distinct && !SameName(renamed[i].first, renamed[j].first);
  if (written.empty() && distinct && !(removed.empty() && renamed.empty()))
    CheckRemovedAndRenamed(original, edited, removed, renamed);
  if (large) CheckLargeCommit(original, ops, removed, renamed);
  const ProfileFile reread(edited);
  for (const Operation& op : ops)
    if (reread.Read(op.section, op.key) != profile.Read(op.section, op.key)) Fail();
  for (const auto& [from, to] : renamed)
    for (const Operation& op : ops)
      if (reread.Read(to, op.key) != profile.Read(to, op.key)) Fail();
  return 0;
}
