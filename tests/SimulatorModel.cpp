// The simulator's reading of an aircraft's folder, rule by rule as
// check.md gives them ("Why doesn't my livery show?", "How values are
// read") and as aircraft-cfg.md gives setup's entries.
#include "SimulatorModel.h"

#include <algorithm>
#include <set>

#include "ProfileFile.h"

namespace {

// ---- Names, as Windows compares them --------------------------------------

// The code points of UTF-8 text; a byte that starts no sequence stands for
// itself.
std::u32string CodePoints(const std::string& text) {
  std::u32string points;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t point = more == 0 ? c : c & (0x3F >> more);
    for (int k = 1; k <= more && i + k < text.size(); ++k)
      point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    points += point;
    i += 1 + more;
  }
  return points;
}

// Without regard to case, for the Latin letters beyond ASCII too (été finds
// ÉTÉ), as check.md says the simulator finds a name.
std::u32string Folded(const std::string& utf8) {
  std::u32string points = CodePoints(utf8);
  for (char32_t& c : points) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 0x20;
    else if (c == 0x160 || c == 0x152 || c == 0x17D) c += 1;
    else if (c == 0x178) c = 0xFF;
  }
  return points;
}

std::string LowerAsciiOf(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool SameNoCase(const std::string& a, const std::string& b) { return LowerAsciiOf(a) == LowerAsciiOf(b); }

bool EndsNoCase(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && SameNoCase(text.substr(text.size() - end.size()), end);
}

// ---- Encodings ---------------------------------------------------------------

bool IsUtf8(const std::string& bytes) {
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return true;
  bool high = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) continue;
    high = true;
    const int more = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 ? (c < 0xF0 ? 2 : -1) : c >= 0xC2 ? 1 : -1;
    if (more < 0 || i + more >= bytes.size()) return false;
    for (int k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += more;
  }
  return high;
}

// Code page 1252 into UTF-8: the Latin-1 half as it stands, and the few
// letters of 0x80-0x9F that the generator writes.
std::string FromCodePage(const std::string& bytes) {
  static const std::map<unsigned char, char32_t> kHigh{{0x8A, 0x160}, {0x8C, 0x152}, {0x8E, 0x17D},
                                                       {0x9A, 0x161}, {0x9C, 0x153}, {0x9E, 0x17E},
                                                       {0x9F, 0x178}, {0x80, 0x20AC}};
  std::string utf8;
  for (const char byte : bytes) {
    const unsigned char c = static_cast<unsigned char>(byte);
    char32_t point = c;
    if (c >= 0x80 && c < 0xA0) point = kHigh.count(c) != 0 ? kHigh.at(c) : 0xFFFD;
    if (point < 0x80) {
      utf8 += static_cast<char>(point);
    } else if (point < 0x800) {
      utf8 += static_cast<char>(0xC0 | point >> 6);
      utf8 += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | point >> 12);
      utf8 += static_cast<char>(0x80 | (point >> 6 & 0x3F));
      utf8 += static_cast<char>(0x80 | (point & 0x3F));
    }
  }
  return utf8;
}

// ---- Values --------------------------------------------------------------------

// A value as the simulator reads it, from what a profile read gives: a
// comment from ';' or "//" to the end dropped, then the blanks at its ends,
// then one pair of outer quotes.
std::string SimulatorValue(std::string value) {
  if (value.size() > 1023) value.resize(1023);
  value = value.substr(0, std::min(value.find(';'), value.find("//")));
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!value.empty() && blank(value.back())) value.pop_back();
  while (!value.empty() && blank(value.front())) value.erase(0, 1);
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  return value;
}

std::string Trimmed(std::string value) {
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
  return value;
}

// A value that is a path is never looked for.
bool IsPath(const std::string& value) { return value.find_first_of("\\/:") != std::string::npos; }

// "texture" and "Red": texture.Red; an empty value: the bare stem.
std::string FolderName(const std::string& stem, const std::string& value) {
  return value.empty() ? stem : stem + "." + value;
}

// The number of [fltsim.N]: plain decimal, no sign, no leading zero; -1
// for any other section.
int EntryNumber(const std::string& name) {
  if (name.size() < 8 || !SameNoCase(name.substr(0, 7), "fltsim.")) return -1;
  const std::string digits = name.substr(7);
  if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  if (digits.size() > 1 && digits[0] == '0') return -1;
  return std::stoi(digits);
}

// ---- Folders -------------------------------------------------------------------

struct Item {
  std::string name;
  bool folder;
};

std::vector<Item> Listing(const fs::path& folder) {
  std::vector<Item> items;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    items.push_back({entry.path().filename().string(), fs::is_directory(entry.path(), error)});
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
  return items;
}

// The name of folder's item that reads as one of the spellings, without
// regard to case; "" where none does.
std::string Find(const std::vector<Item>& items, const std::vector<std::string>& spellings, bool folder) {
  for (const Item& item : items)
    for (const std::string& spelling : spellings)
      if (item.folder == folder && Folded(item.name) == Folded(spelling)) return item.name;
  return "";
}

bool IsImage(const std::string& name) {
  if (LowerAsciiOf(name).rfind("thumbnail", 0) == 0) return false;  // the picture in the list
  for (const char* extension : {".bmp", ".dds", ".tga", ".png", ".jpg"})
    if (EndsNoCase(name, extension)) return true;
  return false;
}

bool HoldsImages(const std::vector<Item>& items) {
  return std::any_of(items.begin(), items.end(), [](const Item& i) { return !i.folder && IsImage(i.name); });
}

// ---- aircraft.cfg as the simulator reads it ------------------------------

struct Section {
  std::string name;
  std::size_t line;
  bool first;
  std::vector<std::pair<std::string, std::string>> keys;  // name, value as a read gives it
  std::vector<std::size_t> keyLines;
  std::vector<std::size_t> lengths;  // of each value, before a read cuts it
};

// The number, from 1, of the line at offset at: CRLF, LF and CR alone each
// end a line. Counted here, not taken from the layer, whose line marks the
// test holds too.
std::size_t LineOf(const std::string& bytes, std::size_t at) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < at && i < bytes.size(); ++i)
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) ++line;
  return line;
}

std::vector<Section> Sections(const std::string& bytes) {
  const ProfileFile profile(bytes);
  std::vector<Section> sections;
  profile.Outline([&](const ProfileFile::SectionLines& lines) {
    Section section{std::string(lines.name), LineOf(bytes, lines.at), lines.first, {}, {}, {}};
    for (const ProfileFile::KeyLine& key : lines.keys) {
      section.keys.emplace_back(std::string(key.name), std::string(key.value));
      section.keyLines.push_back(LineOf(bytes, key.at));
      section.lengths.push_back(key.value.size());
    }
    sections.push_back(std::move(section));
  });
  return sections;
}

// The first line of key in section: its value and line; the header's line
// and "" where the key is absent.
std::pair<std::string, std::size_t> KeyOf(const Section& section, const std::string& key) {
  for (std::size_t k = 0; k < section.keys.size(); ++k)
    if (SameNoCase(section.keys[k].first, key)) return {section.keys[k].second, section.keyLines[k]};
  return {"", section.line};
}

// What the simulator reads of one listed entry.
struct EntryRead {
  int number;
  const Section* section;
  std::string Value(const std::string& key) const { return SimulatorValue(KeyOf(*section, key).first); }
  std::size_t Line(const std::string& key) const { return KeyOf(*section, key).second; }
};

// ---- One aircraft ---------------------------------------------------------------

class AircraftReader {
 public:
  AircraftReader(const fs::path& folder, TitlesMet& titles)
      : folder_(folder), titles_(titles), items_(Listing(folder)) {
    config_ = folder / Find(items_, {"aircraft.cfg"}, false);
    const std::string bytes = ReadFile(config_);
    utf8_ = IsUtf8(bytes);
    sections_ = Sections(bytes);
    result_.folder = folder;
  }

  ModelAircraft Read() {
    ListEntries();
    for (const EntryRead& entry : entries_) {
      std::string fault;
      LongValues(entry, fault);
      FlightModel(entry, fault);
      Model(entry, fault);
      Texture(entry, fault);
      PanelAndSound(entry, fault);
      Title(entry, fault);
      result_.listed.push_back({entry.number, entry.Value("title"), entry.Value("texture"), fault});
    }
    Headers();
    for (const Item& item : items_) {
      if (!item.folder) {
        Packed(item.name);
        continue;
      }
      const std::string ini = Find(Listing(folder_ / item.name), {"livery.ini"}, false);
      if (!ini.empty())
        Livery(item.name, ini);
      else if (named_.count(item.name) == 0 && hidden_.count(item.name) == 0 && reached_.count(item.name) == 0)
        UnpackedTooDeep(item.name);
    }
    return result_;
  }

 private:
  void Say(const fs::path& file, std::size_t line, bool error, const std::string& why) {
    result_.findings.push_back({file.string(), line, error, why});
  }
  void SayCfg(std::size_t line, bool error, const std::string& why) { Say(config_, line, error, why); }

  // A value of the file, in UTF-8, in each of the readings that may find a
  // folder: a UTF-8 file may have been written in the code page.
  std::vector<std::string> Spellings(const std::string& value) const {
    if (!utf8_) return {FromCodePage(value)};
    return {value, FromCodePage(value)};
  }
  std::string FindHere(const std::string& name, bool folder) const {
    return Find(items_, Spellings(name), folder);
  }

  // Entries from [fltsim.0] up to the first number without a section; the
  // first section of a name is the one read. A section without a title
  // ends the list too, as setup takes its number for free: the reading that
  // says no more than the simulator may show.
  void ListEntries() {
    std::map<int, const Section*> byNumber;
    for (const Section& section : sections_)
      if (section.first && EntryNumber(section.name) >= 0 && !KeyOf(section, "title").first.empty())
        byNumber.emplace(EntryNumber(section.name), &section);
    while (byNumber.count(firstFree_) != 0) {
      entries_.push_back({firstFree_, byNumber.at(firstFree_)});
      ++firstFree_;
    }
    for (const EntryRead& entry : entries_) {
      const std::string texture = entry.Value("texture");
      if (!IsPath(texture)) {
        const std::string found = FindHere(FolderName("texture", texture), true);
        if (!found.empty()) named_.insert(found);
      }
      for (const char* key : {"panel", "sound"}) {
        const std::string value = entry.Value(key);
        if (!IsPath(value) && !FindHere(FolderName(key, value), true).empty()) someStands_.insert(key);
      }
    }
  }

  void LongValues(const EntryRead& entry, std::string& fault) {
    for (std::size_t k = 0; k < entry.section->keys.size(); ++k)
      if (entry.section->lengths[k] > 1023) {
        SayCfg(entry.section->keyLines[k], true, "a value longer than 1,023 characters");
        fault = "a value cut short";
      }
  }

  void FlightModel(const EntryRead& entry, std::string& fault) {
    const std::string sim = entry.Value("sim");
    if (sim.empty() || IsPath(sim) || !FindHere(sim + ".air", false).empty()) return;
    SayCfg(entry.Line("sim"), true, "no " + sim + ".air");
    fault = "no flight model";
  }

  // setup's 2D-only entry: its title ends in " 2D" and its model in "2D".
  static bool IsTwoDOnly(const EntryRead& entry) {
    return EndsNoCase(entry.Value("title"), " 2D") && EndsNoCase(entry.Value("model"), "2D");
  }

  void Model(const EntryRead& entry, std::string& fault) {
    const std::string model = entry.Value("model");
    if (IsPath(model)) return;
    const bool error = !IsTwoDOnly(entry);
    const std::size_t line = entry.Line("model");
    const std::string found = FindHere(FolderName("model", model), true);
    if (found.empty()) {
      SayCfg(line, error, "no folder " + FolderName("model", model));
      fault = "no model folder";
      return;
    }
    if (!lookedInto_.insert(found).second) return;  // said at the first entry that names it
    const std::vector<Item> inside = Listing(folder_ / found);
    const std::string cfg = Find(inside, {"model.cfg"}, false);
    if (cfg.empty()) {
      SayCfg(line, error, found + " holds no model.cfg");
      fault = "no model.cfg";
      return;
    }
    // A model file that is not there is said at the line of model.cfg that
    // names it.
    for (const Section& section : Sections(ReadFile(folder_ / found / cfg)))
      for (std::size_t k = 0; k < section.keys.size(); ++k) {
        const std::string& key = section.keys[k].first;
        if (!section.first || !SameNoCase(section.name, "models")) continue;
        if (!SameNoCase(key, "normal") && !SameNoCase(key, "exterior") && !SameNoCase(key, "interior")) continue;
        const std::string file = SimulatorValue(section.keys[k].second);
        if (file.empty() || IsPath(file)) continue;
        const std::string name = file.find('.') == std::string::npos ? file + ".mdl" : file;
        if (!Find(inside, {name}, false).empty()) continue;
        Say(folder_ / found / cfg, section.keyLines[k], error, "model.cfg names " + name + ", which is not there");
        fault = "no model file";
      }
  }

  // Where a fallback of a texture.cfg leads, seen from the texture folder:
  // 'o' out of the aircraft's folder or absolute (not looked at), 'f' a
  // folder that stands, 'm' missing.
  char Fallback(const std::string& texture, const std::string& value) {
    if (value.empty() || value[0] == '\\' || value[0] == '/' || (value.size() > 1 && value[1] == ':')) return 'o';
    std::vector<std::string> at{texture};  // the folders below the aircraft's
    std::string part;
    for (std::size_t i = 0; i <= value.size(); ++i) {
      if (i < value.size() && value[i] != '\\' && value[i] != '/') {
        part += value[i];
        continue;
      }
      if (part == "..") {
        if (at.empty()) return 'o';
        at.pop_back();
      } else if (!part.empty() && part != ".") {
        fs::path here = folder_;
        for (const std::string& name : at) here /= name;
        const std::string found = Find(Listing(here), Spellings(part), true);
        if (found.empty()) return 'm';
        at.push_back(found);
      }
      part.clear();
    }
    if (at.size() == 1) reached_.insert(at[0]);
    return 'f';
  }

  // A texture folder that stands, looked into: images of its own, or a
  // texture.cfg whose fallbacks give them. own: a livery's own folder.
  void LookIntoTextures(const std::string& texture, bool own, const fs::path& file, std::size_t line,
                        std::string& fault) {
    const std::vector<Item> inside = Listing(folder_ / texture);
    const bool images = HoldsImages(inside);
    const std::string cfg = Find(inside, {"texture.cfg"}, false);
    std::vector<char> leads;
    std::vector<std::size_t> lines;  // of each fallback in texture.cfg
    if (!cfg.empty())
      for (const Section& section : Sections(ReadFile(folder_ / texture / cfg)))
        for (std::size_t k = 0; k < section.keys.size(); ++k) {
          const std::string& key = section.keys[k].first;
          if (!section.first || !SameNoCase(section.name, "fltsim") || key.size() <= 9 ||
              !SameNoCase(key.substr(0, 9), "fallback."))
            continue;
          leads.push_back(Fallback(texture, SimulatorValue(section.keys[k].second)));
          lines.push_back(section.keyLines[k]);
        }
    // A texture.cfg without a fallback sends the simulator nowhere.
    if (leads.empty()) {
      if (images) return;
      Say(file, line, own, texture + " holds no image and no texture.cfg that sends it elsewhere");
      fault = "no textures";
      return;
    }
    for (std::size_t i = 0; i < leads.size(); ++i) {
      if (leads[i] != 'm') continue;
      bool otherGives = images;
      for (std::size_t j = 0; j < leads.size(); ++j) otherGives = otherGives || (j != i && leads[j] != 'm');
      if (otherGives) continue;  // a note: something else may give the textures
      // Said at the fallback's own line.
      Say(folder_ / texture / cfg, lines[i], own, texture + "'s texture.cfg falls back to a folder that is not there, and nothing else "
                                     "gives the textures");
      fault = "no textures";
    }
  }

  void Texture(const EntryRead& entry, std::string& fault) {
    const std::string texture = entry.Value("texture");
    if (IsPath(texture)) return;
    const std::string found = FindHere(FolderName("texture", texture), true);
    if (found.empty()) {
      // No texture given: the model's own paint may serve.
      if (texture.empty()) return;
      SayCfg(entry.Line("texture"), true, "no folder " + FolderName("texture", texture));
      fault = "no texture folder";
      return;
    }
    if (!lookedInto_.insert(found).second) return;
    const bool own = !Find(Listing(folder_ / found), {"livery.ini"}, false).empty();
    LookIntoTextures(found, own, config_, entry.Line("texture"), fault);
  }

  // A missing panel or sound folder matters only where the aircraft's
  // entries find one at all: AI aircraft have neither, and work.
  void PanelAndSound(const EntryRead& entry, std::string& fault) {
    for (const char* key : {"panel", "sound"}) {
      const std::string value = entry.Value(key);
      if (IsPath(value) || someStands_.count(key) == 0) continue;
      if (!FindHere(FolderName(key, value), true).empty()) continue;
      SayCfg(entry.Line(key), false, std::string("no folder ") + FolderName(key, value));
      fault = std::string("no ") + key;
    }
  }

  // A title given before, in this aircraft or another of the scope: the
  // simulator shows only one.
  void Title(const EntryRead& entry, std::string& fault) {
    const std::string title = entry.Value("title");
    const std::string folded = LowerAsciiOf(utf8_ ? title : FromCodePage(title));
    const auto [first, isNew] = titles_.emplace(folded, std::make_pair(config_.string(), entry.section->line));
    if (isNew) return;
    SayCfg(entry.section->line, false, "the title of " + first->second.first + ":" +
                                           std::to_string(first->second.second) + " again");
    fault = "a title shown once";
  }

  // Headers given twice; the entries past the gap, once, at the first.
  void Headers() {
    std::set<std::string> seen;
    bool gapSaid = false;
    for (const Section& section : sections_) {
      const int number = EntryNumber(section.name);
      if (number < 0) continue;
      if (!seen.insert(LowerAsciiOf(section.name)).second)
        SayCfg(section.line, false, "[" + section.name + "] given twice");
      if (!section.first || number <= firstFree_) continue;
      ++result_.neverShown;
      if (!gapSaid) SayCfg(section.line, false, "past the gap at [fltsim." + std::to_string(firstFree_) + "]");
      gapSaid = true;
      const std::string texture = SimulatorValue(KeyOf(section, "texture").first);
      if (!IsPath(texture)) {
        const std::string found = FindHere(FolderName("texture", texture), true);
        if (!found.empty() && named_.count(found) == 0) hidden_.insert(found);
      }
    }
  }

  // A .zip whose names hold livery.ini: a livery left packed.
  void Packed(const std::string& name) {
    if (!EndsNoCase(name, ".zip") || name.size() <= 4) return;
    if (LowerAsciiOf(ReadFile(folder_ / name)).find("livery.ini") == std::string::npos) return;
    Say(folder_ / name, 0, false, "a livery left packed");
  }

  // A folder one down whose folders hold a livery.ini: unpacked a level too
  // deep.
  void UnpackedTooDeep(const std::string& outer) {
    for (const Item& inner : Listing(folder_ / outer)) {
      if (!inner.folder) continue;
      const std::string ini = Find(Listing(folder_ / outer / inner.name), {"livery.ini"}, false);
      if (!ini.empty()) Say(folder_ / outer / inner.name / ini, 0, false, "unpacked a level too deep");
    }
  }

  // A livery's folder: its own textures where no entry looks at them, its
  // paint, and how setup's two entries stand in aircraft.cfg.
  void Livery(const std::string& name, const std::string& iniName) {
    const fs::path ini = folder_ / name / iniName;
    std::string unused;
    if (named_.count(name) == 0 && name.size() > 8 && SameNoCase(name.substr(0, 8), "texture."))
      LookIntoTextures(name, true, ini, 0, unused);
    // Without [fltsim.0], every value reads empty, as setup reads them.
    const Section none{"fltsim.0", 0, true, {}, {}, {}};
    const std::vector<Section> sections = Sections(ReadFile(ini));
    const Section* livery = &none;
    for (const Section& section : sections)
      if (section.first && SameNoCase(section.name, "fltsim.0")) livery = &section;
    OwnPaint(name, *livery, ini);
    result_.liveries.push_back({(folder_ / name).string(), Registration(*livery)});
    const Registered state = result_.liveries.back().state;
    if (state == Registered::InPart) Say(ini, 0, false, "registered in part");
  }

  // Its own folder holds images, but its texture names another that stands.
  void OwnPaint(const std::string& own, const Section& livery, const fs::path& ini) {
    if (own.size() <= 8 || !SameNoCase(own.substr(0, 8), "texture.") || !HoldsImages(Listing(folder_ / own)))
      return;
    const std::string texture = SimulatorValue(KeyOf(livery, "texture").first);
    if (IsPath(texture)) return;
    const std::string theirs = FindHere(FolderName("texture", texture), true);
    if (theirs.empty() || theirs == own) return;
    Say(ini, KeyOf(livery, "texture").second, false, "wears the paint of " + theirs);
  }

  // The 19 keys that setup writes, and the two variants' suffixes.
  Registered Registration(const Section& livery) {
    static const char* const kKeys[] = {"title",        "sim",         "model",
                                        "panel",        "sound",       "texture",
                                        "kb_checklists", "kb_reference", "atc_id",
                                        "atc_id_color", "atc_parking_types", "ui_manufacturer",
                                        "ui_type",      "ui_variation", "description",
                                        "atc_heavy",    "atc_airline",  "atc_flight_number",
                                        "visual_damage"};
    // setup walks the entries from [fltsim.0] up to the first free number;
    // a variant it does not find takes that number, and its walk goes on
    // past it, over the entries that stood beyond the gap.
    std::map<int, const Section*> walked;
    for (const Section& section : sections_)
      if (section.first && EntryNumber(section.name) >= 0 && !KeyOf(section, "title").first.empty())
        walked.emplace(EntryNumber(section.name), &section);
    int free = 0;
    while (walked.count(free) != 0) ++free;
    int found = 0;
    bool outOfDate = false;
    for (int variant = 0; variant < 2; ++variant) {
      std::map<std::string, std::string> wants;
      for (const char* key : kKeys) wants[key] = KeyOf(livery, key).first;
      wants["title"] += variant == 0 ? " Full" : " 2D";
      if (variant == 1) {
        wants["ui_type"] += " 2D only";
        wants["model"] += "2D";
      }
      bool in = false;
      for (int number = 0; number < free && !in; ++number) {
        const Section* entry = walked.count(number) != 0 ? walked.at(number) : nullptr;
        if (entry == nullptr || !SameNoCase(KeyOf(*entry, "title").first, wants["title"])) continue;
        in = true;
        ++found;
        // A value reads back without the blanks at its ends (an empty
        // ui_type gives " 2D only", read as "2D only").
        bool differs = false;
        for (const auto& [key, value] : wants) differs = differs || KeyOf(*entry, key).first != Trimmed(value);
        if (differs) SayCfg(entry->line, false, "out of date: " + wants["title"]);
        outOfDate = outOfDate || differs;
      }
      if (in) continue;
      walked.emplace(free, nullptr);
      while (walked.count(free) != 0) ++free;
    }
    if (found == 0) return Registered::Not;
    if (found < 2) return Registered::InPart;
    return outOfDate ? Registered::OutOfDate : Registered::Fully;
  }

  fs::path folder_;
  TitlesMet& titles_;
  std::vector<Item> items_;
  fs::path config_;
  bool utf8_ = false;
  std::vector<Section> sections_;
  std::vector<EntryRead> entries_;
  int firstFree_ = 0;
  std::set<std::string> named_;       // texture folders that listed entries name
  std::set<std::string> hidden_;      // that only entries past the gap name
  std::set<std::string> reached_;     // that a fallback leads into
  std::set<std::string> lookedInto_;  // model and texture folders, looked into once
  std::set<std::string> someStands_;  // "panel", "sound": some entry's folder stands
  ModelAircraft result_;
};

}  // namespace

const char* RegisteredWord(Registered state) {
  switch (state) {
    case Registered::Not: return "not registered";
    case Registered::InPart: return "registered in part";
    case Registered::OutOfDate: return "registered, out of date";
    case Registered::Fully: return "registered";
  }
  return "";
}

ModelAircraft ModelOfAircraft(const fs::path& folder, TitlesMet& titles) {
  return AircraftReader(folder, titles).Read();
}

std::vector<ModelAircraft> ModelOfScope(const fs::path& folder) {
  TitlesMet titles;
  if (!Find(Listing(folder), {"aircraft.cfg"}, false).empty()) return {ModelOfAircraft(folder, titles)};
  std::vector<ModelAircraft> all;
  for (const Item& item : Listing(folder))
    if (item.folder && !Find(Listing(folder / item.name), {"aircraft.cfg"}, false).empty())
      all.push_back(ModelOfAircraft(folder / item.name, titles));
  return all;
}
