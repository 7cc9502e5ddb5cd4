// The aircraft folders of the model's test and the repair's, drawn from a
// seed. Each tree holds one aircraft, or a folder of two.
#include "AircraftGenerator.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The sizes a folder's listing is drawn at: few, and around sixteen, where
// check stops searching a listing name by name and indexes it.
constexpr int kListingSizes[] = {0, 1, 2, 3, 13, 14, 15, 16, 17, 18, 19, 24};

// Texture values, in UTF-8: plain, Western letters of both halves of code
// page 1252, empty (the bare folder "texture"), a path (never looked for).
const char* const kTextures[] = {"Blue", "Red", "\xC3\xA9t\xC3\xA9", "\xC5\xA0imon", "\xC3\x98st", "", "..\\Shared"};

// How texture.cfg's fallbacks lead: into the aircraft's folder to one that
// stands or not, out of it, or by an absolute path.
const char* const kFallbacks[] = {"..\\texture", "..\\TEXTURE.blue", "..\\texture.Gone", "..\\..\\..\\Texture",
                                  "C:\\Sim\\Texture"};

const char* const kWords[] = {"Alpha", "Bravo", "Cargo", "Delta", "Echo", "Foxtrot", "Golf", "Hotel"};

struct Draw {
  std::mt19937& random;
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&table)[N]) {
    return table[Below(static_cast<int>(N))];
  }
  // name with its ASCII letters in a case drawn for it.
  std::string Cased(std::string name) {
    const int how = Below(4);
    for (char& c : name) {
      const bool upper = how == 1 || (how == 2 && Chance(50));
      if (how != 0 && c >= 'a' && c <= 'z' && upper) c = static_cast<char>(c - 'a' + 'A');
      if (how == 3 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
  }
};

// UTF-8 into code page 1252, for the letters the generator writes.
std::string ToCodePage(const std::string& utf8) {
  static const std::map<std::string, char> kLetters{{"\xC5\xA0", '\x8A'}, {"\xC5\xA1", '\x9A'}};
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      bytes += utf8[i];
    } else if (c == 0xC3) {
      bytes += static_cast<char>(0xC0 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      bytes += kLetters.at(utf8.substr(i, 2));
      ++i;
    }
  }
  return bytes;
}

// One key line as people write them: spaced or not, quoted, a comment
// behind the value.
std::string KeyLine(Draw& d, const std::string& key, const std::string& value) {
  switch (d.Below(8)) {
    case 0: return key + " = " + value;
    case 1: return key + "=\"" + value + "\"";
    case 2: return key + " = \"" + value + "\" ; as painted";
    case 3: return key + "=" + value + " // note";
    case 4: return d.Cased(key) + "=" + value + "  ";
    default: return key + "=" + value;
  }
}

struct DrawnEntry {
  std::vector<std::pair<std::string, std::string>> keys;  // in UTF-8
  bool exact = false;  // written as setup writes it: key=value, nothing more
};

struct DrawnAircraft {
  std::string name;
  bool utf8;
  std::string eol;
  std::vector<DrawnEntry> entries;
};

// The entries of an aircraft, its folders and files.
class AircraftDraw {
 public:
  AircraftDraw(Draw& d, GeneratedTree& tree, const std::string& folder, std::vector<std::string>& titles)
      : d_(d), tree_(tree), folder_(folder), titles_(titles) {}

  void Make() {
    utf8_ = d_.Chance(50);
    eol_ = d_.Chance(50) ? "\r\n" : "\n";
    if (d_.Chance(90)) Put(d_.Cased("Jet.air"), "flight model");
    Models();
    const int entries = d_.Chance(5) ? 0 : 1 + d_.Below(5);
    for (int i = 0; i < entries; ++i) entries_.push_back(Entry());
    const int liveries = d_.Below(3);
    for (int i = 0; i < liveries; ++i) Livery(i);
    for (const auto& [texture, wanted] : textures_)
      if (wanted && d_.Chance(85)) TextureFolder(texture);
    for (const char* folder : {"panel", "sound"})
      if (d_.Chance(70)) Folder(d_.Cased(folder));
    Astray();
    Config();
    Pad();
  }

 private:
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) { tree_.files[Path(name)] = bytes; }
  void Folder(const std::string& name) { tree_.files[Path(name) + "/"] = ""; }

  // The model folders "model" and "model.Heavy", each in a case drawn, with
  // a model.cfg and its model, or missing one of them.
  void Models() {
    for (const std::string name : {"model", "model.Heavy"}) {
      if (d_.Chance(10)) continue;
      const std::string folder = d_.Cased(name);
      Folder(folder);
      if (d_.Chance(10)) continue;
      const char* const cfgs[] = {"[models]\nnormal=jet\n", "[Models]\r\nnormal = jet.mdl ; exterior\r\n",
                                  "[models]\nexterior=jet\ninterior=jet\n"};
      Put(folder + "/" + d_.Cased("model.cfg"), d_.Pick(cfgs));
      if (d_.Chance(90)) Put(folder + "/" + d_.Cased("jet.mdl"), "model");
    }
  }

  std::string Title() {
    if (!titles_.empty() && d_.Chance(12)) return d_.Cased(titles_[d_.Below(static_cast<int>(titles_.size()))]);
    const std::string title = std::string(d_.Pick(kWords)) + " " + std::to_string(titles_.size());
    titles_.push_back(title);
    return title;
  }

  DrawnEntry Entry() {
    DrawnEntry entry;
    entry.keys.push_back({"title", Title()});
    if (d_.Chance(90)) entry.keys.push_back({"sim", d_.Chance(95) ? "Jet" : "Ghost"});
    const char* const models[] = {"", "Heavy", "Heavy", "Ghost"};
    if (d_.Chance(90)) entry.keys.push_back({"model", d_.Pick(models)});
    const std::string texture = d_.Pick(kTextures);
    if (d_.Chance(90)) {
      entry.keys.push_back({"texture", texture});
      textures_[texture] = true;
    }
    for (const char* key : {"panel", "sound"})
      if (d_.Chance(70)) entry.keys.push_back({key, d_.Chance(90) ? "" : "Missing"});
    entry.keys.push_back({"ui_variation", d_.Pick(kWords)});
    if (d_.Chance(3)) entry.keys.push_back({"description", std::string(1100, 'x')});
    return entry;
  }

  // A livery's folder with its livery.ini, registered as drawn: not, in
  // full, one of its two entries only, or one of them out of date.
  void Livery(int number) {
    const std::string name = "Livery" + std::to_string(number);
    const std::string folder = "texture." + name;
    const bool otherPaint = d_.Chance(10);
    const std::vector<std::pair<std::string, std::string>> keys{
        {"title", folder_.substr(folder_.rfind('/') + 1) + " Skylark " + std::to_string(number)},
        {"sim", "Jet"},
        {"model", ""},
        {"panel", ""},
        {"sound", ""},
        {"texture", otherPaint ? "Blue" : name},
        {"ui_manufacturer", "Skylark"},
        {"ui_type", "Jet"},
        {"ui_variation", name},
        {"atc_id", "SKY0" + std::to_string(number)}};
    std::string ini;
    for (const auto& [key, value] : keys) ini += key + "=" + value + eol_;
    const char* const spellings[] = {"livery.ini", "Livery.ini", "LIVERY.INI"};
    Put(folder + "/" + d_.Pick(spellings), "[fltsim.0]" + eol_ + ini);
    if (otherPaint) textures_["Blue"] = true;
    if (d_.Chance(8))
      Put(folder + "/thumbnail.jpg", "picture");
    else
      Images(folder);
    const int state = d_.Below(5);  // 0 not, 1 fully, 2 full only, 3 2D only, 4 out of date
    if (state == 0) return;
    for (int variant = 0; variant < 2; ++variant) {
      if ((state == 2 && variant == 1) || (state == 3 && variant == 0)) continue;
      DrawnEntry entry;
      entry.exact = true;
      static const char* const kAll[] = {"title",        "sim",          "model",           "panel",
                                         "sound",        "texture",      "kb_checklists",   "kb_reference",
                                         "atc_id",       "atc_id_color", "atc_parking_types", "ui_manufacturer",
                                         "ui_type",      "ui_variation", "description",     "atc_heavy",
                                         "atc_airline",  "atc_flight_number", "visual_damage"};
      for (const char* key : kAll) {
        std::string value;
        for (const auto& [k, v] : keys)
          if (k == key) value = v;
        if (std::string(key) == "title") value += variant == 0 ? " Full" : " 2D";
        if (variant == 1 && std::string(key) == "ui_type") value += " 2D only";
        if (variant == 1 && std::string(key) == "model") value += "2D";
        if (state == 4 && variant == 1 && std::string(key) == "ui_variation") value = "Faded";
        entry.keys.push_back({key, value});
      }
      entries_.push_back(entry);
    }
    if (d_.Chance(30)) {
      Folder("model.2D");
      Put("model.2D/model.cfg", "[models]\nnormal=panel2d\n");
      Put("model.2D/panel2d.mdl", "model");
    }
  }

  // Images at one of the listing sizes, a thumbnail at times beside them.
  void Images(const std::string& folder) {
    const int count = d_.Pick(kListingSizes);
    for (int i = 0; i < count; ++i) Put(folder + "/" + d_.Cased("t" + std::to_string(i) + ".dds"), "image");
    if (d_.Chance(40)) Put(folder + "/thumbnail.jpg", "picture");
  }

  void TextureFolder(const std::string& texture) {
    if (texture.find('\\') != std::string::npos) return;
    const std::string folder = d_.Cased(texture.empty() ? "texture" : "texture." + texture);
    Folder(folder);
    Images(folder);
    if (d_.Chance(25)) {
      std::string cfg = "[fltsim]" + eol_;
      const int fallbacks = 1 + d_.Below(2);
      for (int i = 1; i <= fallbacks; ++i) cfg += "fallback." + std::to_string(i) + "=" + d_.Pick(kFallbacks) + eol_;
      Put(folder + "/" + d_.Cased("texture.cfg"), cfg);
    }
  }

  // Liveries unpacked a level too deep, and left packed.
  void Astray() {
    const char* const spellings[] = {"livery.ini", "Livery.INI"};
    if (d_.Chance(10)) Put("Deep/texture.Deep/" + std::string(d_.Pick(spellings)), "[fltsim.0]\ntitle=Deep\n");
    if (d_.Chance(8))
      Put("texture.Twice/texture.Twice/" + std::string(d_.Pick(spellings)), "[fltsim.0]\ntitle=Twice\n");
    if (d_.Chance(10))
      Put(d_.Cased("Packed.zip"), d_.Chance(70) ? std::string("PK\3\4 texture.Pk/LIVERY.INI \0 x", 30)
                                                 : std::string("PK\3\4 readme.txt \0 x", 20));
  }

  // aircraft.cfg: the entries numbered, a gap where drawn, a header given
  // twice where drawn, in the aircraft's encoding and line ends.
  void Config() {
    std::vector<int> numbers;
    for (std::size_t i = 0; i < entries_.size(); ++i) numbers.push_back(static_cast<int>(i));
    if (!entries_.empty() && d_.Chance(20)) {
      const int gap = d_.Below(static_cast<int>(entries_.size()));
      for (int& n : numbers)
        if (n >= gap) ++n;
    }
    std::string text = "[General]" + eol_ + "atc_type=Jet" + eol_ + eol_;
    std::vector<std::string> sections;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const DrawnEntry& entry = entries_[i];
      const std::string number = std::to_string(numbers[i]);
      const char* const headers[] = {"[fltsim.", "[FLTSIM.", "[ FltSim."};
      std::string section = entry.exact ? "[fltsim." + number + "]" : d_.Pick(headers) + number + "]";
      if (!entry.exact && d_.Chance(10)) section += " // variant";
      section += eol_;
      for (const auto& [key, value] : entry.keys)
        section += (entry.exact ? key + "=" + value : KeyLine(d_, key, value)) + eol_;
      sections.push_back(section + eol_);
    }
    for (const std::string& section : sections) text += section;
    // Headers given again, once or twice: copies of entries, their titles
    // changed.
    for (int copies = sections.empty() || !d_.Chance(15) ? 0 : 1 + d_.Below(2); copies > 0; --copies) {
      std::string copy = sections[d_.Below(static_cast<int>(sections.size()))];
      const std::size_t title = copy.find("itle");
      if (title != std::string::npos) copy.insert(copy.find_first_of("\r\n", title), " Copy");
      text += copy;
    }
    if (d_.Chance(5)) text += "[fltsim.01]" + eol_ + "title=Not an entry" + eol_;
    if (!utf8_) text = ToCodePage(text);
    else if (d_.Chance(25)) text = "\xEF\xBB\xBF" + text;
    Put("aircraft.cfg", text);
  }

  // Files beside aircraft.cfg, so that its folder too is listed at sizes
  // around the point where the lookup changes method.
  void Pad() {
    int count = 0;
    for (const auto& [path, bytes] : tree_.files)
      if (path.rfind(folder_ + "/", 0) == 0 && path.find('/', folder_.size() + 1) >= path.size() - 1) ++count;
    const int target = d_.Pick(kListingSizes);
    for (int i = 0; count < target; ++i, ++count) Put("readme" + std::to_string(i) + ".txt", "notes");
  }

  Draw& d_;
  GeneratedTree& tree_;
  std::string folder_;
  std::vector<std::string>& titles_;
  bool utf8_ = true;
  std::string eol_;
  std::vector<DrawnEntry> entries_;
  std::map<std::string, bool> textures_;  // texture values that entries name
};

}  // namespace

GeneratedTree GenerateAircraftTree(std::mt19937& random) {
  Draw d{random};
  GeneratedTree tree;
  std::vector<std::string> titles;  // shared by the aircraft of a folder
  if (d.Chance(30)) {
    tree.scope = "Airplanes";
    AircraftDraw(d, tree, "Airplanes/Jet", titles).Make();
    AircraftDraw(d, tree, "Airplanes/Prop", titles).Make();
  } else {
    tree.scope = "Jet";
    AircraftDraw(d, tree, "Jet", titles).Make();
  }
  return tree;
}

void WriteTree(const GeneratedTree& tree, const fs::path& root) {
  for (const auto& [path, bytes] : tree.files) {
    if (!path.empty() && path.back() == '/') {
      fs::create_directories(root / path);
      continue;
    }
    fs::create_directories((root / path).parent_path());
    WriteFile(root / path, bytes);
  }
  fs::create_directories(root / tree.scope);
}

std::string ShowTree(const GeneratedTree& tree) {
  std::string shown;
  for (const auto& [path, bytes] : tree.files) {
    shown += "  " + path + (path.back() == '/' ? "\n" : ":\n    ");
    if (path.back() == '/') continue;
    for (const char c : bytes) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (c == '\n') {
        shown += "\\n\n    ";
      } else if (u < 0x20 || u >= 0x7F) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", u);
        shown += hex;
      } else {
        shown += c;
      }
    }
    shown += "\n";
  }
  return shown;
}

std::vector<GeneratedTree> SmallerTrees(const GeneratedTree& tree) {
  std::vector<GeneratedTree> smaller;
  // A file or a folder, with all it holds.
  // aircraft.cfg stays: without it, the folder is no aircraft.
  const auto keeps = [&](const std::string& path) {
    for (const auto& [other, bytes] : tree.files)
      if (other.rfind(path, 0) == 0 && other.size() >= 12 && other.compare(other.size() - 12, 12, "aircraft.cfg") == 0)
        return true;
    return false;
  };
  for (const auto& [path, bytes] : tree.files) {
    if (keeps(path)) continue;
    GeneratedTree less = tree;
    const std::string folder = path.back() == '/' ? path : "";
    for (auto it = less.files.begin(); it != less.files.end();)
      it = it->first == path || (!folder.empty() && it->first.rfind(folder, 0) == 0) ? less.files.erase(it)
                                                                                     : std::next(it);
    smaller.push_back(less);
  }
  // A section, then a line, of a text file.
  for (const auto& [path, bytes] : tree.files) {
    if (path.back() == '/' || path.find(".zip") != std::string::npos) continue;
    std::vector<std::size_t> starts;
    std::vector<std::size_t> headers;
    for (std::size_t at = 0; at < bytes.size(); at = bytes.find('\n', at) + 1) {
      starts.push_back(at);
      const std::size_t first = bytes.find_first_not_of(" \t\xEF\xBB\xBF", at);
      if (first < bytes.size() && bytes[first] == '[') headers.push_back(at);
      if (bytes.find('\n', at) == std::string::npos) break;
    }
    headers.push_back(bytes.size());
    for (std::size_t h = 0; h + 1 < headers.size(); ++h) {
      GeneratedTree less = tree;
      less.files[path].erase(headers[h], headers[h + 1] - headers[h]);
      smaller.push_back(less);
    }
    starts.push_back(bytes.size());
    for (std::size_t l = 0; l + 1 < starts.size(); ++l) {
      GeneratedTree less = tree;
      less.files[path].erase(starts[l], starts[l + 1] - starts[l]);
      smaller.push_back(less);
    }
  }
  return smaller;
}
