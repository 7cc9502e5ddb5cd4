/*
 * Checks livery folders against their aircraft and reports findings as "file:line: severity: text"
 * lines, the way setup would read the same files. RunCheck parses the options and hands each
 * folder to CheckLivery. CheckLivery opens livery.ini and the aircraft.cfg one folder up through
 * the profile layer, then runs the checks in order: the livery's description, the aircraft's
 * folder, the aircraft's entries, the aircraft beside it, and a preview of what setup would write.
 * Every check adds to one Counts shared by all folders, and the exit code comes from its totals.
 * Each file is discarded from the layer once its folder is done.
 */
#include "Check.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "FileAccess.h"
#include "Paths.h"
#include "Platform.h"
#include "ProfileFile.h"
#include "ProfileLayer.h"
#include "ProfileText.h"
#include "Registration.h"
#include "TextEncoding.h"

namespace {

constexpr char kUsage[] =
    "usage: check [--strict] [FOLDER...]\n"
    "Holds each livery FOLDER (the folder that holds livery.ini) against its aircraft, the folder\n"
    "above it, and shows what setup would write. Without FOLDER: the folder this program is in.\n"
    "  --strict  a warning fails the check too\n"
    "  --help    this text\n"
    "Exit code: 0 without errors, 1 with at least one (with --strict: or a warning), 2 for an\n"
    "unknown option.\n";

// Values longer than this are reported as errors, and titles read from aircraft.cfg are cut to
// this length, so both match what setup gets back.
constexpr std::size_t kReadLimit = 1023;  // what a read gives back of a value

// The values index kSeverityWords, so the order of the two must stay the same.
enum Severity { kError, kWarning, kNote };
constexpr const char* kSeverityWords[] = {"error", "warning", "note"};

// One Counts covers the whole run, across every folder, and RunCheck's exit code comes from it.
struct Counts {
  int errors = 0;
  int warnings = 0;
};

// Where the findings go, one a line.
struct Findings {
  // Both are references, so the text and the counts end up with the caller. Notes are written out
  // but never counted.
  std::string& out;
  Counts& counts;

  // A line of 0 leaves out the ":line" part, for findings about a whole file. For example,
  // ("a.ini", 3, kError, "x") gives "a.ini:3: error: x".
  void Add(Severity severity, const std::string& file, std::size_t line, const std::string& text) {
    out += file;
    if (line > 0) out += ":" + std::to_string(line);
    out += std::string(": ") + kSeverityWords[severity] + ": " + text + "\n";
    if (severity == kError) ++counts.errors;
    if (severity == kWarning) ++counts.warnings;
  }
};

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The number of single-letter edits that turn a into b, or limit + 1 once
// it is past limit.
std::size_t EditsBetween(std::string_view a, std::string_view b, std::size_t limit) {
  // If the lengths differ by more than limit, at least that many inserts are needed, so the table
  // is skipped. A result past limit can still exceed limit + 1, and callers only compare it
  // against a bound.
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return limit + 1;
  // A single row of the edit table. Before row[j] is overwritten, diagonal holds the previous
  // row's value at j - 1. Letters match without regard to ASCII case, so "Titel" against "title"
  // counts 2, from two substitutions.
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

// Matching ignores case, as the profile reads do.
bool IsEntryKey(std::string_view name) {
  return std::any_of(std::begin(LiveryKeyTable), std::end(LiveryKeyTable),
                     [&](const char* key) { return EqualsNoCase(name, key); });
}

// The entry number that a section name stands for, as the simulator asks
// for it ("fltsim." and a number in plain decimal); -1 for any other name.
int EntryNumberOf(std::string_view name) {
  // The length bounds allow 1 to 6 digits after the stem, which always fits in an int. "fltsim.0"
  // gives 0, while "fltsim.", "fltsim.01" and "fltsim.x" each give -1.
  constexpr std::string_view kStem = "fltsim.";
  if (name.size() <= kStem.size() || name.size() > kStem.size() + 6 ||
      !EqualsNoCase(name.substr(0, kStem.size()), kStem))
    return -1;
  const std::string_view digits = name.substr(kStem.size());
  if (digits.find_first_not_of("0123456789") != std::string_view::npos ||
      (digits.size() > 1 && digits[0] == '0'))
    return -1;
  return std::atoi(std::string(digits).c_str());
}

// Takes the first match in file order, which is the section a read would find.
const ProfileFile::SectionLines* FirstSection(const ProfileFile::Layout& outline, std::string_view name) {
  for (const auto& section : outline)
    if (EqualsNoCase(section.name, name)) return &section;
  return nullptr;
}

// Takes the first key of that name, since the duplicate warning reports later ones as unseen.
const ProfileFile::KeyLine* FirstKey(const ProfileFile::SectionLines& section, std::string_view name) {
  for (const auto& key : section.keys)
    if (EqualsNoCase(key.name, name)) return &key;
  return nullptr;
}

// A profile file opened through the program's own layer, as setup's run
// opens it: read once, whole, and laid out from what the layer holds.
struct Opened {
  std::string path;   // as the programs form it
  std::string shown;  // as its user knows it
  // The defaults stand for a file that never opened. The encoding keeps CodePage unless the file
  // opened as Ok.
  ProfileStatus status = ProfileStatus::Missing;
  TextEncoding encoding = TextEncoding::CodePage;
  // The file as the layer holds it while it is open; null once discarded.
  const ProfileFile* Profile() const { return Layer::Profile(path.c_str()); }
};

// Each call opens the file through the layer again. The caller must DiscardProfile the path when
// done, as CheckLivery and CheckOtherAircraft do.
Opened Open(const std::string& path) {
  Opened file;
  file.path = path;
  file.shown = PlainPath(path);
  file.status = OpenProfile(path.c_str(), false);
  if (file.status == ProfileStatus::Ok) file.encoding = ProfileEncoding(path.c_str());
  return file;
}

// What keeps setup from a file, in its words; empty for an open file.
std::string Unreadable(const Opened& file, const char* missing) {
  // The statuses that get no case of their own, Missing among them, get the caller's missing text.
  switch (file.status) {
    case ProfileStatus::Ok:
      return std::string();
    case ProfileStatus::Unsupported:
      // When shown has no separator, npos + 1 wraps to 0 and the whole name is kept.
      return file.shown.substr(file.shown.find_last_of("\\/") + 1) +
             " is not 8-bit text (UTF-16, or NUL bytes), which setup refuses: save it as plain text";
    case ProfileStatus::InUse:
      return "another program holds the file: close it, then check again";
    default:
      return missing;
  }
}

// True for a file or folder called name in entries, without regard to case,
// as Windows finds it.
bool Holds(const std::vector<FolderEntry>& entries, std::string_view name, bool isFolder) {
  // A file and a folder of the same name do not stand in for one another. isFolder must match.
  return std::any_of(entries.begin(), entries.end(), [&](const FolderEntry& entry) {
    return entry.isFolder == isFolder && EqualsNoCase(entry.name, name);
  });
}

bool HoldsImages(const std::vector<FolderEntry>& entries) {
  // The extension is taken from the last dot, so "a.b.png" counts and a name without a dot never
  // does.
  constexpr const char* kImages[] = {".bmp", ".dds", ".tga", ".png", ".jpg", ".jpeg"};
  return std::any_of(entries.begin(), entries.end(), [&](const FolderEntry& entry) {
    const std::size_t dot = entry.name.rfind('.');
    return !entry.isFolder && dot != std::string::npos &&
           std::any_of(std::begin(kImages), std::end(kImages),
                       [&](const char* image) { return EqualsNoCase(entry.name.substr(dot), image); });
  });
}

// Everything about livery.ini on its own; the section the entries come
// from, or null when there is none.
const ProfileFile::SectionLines* CheckDescription(const Opened& livery, const ProfileFile::Layout& outline,
                                                  const Opened& aircraft, Findings& findings) {
  // The caller only calls this for a livery that opened, so the Profile() dereference has a file
  // behind it.
  const std::string& file = livery.shown;
  const ProfileFile& profile = *livery.Profile();
  // Section 0 is the one setup copies the entry's values from. Without it, nothing else here can
  // be checked.
  const ProfileFile::SectionLines* entry = FirstSection(outline, EntrySectionName(0));
  if (entry == nullptr) {
    findings.Add(kError, file, 0, "no [fltsim.0] section: setup would register two entries without values");
    return nullptr;
  }
  // The finding points at the title's line, or at the section header when the key is absent.
  const ProfileFile::KeyLine* title = FirstKey(*entry, "title");
  if (title == nullptr || title->value.empty())
    findings.Add(kError, file, profile.LineAt(title == nullptr ? entry->at : title->at),
                 "'title' is empty: the entries would be titled \" Full\" and \" 2D\", the same for every "
                 "untitled livery");

  // A conversion happens only when the livery is UTF-8 and the aircraft is in the code page. Only
  // then can letters be lost on the way in.
  const bool converted = aircraft.Profile() != nullptr && livery.encoding == TextEncoding::Utf8 &&
                         aircraft.encoding == TextEncoding::CodePage;
  // Views into the key names of outline, which outlives this function. The first spelling found
  // stands for all case variants of a name.
  std::vector<std::string_view> seen;
  for (const ProfileFile::KeyLine& key : entry->keys) {
    const auto earlier = std::find_if(seen.begin(), seen.end(),
                                      [&](std::string_view name) { return EqualsNoCase(name, key.name); });
    if (earlier != seen.end()) {
      findings.Add(kWarning, file, profile.LineAt(key.at),
                   Quoted(key.name) + " is given twice: a read sees only the first, at line " +
                       std::to_string(profile.LineAt(FirstKey(*entry, key.name)->at)));
      continue;
    }
    seen.push_back(key.name);
    if (!IsEntryKey(key.name)) {
      std::string text = Quoted(key.name) + " is not a key of an entry: setup ignores it";
      // The nearest key within two edits, the first of the table's order on a tie.
      const char* nearest = nullptr;
      // Starts at 3, so only keys within two edits are suggested. The strict < keeps the earliest
      // key of the table on a tie.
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
    // Blanks at the end take precedence over quotes. The quote note fires when value differs in
    // length from the trimmed raw text, meaning something beyond blanks was stripped.
    if (key.raw.size() > 0 && IsBlank(key.raw.back()))
      findings.Add(kNote, file, profile.LineAt(key.at),
                   "the value of " + Quoted(key.name) + " ends in blanks: it reads back without them");
    else if (trimmed.size() != key.value.size())
      findings.Add(kNote, file, profile.LineAt(key.at),
                   "the value of " + Quoted(key.name) + " is in quotes: it reads back without them");
    if (converted) {
      const std::string value(key.value);
      const std::string arrives = ConvertText(value, TextEncoding::Utf8, TextEncoding::CodePage);
      // The value's own '?' are counted on both sides, so only new ones, made by the conversion,
      // raise the warning.
      if (std::count(arrives.begin(), arrives.end(), '?') > std::count(value.begin(), value.end(), '?'))
        findings.Add(kWarning, file, profile.LineAt(key.at),
                     "the value of " + Quoted(key.name) +
                         " holds letters that aircraft.cfg's code page lacks: they arrive as '?'");
    }
  }
  std::string absent;
  // Absent keys are listed in the table's order, comma-separated, in one note.
  for (const char* key : LiveryKeyTable)
    if (FirstKey(*entry, key) == nullptr) absent += (absent.empty() ? "" : ", ") + std::string(key);
  if (!absent.empty())
    findings.Add(kNote, file, profile.LineAt(entry->at),
                 "keys absent, which the entries get empty: " + absent);
  return entry;
}

// What the entries name in the aircraft's folder: the flight model, the
// model, textures, panel and sound, as the simulator looks for them.
void CheckAircraftFolder(const Opened& livery, const ProfileFile::SectionLines& entry,
                         const std::string& aircraftFolder, const std::string& liveryFolder,
                         Findings& findings) {
  std::vector<FolderEntry> present;
  // An aircraft folder that cannot be listed gives no findings here. aircraft.cfg's own status has
  // been reported already.
  if (!ListFolder(aircraftFolder.c_str(), present)) return;
  // A key that is absent points at the section's header line.
  const auto lineOf = [&](const char* key) {
    const ProfileFile::KeyLine* found = FirstKey(entry, key);
    return livery.Profile()->LineAt(found == nullptr ? entry.at : found->at);
  };
  const auto valueOf = [&](const char* key) {
    const ProfileFile::KeyLine* found = FirstKey(entry, key);
    return found == nullptr ? std::string() : std::string(found->value);
  };
  // An empty value names the bare stem, so "model" with "" gives "model" and with "B" gives
  // "model.B".
  const auto folderFor = [](const char* stem, const std::string& value) {
    return value.empty() ? std::string(stem) : std::string(stem) + "." + value;
  };
  const std::string& file = livery.shown;

  const std::string sim = valueOf("sim");
  // An empty sim is not checked, unlike model and texture, whose empty value still names the bare
  // folder.
  if (!sim.empty() && !Holds(present, sim + ".air", false))
    findings.Add(kError, file, lineOf("sim"),
                 "'sim' is " + Quoted(sim) + ", but the aircraft's folder holds no " + sim +
                     ".air: the aircraft would not load");

  const std::string model = valueOf("model");
  if (!Holds(present, folderFor("model", model), true))
    findings.Add(kError, file, lineOf("model"),
                 "'model' is " + Quoted(model) + ", but the aircraft's folder holds no folder " +
                     folderFor("model", model) + ": the aircraft would not load");
  // The 2D-only entry's folder is always "model." and the model with the variant's suffix added,
  // even when model is empty. Its absence is only a warning.
  const std::string model2D = model + VariantTable[1].model;
  if (!Holds(present, "model." + model2D, true))
    findings.Add(kWarning, file, lineOf("model"),
                 "the 2D-only entry's model is " + Quoted(model2D) +
                     ", but the aircraft's folder holds no folder model." + model2D +
                     ": that entry would not load");

  const std::string texture = valueOf("texture");
  const std::string textureFolder = folderFor("texture", texture);
  if (!Holds(present, textureFolder, true)) {
    std::string text = "'texture' is " + Quoted(texture) + ", but the aircraft's folder holds no folder " +
                       textureFolder + ": the livery would show without its textures";
    std::vector<FolderEntry> own;
    // The hint is added only when this livery folder can be listed and holds a file with an image
    // extension.
    if (ListFolder(liveryFolder.c_str(), own) && HoldsImages(own))
      text += "; this folder holds images, but the simulator reads them from " + textureFolder +
              ", not from here: name this folder " + textureFolder;
    findings.Add(kError, file, lineOf("texture"), text);
  }

  // A missing panel or sound folder is only a warning and gives no consequence in its text.
  for (const char* stem : {"panel", "sound"}) {
    const std::string value = valueOf(stem);
    if (!Holds(present, folderFor(stem, value), true))
      findings.Add(kWarning, file, lineOf(stem),
                   Quoted(stem) + " is " + Quoted(value) + ", but the aircraft's folder holds no folder " +
                       folderFor(stem, value));
  }
}

// Titles without regard to ASCII case, as setup and uninstall match them.
struct FoldedHash {
  // Letters are lowered before hashing, so any two titles that FoldedEqual treats as equal land in
  // the same bucket, as unordered_map requires.
  std::size_t operator()(std::string_view text) const {
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(LowerAscii(c))) * 1099511628211u;
    return static_cast<std::size_t>(hash);
  }
};
struct FoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const { return EqualsNoCase(a, b); }
};

// The entries of an aircraft.cfg that the simulator reads: from [fltsim.0]
// up to the first number without a titled section; each with the offset of
// its header and its title as a read gives it (a view into profile).
struct Entry {
  // number is N of [fltsim.N]; at is the offset of that section's header.
  int number;
  std::size_t at;
  std::string_view title;
};

// Held as the layer's tables are: a large aircraft has many entries.
using Entries = std::vector<Entry, TableAllocator<Entry>>;

// Reads [fltsim.0], [fltsim.1] and on, as the simulator does, until a number reads an empty title.
// firstFree is left at that number. The titles are views into profile, so the entries must not
// outlive it.
Entries EntriesRead(const ProfileFile& profile, int& firstFree) {
  Entries entries;
  // There cannot be more titled entries than sections, so the vector never grows past this.
  entries.reserve(profile.SectionCount());
  for (firstFree = 0;; ++firstFree) {
    const std::string name = EntrySectionName(firstFree);
    const std::string_view title = profile.Read(name, "title");
    if (title.empty()) break;
    entries.push_back({firstFree, profile.HeaderOf(name), title.substr(0, kReadLimit)});
  }
  return entries;
}

std::string Header(int number) { return "[" + EntrySectionName(number) + "]"; }

// aircraft.cfg's entries against the livery's: a takeover, the livery
// registered already, gaps, sections given twice and titles used twice.
// One pass over the entries and one over the headers.
void CheckEntries(const Opened& aircraft, const std::string (&titles)[kVariantCount],
                  const std::string& texture, Findings& findings) {
  // The caller only calls this when aircraft.cfg opened.
  const ProfileFile& profile = *aircraft.Profile();
  const std::string& file = aircraft.shown;
  int firstFree = 0;
  const Entries entries = EntriesRead(profile, firstFree);

  // Maps each title to the number of the first entry that carries it. Keys are views into profile,
  // which lives as long as the map.
  std::unordered_map<std::string_view, int, FoldedHash, FoldedEqual> titled;  // each title's first entry
  titled.reserve(entries.size());
  std::string registered;
  for (const Entry& entry : entries) {
    // An entry is the livery's when its title equals any variant's title, without regard to ASCII
    // case.
    const bool ours = std::any_of(std::begin(titles), std::end(titles),
                                  [&](const std::string& title) { return EqualsNoCase(entry.title, title); });
    if (ours) {
      // The same title with another texture means another livery owns the entry. The same texture
      // means this livery is in place already.
      const std::string_view theirs = profile.Read(EntrySectionName(entry.number), "texture");
      if (!EqualsNoCase(theirs, texture))
        findings.Add(kError, file, profile.LineAt(entry.at),
                     Header(entry.number) + " carries this livery's title " + Quoted(entry.title) +
                         " with 'texture' " + Quoted(theirs) + ", not " + Quoted(texture) +
                         ": setup would take another livery's entry over");
      else
        registered += (registered.empty() ? "" : " and ") + Header(entry.number);
    }
    // emplace keeps the first entry of a title, so each later repeat is warned about with the
    // first's number.
    const auto [first, isNew] = titled.emplace(entry.title, entry.number);
    if (!isNew)
      findings.Add(kWarning, file, profile.LineAt(entry.at),
                   Header(entry.number) + " has the title " + Quoted(entry.title) + " of " +
                       Header(first->second) + ": the simulator shows only one of them");
  }
  if (!registered.empty()) findings.Add(kNote, file, 0, "the livery is registered already, in " + registered);

  // A second pass over every header, including ones that reads never reach, to find entry sections
  // that the first pass skipped.
  for (const ProfileFile::SectionLines& section : profile.Outline(false)) {
    const int number = EntryNumberOf(section.name);
    if (number < 0) continue;
    const std::size_t first = profile.HeaderOf(section.name);
    // HeaderOf names the first header of that name. A later copy sits at another offset and is
    // reported as given twice.
    if (first != section.at) {
      findings.Add(kWarning, file, profile.LineAt(section.at),
                   "[" + std::string(section.name) +
                       "] is given twice: a read sees only the first, at line " +
                       std::to_string(profile.LineAt(first)));
    } else if (number > firstFree) {
      findings.Add(kWarning, file, profile.LineAt(section.at),
                   "[" + std::string(section.name) + "] lies past the first free number, " +
                       Header(firstFree) + ": the simulator and setup stop at the gap and never read it");
    }
  }
}

// The livery's titles in the aircraft beside this one: every title must be
// unique among all the simulator's aircraft.
void CheckOtherAircraft(const Opened& aircraft, const std::string& aircraftFolder,
                        const std::string (&titles)[kVariantCount], Findings& findings) {
  // The aircraft beside this one are the parent's subfolders that hold an aircraft.cfg.
  const std::string parent = aircraftFolder + kPathSeparator + "..";
  std::vector<FolderEntry> beside;
  FileSnapshot own{};
  // If the parent cannot be listed, or this aircraft.cfg cannot be looked up, the check is
  // skipped. own is needed to tell this aircraft apart from its neighbours.
  if (!ListFolder(parent.c_str(), beside) || !SnapshotFile(aircraft.path.c_str(), own)) return;
  // Sorting by name gives the same order of findings on every system.
  std::sort(beside.begin(), beside.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  for (const FolderEntry& folder : beside) {
    const std::string path = parent + kPathSeparator + folder.name + kPathSeparator + "aircraft.cfg";
    FileSnapshot stands{};
    // The same device and identity mean the same file reached by another name, so this aircraft is
    // never checked against itself.
    if (!folder.isFolder || !SnapshotFile(path.c_str(), stands) ||
        (stands.device == own.device && stands.identity == own.identity))
      continue;
    const Opened other = Open(path);
    const ProfileFile* profile = other.Profile();
    if (profile == nullptr) continue;
    int firstFree = 0;
    for (const Entry& entry : EntriesRead(*profile, firstFree))
      for (const std::string& title : titles)
        if (EqualsNoCase(ConvertText(std::string(entry.title), other.encoding, aircraft.encoding), title)) {
          findings.Add(kWarning, other.shown, profile->LineAt(entry.at),
                       Header(entry.number) + " of this aircraft has the livery's title " +
                           Quoted(entry.title) +
                           ": a title must be unique among all the simulator's aircraft");
          break;
        }
    // Each neighbour is dropped from the layer once read, so the layer holds at most one of them
    // at a time.
    DiscardProfile(path.c_str());
  }
}

// What setup would write, entry by entry.
void Preview(const std::string& livery, const Opened& aircraft, std::string& out) {
  // The plan and the titles come from setup's own calls, so the preview matches what a run would
  // do.
  VariantPlan plan[kVariantCount];
  PlanEntries(livery.c_str(), aircraft.path.c_str(), plan);
  std::string titles[kVariantCount];
  ReadVariantTitles(livery.c_str(), aircraft.path.c_str(), titles);
  for (std::size_t v = 0; v < kVariantCount; ++v) {
    const VariantPlan& variant = plan[v];
    out += "setup would put " + Quoted(titles[v]) + " into [" + EntrySectionName(variant.entry) + "] of " +
           aircraft.shown + ", ";
    // "In place" means the variant's entry exists already. Its writes are the values a run would
    // change.
    if (!variant.inPlace)
      out += "a new entry\n";
    else if (variant.writes.empty())
      out += "where it stands already: nothing changes\n";
    else
      out += "where it stands already: " + std::to_string(variant.writes.size()) +
             (variant.writes.size() == 1 ? " value changes\n" : " values change\n");
  }
}

void CheckLivery(const std::string& folder, std::string& out, Counts& counts) {
  Findings findings{out, counts};
  // The aircraft is always the folder above the livery folder. "/x/livery" gives "/x/livery/..".
  const std::string aircraftFolder = folder + kPathSeparator + "..";
  const Opened livery = Open(folder + kPathSeparator + "livery.ini");
  const Opened aircraft = Open(aircraftFolder + kPathSeparator + "aircraft.cfg");
  // Both files are opened, and both failures reported, before any check, so one run shows every
  // missing file.
  const std::string liveryUnreadable = Unreadable(livery, "livery.ini is missing or is not a readable file");
  const std::string aircraftUnreadable =
      Unreadable(aircraft,
                 "aircraft.cfg is missing one folder up or is not a readable file: the livery folder belongs "
                 "inside the aircraft's folder");
  if (!liveryUnreadable.empty()) findings.Add(kError, livery.shown, 0, liveryUnreadable);
  if (!aircraftUnreadable.empty()) findings.Add(kError, aircraft.shown, 0, aircraftUnreadable);

  const ProfileFile::SectionLines* entry = nullptr;
  // Declared out here because entry points into outline and is used after the if.
  ProfileFile::Layout outline;
  if (livery.Profile() != nullptr) {
    outline = livery.Profile()->Outline();
    entry = CheckDescription(livery, outline, aircraft, findings);
  }
  if (entry != nullptr) CheckAircraftFolder(livery, *entry, aircraftFolder, folder, findings);
  // The entry checks need both files. The folder check above needs only the livery.
  if (entry != nullptr && aircraft.Profile() != nullptr) {
    // The two files as setup reads them, through the same calls.
    std::string titles[kVariantCount];
    // The titles and the texture are read as setup reads them, not from the outline, so quotes,
    // blanks and encoding count as they do for setup.
    ReadVariantTitles(livery.path.c_str(), aircraft.path.c_str(), titles);
    const std::string texture =
        AsReadBack(ReadLiveryValue(livery.path.c_str(), "texture", aircraft.path.c_str()));
    CheckEntries(aircraft, titles, texture, findings);
    CheckOtherAircraft(aircraft, aircraftFolder, titles, findings);
    Preview(livery.path, aircraft, out);
  }
  // Both are discarded so the next folder opens its files afresh, even when it shares this
  // aircraft.
  DiscardProfile(livery.path.c_str());
  DiscardProfile(aircraft.path.c_str());
}

// Adds "s" for every count but 1, so 0 gives "0 errors".
std::string Counted(int count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

}  // namespace

int RunCheck(const std::vector<std::string>& args, std::string& out, std::string& errors) {
  bool strict = false;
  // After "--", every argument is a folder, even one that starts with "-".
  bool options = true;
  std::vector<std::string> folders;
  for (const std::string& arg : args) {
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "--strict") {
      strict = true;
    } else if (options && arg == "--help") {
      // --help ends the run with the usage text and success, even when folders came before it.
      out += kUsage;
      return kCheckPassed;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      errors += "check: unknown option " + arg + "\n" + kUsage;
      return kCheckUsage;
    } else {
      folders.push_back(arg);
    }
  }
  if (folders.empty()) {
    // The folder the program sits in, found as setup finds its own.
    char program[260];
    // Without folders, the default is the program's own folder. If its path cannot be found, this
    // is a usage failure, not a check failure.
    if (GetProgramPath(program, sizeof program) != ProgramPath::Found) {
      errors += "check: the program's own path is unknown: name the livery's folder\n" + std::string(kUsage);
      return kCheckUsage;
    }
    std::string folder = FolderOf(program);
    // A size of 1 is kept, so a root such as "/" stays itself.
    if (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
    folders.push_back(folder);
  }
  Counts counts;
  // Taken by value so that trailing separators can be stripped from each folder here.
  for (std::string folder : folders) {
    while (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
    CheckLivery(folder, out, counts);
  }
  out += "check: " + Counted(counts.errors, "error") + ", " + Counted(counts.warnings, "warning") + "\n";
  // Only with --strict do warnings fail the run. Notes never do.
  const bool failed = counts.errors > 0 || (strict && counts.warnings > 0);
  return failed ? kCheckFailed : kCheckPassed;
}
