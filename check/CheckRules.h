// What check's scopes share: where findings go, a profile file opened as
// setup opens it, names matched as the simulator and Windows match them,
// and the rules that hold one entry's folders against the aircraft's
// folder. Check.cpp defines them; a livery, an aircraft and a folder of
// aircraft are each held against them.
#ifndef CHECK_CHECK_RULES_H
#define CHECK_CHECK_RULES_H

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "LiveryRun.h"
#include "Platform.h"
#include "ProfileFile.h"
#include "ProfileLayer.h"
#include "ProfileText.h"
#include "TextEncoding.h"

namespace check_rules {

constexpr std::size_t kReadLimit = 1023;  // what a read gives back of a value

enum Severity { kError, kWarning, kNote };
constexpr const char* kSeverityWords[] = {"error", "warning", "note"};

struct Counts {
  int errors = 0;
  int warnings = 0;
  std::string firstError;    // the text of the first error said, for a verdict
  std::string firstWarning;  // and of the first warning
};

// What setup would make of the last livery checked, for the verdict that a
// run on the livery's own folder gives first.
struct LiveryVerdict {
  bool checked = false;     // the scope was a livery's folder
  bool planned = false;     // both files read, setup's plan made
  bool newEntries = false;  // setup would write an entry anew
  bool changes = false;     // setup would change a value of an entry that stands
  std::string aircraft;     // aircraft.cfg, as shown
  int entries[2] = {0, 0};  // the entries setup would write or leave
  // What keeps a fix from registering the livery, as check says it of the
  // livery's folder: its first error (but setup's own ending, which the
  // fix meets as setup would), the paint of another livery, a title that
  // another aircraft shows.
  std::string fault;
  bool otherPaint = false;
  bool titleElsewhere = false;
  // The warnings that change what the simulator will show of it, for the
  // verdict: the folder whose paint it would wear, its own folder; its
  // title given twice in the aircraft; the 2D model folder that is missing.
  std::string paintOf;
  std::string ownFolder;
  bool titleTwice = false;
  std::string noTwoD;
  // A texture folder without livery.ini whose author's entry a text
  // holds (AuthorFix.h): the verdict, whether it is registered, will be, or
  // why it cannot be.
  std::string author;
  // Neither livery.ini in the folder nor aircraft.cfg one up: check was
  // started away from any livery, as from inside a zip.
  bool alone = false;
};
LiveryVerdict& LastLiveryVerdict();

// The first line of a run on a livery's own folder, for a simmer: whether
// the simulator will list the livery, and if not, the first reason why;
// empty for the other scopes.
std::string Verdict(const Counts& counts);

// text with each control character written as \xNN, so that a name that
// holds a line end cannot forge a line of the report.
std::string Escaped(std::string_view text);

// One line of the report, escaped.
void Print(std::string& out, std::string_view line);

// Where the findings go, one a line.
struct Findings {
  std::string& out;
  Counts& counts;

  void Add(Severity severity, const std::string& file, std::size_t line, const std::string& text) {
    std::string shown = file;
    if (line > 0) shown += ":" + std::to_string(line);
    Print(out, shown + ": " + kSeverityWords[severity] + ": " + text);
    if (severity == kError && counts.firstError.empty()) counts.firstError = text;
    if (severity == kWarning && counts.firstWarning.empty()) counts.firstWarning = text;
    if (severity == kError) ++counts.errors;
    if (severity == kWarning) ++counts.warnings;
  }
};

std::string Quoted(std::string_view text);

// A value that names a file or folder by a path (..\Other\model, a
// shared flight model or sound): where it leads is the simulator's own
// business, and it is not looked for, in any scope.
inline bool IsPath(std::string_view value) { return value.find_first_of("\\/:") != std::string_view::npos; }

// text from a file in encoding, in the encoding of the report: UTF-8 on
// Linux, the code page on Windows (whose console the program's main
// serves).
std::string Shown(std::string_view text, TextEncoding encoding);
void SetShownEncoding(TextEncoding encoding);

// "3 errors", "1 warning".
std::string Counted(int count, const char* what);

// The entry number that a section name stands for, as the simulator asks
// for it ("fltsim." and a number in plain decimal); -1 for any other name.
int EntryNumberOf(std::string_view name);

// Names without regard to ASCII case, as setup and uninstall match titles
// and keys.
struct FoldedHash {
  // Eight bytes at a time, each ASCII capital in them made small: a hundred
  // thousand titles are hashed in one walk.
  std::size_t operator()(std::string_view text) const {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15u;
    const auto mixIn = [](std::uint64_t hash, std::uint64_t word) {
      const std::uint64_t low = word & (kOnes * 0x7F);
      const std::uint64_t capitals =
          (low + kOnes * (0x80 - 'A')) & ~(low + kOnes * (0x80 - 'Z' - 1)) & ~word & (kOnes * 0x80);
      return (hash ^ (word | capitals >> 2)) * kMix;
    };
    std::uint64_t hash = text.size() * kMix;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + at, 8);
      hash = mixIn(hash, word);
    }
    if (at < text.size()) {
      std::uint64_t word = 0;
      for (std::size_t i = 0; at + i < text.size(); ++i)
        word |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[at + i])) << (8 * i);
      hash = mixIn(hash, word);
    }
    hash ^= hash >> 32;
    hash *= kMix;
    return static_cast<std::size_t>(hash ^ hash >> 29);
  }
};
struct FoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const { return EqualsNoCase(a, b); }
};
template <typename T>
using FoldedMap = std::unordered_map<std::string_view, T, FoldedHash, FoldedEqual>;

std::string Joined(const std::string& folder, const std::string& name);

// The last part of path: a file's name.
std::string FileName(const std::string& path);

// Each folder listed once, by its path, however many values lead there.
class Listings {
 public:
  // Null where the folder cannot be listed.
  const Listing* Of(const std::string& folder);

 private:
  std::unordered_map<std::string, std::unique_ptr<Listing>> held_;
};

// Whether folder, as listings holds it, holds a livery.ini that can be
// read: its path, in its own spelling, into ini.
bool LiveryIniIn(Listings& listings, const std::string& folder, std::string& ini);

// The listings of the folders in each aircraft's folder, by the aircraft's
// folder: made by check --fix as it looks for liveries, and handed on to
// the report of what remains, so that no folder is listed twice. The
// aircraft's own folder is never among them, as a fix writes into it.
using ListingsByAircraft = std::unordered_map<std::string, Listings>;

// A profile file opened through the program's own layer, as setup's run
// opens it: read once, whole, and laid out from what the layer holds.
struct Opened {
  std::string path;   // as the programs form it
  std::string shown;  // the file that path names, as its user knows it
  ProfileStatus status = ProfileStatus::Missing;
  TextEncoding encoding = TextEncoding::CodePage;
  // The file as the layer holds it while it is open; null once discarded.
  const ProfileFile* Profile() const { return Layer::Profile(path.c_str()); }
};

Opened Open(const std::string& path);

// path as its user knows it (PlainPath), where that names the same file as
// path does; path as given where it does not, as where a link stands for
// a folder on the way and the system resolves ".." from where it leads.
std::string ShownPath(const std::string& path);

// From here on, Open gives the file that path names as holding bytes, for a
// report on what a repair would leave (check --diff); nothing is written.
void Stage(const std::string& path, std::string bytes);

// Forgets every file staged: a run starts from the files as they stand,
// whatever a run before it in the same process staged.
void UnstageAll();

// Drops the layer's copy of a file when it goes out of scope.
struct Closing {
  const Opened& file;
  ~Closing() { DiscardProfile(file.path.c_str()); }
};

// What keeps setup from a file, in its words; empty for an open file.
std::string Unreadable(const Opened& file, const char* missing);

// What could not be looked into, said rather than passed over: a folder
// that cannot be listed, a file that cannot be read.
void NotListed(const std::string& folder, const char* unchecked, Findings& findings);
void NotRead(const Opened& file, const char* unchecked, Findings& findings);

// The folder's entries by name, so that findings over them come in the same
// order on every system; false where it cannot be listed.
bool ListFolderByName(const std::string& folder, std::vector<FolderEntry>& entries);

// Where a finding about a value is told: the file and line that give it.
struct Place {
  std::string file;
  std::size_t line;
};

// The texture folder that an entry names, as found in the aircraft's
// folder: what the simulator can read from it, itself or through the
// fallbacks of its texture.cfg. own: it is a livery's own folder, which
// holds nothing else of use. reached, where given, is handed the name of
// each folder of the aircraft's folder that a fallback leads into.
using Reached = std::function<void(const std::string& name)>;
void CheckTextureFolder(const std::string& aircraftFolder, const FolderEntry& texture, bool own,
                        const Place& at, Listings& listings, Findings& findings,
                        const Reached& reached = nullptr);

// Whether a folder's entries hold an image that the simulator reads.
bool HoldsImages(const std::vector<FolderEntry>& entries);

// A livery whose own folder, own, holds its images, but whose texture
// (said, as its livery.ini spells it) names theirs, another folder that
// stands: it would wear that folder's paint. The same words in every scope.
std::string OtherPaint(const std::string& said, const std::string& own, const std::string& theirs);

// A model folder: its model.cfg and the model file that its normal= names,
// each missing one a finding of severity, which says what would not load.
void CheckModelFolder(const std::string& aircraftFolder, const FolderEntry& model, Severity severity,
                      const char* loads, const Place& at, Findings& findings);

// The entries of an aircraft.cfg that the simulator reads: from [fltsim.0]
// up to the first number without a titled section; each with its title as
// a read gives it (a view into profile).
struct Entry {
  int number;
  std::string_view title;
};

// Held as the profile's own tables are: an aircraft may carry a hundred
// thousand entries, and memory fresh to the run costs more than the walk.
using Entries = std::vector<Entry, TableAllocator<Entry>>;
Entries EntriesRead(const ProfileFile& profile, int& firstFree);

// The line of the header of entry number that a read finds.
std::size_t HeaderLine(const ProfileFile& profile, int number);

// "[fltsim.N]".
std::string Header(int number);

// aircraft.cfg's entry headers in file order: one that repeats an earlier
// header's name is said at once, as a read sees only the first; one past
// firstFree that a read finds goes to pastGap, with its number.
using PastGap = std::function<void(const ProfileFile::SectionLines& section, int number)>;
void CheckEntryHeaders(const Opened& aircraft, int firstFree, const PastGap& pastGap, Findings& findings);

// A livery's folder against its aircraft, as check has always held it.
void CheckLivery(const std::string& folder, bool verbose, std::string& out, Counts& counts);

}  // namespace check_rules

#endif
