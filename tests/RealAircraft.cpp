// The real aircraft of the shared folder, read and laid out by the tests'
// own reading of their files.
#include "RealAircraft.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

// Cuts the raw text at whichever of ';' or "//" comes first, trims spaces, tabs and CRs from both
// ends, then drops one pair of matching quotes. For example, "  'White'  ; quoted" becomes "
// 'White'  ", then "'White'", then "White".
std::string RealValue(std::string raw) {
  // If neither mark is present, both finds give npos and substr keeps the whole string. If only
  // one is present, min picks it, because npos is the largest value.
  raw = raw.substr(0, std::min(raw.find(';'), raw.find("//")));
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!raw.empty() && blank(raw.back())) raw.pop_back();
  while (!raw.empty() && blank(raw.front())) raw.erase(0, 1);
  // Only a pair of the same quote kind is stripped. A lone quote, or a value opened with '"' and
  // closed with '\'', is kept as it is.
  if (raw.size() >= 2 && (raw[0] == '"' || raw[0] == '\'') && raw.back() == raw[0])
    raw = raw.substr(1, raw.size() - 2);
  return raw;
}

// Each byte goes through unsigned char, so a byte above 127 never reaches tolower as a negative
// value.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Keys count only inside a section whose header is fltsim.<digits> in any case, and only the first
// time that header appears. headersTwice counts repeats of such fltsim headers only. The result
// starts at entry 0 and stops at the first number that is missing or untitled. For example, titled
// sections 0, 1 and 3 give two entries.
std::vector<RealEntry> RealEntries(const std::string& text, int& headersTwice) {
  std::map<int, RealEntry> sections;
  std::set<std::string> headers;
  headersTwice = 0;
  int current = -1;
  bool skipping = false;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // RealValue cuts a line that starts with ';' down to nothing, so trimmed being empty marks a
    // blank or comment line.
    const std::string trimmed = RealValue(line);  // empty for a comment line
    const std::size_t open = line.find_first_not_of(" \t");
    if (open != std::string::npos && line[open] == '[') {
      // The name is the text between '[' and the first ']'. With no ']', the length wraps and
      // substr takes the rest of the line.
      const std::string name = Lower(line.substr(open + 1, line.find(']') - open - 1));
      // A header seen before, of any name, turns skipping on for its whole section. Resetting
      // current also drops the keys of every section that is not fltsim.
      skipping = !headers.insert(name).second;
      current = -1;
      // "fltsim." alone, or followed by anything other than digits, is not an entry header.
      if (name.rfind("fltsim.", 0) == 0 && name.size() > 7 &&
          name.find_first_not_of("0123456789", 7) == std::string::npos) {
        if (skipping)
          ++headersTwice;
        else
          current = std::stoi(name.substr(7));
      }
      continue;
    }
    const std::size_t equals = line.find('=');
    if (current < 0 || skipping || equals == std::string::npos || trimmed.empty() || trimmed[0] == ';')
      continue;
    const std::string key = Lower(RealValue(line.substr(0, equals)));
    // The entry is created at its first key, so a keyless fltsim section never appears in sections
    // and ends the returned run at its number.
    RealEntry& entry = sections[current];
    const std::string value = RealValue(line.substr(equals + 1));
    // A key given twice in one section keeps its first value.
    if (entry.values.count(key) != 0) continue;  // a read sees the first
    entry.values[key] = value;
    if (key == "title") entry.title = value;
  }
  std::vector<RealEntry> read;
  // Numbering starts at 0 and stops at the first gap or the first empty title.
  for (int number = 0; sections.count(number) != 0 && !sections[number].title.empty(); ++number)
    read.push_back(sections[number]);
  return read;
}

// Creates, under folder, what each entry's values name: the sim's .air file, the model folder with
// model.cfg and its mdl, the texture folder with a dds, and the panel and sound folders. Any value
// holding '\', '/' or ':' counts as a path and is skipped. named("model", "") gives "model", and
// named("model", "2D") gives "model.2D".
void LayOut(const fs::path& folder, const std::vector<RealEntry>& entries) {
  const auto named = [](const char* stem, const std::string& value) {
    return value.empty() ? std::string(stem) : std::string(stem) + "." + value;
  };
  const auto isPath = [](const std::string& value) {
    return value.find_first_of("\\/:") != std::string::npos;
  };
  for (const RealEntry& entry : entries) {
    // A missing key reads as an empty string, the same as an empty value.
    const auto value = [&](const char* key) {
      const auto found = entry.values.find(key);
      return found == entry.values.end() ? std::string() : found->second;
    };
    if (!value("sim").empty() && !isPath(value("sim")))
      WriteFile(folder / (value("sim") + ".air"), "flight model");
    // The model folder is made even for an empty value; "model" is then used.
    if (!isPath(value("model"))) {
      const fs::path model = folder / named("model", value("model"));
      fs::create_directories(model);
      WriteFile(model / "model.cfg", "[models]\nnormal=placeholder\n");
      WriteFile(model / "placeholder.mdl", "model");
    }
    if (!value("texture").empty() && !isPath(value("texture"))) {
      fs::create_directories(folder / named("texture", value("texture")));
      WriteFile(folder / named("texture", value("texture")) / "placeholder.dds", "texture");
    }
    // An empty panel or sound value still makes the plain "panel" or "sound" folder.
    for (const char* stem : {"panel", "sound"})
      if (!isPath(value(stem))) fs::create_directories(folder / named(stem, value(stem)));
  }
}

// Three parent_path steps up from EXAMPLE_AIRCRAFT, then shared/realworld.
fs::path RealFiles() {
  return fs::path(EXAMPLE_AIRCRAFT).parent_path().parent_path().parent_path() / "shared" / "realworld";
}

// Only subfolders that hold an aircraft.cfg are listed. They are sorted so the order is fixed. A
// missing shared folder gives an empty list.
std::vector<fs::path> RealFolders() {
  std::vector<fs::path> folders;
  if (fs::is_directory(RealFiles()))
    for (const auto& item : fs::directory_iterator(RealFiles()))
      if (fs::exists(item.path() / "aircraft.cfg")) folders.push_back(item.path());
  std::sort(folders.begin(), folders.end());
  return folders;
}

// Copies the real aircraft.cfg unchanged into planes/<real folder's name> and lays out the folders
// its entries name. warnings is the repeated fltsim headers plus each repeat of a title among the
// read entries, compared after Lower.
RealAircraft LayOutReal(const fs::path& real, const fs::path& planes) {
  const std::string text = ReadFile(real / "aircraft.cfg");
  RealAircraft aircraft;
  aircraft.folder = planes / real.filename();
  aircraft.entries = RealEntries(text, aircraft.headersTwice);
  fs::create_directories(aircraft.folder);
  WriteFile(aircraft.folder / "aircraft.cfg", text);
  LayOut(aircraft.folder, aircraft.entries);
  std::map<std::string, int> own;
  aircraft.warnings = aircraft.headersTwice;
  for (const RealEntry& entry : aircraft.entries)
    if (own[Lower(entry.title)]++ > 0) ++aircraft.warnings;
  return aircraft;
}
