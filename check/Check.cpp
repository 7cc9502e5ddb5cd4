#include "Check.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "CheckAircraft.h"
#include "CheckRules.h"
#include "FileAccess.h"
#include "Paths.h"
#include "Platform.h"
#include "ProfileFile.h"
#include "ProfileLayer.h"
#include "ProfileText.h"
#include "Registration.h"
#include "Repair.h"
#include "TextEncoding.h"

namespace check_rules {

constexpr char kUsage[] =
    "usage: check [--strict] [--verbose] [FOLDER...]\n"
    "       check --diff|--fix [--unsafe-fixes] [FOLDER...]\n"
    "Holds each FOLDER against what the simulator needs, by what it holds: a livery's folder\n"
    "(livery.ini) against its aircraft, the folder above it, with what setup would write; an\n"
    "aircraft's folder (aircraft.cfg) entry by entry, with the liveries in it; a folder of aircraft\n"
    "(the simulator's folder, or its folder of airplanes) aircraft by aircraft, and titles across\n"
    "them. Without FOLDER: the folder this program is in.\n"
    "  --strict        a warning fails the check too\n"
    "  --verbose       shows each entry's values as setup would write them\n"
    "  --diff          shows, as a unified diff, what --fix would change in each aircraft.cfg;\n"
    "                  writes nothing\n"
    "  --fix           puts right what a fix can: closes a gap in the numbering, registers a\n"
    "                  livery or brings it up to date as setup does; keeps each file as it was\n"
    "                  beside it as a backup\n"
    "  --unsafe-fixes  with --diff or --fix, also removes the entries whose texture folder is\n"
    "                  gone, as uninstall does, and gives a header given twice a number of its own\n"
    "  --help          this text\n"
    "Exit code: 0 without errors, 1 with at least one (with --strict: or a warning), 2 for an\n"
    "unknown option or an empty FOLDER; --diff: 1 where a fix would change a file too; --fix:\n"
    "setup's code (4 to 8) for a file that could not be fixed.\n";

// text with each control character written as \xNN, so that a name that
// holds a line end cannot forge a line of the report.
std::string Escaped(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F)
      shown += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
    else
      shown += c;
  }
  return shown;
}

// One line of the report, escaped.
void Print(std::string& out, std::string_view line) { out += Escaped(line) + "\n"; }

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string_view SimulatorValue(std::string_view read) {
  return ParseValue(read.substr(0, std::min(read.find(';'), read.find("//"))));
}

namespace {
TextEncoding shownEncoding = TextEncoding::Utf8;  // set once, as the run starts
}  // namespace

void SetShownEncoding(TextEncoding encoding) { shownEncoding = encoding; }

std::string Shown(std::string_view text, TextEncoding encoding) {
  return ConvertText(std::string(text), encoding, shownEncoding);
}

// The number of single-letter edits that turn a into b, or limit + 1 once
// it is past limit.
std::size_t EditsBetween(std::string_view a, std::string_view b, std::size_t limit) {
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return limit + 1;
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = LowerAscii(a[i - 1]) == LowerAscii(b[j - 1]);
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

bool IsEntryKey(std::string_view name) {
  return std::any_of(std::begin(LiveryKeyTable), std::end(LiveryKeyTable),
                     [&](const char* key) { return EqualsNoCase(name, key); });
}

// Keys of an entry that the simulator reads but setup does not carry.
constexpr const char* kSimulatorKeys[] = {
    "ui_typerole",     "ui_createdby",       "ui_thumbnailfile",  "ui_certified_ceiling",
    "ui_max_range",    "ui_autonomy",        "ui_fuel_burn_rate", "atc_parking_codes",
    "atc_id_enable",   "atc_id_font",        "atc_type",          "atc_model",
    "prop_anim_ratio", "isUserSelectable",   "isAirTraffic",      "canBeUsedByAITraffic",
    "effectbasename",  "texture_folder",     "model_folder",      "panel_folder",
    "sound_folder",    "visual_damage_type", "kb_checklists_ex",  "tailnumber",
};

bool IsSimulatorKey(std::string_view name) {
  return std::any_of(std::begin(kSimulatorKeys), std::end(kSimulatorKeys),
                     [&](const char* key) { return EqualsNoCase(name, key); });
}

// The entry number that a section name stands for, as the simulator asks
// for it ("fltsim." and a number in plain decimal); -1 for any other name.
int EntryNumberOf(std::string_view name) {
  constexpr std::string_view kStem = "fltsim.";
  if (name.size() <= kStem.size() || name.size() > kStem.size() + 6 ||
      !EqualsNoCase(name.substr(0, kStem.size()), kStem))
    return -1;
  const std::string_view digits = name.substr(kStem.size());
  if (digits.size() > 1 && digits[0] == '0') return -1;
  int number = 0;  // of at most six digits
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return -1;
    number = number * 10 + (digit - '0');
  }
  return number;
}

// A name folded as Windows compares file names, as setup and uninstall
// fold it (LiveryRun.h).
std::u32string FoldedName(std::string_view name, TextEncoding encoding) { return FoldedFileName(name, encoding); }

// The folded forms of a name that the simulator looks for, written into
// aircraft.cfg in encoding: a UTF-8 file may be read as UTF-8 or, by a
// simulator that knows only its code page, as 8-bit text, and either
// reading counts.
std::vector<std::u32string> SoughtName(std::string_view name, TextEncoding encoding) {
  std::vector<std::u32string> forms{FoldedName(name, encoding)};
  if (encoding == TextEncoding::Utf8) forms.push_back(FoldedName(name, TextEncoding::CodePage));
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
    const std::u32string name = FoldedName(entry.name, ClassifyText(entry.name));
    if (std::find(sought.begin(), sought.end(), name) != sought.end()) return &entry;
  }
  return nullptr;
}

const FolderEntry* FindPlain(const std::vector<FolderEntry>& entries, std::string_view name, bool isFolder) {
  return Find(entries, {FoldedName(name, TextEncoding::Utf8)}, isFolder);
}

// A listing of a few names, as most texture folders are, is searched name
// by name: an index of its own would cost more than it saves, and an AI
// package's aircraft holds thousands of such folders.
constexpr std::size_t kIndexedFrom = 16;

Listing::Listing(std::vector<FolderEntry> entries) : entries_(std::move(entries)) {
  if (entries_.size() < kIndexedFrom) return;
  byName_.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Firsts& firsts = byName_[FoldedName(entries_[i].name, ClassifyText(entries_[i].name))];
    std::size_t& first = entries_[i].isFolder ? firsts.folder : firsts.file;
    first = std::min(first, i);
  }
}

const FolderEntry* Listing::Find(const std::vector<std::u32string>& sought, bool isFolder) const {
  if (entries_.size() < kIndexedFrom) return check_rules::Find(entries_, sought, isFolder);
  std::size_t first = SIZE_MAX;
  for (const std::u32string& name : sought)
    if (const auto found = byName_.find(name); found != byName_.end())
      first = std::min(first, isFolder ? found->second.folder : found->second.file);
  return first == SIZE_MAX ? nullptr : &entries_[first];
}

const Listing* Listings::Of(const std::string& folder) {
  const auto [at, isNew] = held_.emplace(folder, nullptr);
  if (isNew) {
    std::vector<FolderEntry> entries;
    if (ListFolder(folder.c_str(), entries)) at->second = std::make_unique<Listing>(std::move(entries));
  }
  return at->second.get();
}

bool LiveryIniIn(Listings& listings, const std::string& folder, std::string& ini) {
  const Listing* listing = listings.Of(folder);
  std::string spelled;
  // A folder that cannot be listed may still give its file by name.
  if (listing != nullptr && SpellingIn(listing->Entries(), "livery.ini", spelled) == Spelling::Absent)
    return false;
  // The name as setup opens it first, as the programs find it (on Windows
  // in any case); else the folder's own spelling.
  ini = Joined(folder, "livery.ini");
  FileSnapshot stands{};
  if (SnapshotFile(ini.c_str(), stands)) return true;
  if (listing == nullptr) return false;
  ini = Joined(folder, spelled);
  return SnapshotFile(ini.c_str(), stands);
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder + kPathSeparator + name;
}

std::string FileName(const std::string& path) {
  const std::string folder = FolderOf(path);
  return folder == "." ? path : path.substr(folder.size());
}

std::string ShownPath(const std::string& path) {
  const std::string plain = PlainPath(path);
  if (plain == path) return plain;
  FileSnapshot real{};
  FileSnapshot textual{};
  const bool realFound = SnapshotFile(path.c_str(), real);
  const bool textualFound = SnapshotFile(plain.c_str(), textual);
  const bool same = realFound
                        ? textualFound && real.device == textual.device && real.identity == textual.identity
                        : !textualFound;  // neither stands: nothing tells them apart
  return same ? plain : path;
}

namespace {
// The files that --diff would change, as it would leave them, by identity.
std::map<std::pair<std::uint64_t, std::uint64_t>, std::string>& Staged() {
  static std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> staged;
  return staged;
}
}  // namespace

void Stage(const std::string& path, std::string bytes) {
  FileSnapshot stands{};
  if (SnapshotFile(path.c_str(), stands)) Staged()[{stands.device, stands.identity}] = std::move(bytes);
}

Opened Open(const std::string& path) {
  Opened file;
  file.path = path;
  file.shown = ShownPath(path);
  FileSnapshot stands{};
  const auto staged = !Staged().empty() && SnapshotFile(path.c_str(), stands)
                          ? Staged().find({stands.device, stands.identity})
                          : Staged().end();
  file.status = staged != Staged().end() ? Layer::AdoptProfile(path.c_str(), staged->second, stands, false)
                                         : OpenProfile(path.c_str(), false);
  if (file.status == ProfileStatus::Ok) file.encoding = ProfileEncoding(path.c_str());
  return file;
}

// What keeps setup from a file, in its words; empty for an open file.
std::string Unreadable(const Opened& file, const char* missing) {
  switch (file.status) {
    case ProfileStatus::Ok:
      return std::string();
    case ProfileStatus::Unsupported:
      return file.shown.substr(file.shown.find_last_of("\\/") + 1) +
             " is not 8-bit text (UTF-16, or NUL bytes), which setup refuses: save it as plain text";
    case ProfileStatus::InUse:
      return "another program holds the file: close it, then check again";
    case ProfileStatus::TooLarge:
      return "the file is larger than 128 MiB, far larger than any aircraft's, which setup refuses: check "
             "that it is the right file";
    default:
      return missing;
  }
}

// What could not be looked into, said rather than passed over.
void NotListed(const std::string& folder, const char* unchecked, Findings& findings) {
  findings.Add(kNote, PlainPath(folder), 0, std::string("the folder cannot be listed: ") + unchecked);
}

bool ListFolderByName(const std::string& folder, std::vector<FolderEntry>& entries) {
  if (!ListFolder(folder.c_str(), entries)) return false;
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

void NotRead(const Opened& file, const char* unchecked, Findings& findings) {
  findings.Add(kNote, file.shown, 0,
               std::string("the file cannot be read as setup reads files: ") + unchecked);
}

constexpr const char* kImages[] = {".bmp", ".dds", ".tga", ".png", ".jpg", ".jpeg"};

// The picture of a livery in the simulator's list of aircraft
// (thumbnail.jpg, thumbnail_small.jpg): no texture of the model.
bool IsThumbnail(const std::string& name) {
  return name.size() >= 9 && EqualsNoCase(name.substr(0, 9), "thumbnail");
}

bool IsImage(const FolderEntry& entry) {
  const std::size_t dot = entry.name.rfind('.');
  return !entry.isFolder && dot != std::string::npos &&
         std::any_of(std::begin(kImages), std::end(kImages),
                     [&](const char* image) { return EqualsNoCase(entry.name.substr(dot), image); });
}

// Images that the simulator reads as textures: a thumbnail is none.
bool HoldsImages(const std::vector<FolderEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const FolderEntry& entry) { return IsImage(entry) && !IsThumbnail(entry.name); });
}

// The livery as check holds it: its two files, its aircraft's folder and
// the key lines of the [fltsim.0] that setup reads.
struct Livery {
  std::string folder;          // as given
  std::string aircraftFolder;  // folder, separator, ".."
  std::string aircraftShown;   // the aircraft's folder as its user knows it
  Opened ini;
  Opened aircraft;
  std::size_t header = 0;                        // of the [fltsim.0] that a read finds
  std::vector<ProfileFile::KeyLine> keys;        // its key lines, in file order
  FoldedMap<const ProfileFile::KeyLine*> first;  // the line that a read sees, by name

  std::size_t LineOf(const char* key) const {
    const auto found = first.find(key);
    return ini.Profile()->LineAt(found == first.end() ? header : found->second->at);
  }
  // The value as setup writes it into aircraft.cfg.
  std::string Value(const char* key) const {
    return AsReadBack(ReadLiveryValue(ini.path.c_str(), key, aircraft.path.c_str()));
  }
  // The value as the simulator reads it there, which it looks for.
  std::string Sought(const char* key) const { return std::string(SimulatorValue(Value(key))); }
  TextEncoding ValueEncoding() const { return ProfileEncoding(aircraft.path.c_str()); }
  // The value as livery.ini spells it, for the findings.
  std::string Said(const char* key) const {
    const auto found = first.find(key);
    return found == first.end()
               ? std::string()
               : Shown(SimulatorValue(AsReadBack(std::string(found->second->value))), ini.encoding);
  }
};

// A comment behind a value that setup gives each entry's suffix: setup
// writes `title=My Livery ; by me Full`, and the simulator, which drops
// the comment, reads both entries' titles as `My Livery`.
void CheckCommentBeforeSuffix(const ProfileFile::KeyLine& key, const std::string& file,
                              const ProfileFile& profile, TextEncoding encoding, Findings& findings) {
  if (key.value.find(';') == std::string_view::npos && key.value.find("//") == std::string_view::npos) return;
  std::string suffixes;
  for (const Variant& variant : VariantTable) {
    const char* suffix = EqualsNoCase(key.name, "title")     ? variant.title
                         : EqualsNoCase(key.name, "ui_type") ? variant.uiType
                         : EqualsNoCase(key.name, "model")   ? variant.model
                                                             : "";
    if (*suffix != '\0') suffixes += (suffixes.empty() ? "" : " and ") + Quoted(suffix);
  }
  if (suffixes.empty()) return;
  findings.Add(kWarning, file, profile.LineAt(key.at),
               "the value of " + Quoted(key.name) + " holds a comment, and setup writes " + suffixes +
                   " behind it: the simulator drops them with the comment and reads both entries' " +
                   std::string(key.name) + " as " + Quoted(Shown(SimulatorValue(key.value), encoding)) +
                   "; put the comment on a line of its own");
}

// Everything about livery.ini on its own; false when it holds no entry.
bool CheckDescription(Livery& livery, Findings& findings) {
  const std::string& file = livery.ini.shown;
  const ProfileFile& profile = *livery.ini.Profile();
  const std::vector<std::size_t> headers = profile.HeadersOf(EntrySectionName(0));
  if (headers.empty()) {
    findings.Add(kError, file, 0, "no [fltsim.0] section: setup would register two entries without values");
    return false;
  }
  livery.header = headers.front();
  livery.keys = profile.KeysOf(EntrySectionName(0));
  livery.first.reserve(livery.keys.size());
  for (const ProfileFile::KeyLine& key : livery.keys) livery.first.emplace(key.name, &key);

  const auto title = livery.first.find("title");
  if (title == livery.first.end() || title->second->value.empty())
    findings.Add(kError, file, livery.LineOf("title"),
                 "'title' is empty: the entries would be titled \" Full\" and \" 2D\", the same for every "
                 "untitled livery");

  const bool converted = livery.aircraft.Profile() != nullptr && livery.ini.encoding == TextEncoding::Utf8 &&
                         livery.aircraft.encoding == TextEncoding::CodePage;
  for (const ProfileFile::KeyLine& key : livery.keys) {
    const ProfileFile::KeyLine* seen = livery.first.find(key.name)->second;
    if (seen != &key) {
      findings.Add(kWarning, file, profile.LineAt(key.at),
                   Quoted(key.name) + " is given twice: a read sees only the first, at line " +
                       std::to_string(profile.LineAt(seen->at)));
      continue;
    }
    if (!IsEntryKey(key.name)) {
      if (IsSimulatorKey(key.name)) {
        findings.Add(kNote, file, profile.LineAt(key.at),
                     Quoted(key.name) + " is a key that the simulator reads, but setup writes only its " +
                         std::to_string(std::size(LiveryKeyTable)) + " keys: it will not arrive");
        continue;
      }
      std::string text = Quoted(key.name) + " is not a key of an entry: setup ignores it";
      // The nearest key within two edits, the first of the table's order on a tie.
      const char* nearest = nullptr;
      std::size_t fewest = 3;
      for (const char* known : LiveryKeyTable)
        if (const std::size_t edits = EditsBetween(key.name, known, 2); edits < fewest) {
          fewest = edits;
          nearest = known;
        }
      if (nearest != nullptr) text += "; did you mean " + Quoted(nearest) + "?";
      findings.Add(kWarning, file, profile.LineAt(key.at), text);
      continue;
    }
    if (key.value.size() > kReadLimit)
      findings.Add(kError, file, profile.LineAt(key.at),
                   "the value of " + Quoted(key.name) + " has " + std::to_string(key.value.size()) +
                       " characters: a read gives back only its first " + std::to_string(kReadLimit));
    const std::string_view trimmed = Trim(key.raw);
    if (key.raw.size() > 0 && IsBlank(key.raw.back()))
      findings.Add(kNote, file, profile.LineAt(key.at),
                   "the value of " + Quoted(key.name) + " ends in blanks: it reads back without them");
    else if (trimmed.size() != key.value.size())
      findings.Add(kNote, file, profile.LineAt(key.at),
                   "the value of " + Quoted(key.name) + " is in quotes: it reads back without them");
    CheckCommentBeforeSuffix(key, file, profile, livery.ini.encoding, findings);
    if (converted) {
      const std::string value(key.value);
      const std::string arrives = ConvertText(value, TextEncoding::Utf8, TextEncoding::CodePage);
      if (std::count(arrives.begin(), arrives.end(), '?') > std::count(value.begin(), value.end(), '?'))
        findings.Add(kWarning, file, profile.LineAt(key.at),
                     "the value of " + Quoted(key.name) +
                         " holds letters that aircraft.cfg's code page lacks: they arrive as '?'");
    }
  }
  std::string absent;
  for (const char* key : LiveryKeyTable)
    if (livery.first.find(key) == livery.first.end())
      absent += (absent.empty() ? "" : ", ") + std::string(key);
  if (!absent.empty())
    findings.Add(kNote, file, profile.LineAt(livery.header),
                 "keys absent, which the entries get empty: " + absent);
  for (std::size_t h = 1; h < headers.size(); ++h)
    findings.Add(kWarning, file, profile.LineAt(headers[h]),
                 "[fltsim.0] is given again: setup reads only the first, at line " +
                     std::to_string(profile.LineAt(headers.front())) + ", and ignores what this one holds");
  return true;
}

// The rules below hold one entry's value against the aircraft's folder, as
// the simulator loads that entry, whichever file gives the value.

// A fallback of a texture.cfg, as its line reads.
struct Fallback {
  std::size_t line;
  std::string key;
  std::string value;
};

// What a texture.cfg's fallbacks lead to: the folders found, and those
// that are not there. A fallback that leads out of the aircraft's folder
// (to the simulator's shared textures) or is absolute cannot be seen from
// here: it may give textures, and is left be.
struct Fallbacks {
  bool read = false;
  std::string file;  // the texture.cfg, as its user knows it
  int found = 0;
  int unseen = 0;
  std::vector<Fallback> missing;
};

// Each fallback folder that a texture folder's texture.cfg names, where
// the simulator looks for it, relative to the texture folder. Each folder
// on the way is listed once for all the fallbacks of the aircraft.
Fallbacks ReadFallbacks(const std::string& aircraftFolder, const std::string& textureName,
                        const FolderEntry& config, Listings& listings, const Reached& reached,
                        Findings& findings) {
  Fallbacks fallbacks;
  const Opened textureConfig = Open(Joined(Joined(aircraftFolder, textureName), config.name));
  const Closing closing{textureConfig};
  fallbacks.file = textureConfig.shown;
  const ProfileFile* profile = textureConfig.Profile();
  if (profile == nullptr) {
    NotRead(textureConfig, "its fallback folders were not checked", findings);
    return fallbacks;
  }
  fallbacks.read = true;
  for (const ProfileFile::KeyLine& key : profile->KeysOf("fltsim")) {
    if (key.name.size() <= 9 || !EqualsNoCase(key.name.substr(0, 9), "fallback.")) continue;
    const std::string_view value = SimulatorValue(key.value);
    if (value.empty()) continue;
    if (value[0] == '\\' || value[0] == '/' || (value.size() > 1 && value[1] == ':')) {
      ++fallbacks.unseen;
      continue;
    }
    // The folders on the way, from the aircraft's folder down.
    std::vector<std::string> parts{textureName};
    bool outside = false;
    for (std::size_t at = 0; at <= value.size() && !outside;) {
      const std::size_t end = std::min(value.find_first_of("\\/", at), value.size());
      const std::string part(value.substr(at, end - at));
      if (part == "..") {
        if (parts.empty())
          outside = true;
        else
          parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      at = end + 1;
    }
    if (outside) {
      ++fallbacks.unseen;
      continue;
    }
    std::string folder = aircraftFolder;
    bool found = true;
    for (const std::string& part : parts) {
      const Listing* listing = listings.Of(folder);
      const FolderEntry* next =
          listing == nullptr ? nullptr : listing->Find(SoughtName(part, textureConfig.encoding), true);
      if (next == nullptr) {
        found = false;
        break;
      }
      if (folder == aircraftFolder && reached) reached(next->name);
      folder = Joined(folder, next->name);
    }
    if (found)
      ++fallbacks.found;
    else
      fallbacks.missing.push_back({profile->LineAt(key.at), std::string(key.name), std::string(value)});
  }
  return fallbacks;
}

// Where a livery's textures lie one level down (unpacked so, or kept in a
// folder of their own), or its folder holds only its thumbnail: said
// beside the finding that the folder holds no texture.
std::string WhyNoImages(const std::string& folder, const std::vector<FolderEntry>& held) {
  std::string why;
  for (const FolderEntry& entry : held)
    if (!entry.isFolder && IsThumbnail(entry.name) && IsImage(entry)) {
      why += "; " + entry.name + " is the picture in the simulator's list of aircraft, not a texture";
      break;
    }
  for (const FolderEntry& entry : held) {
    std::vector<FolderEntry> below;
    if (!entry.isFolder || !ListFolder(Joined(folder, entry.name).c_str(), below) || !HoldsImages(below))
      continue;
    why += "; its images are one level down, in " + entry.name + ": move them up into the folder";
    break;
  }
  return why;
}

void CheckTextureFolder(const std::string& aircraftFolder, const FolderEntry& texture, bool own,
                        const Place& at, Listings& listings, Findings& findings, const Reached& reached) {
  const std::string folder = Joined(aircraftFolder, texture.name);
  const Listing* listing = listings.Of(folder);
  if (listing == nullptr) return NotListed(folder, "its textures were not checked", findings);
  const std::vector<FolderEntry>& held = listing->Entries();
  const bool images = HoldsImages(held);
  const Severity untextured = own ? kError : kWarning;
  const FolderEntry* config = FindPlain(held, "texture.cfg", false);
  if (config != nullptr) {
    const Fallbacks fallbacks =
        ReadFallbacks(aircraftFolder, texture.name, *config, listings, reached, findings);
    if (!fallbacks.read) return;
    // The simulator takes a texture from the first place that has it: a
    // missing fallback costs nothing where the folder or another fallback
    // may give the textures. Said by what does.
    const bool given = images || fallbacks.found > 0 || fallbacks.unseen > 0;
    std::string from;
    if (images) from = "the folder's own images";
    if (fallbacks.found > 0)
      from += (from.empty() ? "" : " and ") +
              (fallbacks.found == 1
                   ? std::string("the other fallback, which is there")
                   : "the " + std::to_string(fallbacks.found) + " other fallbacks that are there");
    const std::string givenBy =
        !from.empty() ? ": the simulator takes the textures from " + from
        : fallbacks.unseen == 1
            ? std::string(": a fallback that leads out of the aircraft's folder may give them")
            : ": the " + std::to_string(fallbacks.unseen) +
                  " fallbacks that lead out of the aircraft's folder may give them";
    for (const Fallback& fallback : fallbacks.missing)
      findings.Add(given ? kNote : untextured, fallbacks.file, fallback.line,
                   Quoted(fallback.key) + " is " + Quoted(fallback.value) +
                       ", but no such folder is there, seen from " + texture.name +
                       (given ? givenBy
                              : ": the simulator finds no textures in it, nor anywhere else, and the livery "
                                "would show without its textures"));
    if (given || !fallbacks.missing.empty()) return;
  } else if (images) {
    return;
  }
  findings.Add(untextured, at.file, at.line,
               "the folder " + texture.name +
                   " holds no image that the simulator reads (.bmp, .dds, .tga, .png, .jpg) and no "
                   "texture.cfg that sends it elsewhere: the livery would show without its textures" +
                   WhyNoImages(folder, held));
}

std::string OtherPaint(const std::string& said, const std::string& own, const std::string& theirs) {
  return "'texture' is " + Quoted(said) + ", but this livery's images are in its own folder " + own +
         ": the simulator would show it in the paint of " + theirs + "; did you mean texture=" + own.substr(8) +
         "?";
}

constexpr const char* kModelKeys[] = {"normal", "exterior", "interior"};

// A model folder: its model.cfg and the model file that its normal= names,
// each missing one a finding of severity, which says what would not load.
void CheckModelFolder(const std::string& aircraftFolder, const FolderEntry& model, Severity severity,
                      const char* loads, const Place& at, Findings& findings) {
  const std::string folder = Joined(aircraftFolder, model.name);
  std::vector<FolderEntry> held;
  if (!ListFolder(folder.c_str(), held)) return NotListed(folder, "its model was not checked", findings);
  const FolderEntry* config = FindPlain(held, "model.cfg", false);
  if (config == nullptr) {
    findings.Add(severity, at.file, at.line, "the folder " + model.name + " holds no model.cfg: " + loads);
    return;
  }
  const Opened modelConfig = Open(Joined(folder, config->name));
  const Closing closing{modelConfig};
  const ProfileFile* profile = modelConfig.Profile();
  if (profile == nullptr) return NotRead(modelConfig, "the model that it names was not checked", findings);
  // The model of each kind, the first line of its key: normal= of the
  // earlier simulators, exterior= and interior= of the later ones.
  bool seen[std::size(kModelKeys)] = {};
  for (const ProfileFile::KeyLine& key : profile->KeysOf("models")) {
    const auto kind = std::find_if(std::begin(kModelKeys), std::end(kModelKeys),
                                   [&](const char* name) { return EqualsNoCase(key.name, name); });
    if (kind == std::end(kModelKeys) || std::exchange(seen[kind - std::begin(kModelKeys)], true)) continue;
    // Read as the simulator reads it, a comment and quotes taken off. A
    // model elsewhere, named by a path, is not looked for: nothing here
    // tells how it is reached.
    const std::string_view value = SimulatorValue(key.value);
    if (value.empty() || value.find_first_of("\\/") != std::string_view::npos) continue;
    // A name with an extension (A330.xml) is the file itself; a bare one
    // is a .mdl.
    std::string file(value);
    if (file.find('.', 1) == std::string::npos) file += ".mdl";
    if (Find(held, SoughtName(file, modelConfig.encoding), false) == nullptr)
      findings.Add(severity, modelConfig.shown, profile->LineAt(key.at),
                   Quoted(*kind) + " is " + Quoted(Shown(value, modelConfig.encoding)) +
                       ", but the folder holds no " + Shown(file, modelConfig.encoding) + ": " + loads);
  }
}

// The values that the entries of aircraft.cfg give key, each once: found
// by hash, as an aircraft whose every entry names a folder of its own must
// not cost a search of those seen for each entry.
std::unordered_set<std::string> AircraftValues(const Livery& livery, const char* key) {
  std::unordered_set<std::string> values;
  const ProfileFile* profile = livery.aircraft.Profile();
  if (profile == nullptr) return values;
  for (int number = 0;; ++number) {
    const std::string section = EntrySectionName(number);
    if (profile->Read(section, "title").empty()) break;
    values.insert(std::string(SimulatorValue(profile->Read(section, key))));
  }
  return values;
}

// What the entries name in the aircraft's folder: the flight model, the
// model, textures, panel and sound, as the simulator looks for them. Each
// rule holds one entry's values against the folder, as the simulator
// loads that entry; a value that is a path is not looked for.
void CheckAircraftFolder(const Livery& livery, const std::vector<FolderEntry>& present, Findings& findings) {
  const TextEncoding encoding = livery.ValueEncoding();
  const auto folderFor = [](const char* stem, const std::string& value) {
    return value.empty() ? std::string(stem) : std::string(stem) + "." + value;
  };
  const std::string& file = livery.ini.shown;
  Listings listings;
  const Listing aircraftListing(present);

  const std::string sim = livery.Sought("sim");
  const std::string simSaid = livery.Said("sim");
  if (!sim.empty() && !IsPath(sim) &&
      aircraftListing.Find(SoughtName(sim + ".air", encoding), false) == nullptr)
    findings.Add(kError, file, livery.LineOf("sim"),
                 "'sim' is " + Quoted(simSaid) + ", but the aircraft's folder holds no " + simSaid +
                     ".air: the aircraft would not load");

  const std::string model = livery.Sought("model");
  const std::string modelSaid = livery.Said("model");
  if (!IsPath(model)) {
    if (const FolderEntry* found =
            aircraftListing.Find(SoughtName(folderFor("model", model), encoding), true))
      CheckModelFolder(livery.aircraftFolder, *found, kError, "the aircraft would not load",
                       {file, livery.LineOf("model")}, findings);
    else
      findings.Add(kError, file, livery.LineOf("model"),
                   "'model' is " + Quoted(modelSaid) + ", but the aircraft's folder holds no folder " +
                       folderFor("model", modelSaid) + ": the aircraft would not load");
    const std::string model2D = modelSaid + VariantTable[1].model;
    const int warned = findings.counts.warnings;
    if (const FolderEntry* found =
            aircraftListing.Find(SoughtName("model." + model + VariantTable[1].model, encoding), true))
      CheckModelFolder(livery.aircraftFolder, *found, kWarning, "the 2D-only entry would not load",
                       {file, livery.LineOf("model")}, findings);
    else
      findings.Add(kWarning, file, livery.LineOf("model"),
                   "the 2D-only entry's model is " + Quoted(model2D) +
                       ", but the aircraft's folder holds no folder model." + model2D +
                       ": that entry would not load");
    if (findings.counts.warnings > warned) LastLiveryVerdict().noTwoD = "model." + model2D;
  }

  // The livery's own folder, where it is one of the aircraft's texture folders.
  FileSnapshot ownIni{};
  const FolderEntry* own = nullptr;
  if (SnapshotFile(livery.ini.path.c_str(), ownIni))
    for (const FolderEntry& entry : present) {
      FileSnapshot ini{};
      if (entry.isFolder && entry.name.size() > 8 && EqualsNoCase(entry.name.substr(0, 8), "texture.") &&
          SnapshotFile(Joined(Joined(livery.aircraftFolder, entry.name), FileName(livery.ini.path)).c_str(),
                       ini) &&
          ini.device == ownIni.device && ini.identity == ownIni.identity)
        own = &entry;
    }
  std::vector<FolderEntry> ownEntries;
  const bool ownImages = ListFolder(livery.folder.c_str(), ownEntries) && HoldsImages(ownEntries);

  const std::string texture = livery.Said("texture");
  const std::string textureFolder = folderFor("texture", texture);
  const std::string textureSought = livery.Sought("texture");
  const FolderEntry* textures =
      IsPath(textureSought)
          ? nullptr
          : aircraftListing.Find(SoughtName(folderFor("texture", textureSought), encoding), true);
  if (IsPath(textureSought)) {
    // Another aircraft's textures, reached by a path: not looked for.
  } else if (textures == nullptr) {
    std::string text = "'texture' is " + Quoted(texture) + ", but the aircraft's folder holds no folder " +
                       textureFolder + ": the livery would show without its textures";
    if (own != nullptr && ownImages)
      text +=
          "; this folder, " + own->name + ", holds images: did you mean texture=" + own->name.substr(8) + "?";
    else if (ownImages)
      text += "; this folder holds images, but the simulator reads them from " + textureFolder +
              ", not from here: name this folder " + textureFolder;
    findings.Add(kError, file, livery.LineOf("texture"), text);
  } else {
    if (own != nullptr && own->name != textures->name && ownImages) {
      findings.Add(kWarning, file, livery.LineOf("texture"), OtherPaint(texture, own->name, textures->name));
      LiveryVerdict& verdict = LastLiveryVerdict();
      verdict.otherPaint = true;
      verdict.paintOf = textures->name;
      verdict.ownFolder = own->name;
    }
    CheckTextureFolder(livery.aircraftFolder, *textures, own != nullptr && own->name == textures->name,
                       {file, livery.LineOf("texture")}, listings, findings);
  }

  // The folders are folded once for all the values, which may be as many
  // as the entries.
  std::unordered_set<std::u32string> folders;
  for (const FolderEntry& entry : present)
    if (entry.isFolder) folders.insert(FoldedName(entry.name, ClassifyText(entry.name)));
  for (const char* stem : {"panel", "sound"}) {
    const std::string sought = livery.Sought(stem);
    if (IsPath(sought) ||
        aircraftListing.Find(SoughtName(folderFor(stem, sought), encoding), true) != nullptr)
      continue;
    const std::string value = livery.Said(stem);
    // An aircraft whose own entries lack the folder just as well (many an
    // AI aircraft has no panel and no sound) works without it.
    const std::unordered_set<std::string> theirs = AircraftValues(livery, stem);
    const bool aircraftHasOne =
        livery.aircraft.Profile() == nullptr ||
        std::any_of(theirs.begin(), theirs.end(), [&](const std::string& name) {
          if (IsPath(name)) return false;
          const std::vector<std::u32string> forms =
              SoughtName(folderFor(stem, name), livery.aircraft.encoding);
          return std::any_of(forms.begin(), forms.end(),
                             [&](const std::u32string& folded) { return folders.count(folded) != 0; });
        });
    std::string text = Quoted(stem) + " is " + Quoted(value) +
                       ", but the aircraft's folder holds no folder " + folderFor(stem, value);
    if (!aircraftHasOne) text += ", nor the folder that any of the aircraft's own entries names";
    findings.Add(aircraftHasOne ? kWarning : kNote, file, livery.LineOf(stem), text);
  }
}

Entries EntriesRead(const ProfileFile& profile, int& firstFree) {
  Entries entries;
  entries.reserve(profile.SectionCount());  // a bound: taken once, touched as far as used
  for (firstFree = 0;; ++firstFree) {
    const std::string_view title = profile.Read(EntrySectionName(firstFree), "title");
    if (title.empty()) break;
    entries.push_back({firstFree, SimulatorValue(title.substr(0, kReadLimit))});
  }
  return entries;
}

std::size_t HeaderLine(const ProfileFile& profile, int number) {
  return profile.LineAt(profile.HeaderOf(EntrySectionName(number)));
}

std::string Header(int number) { return "[" + EntrySectionName(number) + "]"; }

void CheckEntryHeaders(const Opened& aircraft, int firstFree, const PastGap& pastGap, Findings& findings) {
  const ProfileFile& profile = *aircraft.Profile();
  profile.Outline(
      [&](const ProfileFile::SectionLines& section) {
        const int number = EntryNumberOf(section.name);
        if (number < 0) return;
        if (!section.first)
          findings.Add(kWarning, aircraft.shown, profile.LineAt(section.at),
                       "[" + std::string(section.name) +
                           "] is given twice: a read sees only the first, at line " +
                           std::to_string(profile.LineAt(profile.HeaderOf(section.name))));
        else if (number > firstFree)
          pastGap(section, number);
      },
      false);
}

namespace {

// The title of entry number as the simulator reads it.
std::string_view TitleOf(const ProfileFile& profile, int number) {
  return SimulatorValue(profile.Read(EntrySectionName(number), "title").substr(0, kReadLimit));
}

// What check learns of aircraft.cfg's entries as setup's walk reads them,
// one after the other, so that one walk over a hundred thousand entries
// serves setup's plan and check's findings alike: how many entries the
// simulator reads, from [fltsim.0] up to the first free number, which of
// them carry one of the livery's titles, and the hash of each title. No
// title is kept: a title is read again only where two hashes agree.
class EntriesSeen {
 public:
  // An entry with something to say, in entry order.
  struct Notable {
    int number;
    bool ours;         // it carries one of the livery's titles
    int firstOfTitle;  // the first entry of its title: number itself where it is the first
  };

  EntriesSeen(const ProfileFile& profile, const std::string (&titles)[kVariantCount])
      : profile_(profile), titles_(titles) {
    hashes_.reserve(profile.SectionCount());  // an entry for each section at most
  }

  // The walk's next entry. A walk that goes on past a variant's new entry
  // reads beyond the gap, where the simulator never looks: that is left out.
  void See(int number, std::string_view title) {
    if (static_cast<std::size_t>(number) != hashes_.size()) return;
    hashes_.push_back(static_cast<std::uint32_t>(FoldedHash{}(SimulatorValue(title))));
    if (std::any_of(std::begin(titles_), std::end(titles_),
                    [&](const std::string& theirs) { return IsVariantTitle(title, theirs); }))
      ours_.push_back(number);
  }

  int FirstFree() const { return static_cast<int>(hashes_.size()); }

  // The entries that carry the livery's titles or an earlier entry's title.
  // Each title's first entry is found by open addressing over the entries'
  // numbers beside their titles' hashes, in entry order, which lets the
  // slot of an entry a few ahead be fetched early: a slot lies anywhere in
  // a table larger than the cache.
  std::vector<Notable> Notables() const {
    struct Slot {
      std::uint32_t entry;  // number + 1; 0 for a free slot
      std::uint32_t hash;
    };
    std::size_t size = 16;
    while (size < hashes_.size() * 2) size *= 2;
    std::vector<Slot, TableAllocator<Slot>> slots(size, Slot{0, 0});
    const std::size_t mask = size - 1;
    std::vector<Notable> notables;
    auto ours = ours_.begin();
    for (std::size_t number = 0; number < hashes_.size(); ++number) {
      constexpr std::size_t kAhead = 16;
      if (number + kAhead < hashes_.size()) __builtin_prefetch(&slots[hashes_[number + kAhead] & mask]);
      const std::uint32_t hash = hashes_[number];
      std::size_t first = number;
      for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        if (slots[slot].entry == 0) {
          slots[slot] = {static_cast<std::uint32_t>(number) + 1, hash};
          break;
        }
        const std::size_t held = slots[slot].entry - 1;
        if (slots[slot].hash == hash && EqualsNoCase(TitleOf(profile_, static_cast<int>(held)),
                                                     TitleOf(profile_, static_cast<int>(number)))) {
          first = held;
          break;
        }
      }
      const bool isOurs = ours != ours_.end() && static_cast<std::size_t>(*ours) == number;
      if (isOurs) ++ours;
      if (isOurs || first != number)
        notables.push_back({static_cast<int>(number), isOurs, static_cast<int>(first)});
    }
    return notables;
  }

 private:
  const ProfileFile& profile_;
  const std::string (&titles_)[kVariantCount];
  std::vector<std::uint32_t, TableAllocator<std::uint32_t>> hashes_;  // of each entry's title, by number
  std::vector<int> ours_;                                             // in entry order
};

// aircraft.cfg's entries, as setup's walk saw them, against the livery's:
// an entry of the livery's title for other textures, the livery registered
// already, titles used twice, gaps and sections given twice. The entries
// with something to say, then one pass over the headers.
void CheckEntries(const Opened& aircraft, const EntriesSeen& seen, const std::string& texture,
                  Findings& findings) {
  const ProfileFile& profile = *aircraft.Profile();
  const std::string& file = aircraft.shown;
  const int firstFree = seen.FirstFree();

  // Setup's own rule tells an entry of another livery's from the livery's
  // earlier version: whether the folder that its texture names stands.
  TitleOwners owners(aircraft.path, texture, aircraft.encoding);
  std::string registered;
  for (const EntriesSeen::Notable& entry : seen.Notables()) {
    const std::string_view title = TitleOf(profile, entry.number);
    if (entry.ours) {
      const std::string_view read = profile.Read(EntrySectionName(entry.number), "texture");
      const std::string_view theirs = SimulatorValue(read);
      if (EqualsNoCase(theirs, SimulatorValue(texture))) {
        registered += (registered.empty() ? "" : " and ") + Header(entry.number);
      } else {
        const std::string other = owners.OtherLiveryFolder(read);
        const std::string said = Header(entry.number) + " carries this livery's title " +
                                 Quoted(Shown(title, aircraft.encoding)) + " with 'texture' " +
                                 Quoted(Shown(theirs, aircraft.encoding)) + ", not " +
                                 Quoted(Shown(SimulatorValue(texture), aircraft.encoding));
        if (!other.empty())
          findings.Add(kError, file, HeaderLine(profile, entry.number),
                       said + ", and the aircraft's folder holds " + other +
                           ": the entry is that livery's, and setup would end with " +
                           std::to_string(kTitleTaken) +
                           " and change nothing; give this livery a title of its own in its livery.ini");
        else
          findings.Add(kWarning, file, HeaderLine(profile, entry.number),
                       said + ", and the aircraft's folder holds no folder texture" +
                           (theirs.empty() ? "" : ".") + Shown(theirs, aircraft.encoding) +
                           ": an earlier version of this livery, which setup brings up to date in place");
      }
    }
    if (entry.ours && entry.firstOfTitle != entry.number) LastLiveryVerdict().titleTwice = true;
    if (entry.firstOfTitle != entry.number)
      findings.Add(kWarning, file, HeaderLine(profile, entry.number),
                   Header(entry.number) + " has the title " + Quoted(Shown(title, aircraft.encoding)) +
                       " of " + Header(entry.firstOfTitle) + ": the simulator shows only one of them");
  }
  if (!registered.empty()) findings.Add(kNote, file, 0, "the livery is registered already, in " + registered);

  CheckEntryHeaders(
      aircraft, firstFree,
      [&](const ProfileFile::SectionLines& section, int) {
        findings.Add(kWarning, file, profile.LineAt(section.at),
                     "[" + std::string(section.name) + "] lies past the first free number, " +
                         Header(firstFree) + ": the simulator and setup stop at the gap and never read it");
      },
      findings);
}

}  // namespace

// The livery's titles in the aircraft beside this one, each folder's
// aircraft.cfg found without regard to case, as Windows finds it: the
// simulator shows one entry of a title among all its aircraft. A folder
// that holds such a file which cannot be read is named, not passed over.
void CheckOtherAircraft(const Opened& aircraft, const std::string& aircraftFolder,
                        const std::string (&titles)[kVariantCount], Findings& findings) {
  const std::string parent = Joined(aircraftFolder, "..");
  std::vector<FolderEntry> beside;
  FileSnapshot own{};
  if (!SnapshotFile(aircraft.path.c_str(), own)) return;
  if (!ListFolderByName(parent, beside))
    return NotListed(parent, "the livery's titles were not held against other aircraft", findings);
  for (const FolderEntry& folder : beside) {
    if (!folder.isFolder) continue;
    const std::string path = Joined(parent, folder.name);
    std::vector<FolderEntry> held;
    if (!ListFolder(path.c_str(), held)) {
      NotListed(path, "the livery's titles were not held against an aircraft.cfg in it", findings);
      continue;
    }
    std::string spelled;
    if (SpellingIn(held, "aircraft.cfg", spelled) == Spelling::Absent) continue;
    const std::string configPath = Joined(path, spelled);
    FileSnapshot stands{};
    if (SnapshotFile(configPath.c_str(), stands) && stands.device == own.device &&
        stands.identity == own.identity)
      continue;
    const Opened other = Open(configPath);
    const Closing closing{other};
    const ProfileFile* profile = other.Profile();
    if (profile == nullptr) {
      findings.Add(kNote, other.shown, 0,
                   "this aircraft's " + spelled +
                       " could not be read: the livery's titles were not held against its entries");
      continue;
    }
    int firstFree = 0;
    for (const Entry& entry : EntriesRead(*profile, firstFree))
      for (const std::string& title : titles)
        if (EqualsNoCase(ConvertText(std::string(entry.title), other.encoding, aircraft.encoding),
                         SimulatorValue(title))) {
          LastLiveryVerdict().titleElsewhere = true;
          findings.Add(kWarning, other.shown, HeaderLine(*profile, entry.number),
                       Header(entry.number) + " of this aircraft has the livery's title " +
                           Quoted(Shown(entry.title, other.encoding)) +
                           ": a title must be unique among all the simulator's aircraft");
          break;
        }
  }
}

// What setup would write, entry by entry, by its plan; verbose, the values
// too: every key of a new entry, and the old and new value of each that
// changes.
void Preview(const VariantPlan (&plan)[kVariantCount], const std::string (&titles)[kVariantCount],
             const Opened& aircraft, bool verbose, std::string& out) {
  for (std::size_t v = 0; v < kVariantCount; ++v) {
    const VariantPlan& variant = plan[v];
    const std::string section = EntrySectionName(variant.entry);
    std::string line = "setup would put " + Quoted(Shown(titles[v], aircraft.encoding)) + " into [" +
                       section + "] of " + aircraft.shown + ", ";
    if (!variant.inPlace)
      line += "a new entry";
    else if (variant.writes.empty())
      line += "where it stands already: nothing changes";
    else
      line += "where it stands already: " + std::to_string(variant.writes.size()) +
              (variant.writes.size() == 1 ? " value changes" : " values change");
    Print(out, line);
    if (!verbose) continue;
    for (const auto& [key, value] : variant.writes)
      Print(out, variant.inPlace
                     ? "    " + std::string(key) + ": " +
                           Quoted(ReadProfileString(aircraft.path.c_str(), section.c_str(), key, "")) +
                           " becomes " + Quoted(AsReadBack(value))
                     : "    " + std::string(key) + "=" + value);
  }
}

// Several files of one name in different case, none spelled exactly so:
// setup refuses to guess, as Windows would take any of them.
std::string SpelledTwice(const char* name, int code) {
  return std::string("several files here are named ") + name +
         " in different case, and none exactly so: setup would end with " + std::to_string(code) +
         "; keep the one that belongs here and delete the others";
}

// folder as a full path, as setup finds its own folder; a relative one
// taken from the current folder.
std::string FullFolder(const std::string& folder) {
  if (IsPathSeparator(folder[0]) || (folder.size() > 1 && folder[1] == ':')) return PlainPath(folder);
  std::error_code failed;
  const std::string current = std::filesystem::current_path(failed).string();
  return failed ? PlainPath(folder) : PlainPath(Joined(current, folder));
}

// What would end setup's run with a code other than 0, where the files are
// sound: the paths that it forms from its folder too long (1), or
// aircraft.cfg read-only where setup has something to write (4).
void CheckSetupWouldEnd(const Livery& livery, const VariantPlan (&plan)[kVariantCount], Findings& findings) {
  const std::string full = FullFolder(livery.folder);
  if (!RunPathsFit(full))
    findings.Add(kError, PlainPath(livery.folder), 0,
                 "the paths that setup forms from this folder's, of " + std::to_string(full.size()) +
                     " characters, are too long for the profile functions: setup would end with " +
                     std::to_string(kProgramPathUnusable) + "; move the aircraft to a shorter path");
  FileSnapshot stands{};
  const bool writes = std::any_of(std::begin(plan), std::end(plan),
                                  [](const VariantPlan& variant) { return !variant.writes.empty(); });
  if (writes && SnapshotFile(livery.aircraft.path.c_str(), stands) && stands.readOnly)
    findings.Add(kError, livery.aircraft.shown, 0,
                 FileName(livery.aircraft.path) + " is read-only: setup would end with " +
                     std::to_string(kAircraftNotWritable) +
                     " and change nothing; clear the read-only mark, then start setup");
}

void CheckLivery(const std::string& folder, bool verbose, std::string& out, Counts& counts) {
  // The livery's own counts, whose first error is its own, added to counts
  // however the check ends.
  struct Added {
    Counts own;
    Counts& to;
    ~Added() {
      to.errors += own.errors;
      to.warnings += own.warnings;
      if (to.firstError.empty()) to.firstError = own.firstError;
      if (to.firstWarning.empty()) to.firstWarning = own.firstWarning;
    }
  } added{{}, counts};
  Findings findings{out, added.own};
  LastLiveryVerdict() = LiveryVerdict{};
  LastLiveryVerdict().checked = true;
  Livery livery;
  livery.folder = folder;
  // ".." taken from the path as given, as setup takes it: a livery folder
  // linked in from elsewhere belongs to the aircraft it was linked into.
  livery.aircraftFolder = PlainPath(Joined(folder, ".."));
  if (livery.aircraftFolder.empty()) livery.aircraftFolder = ".";
  // Each file as setup finds it, whatever case its name is spelled in.
  std::string iniPath = Joined(folder, "livery.ini");
  std::string aircraftPath = Joined(livery.aircraftFolder, "aircraft.cfg");
  const bool iniSeveral = FindSpelling(iniPath) == Spelling::Several;
  const bool aircraftSeveral = FindSpelling(aircraftPath) == Spelling::Several;
  livery.ini = Open(iniPath);
  livery.aircraft = Open(aircraftPath);
  const Closing closeIni{livery.ini};
  const Closing closeAircraft{livery.aircraft};
  livery.aircraftShown = FolderOf(livery.aircraft.shown);
  if (livery.aircraftShown.size() > 1 && IsPathSeparator(livery.aircraftShown.back()))
    livery.aircraftShown.pop_back();

  std::vector<FolderEntry> present;
  const bool listed = ListFolder(livery.aircraftFolder.c_str(), present);
  if (!listed)
    findings.Add(kError, livery.aircraftShown, 0,
                 "the aircraft's folder cannot be listed: nothing in it could be checked (the right to list "
                 "it is missing, or it is no folder)");

  const std::string liveryUnreadable =
      iniSeveral ? SpelledTwice("livery.ini", kLiveryMissing)
                 : Unreadable(livery.ini, "livery.ini is missing or is not a readable file");
  if (!liveryUnreadable.empty()) findings.Add(kError, livery.ini.shown, 0, liveryUnreadable);
  LastLiveryVerdict().alone = !iniSeveral && !aircraftSeveral && livery.ini.status == ProfileStatus::Missing &&
                              livery.aircraft.status == ProfileStatus::Missing;
  const FolderEntry* simConfig = listed && livery.aircraft.status == ProfileStatus::Missing
                                     ? FindPlain(present, "sim.cfg", false)
                                     : nullptr;
  if (simConfig != nullptr)
    findings.Add(kWarning, Joined(livery.aircraftShown, simConfig->name), 0,
                 "the aircraft holds " + simConfig->name +
                     ", not aircraft.cfg: setup edits only aircraft.cfg and would not register this livery; "
                     "enter its entries into " +
                     simConfig->name + " by hand");
  const std::string aircraftUnreadable =
      aircraftSeveral
          ? SpelledTwice("aircraft.cfg", kAircraftMissing)
          : Unreadable(
                livery.aircraft,
                "aircraft.cfg is missing one folder up or is not a readable file: the livery folder belongs "
                "inside the aircraft's folder");
  if (!aircraftUnreadable.empty() && simConfig == nullptr)
    findings.Add(kError, livery.aircraft.shown, 0, aircraftUnreadable);

  if (livery.ini.Profile() == nullptr || !CheckDescription(livery, findings)) return;
  if (listed) CheckAircraftFolder(livery, present, findings);
  if (livery.aircraft.Profile() != nullptr) {
    // The two files as setup reads them, through the same calls.
    std::string titles[kVariantCount];
    ReadVariantTitles(livery.ini.path.c_str(), livery.aircraft.path.c_str(), titles);
    // setup's own plan, whose walk over the entries check sees as well.
    EntriesSeen seen(*livery.aircraft.Profile(), titles);
    VariantPlan plan[kVariantCount];
    PlanEntries(livery.ini.path.c_str(), livery.aircraft.path.c_str(), plan,
                [&seen](int number, std::string_view title) { seen.See(number, title); });
    CheckEntries(livery.aircraft, seen, livery.Value("texture"), findings);
    CheckOtherAircraft(livery.aircraft, livery.aircraftFolder, titles, findings);
    if (added.own.errors > 0) LastLiveryVerdict().fault = added.own.firstError;
    CheckSetupWouldEnd(livery, plan, findings);
    Preview(plan, titles, livery.aircraft, verbose, out);
    LiveryVerdict& verdict = LastLiveryVerdict();
    verdict.planned = true;
    verdict.aircraft = livery.aircraft.shown;
    for (std::size_t v = 0; v < kVariantCount; ++v) {
      verdict.entries[v] = plan[v].entry;
      verdict.newEntries = verdict.newEntries || !plan[v].inPlace;
      verdict.changes = verdict.changes || (plan[v].inPlace && !plan[v].writes.empty());
    }
  }
}

LiveryVerdict& LastLiveryVerdict() {
  static LiveryVerdict verdict;
  return verdict;
}

std::string Counted(int count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

}  // namespace check_rules

using namespace check_rules;

namespace {

// True where nothing stands at path: the nearest folder above it that can
// be listed lacks the next name on the way. A folder that cannot be listed
// is no proof, and is left to the scopes, which say so.
bool NothingAt(const std::string& path) {
  std::string at = PlainPath(path);
  while (at.size() > 1 && IsPathSeparator(at.back())) at.pop_back();
  for (;;) {
    const std::string folder = FolderOf(at);
    const std::string name = FileName(at);
    if (name.empty() || name == "." || name == ".." || name == at.substr(0, 2)) return false;
    std::vector<FolderEntry> entries;
    if (ListFolder(folder.c_str(), entries))
      return std::none_of(entries.begin(), entries.end(),
                          [&](const FolderEntry& entry) { return EqualsNoCase(entry.name, name); });
    if (folder == "." || folder.size() >= at.size()) return false;
    at = folder;
    while (at.size() > 1 && IsPathSeparator(at.back())) at.pop_back();
  }
}

// The folder that a FOLDER argument stands for, or a line that says why it
// stands for none: a file of the two that check reads stands for the
// folder that holds it, as a user may drop aircraft.cfg onto check.
bool TakeFolder(std::string& folder, std::string& why) {
  std::vector<FolderEntry> entries;
  if (ListFolder(folder.c_str(), entries)) return true;
  FileSnapshot file{};
  if (SnapshotFile(folder.c_str(), file)) {
    const std::string name = FileName(folder);
    if (EqualsNoCase(name, "aircraft.cfg") || EqualsNoCase(name, "livery.ini")) {
      folder = FolderOf(folder);
      while (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
      return true;
    }
    why = "check: " + Escaped(folder) +
          " is a file, not a folder: name the livery's folder, the aircraft's or the simulator's\n";
    return false;
  }
  if (!NothingAt(folder)) return true;
  why = "check: " + Escaped(folder) +
        " does not exist: name the livery's folder, the aircraft's or the "
        "simulator's\n";
  return false;
}

// The first line of a run on the livery's own folder, for a simmer: whether
// the simulator will list the livery, and if not, the first reason why.
std::string Verdict(const Counts& counts) {
  const LiveryVerdict& livery = LastLiveryVerdict();
  // An aircraft's folder, or the simulator's: their findings speak for
  // themselves.
  if (!livery.checked) return std::string();
  // What the simulator will show other than the livery as it is meant, by
  // the warning that says so first in weight, with what to do.
  std::string but;
  if (livery.otherPaint)
    but = "it would show in the paint of " + livery.paintOf + ", not its own: set texture=" +
          livery.ownFolder.substr(8) + " in its livery.ini";
  else if (livery.titleElsewhere)
    but = "another aircraft shows an entry of its title, and the simulator may show that one in its place: "
          "give the livery a title of its own in its livery.ini";
  else if (livery.titleTwice)
    but = "another entry of the aircraft carries its title, and the simulator shows only one of them: give "
          "the livery a title of its own in its livery.ini";
  else if (!livery.noTwoD.empty())
    but = "in its full variant only: the aircraft's folder holds no " + livery.noTwoD +
          ", so its 2D-only entry would not load";
  const bool oneVariant = !but.empty() && livery.paintOf.empty() && !livery.titleElsewhere && !livery.titleTwice;
  const std::string after = but.empty()    ? std::string()
                            : oneVariant ? "; the simulator will then list it " + but
                                         : "; but " + but;
  std::string line;
  if (counts.errors > 0 && livery.alone)
    line = "this folder holds no livery.ini, so check was started away from its livery (as from inside a zip): "
           "unpack the whole livery folder into the aircraft's folder, the one that holds aircraft.cfg, then "
           "start check in it";
  else if (counts.errors > 0)
    line = "the livery will not show as it should: " + counts.firstError;
  else if (!livery.planned)
    return std::string();
  else if (livery.newEntries)
    line = "the livery is not registered yet: start setup in this folder, which registers it" + after;
  else if (livery.changes)
    line =
        "the livery is registered with older values: start setup in this folder, which brings them up to "
        "date" +
        after;
  else if (oneVariant)
    line = "the livery is registered, in [" + EntrySectionName(livery.entries[0]) + "] and [" +
           EntrySectionName(livery.entries[1]) + "] of " + livery.aircraft + ": the simulator will list it " + but;
  else
    line = "the livery is registered, in [" + EntrySectionName(livery.entries[0]) + "] and [" +
           EntrySectionName(livery.entries[1]) + "] of " + livery.aircraft + ": the simulator will list it" +
           (but.empty() ? std::string() : ", but " + but);
  std::string printed;
  Print(printed, "check: " + line);
  return printed;
}

}  // namespace

int RunCheck(const std::vector<std::string>& args, TextEncoding shown, std::string& out,
             std::string& errors) {
  SetShownEncoding(shown);
  bool strict = false;
  bool verbose = false;
  bool diff = false;
  bool fix = false;
  bool unsafe = false;
  bool options = true;
  std::vector<std::string> folders;
  for (const std::string& arg : args) {
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "--strict") {
      strict = true;
    } else if (options && arg == "--verbose") {
      verbose = true;
    } else if (options && arg == "--diff") {
      diff = true;
    } else if (options && arg == "--fix") {
      fix = true;
    } else if (options && arg == "--unsafe-fixes") {
      unsafe = true;
    } else if (options && arg == "--help") {
      out += kUsage;
      return kCheckPassed;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      errors += "check: unknown option " + Escaped(arg) + "\n" + kUsage;
      return kCheckUsage;
    } else if (arg.empty()) {
      // Not the root, which an empty path would come to.
      errors += "check: an empty FOLDER names no folder\n" + std::string(kUsage);
      return kCheckUsage;
    } else {
      folders.push_back(arg);
    }
  }
  if ((diff && fix) || (unsafe && !diff && !fix)) {
    errors += std::string(diff && fix ? "check: --diff shows what --fix does: give one of them\n"
                                      : "check: --unsafe-fixes goes with --diff or --fix\n") +
              kUsage;
    return kCheckUsage;
  }
  // Started without a folder, as a double-click starts it beside setup:
  // the livery of its own folder, and first a verdict in plain words.
  const bool ownFolder = folders.empty();
  if (folders.empty()) {
    // The folder the program sits in, found as setup finds its own.
    char program[260];
    if (GetProgramPath(program, sizeof program) != ProgramPath::Found) {
      errors += "check: the program's own path is unknown: name the livery's folder\n" + std::string(kUsage);
      return kCheckUsage;
    }
    std::string folder = FolderOf(program);
    if (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
    folders.push_back(folder);
  }
  for (std::string& folder : folders) {
    while (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
    std::string why;
    if (!TakeFolder(folder, why)) {
      errors += why;
      return kCheckUsage;
    }
  }
  RepairResult repair;
  ListingsByAircraft listed;
  if (diff || fix) {
    repair = Repair(folders, fix ? RepairMode::Fix : RepairMode::Diff, unsafe, out, listed);
    // What remains: with --diff, in the files as a fix would leave them.
    out += fix ? "check: what remains after the fixes:\n" : "check: what would remain after the fixes:\n";
  }
  Counts counts;
  counts.errors = repair.errors;
  LastLiveryVerdict() = LiveryVerdict{};
  for (const std::string& folder : folders) CheckScope(folder, verbose, out, counts, listed);
  if (ownFolder && !diff && !fix) out = Verdict(counts) + out;
  out += "check: " + Counted(counts.errors, "error") + ", " + Counted(counts.warnings, "warning") + "\n";
  if ((diff || fix) && !unsafe)
    out += "check: --unsafe-fixes would make " + std::to_string(repair.unsafeLeft) +
           (repair.unsafeLeft == 1 ? " more fix\n" : " more fixes\n");
  if (fix && repair.failure != 0) return repair.failure;
  const bool failed = counts.errors > 0 || (strict && counts.warnings > 0) || (diff && repair.changed > 0);
  return failed ? kCheckFailed : kCheckPassed;
}
