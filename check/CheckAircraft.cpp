#include "CheckAircraft.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "AuthorEntries.h"
#include "AuthorFix.h"
#include "FileAccess.h"
#include "Paths.h"
#include "Registration.h"

using namespace check_rules;

namespace {

// The folders that the simulator keeps its objects in, between its own
// folder and an aircraft's: walked through to find the aircraft, no
// deeper than the simulator's folder, SimObjects and Airplanes.
constexpr const char* kObjectFolders[] = {"SimObjects", "Airplanes", "Rotorcraft",     "Boats",
                                          "Misc",       "Animals",   "GroundVehicles", "Aircraft"};
constexpr int kObjectDepth = 2;

bool IsObjectFolder(std::string_view name) {
  return std::any_of(std::begin(kObjectFolders), std::end(kObjectFolders),
                     [&](const char* folder) { return EqualsNoCase(name, folder); });
}

// The files that describe what the simulator loads from a folder: an
// aircraft's, which setup edits, and the later simulators' sim.cfg of a
// boat, a vehicle or another object, whose [fltsim.N] entries are read
// alike. Where both stand, aircraft.cfg is the one.
constexpr const char kAircraftConfig[] = "aircraft.cfg";
constexpr const char kObjectConfig[] = "sim.cfg";

// Which of the two describes the folder listed, if either.
const char* ConfigIn(const std::vector<FolderEntry>& listing) {
  std::string spelled;
  if (SpellingIn(listing, kAircraftConfig, spelled) != Spelling::Absent) return kAircraftConfig;
  if (SpellingIn(listing, kObjectConfig, spelled) != Spelling::Absent) return kObjectConfig;
  return nullptr;
}

std::string FolderFor(const char* stem, const std::string& value) {
  return value.empty() ? std::string(stem) : std::string(stem) + "." + value;
}

// Each title the first time it was seen, among all the aircraft checked in
// one scope, in UTF-8 so that files of both encodings compare.
struct TitleSeen {
  std::size_t aircraft;  // in files
  std::size_t line;
  int number;
};
struct Titles {
  std::vector<std::string> files;  // each aircraft.cfg, as its user knows it
  std::unordered_map<std::string, TitleSeen, FoldedHash, FoldedEqual> first;
};

// What one aircraft gave, for the counts.
struct Tally {
  int read = 0;
  int neverShown = 0;
};

// One entry that the simulator reads, with the values it loads by and the
// line of each (the header's where the key is absent).
constexpr const char* kLoadKeys[] = {"sim", "model", "texture", "panel", "sound"};
enum LoadKey { kSim, kModel, kTexture, kPanel, kSound };
struct EntryValues {
  const Entry* entry;
  const ProfileFile* profile;
  std::string values[std::size(kLoadKeys)];
  // Where each key's line stands: its number is counted only for a
  // finding, as most entries of a large aircraft have none to say.
  std::size_t at[std::size(kLoadKeys)];
  std::size_t Line(LoadKey key) const { return profile->LineAt(at[key]); }
};

// An entry's values from its key lines, each at the line of the first,
// the one a read finds (the header's where the key is absent); a value
// longer than a read gives back said into findings.
EntryValues ValuesOf(const Entry& entry, const ProfileFile& profile, std::size_t header,
                     const std::vector<ProfileFile::KeyLine>& keys, const std::string& file, Findings& findings) {
  EntryValues values{&entry, &profile, {}, {}};
  for (std::size_t k = 0; k < std::size(kLoadKeys); ++k) values.at[k] = header;
  for (const ProfileFile::KeyLine& key : keys) {
    if (key.value.size() > kReadLimit)
      findings.Add(kError, file, profile.LineAt(key.at),
                   "the value of " + Quoted(key.name) + " in " + Header(entry.number) + " has " +
                       std::to_string(key.value.size()) + " characters: a read gives back only its first " +
                       std::to_string(kReadLimit));
    for (std::size_t k = 0; k < std::size(kLoadKeys); ++k)
      if (EqualsNoCase(key.name, kLoadKeys[k]) && values.at[k] == header) {
        values.at[k] = key.at;
        values.values[k] = std::string(SimulatorReading(key.value.substr(0, kReadLimit)));
      }
  }
  return values;
}

// The base aircraft that a livery package of the later simulators names
// in [VARIATION] base_container: the simulator takes from it what the
// package's own folder lacks (its model, panel, sound, flight model).
struct Base {
  bool named = false;    // base_container is given
  std::string value;     // as the simulator reads it
  std::size_t line = 0;  // of base_container
  std::string folder;    // where it leads; empty where no folder stands there
  std::string shown;     // that folder as its user knows it
  const Listing* listing = nullptr;
};

// The folder that base_container names, from the aircraft's folder, each
// name found as Windows finds it; empty where none stands there. An
// absolute path is not followed: the base is then as good as elsewhere.
std::string BaseFolder(const std::string& folder, std::string_view value, TextEncoding encoding,
                       Listings& listings) {
  if (value.empty() || value[0] == '\\' || value[0] == '/' || (value.size() > 1 && value[1] == ':'))
    return std::string();
  std::string at = folder;
  for (std::size_t from = 0; from <= value.size();) {
    const std::size_t end = std::min(value.find_first_of("\\/", from), value.size());
    const std::string part(value.substr(from, end - from));
    from = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      at = Joined(at, "..");
      continue;
    }
    const Listing* listing = listings.Of(at);
    const FolderEntry* next = listing == nullptr ? nullptr : listing->Find(SoughtName(part, encoding), true);
    if (next == nullptr) return std::string();
    at = Joined(at, next->name);
  }
  return at;
}

// base_container of the aircraft's file, where given, with its folder's
// listing.
Base BaseOf(const std::string& folder, const Opened& aircraft, Listings& listings) {
  Base base;
  const ProfileFile& profile = *aircraft.Profile();
  for (const ProfileFile::KeyLine& key : profile.KeysOf("VARIATION")) {
    if (!EqualsNoCase(key.name, "base_container")) continue;
    base.value = std::string(SimulatorReading(key.value.substr(0, kReadLimit)));
    base.named = !base.value.empty();
    base.line = profile.LineAt(key.at);
    break;
  }
  if (!base.named) return base;
  base.folder = BaseFolder(folder, base.value, aircraft.encoding, listings);
  if (!base.folder.empty()) base.listing = listings.Of(base.folder);
  if (base.listing == nullptr) base.folder.clear();
  base.shown = PlainPath(base.folder);
  return base;
}

// The aircraft folder's listing, folded once, each name looked for once,
// as Windows finds it without regard to case; and the base aircraft's,
// for what the aircraft's own folder lacks.
struct Present {
  const Listing& listing;
  TextEncoding encoding;
  std::unordered_map<std::string, const FolderEntry*> found;
  const Base* base = nullptr;
  std::unordered_map<std::string, const FolderEntry*> inBase;

  // In the aircraft's own folder alone.
  const FolderEntry* Get(const std::string& name, bool isFolder) {
    const auto [at, isNew] = found.emplace(name + (isFolder ? "/" : ""), nullptr);
    if (isNew) at->second = listing.Find(SoughtName(name, encoding), isFolder);
    return at->second;
  }
  // Where the simulator finds what an entry names: the aircraft's own
  // folder, else, for what the base gives (fromBase), the base's.
  const FolderEntry* Loaded(const std::string& name, bool isFolder, bool baseGives, bool& fromBase) {
    fromBase = false;
    if (const FolderEntry* mine = Get(name, isFolder)) return mine;
    if (!baseGives || base == nullptr || base->listing == nullptr) return nullptr;
    const auto [at, isNew] = inBase.emplace(name + (isFolder ? "/" : ""), nullptr);
    if (isNew) at->second = base->listing->Find(SoughtName(name, encoding), isFolder);
    fromBase = at->second != nullptr;
    return at->second;
  }
  const FolderEntry* Loaded(const std::string& name, bool isFolder, bool baseGives) {
    bool fromBase = false;
    return Loaded(name, isFolder, baseGives, fromBase);
  }
  // What the base gives is not told missing where the base is named but
  // not there: it may be installed in another package.
  bool Unseen(bool baseGives) const {
    return baseGives && base != nullptr && base->named && base->listing == nullptr;
  }
  // Said behind "the aircraft's folder holds no ...".
  std::string NorBase(bool baseGives) const {
    return baseGives && base != nullptr && base->listing != nullptr ? ", nor does its base, " + base->shown
                                                                    : std::string();
  }
};

// What a livery package's entry takes from its base: the model, panel and
// sound that it leaves empty, and its flight model.
bool BaseGives(LoadKey key, const std::string& value) { return key == kSim || value.empty(); }

// True where folder holds a livery's own livery.ini, in any case.
bool HoldsLivery(const Listing* listing) {
  std::string spelled;
  return listing != nullptr && SpellingIn(listing->Entries(), "livery.ini", spelled) != Spelling::Absent;
}

// What the folders of the aircraft's folder are to its entries.
struct FolderUse {
  std::set<const FolderEntry*> lookedInto;  // looked into once, at the first entry that names it
  std::set<std::string> reached;            // by a fallback of a texture.cfg, by name
  // Where entries are held one by one against the rule (EntryRule): what
  // each folder draws, found once and said for every entry that names it;
  // a folder that a listed entry names draws nothing new.
  struct Drawn {
    Severity severity;
    std::string text;  // empty: nothing
  };
  std::map<const FolderEntry*, Drawn>* drawn = nullptr;

  // Looks into found with look, once: said into findings at the first entry
  // that names it, or, for the rule, at each.
  void LookInto(const FolderEntry* found, Findings& findings, const std::function<void(Findings&)>& look) {
    if (drawn == nullptr) {
      if (lookedInto.insert(found).second) look(findings);
      return;
    }
    const auto [at, isNew] = drawn->emplace(found, Drawn{kNote, std::string()});
    if (isNew && lookedInto.count(found) == 0) {
      std::string said;
      Counts counts;
      Findings scratch{said, counts};
      look(scratch);
      at->second = counts.firstError.empty() ? Drawn{kWarning, counts.firstWarning} : Drawn{kError, counts.firstError};
    }
    if (!at->second.text.empty()) findings.Add(at->second.severity, std::string(), 0, at->second.text);
  }
};

bool EndsWithNoCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && EqualsNoCase(text.substr(text.size() - end.size()), end);
}

// An entry as setup writes a livery's 2D-only one: its title and its model
// each end in that variant's suffix.
bool IsTwoDOnly(const EntryValues& entry) {
  const Variant& twoD = VariantTable[1];
  return EndsWithNoCase(SimulatorReading(entry.entry->title), twoD.title) &&
         EndsWithNoCase(entry.values[kModel], twoD.model);
}

// Each entry's flight model, model, textures, panel and sound against the
// aircraft's folder, at the entry's own lines. A folder that several
// entries name is looked into once, at the first of them.
// Whether an entry of read names a panel, and a sound, folder that stands:
// an aircraft whose entries lack one all alike (many an AI aircraft has
// neither) works without it.
void NoteFoldersFound(const std::vector<EntryValues>& read, Present& present, bool (&hasOne)[2]) {
  for (const EntryValues& entry : read)
    for (const LoadKey key : {kPanel, kSound}) {
      const std::string& value = entry.values[key];
      if (!IsPath(value) && present.Loaded(FolderFor(kLoadKeys[key], value), true, BaseGives(key, value)))
        hasOne[key - kPanel] = true;
    }
}

void CheckEntryFolders(const std::string& folder, const Opened& aircraft,
                       const std::vector<EntryValues>& read, Present& present, Listings& listings,
                       FolderUse& use, const bool (&hasOne)[2], Findings& findings) {
  const std::string& file = aircraft.shown;
  const auto shown = [&](const std::string& value) { return Quoted(Shown(value, aircraft.encoding)); };
  const std::string baseFolder = present.base == nullptr ? std::string() : present.base->folder;
  for (const EntryValues& entry : read) {
    const std::string header = Header(entry.entry->number);
    const std::string& sim = entry.values[kSim];
    if (!sim.empty() && !IsPath(sim) && present.Loaded(sim + ".air", false, true) == nullptr &&
        !present.Unseen(true))
      findings.Add(kError, file, entry.Line(kSim),
                   "'sim' of " + header + " is " + shown(sim) + ", but the aircraft's folder holds no " +
                       Shown(sim, aircraft.encoding) + ".air" + present.NorBase(true) +
                       ": the aircraft would not load");

    const std::string& model = entry.values[kModel];
    if (!IsPath(model)) {
      // setup's 2D-only entry names a model folder that most aircraft
      // lack: a warning, as where its livery is checked.
      const bool twoD = IsTwoDOnly(entry);
      const Severity severity = twoD ? kWarning : kError;
      const char* loads = twoD ? "the 2D-only entry would not load" : "the aircraft would not load";
      const std::string name = FolderFor("model", model);
      const bool baseGives = BaseGives(kModel, model);
      bool fromBase = false;
      if (const FolderEntry* found = present.Loaded(name, true, baseGives, fromBase)) {
        use.LookInto(found, findings, [&](Findings& said) {
          CheckModelFolder(fromBase ? baseFolder : folder, *found, severity, loads,
                           {file, entry.Line(kModel)}, said);
        });
      } else if (!present.Unseen(baseGives)) {
        findings.Add(severity, file, entry.Line(kModel),
                     "'model' of " + header + " is " + shown(model) +
                         ", but the aircraft's folder holds no folder " + Shown(name, aircraft.encoding) +
                         present.NorBase(baseGives) + ": " + loads);
      }
    }

    // An entry without 'texture' may wear the model's own paint: only a
    // folder named by a value is looked for.
    const std::string& texture = entry.values[kTexture];
    if (!IsPath(texture)) {
      const std::string name = FolderFor("texture", texture);
      bool fromBase = false;
      if (const FolderEntry* found = present.Loaded(name, true, BaseGives(kTexture, texture), fromBase)) {
        const std::string& holder = fromBase ? baseFolder : folder;
        use.LookInto(found, findings, [&](Findings& said) {
          // Only the aircraft's own folders are told reached, or left over.
          CheckTextureFolder(holder, *found, HoldsLivery(listings.Of(Joined(holder, found->name))),
                             {file, entry.Line(kTexture)}, listings, said, [&](const std::string& name) {
                               if (!fromBase) use.reached.insert(name);
                             });
        });
      } else if (!texture.empty()) {
        findings.Add(kError, file, entry.Line(kTexture),
                     "'texture' of " + header + " is " + shown(texture) +
                         ", but the aircraft's folder holds no folder " + Shown(name, aircraft.encoding) +
                         ": the entry would show without its textures");
      }
    }

    for (const LoadKey key : {kPanel, kSound}) {
      const std::string& value = entry.values[key];
      const bool baseGives = BaseGives(key, value);
      if (IsPath(value) || !hasOne[key - kPanel] || present.Unseen(baseGives)) continue;
      const std::string name = FolderFor(kLoadKeys[key], value);
      if (present.Loaded(name, true, baseGives) == nullptr)
        findings.Add(kWarning, file, entry.Line(key),
                     Quoted(kLoadKeys[key]) + " of " + header + " is " + shown(value) +
                         ", but the aircraft's folder holds no folder " + Shown(name, aircraft.encoding) +
                         present.NorBase(baseGives));
    }
  }
}

// Titles given twice, in this aircraft or across the scope: each use
// after the first, naming the first.
void CheckTitles(const Opened& aircraft, const Entries& entries, Titles& titles, Findings& findings) {
  const ProfileFile& profile = *aircraft.Profile();
  const std::size_t self = titles.files.size();
  titles.files.push_back(aircraft.shown);
  for (const Entry& entry : entries) {
    std::string title(entry.title);
    if (aircraft.encoding == TextEncoding::CodePage &&
        std::any_of(title.begin(), title.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      title = ConvertText(title, TextEncoding::CodePage, TextEncoding::Utf8);
    const std::size_t line = HeaderLine(profile, entry.number);
    const auto [first, isNew] = titles.first.emplace(std::move(title), TitleSeen{self, line, entry.number});
    if (isNew) continue;
    const TitleSeen& seen = first->second;
    if (seen.aircraft == self)
      findings.Add(kWarning, aircraft.shown, line,
                   Header(entry.number) + " has the title " + Quoted(Shown(entry.title, aircraft.encoding)) +
                       " of " + Header(seen.number) + ": the simulator shows only one of them");
    else
      findings.Add(
          kWarning, aircraft.shown, line,
          Header(entry.number) + " has the title " + Quoted(Shown(entry.title, aircraft.encoding)) + " of " +
              Header(seen.number) + " in " + titles.files[seen.aircraft] + ":" + std::to_string(seen.line) +
              ": the simulator shows only one of them (a title must be unique among all its aircraft)");
  }
}

// Entry headers given twice, and the entries past the first gap in the
// numbering, said once with how many they are.
// The texture folders that entries past the gap name and no listed entry
// does (named) go into hidden: said here once, by their count, not each as
// left over.
int CheckHeaders(const Opened& aircraft, int firstFree, Present& present, const std::set<std::string>& named,
                 std::set<std::string>& hidden, Findings& findings) {
  const ProfileFile& profile = *aircraft.Profile();
  int neverShown = 0;
  std::size_t firstPast = std::string::npos;
  int firstPastNumber = 0;
  CheckEntryHeaders(
      aircraft, firstFree,
      [&](const ProfileFile::SectionLines& section, int number) {
        if (neverShown++ == 0) {
          firstPast = section.at;
          firstPastNumber = number;
        }
        const std::string texture(
            SimulatorReading(profile.Read(EntrySectionName(number), "texture").substr(0, kReadLimit)));
        if (!IsPath(texture))
          if (const FolderEntry* found = present.Get(FolderFor("texture", texture), true))
            if (named.count(found->name) == 0) hidden.insert(found->name);
      },
      findings);
  const std::size_t folders = hidden.size();
  if (neverShown > 0)
    findings.Add(
        kWarning, aircraft.shown, profile.LineAt(firstPast),
        Header(firstPastNumber) + " lies past the first free number, " + Header(firstFree) +
            ": the simulator and setup stop at the gap and never show it" +
            (neverShown == 1 ? std::string()
                             : ", nor the " + std::to_string(neverShown - 1) +
                                   (neverShown == 2 ? " other entry" : " other entries") + " past the gap") +
            (folders == 0 ? std::string()
                          : "; " + std::to_string(folders) +
                                (folders == 1 ? " texture folder is named by entries past it alone"
                                              : " texture folders are named by entries past it alone")));
  return neverShown;
}

// A livery whose own folder texture.Y holds its images, but whose texture
// names another folder that stands: it would wear that folder's paint,
// said at its livery.ini as where the livery itself is checked.
void CheckOwnPaint(const std::string& liveryFolder, const Opened& ini, const Opened& aircraft, Present& present,
                   Listings& listings, Findings& findings) {
  const std::string own = FileName(liveryFolder);
  const Listing* held = listings.Of(liveryFolder);
  if (own.size() <= 8 || !EqualsNoCase(own.substr(0, 8), "texture.") || held == nullptr ||
      !HoldsImages(held->Entries()))
    return;
  const std::string sought(
      SimulatorReading(AsReadBack(ReadLiveryValue(ini.path.c_str(), "texture", aircraft.path.c_str()))));
  const FolderEntry* theirs = IsPath(sought) ? nullptr : present.Get(FolderFor("texture", sought), true);
  if (theirs == nullptr || theirs->name == own) return;
  const ProfileFile& profile = *ini.Profile();
  std::size_t at = profile.HeaderOf(EntrySectionName(0));
  std::string said;
  for (const ProfileFile::KeyLine& key : profile.KeysOf(EntrySectionName(0)))
    if (EqualsNoCase(key.name, "texture")) {
      at = key.at;
      said = Shown(SimulatorReading(AsReadBack(std::string(key.value))), ini.encoding);
      break;
    }
  findings.Add(kWarning, ini.shown, profile.LineAt(at), OtherPaint(said, own, theirs->name));
}

// A livery's folder inside the aircraft's, held against setup's own plan:
// not registered, registered, or registered with values that differ.
// In an object described by sim.cfg, which setup does not edit, the
// livery is said as where its own folder is checked.
void CheckRegistration(const std::string& liveryFolder, const Opened& aircraft, bool object, Present& present,
                       Listings& listings, Findings& findings) {
  std::string path = Joined(liveryFolder, "livery.ini");
  FindSpelling(path);
  const Opened ini = Open(path);
  const Closing closing{ini};
  const std::string name = liveryFolder.substr(liveryFolder.find_last_of("\\/") + 1);
  if (ini.Profile() == nullptr) {
    // A file that setup refuses whatever the user's rights: an error, as
    // in the livery's own scope.
    const bool refused = ini.status == ProfileStatus::Unsupported || ini.status == ProfileStatus::TooLarge;
    findings.Add(refused ? kError : kNote, ini.shown, 0,
                 Unreadable(ini, "livery.ini is not a readable file") + "; the livery was not held against " +
                     FileName(aircraft.path) + " (check its folder for more)");
    return;
  }
  if (object) {
    const std::string config = FileName(aircraft.path);
    findings.Add(kWarning, ini.shown, 0,
                 "the object holds " + config +
                     ", not aircraft.cfg: setup edits only aircraft.cfg and would not "
                     "register the livery in " +
                     name + "; enter its entries into " + config + " by hand");
    return;
  }
  CheckOwnPaint(liveryFolder, ini, aircraft, present, listings, findings);
  VariantPlan plan[kVariantCount];
  PlanEntries(ini.path.c_str(), aircraft.path.c_str(), plan);
  std::string registered;
  std::string missing;
  for (const VariantPlan& variant : plan) {
    if (!variant.inPlace) {
      missing += (missing.empty() ? "" : " and ") + std::string("[") + EntrySectionName(variant.entry) + "]";
      continue;
    }
    const std::string header = Header(variant.entry);
    registered += (registered.empty() ? "" : " and ") + header;
    if (variant.writes.empty()) continue;
    std::string keys;
    for (const auto& [key, value] : variant.writes) keys += (keys.empty() ? "" : ", ") + std::string(key);
    findings.Add(kWarning, aircraft.shown, HeaderLine(*aircraft.Profile(), variant.entry),
                 header + " registers the livery in " + name + ", but out of date: " + keys +
                     (variant.writes.size() == 1 ? " differs" : " differ") +
                     " from what setup would write; start setup in " + name + " to bring it up to date");
  }
  if (registered.empty())
    findings.Add(kNote, ini.shown, 0,
                 "the livery in " + name +
                     " is not registered: no entry of aircraft.cfg carries its titles; "
                     "start setup in " +
                     name);
  else if (!missing.empty())
    findings.Add(kWarning, ini.shown, 0,
                 "the livery in " + name + " is registered in " + registered + " only; setup would add " +
                     missing + ": start setup in " + name);
  else
    findings.Add(kNote, ini.shown, 0, "the livery in " + name + " is registered, in " + registered);
}

// The livery that a folder of the aircraft's holds one level down, as an
// archive unpacked into a folder of its own name leaves it: said at that
// livery.ini, with where its folder belongs; true where one was found.
bool CheckUnpackedTooDeep(const std::string& folder, const FolderEntry& outer, Listings& listings,
                          Findings& findings) {
  const std::string path = Joined(folder, outer.name);
  const Listing* listing = listings.Of(path);
  if (listing == nullptr) return false;
  bool found = false;
  for (const FolderEntry& inner : listing->Entries()) {
    if (!inner.isFolder) continue;
    std::string ini = Joined(Joined(path, inner.name), "livery.ini");
    if (FindSpelling(ini) == Spelling::Absent) continue;
    FileSnapshot stands{};
    if (!SnapshotFile(ini.c_str(), stands)) continue;
    findings.Add(
        kWarning, PlainPath(ini), 0,
        "this livery is unpacked one level too deep, inside " + outer.name +
            ": setup and the simulator find a livery's folder only beside aircraft.cfg; " +
            (EqualsNoCase(inner.name, outer.name)
                 ? "move what " + outer.name + kPathSeparator + inner.name + " holds up into " + outer.name
                 : "move " + inner.name + " up into " + PlainPath(folder)) +
            ", then start setup in it");
    found = true;
  }
  return found;
}

// An archive in the aircraft's folder that holds a livery.ini: a livery
// left packed, which the simulator never reads. A zip file keeps its
// names as plain bytes, which are looked for; an archive that holds no
// livery is none of check's business.
void CheckPacked(const std::string& folder, const FolderEntry& file, Findings& findings) {
  if (file.isFolder || file.name.size() <= 4 ||
      !EqualsNoCase(std::string_view(file.name).substr(file.name.size() - 4), ".zip"))
    return;
  const std::string path = Joined(folder, file.name);
  FileBytes bytes;
  FileSnapshot seen{};
  if (!ReadWholeFile(path.c_str(), bytes, seen)) return;
  constexpr std::string_view kName = "livery.ini";
  const std::string_view text(bytes.data.get(), bytes.size);
  const auto found = std::search(text.begin(), text.end(), kName.begin(), kName.end(),
                                 [](char a, char b) { return LowerAscii(a) == b; });
  if (found == text.end()) return;
  findings.Add(kWarning, PlainPath(path), 0,
               "this archive holds a livery (livery.ini), which the simulator never reads packed: unpack it "
               "into " +
                   PlainPath(folder) +
                   ", so that the livery's folder lies beside aircraft.cfg, then start setup "
                   "in it");
}

// The note on a texture folder whose author's entry check --fix would
// register, said once every aircraft of the scope is read: its title may
// be one that an aircraft read later shows.
struct PendingAuthor {
  std::size_t at;         // where the note goes in the aircraft's findings
  std::size_t aircraft;   // in titles.files
  std::string title;      // in UTF-8
  std::string shown;      // the texture folder, as its user knows it
  AuthorPlan plan;
  TextEncoding encoding;  // aircraft.cfg's
};

std::string AuthorNote(const std::string& shown, const AuthorPlan& plan, TextEncoding encoding) {
  const std::string entry = "its author's entry stands in " + PlaceShown(plan.at) +
                            (plan.title.empty() ? std::string() : ", " + Quoted(Shown(plan.title, encoding)));
  return "no entry of aircraft.cfg names this texture folder, nor a texture.cfg's fallback; " + entry +
         (plan.refused.empty() ? ": check --fix " + shown + " registers it as " + Header(plan.number)
                               : ", but it cannot be registered: " + plan.refused);
}

// The pending notes, each at its place in out (offsets from base), once
// titles holds every aircraft of the scope; the last first, so that the
// places before it hold.
void SayPending(std::vector<PendingAuthor>& pending, const Titles& titles, std::string& out, std::size_t base) {
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    const auto seen = titles.first.find(it->title);
    if (seen != titles.first.end() && seen->second.aircraft != it->aircraft)
      it->plan.refused = ShownElsewhere(it->plan, it->encoding, titles.files[seen->second.aircraft]);
    std::string line;
    Print(line, it->shown + ": note: " + AuthorNote(it->shown, it->plan, it->encoding));
    out.insert(base + it->at, line);
  }
  pending.clear();
}

// An aircraft's texts, its rule for an entry, and the folders that its
// sections name, each made once, at the first folder asked for.
struct AuthorLookup {
  const std::string& folder;
  const Opened& aircraft;
  const Listing& listing;
  Listings& listings;
  std::size_t self;  // the aircraft, in titles.files
  std::unique_ptr<author_entries::AuthorTexts> texts;
  std::unique_ptr<EntryRule> rule;
  std::set<std::u32string> named;
  bool namedRead;
};

// The author's entry for the texture folder at path, named name, which
// no entry read names: said into pending, or where it cannot be
// registered, into findings; false where no text holds one.
bool AuthorEntryFor(const std::string& path, const std::string& name, AuthorLookup& author,
                    std::vector<PendingAuthor>& pending, Findings& findings) {
  const ProfileFile& profile = *author.aircraft.Profile();
  if (!author.texts) author.texts = std::make_unique<author_entries::AuthorTexts>(author.folder);
  const author_entries::EntrySearch search = author.texts->For(name);
  if (search.outcome == author_entries::Outcome::NoneFound) return false;
  if (!author.namedRead) {
    author.named = TextureFoldersNamed(profile, author.aircraft.encoding);
    author.namedRead = true;
  }
  // Named by a section that no read finds (a second header): not the
  // author's to register.
  if (author.named.count(FoldedFileName(name, ClassifyText(name))) != 0) return false;
  AuthorChecks checks;
  checks.fault = [&author](const std::vector<ProfileFile::KeyLine>& keys, int number) {
    if (!author.rule) author.rule = std::make_unique<EntryRule>(author.folder, author.aircraft, author.listing,
                                                                author.listings);
    return author.rule->Fault(keys, 0, number);
  };
  const AuthorPlan plan = PlanAuthorEntry(search, profile, author.aircraft.encoding, checks);
  const std::string shown = PlainPath(path);
  if (!plan.refused.empty()) {
    findings.Add(kNote, shown, 0, AuthorNote(shown, plan, author.aircraft.encoding));
    return true;
  }
  pending.push_back({findings.out.size(), author.self, Utf8Title(plan.title, author.aircraft.encoding), shown,
                     plan, author.aircraft.encoding});
  return true;
}

// One aircraft, or an object described by sim.cfg (config): its file
// entry by entry, its texture folders that no entry names, and the
// liveries in its folder; the counts into tally. A texture folder whose
// author's entry is found goes into pending, said once the scope is read.
// Gives the file's path as its user knows it.
std::string CheckAircraft(const std::string& folder, const std::vector<FolderEntry>& listing,
                          const char* config, Titles& titles, Findings& findings, Tally& tally,
                          Listings listings, std::vector<PendingAuthor>& pending) {
  const bool object = config == kObjectConfig;
  std::string spelled;
  const Spelling spelling = SpellingIn(listing, config, spelled);
  const Opened aircraft = Open(Joined(folder, spelled));
  const Closing closing{aircraft};
  const ProfileFile* profile = aircraft.Profile();
  if (spelling == Spelling::Several) {
    findings.Add(kError, aircraft.shown, 0,
                 std::string("several files here are named ") + config +
                     " in different case, and none exactly so: " +
                     (object ? std::string("the simulator may read any of them")
                             : "setup would end with " + std::to_string(kAircraftMissing)) +
                     "; keep the one that belongs here and delete the others");
    return aircraft.shown;
  }
  if (profile == nullptr) {
    findings.Add(
        kError, aircraft.shown, 0,
        Unreadable(aircraft,
                   object ? "sim.cfg is not a readable file" : "aircraft.cfg is not a readable file") +
            (aircraft.status == ProfileStatus::Unsupported ? "" : ": nothing in it could be checked"));
    return aircraft.shown;
  }
  int firstFree = 0;
  const Entries entries = EntriesRead(*profile, firstFree);
  tally.read = static_cast<int>(entries.size());

  std::vector<EntryValues> read;
  read.reserve(entries.size());
  for (const Entry& entry : entries) {
    const std::string section = EntrySectionName(entry.number);
    read.push_back(ValuesOf(entry, *profile, profile->HeaderOf(section), profile->KeysOf(section),
                            aircraft.shown, findings));
  }
  const Listing folded(listing);
  const Base base = BaseOf(folder, aircraft, listings);
  if (base.named && base.listing == nullptr)
    findings.Add(
        kNote, aircraft.shown, base.line,
        "'base_container' is " + Quoted(Shown(base.value, aircraft.encoding)) +
            ", but no such folder is there, seen from the aircraft's folder: the base aircraft may be "
            "installed in another package; what this aircraft takes from it was not looked for");
  Present present{folded, aircraft.encoding, {}, &base, {}};
  FolderUse use;
  bool hasOne[2] = {false, false};
  NoteFoldersFound(read, present, hasOne);
  CheckEntryFolders(folder, aircraft, read, present, listings, use, hasOne, findings);
  CheckTitles(aircraft, entries, titles, findings);
  std::set<std::string> named;
  for (const EntryValues& entry : read)
    if (!IsPath(entry.values[kTexture]))
      if (const FolderEntry* found = present.Get(FolderFor("texture", entry.values[kTexture]), true))
        named.insert(found->name);
  std::set<std::string> hidden;
  tally.neverShown = CheckHeaders(aircraft, firstFree, present, named, hidden, findings);

  // The folders beside aircraft.cfg: liveries, texture folders that no
  // entry that the simulator reads names and no texture.cfg leads into,
  // liveries unpacked a level too deep and left packed.
  // What the author's entry of a folder is held against, made at the
  // first folder that has one.
  AuthorLookup author{folder, aircraft, folded, listings, titles.files.size() - 1, nullptr, nullptr, {}, false};
  std::vector<const FolderEntry*> beside;
  for (const FolderEntry& entry : listing) {
    if (entry.isFolder)
      beside.push_back(&entry);
    else
      CheckPacked(folder, entry, findings);
  }
  std::sort(beside.begin(), beside.end(),
            [](const FolderEntry* a, const FolderEntry* b) { return a->name < b->name; });
  for (const FolderEntry* entry : beside) {
    const std::string path = Joined(folder, entry->name);
    std::string ini;
    if (LiveryIniIn(listings, path, ini)) {
      // A livery's own folder that no entry names yet: its textures as
      // setup's entries would find them.
      const bool isTexture = entry->name.size() > 8 && EqualsNoCase(entry->name.substr(0, 8), "texture.");
      if (isTexture && named.count(entry->name) == 0)
        CheckTextureFolder(folder, *entry, true, {PlainPath(ini), 0}, listings, findings);
      CheckRegistration(path, aircraft, object, present, listings, findings);
      continue;
    }
    if (named.count(entry->name) != 0 || hidden.count(entry->name) != 0 || use.reached.count(entry->name) != 0)
      continue;
    // A livery unpacked a level too deep is one mistake, said once.
    if (CheckUnpackedTooDeep(folder, *entry, listings, findings)) continue;
    if (entry->name.size() > 8 && EqualsNoCase(entry->name.substr(0, 8), "texture.") &&
        !(object || AuthorEntryFor(path, entry->name, author, pending, findings)))
      findings.Add(kNote, PlainPath(path), 0,
                   "no entry of " + std::string(config) +
                       " that the simulator reads names this texture folder, nor a texture.cfg's fallback: a "
                       "livery whose entries are missing, or one left over");
  }
  return aircraft.shown;
}

std::string EntriesCounted(int count) { return std::to_string(count) + (count == 1 ? " entry" : " entries"); }

// An aircraft's one line of counts.
std::string CountsLine(const std::string& file, const Tally& tally, const Counts& counts) {
  return file + ": " + EntriesCounted(tally.read) + " read, " + std::to_string(tally.neverShown) +
         " never shown, " + Counted(counts.errors, "error") + ", " + Counted(counts.warnings, "warning");
}

// A folder found below a folder of aircraft, with the file that
// describes it.
struct Found {
  std::string folder;
  const char* config;  // kAircraftConfig or kObjectConfig
};

// The aircraft below folder, and the objects described by sim.cfg, found
// through the simulator's object folders: each folder once, however links
// lead to it. A folder that cannot be listed is said; objectFolder: one of
// the simulator's object folders, or a folder that could not be listed,
// was met.
void FindAircraft(const std::string& folder, int depth,
                  std::set<std::pair<std::uint64_t, std::uint64_t>>& seen, std::vector<Found>& found,
                  bool& objectFolder, Findings& findings) {
  std::vector<FolderEntry> listing;
  if (!ListFolderByName(folder, listing)) return;
  for (const FolderEntry& entry : listing) {
    if (!entry.isFolder) continue;
    const std::string path = Joined(folder, entry.name);
    std::vector<FolderEntry> held;
    if (!ListFolder(path.c_str(), held)) {
      NotListed(path, "an aircraft in it, if any, was not checked", findings);
      objectFolder = true;
      continue;
    }
    const char* config = ConfigIn(held);
    // One of the simulator's object folders is walked, as it always was,
    // whatever stray sim.cfg it holds.
    if (config == kObjectConfig && depth < kObjectDepth && IsObjectFolder(entry.name)) config = nullptr;
    if (config != nullptr) {
      std::string spelled;
      SpellingIn(held, config, spelled);
      FileSnapshot file{};
      if (!SnapshotFile(Joined(path, spelled).c_str(), file) ||
          seen.insert({file.device, file.identity}).second)
        found.push_back({path, config});
    } else if (depth < kObjectDepth && IsObjectFolder(entry.name)) {
      objectFolder = true;
      FindAircraft(path, depth + 1, seen, found, objectFolder, findings);
    }
  }
}

}  // namespace

std::vector<std::string> AircraftBelow(const std::string& folder) {
  std::string said;
  Counts uncounted;
  Findings unsaid{said, uncounted};
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  std::vector<Found> found;
  bool objectFolder = false;
  FindAircraft(folder, 0, seen, found, objectFolder, unsaid);
  // Only the aircraft: setup, and so a fix, edits aircraft.cfg alone.
  std::vector<std::string> aircraft;
  for (const Found& one : found)
    if (one.config == kAircraftConfig) aircraft.push_back(one.folder);
  return aircraft;
}

// The aircraft's folder as the entries listed now see it: the folders
// they look into, and whether they find a panel and a sound folder.
struct EntryRule::Held {
  std::string folder;
  const Opened& aircraft;
  Listings& listings;
  Present present;
  FolderUse use;
  std::map<const FolderEntry*, FolderUse::Drawn> drawn;
  bool hasOne[2] = {false, false};
  Base base;
};

EntryRule::EntryRule(const std::string& folder, const Opened& aircraft, const Listing& listing,
                     Listings& listings)
    : held_(new Held{folder,
                     aircraft,
                     listings,
                     Present{listing, aircraft.encoding, {}, nullptr, {}},
                     {},
                     {},
                     {false, false},
                     BaseOf(folder, aircraft, listings)}) {
  held_->use.drawn = &held_->drawn;
  held_->present.base = &held_->base;
  const ProfileFile& profile = *aircraft.Profile();
  int firstFree = 0;
  for (const Entry& entry : EntriesRead(profile, firstFree)) {
    const std::string section = EntrySectionName(entry.number);
    EntryValues values{&entry, &profile, {}, {}};
    for (std::size_t k = 0; k < std::size(kLoadKeys); ++k)
      values.values[k] = std::string(SimulatorReading(profile.Read(section, kLoadKeys[k]).substr(0, kReadLimit)));
    NoteFoldersFound({values}, held_->present, held_->hasOne);
    for (const LoadKey key : {kModel, kTexture})
      if (!IsPath(values.values[key]))
        if (const FolderEntry* found = held_->present.Loaded(FolderFor(kLoadKeys[key], values.values[key]),
                                                             true, BaseGives(key, values.values[key])))
          held_->use.lookedInto.insert(found);
  }
}

EntryRule::~EntryRule() = default;

std::string EntryRule::Fault(const std::vector<ProfileFile::KeyLine>& keys, std::size_t header, int number) {
  const ProfileFile& profile = *held_->aircraft.Profile();
  Entry entry{number, {}};
  for (const ProfileFile::KeyLine& key : keys)
    if (EqualsNoCase(key.name, "title")) {
      entry.title = key.value;
      break;
    }
  std::string said;
  Counts counts;
  Findings findings{said, counts};
  const EntryValues values = ValuesOf(entry, profile, header, keys, held_->aircraft.shown, findings);
  // Its own panel or sound folder is found for it alone: the entries
  // listed now are not held against it.
  bool hasOne[2] = {held_->hasOne[0], held_->hasOne[1]};
  NoteFoldersFound({values}, held_->present, hasOne);
  CheckEntryFolders(held_->folder, held_->aircraft, {values}, held_->present, held_->listings, held_->use,
                    hasOne, findings);
  return counts.firstError.empty() ? counts.firstWarning : counts.firstError;
}

namespace {

// The listings made of folder's folders before, if any: taken out of
// listed, whose memory they leave with the aircraft.
Listings TakeListings(ListingsByAircraft& listed, const std::string& folder) {
  const auto found = listed.find(folder);
  if (found == listed.end()) return Listings();
  Listings listings = std::move(found->second);
  listed.erase(found);
  return listings;
}

}  // namespace

void CheckScope(const std::string& folder, bool verbose, std::string& out, Counts& counts,
                ListingsByAircraft& listed) {
  std::vector<FolderEntry> listing;
  std::string spelled;
  if (!ListFolder(folder.c_str(), listing) || SpellingIn(listing, "livery.ini", spelled) != Spelling::Absent)
    return CheckLivery(folder, verbose, out, counts);
  Titles titles;
  if (const char* config = ConfigIn(listing)) {
    Counts own;
    Findings findings{out, own};
    Tally tally;
    std::vector<PendingAuthor> pending;  // at their places in out
    const std::string file =
        CheckAircraft(folder, listing, config, titles, findings, tally, TakeListings(listed, folder), pending);
    SayPending(pending, titles, out, 0);
    Print(out, CountsLine(file, tally, own));
    counts.errors += own.errors;
    counts.warnings += own.warnings;
    return;
  }

  // A folder of aircraft: what cannot be listed is said before them.
  std::string notes;
  Findings walking{notes, counts};
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  std::vector<Found> aircraft;
  bool objectFolder = false;
  FindAircraft(folder, 0, seen, aircraft, objectFolder, walking);
  if (aircraft.empty() && !objectFolder) return CheckLivery(folder, verbose, out, counts);
  out += notes;
  if (aircraft.empty()) {
    Findings findings{out, counts};
    return findings.Add(kError, PlainPath(folder), 0, "no aircraft here could be read: nothing was checked");
  }
  Tally total;
  std::vector<PendingAuthor> pendingAll;  // said once every aircraft's titles are read
  std::size_t objects = 0;
  // A long scan shows how far it is, where a user watches.
  const auto start = std::chrono::steady_clock::now();
  std::size_t done = 0;
  for (const Found& one : aircraft) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(1))
      ShowProgress("check: " + std::to_string(done) + " of " + std::to_string(aircraft.size()) + " aircraft");
    ++done;
    if (one.config == kObjectConfig) ++objects;
    std::vector<FolderEntry> held;
    // Gone or locked since it was found: said, not passed over.
    std::string spelled;
    if (!ListFolder(one.folder.c_str(), held) || SpellingIn(held, one.config, spelled) == Spelling::Absent) {
      Findings gone{out, counts};
      NotListed(one.folder, "its aircraft was not checked", gone);
      continue;
    }
    std::string found;
    Counts own;
    Findings findings{found, own};
    Tally tally;
    std::vector<PendingAuthor> pending;
    const std::string file = CheckAircraft(one.folder, held, one.config, titles, findings, tally,
                                           TakeListings(listed, one.folder), pending);
    total.read += tally.read;
    total.neverShown += tally.neverShown;
    if (found.empty() && pending.empty()) continue;
    for (PendingAuthor& note : pending) note.at += out.size();
    pendingAll.insert(pendingAll.end(), std::make_move_iterator(pending.begin()),
                      std::make_move_iterator(pending.end()));
    out += found;
    Print(out, CountsLine(file, tally, own));
    counts.errors += own.errors;
    counts.warnings += own.warnings;
  }
  ShowProgress("");
  SayPending(pendingAll, titles, out, 0);
  // Objects are counted apart, and only where there are any.
  Print(out, PlainPath(folder) + ": " + std::to_string(aircraft.size() - objects) + " aircraft, " +
                 (objects == 0 ? std::string()
                               : std::to_string(objects) + (objects == 1 ? " object, " : " objects, ")) +
                 EntriesCounted(total.read) + " read, " + std::to_string(total.neverShown) + " never shown");
}
