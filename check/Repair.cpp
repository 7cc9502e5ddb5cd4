#include "Repair.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "AuthorEntries.h"
#include "AuthorFix.h"
#include "CheckAircraft.h"
#include "CheckRules.h"
#include "FileAccess.h"
#include "Paths.h"
#include "Platform.h"
#include "ProfileLayer.h"
#include "Registration.h"
#include "UnifiedDiff.h"

using namespace check_rules;

namespace {

// Why a file could not be fixed, in setup's codes and words.
struct Refusal {
  ProfileStatus status;
  int code;
  const char* problem;
  const char* advice;
};
constexpr Refusal kRefusals[] = {
    {ProfileStatus::WriteFailed, kAircraftNotWritable,
     "the file is read-only, or its new version or its backup could not be written (disk full)",
     "clear the read-only mark or free space, then run check --fix again"},
    {ProfileStatus::FolderRefused, kAircraftNotWritable,
     "the aircraft's folder refuses new files, which the backup and the replace need",
     "grant the right to create files in the folder, then run check --fix again"},
    {ProfileStatus::TooLarge, kAircraftNotWritable,
     "the file is larger than any aircraft's (128 MiB) and is not read", "check that it is the right file"},
    {ProfileStatus::WouldBeTooLarge, kAircraftNotWritable,
     "the fixed file would be larger than any aircraft's (128 MiB) and is not written",
     "check that it is the right file"},
    {ProfileStatus::Unsupported, kUnsupportedEncoding, "the file is not 8-bit text (UTF-16, or NUL bytes)",
     "save it as plain text, then run check --fix again"},
    {ProfileStatus::Changed, kAircraftChanged,
     "another program changed the file while check fixed it; its change is kept and nothing was written",
     "close the other program, then run check --fix again"},
    {ProfileStatus::InUse, kAircraftInUse, "another program holds the file",
     "close the simulator or the program that holds it, then run check --fix again"},
    {ProfileStatus::Stranded, kAircraftStranded,
     "the system's replace failed half-way and left the file that belongs under the name under another "
     "name, which could not be put back",
     "rename the file named here to the aircraft's"},
};

// What one aircraft's repair is given: its file, and the liveries it
// registers or brings up to date.
struct Job {
  std::string folder;
  std::string path;                   // aircraft.cfg as found, in any case
  std::vector<std::string> liveries;  // the folders that hold a livery.ini
  bool whole = true;                  // every fix; else the liveries' alone
  // The texture folder without livery.ini that the user named, by its
  // name in the aircraft's folder: its author's entry alone is registered.
  std::string authorFolder;
};

// The titles that the simulator shows across the scope, in UTF-8, each
// with the file and entry that shows it first.
struct ShownTitle {
  std::string file;
  int number;
};
using ShownTitles = std::unordered_map<std::string, ShownTitle, FoldedHash, FoldedEqual>;

std::string FolderFor(const char* stem, std::string_view value) {
  return value.empty() ? std::string(stem) : std::string(stem) + "." + std::string(value);
}

// A fltsim header of the file as given.
struct EntryHeader {
  int number;
  std::size_t at;
  bool first;
};

// An entry that a fix would bring to light, as a read would find it.
struct Hidden {
  std::string title;
  std::string texture;
};

Hidden HiddenOf(const std::vector<ProfileFile::KeyLine>& keys) {
  Hidden hidden;
  bool seen[2] = {false, false};
  for (const ProfileFile::KeyLine& key : keys) {
    constexpr const char* kNames[] = {"title", "texture"};
    std::string* values[] = {&hidden.title, &hidden.texture};
    for (int k = 0; k < 2; ++k)
      if (!seen[k] && EqualsNoCase(key.name, kNames[k])) {
        seen[k] = true;
        *values[k] = std::string(SimulatorReading(key.value.substr(0, kReadLimit)));
      }
  }
  return hidden;
}

// What the repair of one aircraft plans, from the file as given.
struct Plan {
  std::vector<int> orphans;                           // entries whose texture folder is gone, in order
  std::vector<std::string> orphanFolders;             // the folder each names
  std::vector<std::pair<int, int>> gap;               // entries past the gap: number, new number
  std::vector<std::pair<std::size_t, int>> repeated;  // a second header, and its new number
  std::vector<int> repeatedOld;                       // its number as given
  bool unsafeMayDiffer = false;  // an orphan or a second header: a plan with --unsafe-fixes may differ
  int UnsafeCount() const { return static_cast<int>(orphans.size() + repeated.size()); }
};

// The titles of the liveries that the fixes will not register or bring up
// to date, each with the livery's folder name.
using HeldBack = std::unordered_map<std::string, std::string, FoldedHash, FoldedEqual>;

class AircraftRepair {
 public:
  AircraftRepair(const Job& job, const ProfileFile& profile, TextEncoding encoding, const Listing& listing,
                 const std::string& shown, const ShownTitles& scope, const Opened& aircraft, Listings& listings,
                 const HeldBack& heldBack)
      : job_(job),
        profile_(profile),
        encoding_(encoding),
        listing_(listing),
        shown_(shown),
        scope_(scope),
        heldBack_(heldBack),
        aircraft_(aircraft),
        listings_(listings) {}

  // The plan; what a fix will not do said into say, where given.
  Plan Make(bool unsafe, Findings* say) {
    Plan plan;
    int firstFree = 0;
    const Entries entries = EntriesRead(profile_, firstFree);
    std::vector<EntryHeader> headers;
    profile_.Outline(
        [&](const ProfileFile::SectionLines& section) {
          const int number = EntryNumberOf(section.name);
          if (number >= 0) headers.push_back({number, section.at, section.first});
        },
        false);

    // Orphans are looked for without --unsafe-fixes too, to tell whether
    // a plan with it could differ.
    std::vector<int> orphans;
    std::vector<std::string> orphanFolders;
    for (const Entry& entry : entries) {
      const std::string texture(
          SimulatorReading(profile_.Read(EntrySectionName(entry.number), "texture").substr(0, kReadLimit)));
      if (texture.empty() || IsPath(texture) || HasFolder(FolderFor("texture", texture))) continue;
      orphans.push_back(entry.number);
      orphanFolders.push_back(FolderFor("texture", texture));
    }
    plan.unsafeMayDiffer =
        !orphans.empty() ||
        std::any_of(headers.begin(), headers.end(), [](const EntryHeader& header) { return !header.first; });
    if (unsafe) {
      plan.orphans = std::move(orphans);
      plan.orphanFolders = std::move(orphanFolders);
    }
    const int shownCount = firstFree - static_cast<int>(plan.orphans.size());

    // The titles shown here once the orphans are gone, beside the scope's.
    ShownTitles titles;
    std::set<int> removed(plan.orphans.begin(), plan.orphans.end());
    for (const Entry& entry : entries)
      if (removed.count(entry.number) == 0)
        titles.emplace(Utf8Title(entry.title, encoding_), ShownTitle{shown_, entry.number});

    // The entries past the gap, by number: renumbered from the first free
    // number on, unless one of them is itself an error or a section without
    // a title stands in their way.
    // What check would say of each is found as its keys are read: a
    // hundred thousand entries' key lines are not held.
    struct Past {
      Hidden hidden;
      std::string fault;
    };
    std::vector<std::pair<const EntryHeader*, Past>> past;
    bool untitled = false;
    for (const EntryHeader& header : headers) {
      if (!header.first || header.number < firstFree) continue;
      const std::vector<ProfileFile::KeyLine> keys = profile_.KeysOf(EntrySectionName(header.number));
      const auto title = std::find_if(keys.begin(), keys.end(), [](const ProfileFile::KeyLine& key) {
        return EqualsNoCase(key.name, "title");
      });
      if (header.number == firstFree || title == keys.end() || title->value.empty()) {
        untitled = true;
        if (say && job_.whole)
          say->Add(kNote, shown_, profile_.LineAt(header.at),
                   "not fixed: " + Header(header.number) +
                       " has no title, and the simulator stops there: the gap stays open; give it a title or "
                       "remove it");
        continue;
      }
      past.emplace_back(&header,
                        Past{HiddenOf(keys), job_.whole ? Fault(keys, header.at, header.number) : std::string()});
    }
    std::sort(past.begin(), past.end(),
              [](const auto& a, const auto& b) { return a.first->number < b.first->number; });
    bool gapClosed = past.empty();
    if (job_.whole && !past.empty() && !untitled) {
      bool broken = false;
      int number = shownCount;
      std::vector<std::pair<int, int>> gap;
      for (const auto& [header, hidden] : past) {
        const std::string why = WhyBroken(hidden.hidden, hidden.fault, titles, number);
        if (!why.empty()) {
          broken = true;
          if (say)
            say->Add(kNote, shown_, profile_.LineAt(header->at),
                     "not fixed: the gap before " + Header(header->number) + " stays open: " + why +
                         ", and closing the gap would put it into the simulator's list");
        }
        gap.emplace_back(header->number, number++);
      }
      if (!broken) {
        plan.gap = std::move(gap);
        gapClosed = true;
      }
    }

    // A second header of a name, given the lowest free number, where that
    // brings no entry past a gap to light.
    if (unsafe && job_.whole) {
      std::set<int> used;
      const std::unordered_map<int, int> renumbered(plan.gap.begin(), plan.gap.end());
      for (const EntryHeader& header : headers) {
        if (!header.first || removed.count(header.number) != 0) continue;
        int number = header.number;
        if (number < firstFree)
          number -= static_cast<int>(std::lower_bound(plan.orphans.begin(), plan.orphans.end(), number) -
                                     plan.orphans.begin());
        if (const auto found = renumbered.find(header.number); found != renumbered.end())
          number = found->second;
        used.insert(number);
      }
      std::vector<std::pair<std::size_t, std::string_view>> seconds;
      bool withKeys = false;
      for (const EntryHeader& header : headers)
        if (!header.first && removed.count(header.number) == 0) withKeys = true;
      int free = 0;
      if (withKeys)
        profile_.Outline([&](const ProfileFile::SectionLines& section) {
          const int number = EntryNumberOf(section.name);
          if (number < 0 || section.first || removed.count(number) != 0) return;
          const std::size_t line = profile_.LineAt(section.at);
          if (!gapClosed) {
            if (say)
              say->Add(kNote, shown_, line,
                       "not fixed: the second [" + std::string(section.name) +
                           "] keeps its number while the gap stays open: a new number would put the "
                           "entries past the gap into the simulator's list");
            return;
          }
          // used only grows, so the lowest free number never goes down.
          while (used.count(free) != 0) ++free;
          const std::string why =
              WhyBroken(HiddenOf(section.keys), Fault(section.keys, section.at, number), titles, free);
          if (!why.empty()) {
            if (say)
              say->Add(kNote, shown_, line,
                       "not fixed: the second [" + std::string(section.name) + "] stays hidden: " + why);
            return;
          }
          used.insert(free);
          plan.repeated.emplace_back(section.at, free);
          plan.repeatedOld.push_back(number);
        });
    }
    return plan;
  }

  // Why an entry brought to light as number would draw an error or a
  // warning from check that it does not draw now (fault: what check would
  // say of it, Fault), the title then taken among titles; empty where it
  // would draw none. The rule that the gap, a second header and the
  // entries that a registration brings to light share.
  std::string WhyBroken(const Hidden& hidden, const std::string& fault, ShownTitles& titles, int number) const {
    if (hidden.title.empty()) return "it has no title";
    const std::string title = Utf8Title(hidden.title, encoding_);
    const auto own = titles.find(title);
    const auto other = scope_.find(title);
    if (own != titles.end())
      return "it has the title " + Quoted(Shown(hidden.title, encoding_)) + " of " +
             Header(own->second.number);
    if (other != scope_.end() && other->second.file != shown_)
      return "it has the title " + Quoted(Shown(hidden.title, encoding_)) + " of " +
             Header(other->second.number) + " in " + other->second.file;
    // An entry of a livery that the fixes leave as it is would come to
    // light as it stands, out of date or not: held back with it.
    if (const auto held = heldBack_.find(title); held != heldBack_.end())
      return "it carries the title of the livery in " + held->second + ", which this fix leaves as it is";
    if (!hidden.texture.empty() && !IsPath(hidden.texture) &&
        !HasFolder(FolderFor("texture", hidden.texture)))
      return "its texture folder " + Shown(FolderFor("texture", hidden.texture), encoding_) + " is missing";
    if (!fault.empty()) return "check would say of it: " + fault;
    titles.emplace(title, ShownTitle{shown_, number});
    return std::string();
  }

  // What check would say of an entry with these key lines, once listed
  // (EntryRule).
  std::string Fault(const std::vector<ProfileFile::KeyLine>& keys, std::size_t header, int number) const {
    if (!rule_) rule_ = std::make_unique<EntryRule>(job_.folder, aircraft_, listing_, listings_);
    return rule_->Fault(keys, header, number);
  }

  bool HasFolder(const std::string& name) const {
    return listing_.Find(SoughtName(name, encoding_), true) != nullptr;
  }

 private:
  const Job& job_;
  const ProfileFile& profile_;
  TextEncoding encoding_;
  const Listing& listing_;
  const std::string& shown_;
  const ShownTitles& scope_;
  const HeldBack& heldBack_;
  const Opened& aircraft_;
  Listings& listings_;  // handed on to the report, with the folders the rule lists
  // check's rules for an entry, made at the first entry that a fix would
  // bring to light.
  mutable std::unique_ptr<EntryRule> rule_;
};

// One line of what was fixed, at the line where the change now stands.
struct Fixed {
  std::string section;  // the header that the line is at, in the file after; empty: line given
  std::size_t line;
  std::string text;
};

// What check says of a livery's folder, as it would say it there, for the
// fixes that would register the livery or bring it up to date.
using LiveryFacts = std::unordered_map<std::string, LiveryVerdict>;

// The liveries of job that setup would write to, each held as check holds
// a livery's folder. aircraft.cfg is read for setup's plan alone and let
// go before the repair opens it for writing; only the liveries with
// something to write are checked, so that a folder of aircraft, where each
// livery's titles are held against every aircraft, costs no more than one
// check of each livery to be fixed.
LiveryFacts FactsOf(const Job& job) {
  LiveryFacts facts;
  std::vector<std::string> writing;
  if (job.liveries.empty()) return facts;
  {
    const Opened aircraft = Open(job.path);
    const Closing closing{aircraft};
    if (aircraft.Profile() == nullptr) return facts;
    for (const std::string& folder : job.liveries) {
      std::string ini = Joined(folder, "livery.ini");
      if (FindSpelling(ini) == Spelling::Several || OpenProfile(ini.c_str(), false) != ProfileStatus::Ok) {
        DiscardProfile(ini.c_str());
        continue;
      }
      VariantPlan plan[kVariantCount];
      PlanEntries(ini.c_str(), aircraft.path.c_str(), plan);
      DiscardProfile(ini.c_str());
      if (std::any_of(std::begin(plan), std::end(plan), [](const VariantPlan& v) { return !v.writes.empty(); }))
        writing.push_back(folder);
    }
  }
  for (const std::string& folder : writing) {
    std::string said;
    Counts counts;
    CheckLivery(folder, false, said, counts);
    facts[folder] = LastLiveryVerdict();
  }
  return facts;
}

// The entries that writing new entries numbered written would bring into
// the simulator's list besides them: those past a gap that they would
// fill. profile as edited so far.
std::vector<int> BroughtToLight(const ProfileFile& profile, const std::set<int>& written) {
  int firstFree = 0;
  EntriesRead(profile, firstFree);
  std::vector<int> brought;
  for (int number = firstFree;; ++number) {
    if (written.count(number) != 0) continue;
    if (SimulatorReading(profile.Read(EntrySectionName(number), "title")).empty()) break;
    brought.push_back(number);
  }
  return brought;
}

// The liveries' registrations, each as setup would make it, in folder
// order; false where a write was refused. whyBrought tells why an entry
// that a registration would bring to light must stay hidden. A livery that no entry carries
// yet is registered only where register allows (the user named it, or
// gave --unsafe-fixes); each entry that it would have written counts into
// unregistered otherwise.
bool RegisterLiveries(const Job& job, const LiveryFacts& facts, bool register_, const ShownTitles& scope,
                      const std::string& shown, TextEncoding encoding,
                      const std::function<std::string(int number)>& whyBrought,
                      const std::function<std::string(const VariantPlan& variant)>& whyChanged,
                      std::vector<Fixed>& fixed, int& unregistered, Findings& findings) {
  const char* aircraft = job.path.c_str();
  for (const std::string& folder : job.liveries) {
    std::string ini = Joined(folder, "livery.ini");
    if (FindSpelling(ini) == Spelling::Several || OpenProfile(ini.c_str(), false) != ProfileStatus::Ok) {
      DiscardProfile(ini.c_str());
      continue;  // check says why
    }
    const std::string shownIni = PlainPath(ini);
    const std::string name = FileName(folder);
    struct Closer {
      const std::string& path;
      ~Closer() { DiscardProfile(path.c_str()); }
    } closer{ini};
    std::string titles[kVariantCount];
    ReadVariantTitles(ini.c_str(), aircraft, titles);
    const std::string texture(SimulatorReading(AsReadBack(ReadLiveryValue(ini.c_str(), "texture", aircraft))));
    VariantPlan plan[kVariantCount];
    PlanEntries(ini.c_str(), aircraft, plan);
    const bool writes =
        std::any_of(std::begin(plan), std::end(plan), [](const VariantPlan& v) { return !v.writes.empty(); });
    if (!writes) continue;
    const auto not_ = [&](const std::string& why) { findings.Add(kNote, shownIni, 0, "not fixed: " + why); };
    if (AsReadBack(ReadLiveryValue(ini.c_str(), "title", aircraft)).empty()) {
      not_("the livery in " + name + " has no title, and setup would register it as ' Full' and ' 2D'; give it "
           "a title");
      continue;
    }
    // An entry of its title whose texture names another livery's folder
    // that stands is that livery's, as setup tells them apart; one whose
    // folder is gone is this livery's earlier version.
    bool taken = false;
    TitleOwners owners(job.path, ReadLiveryValue(ini.c_str(), "texture", aircraft), encoding);
    for (const VariantPlan& variant : plan) {
      if (!variant.inPlace) continue;
      const std::string section = EntrySectionName(variant.entry);
      const std::string theirs = ReadProfileString(aircraft, section.c_str(), "texture", "");
      const std::string folder = owners.OtherLiveryFolder(theirs);
      if (folder.empty()) continue;
      taken = true;
      not_("the livery in " + name + " has the title of " + Header(variant.entry) + ", whose 'texture' is " +
           Quoted(Shown(SimulatorReading(theirs), encoding)) + ", the folder " + folder +
           ": the title is another livery's; give this livery a title of its own");
      break;
    }
    if (taken) continue;
    const auto fact = facts.find(folder);
    if (fact == facts.end()) continue;  // nothing to write when its folder was checked: check says what stands
    if (!fact->second.fault.empty()) {
      not_("the livery in " + name + " would not show as it should: " + fact->second.fault);
      continue;
    }
    if (fact->second.otherPaint) {
      not_("the livery in " + name + " names the texture folder " + Shown(FolderFor("texture", texture), encoding) +
           ", another livery's, and would show in its paint; set texture in its livery.ini");
      continue;
    }
    // A title that another aircraft of the folder checked shows, or one
    // beside the aircraft, as check says of the livery's folder.
    const std::string* elsewhere = nullptr;
    for (const std::string& title : titles) {
      const auto other = scope.find(Utf8Title(SimulatorReading(title), encoding));
      if (other != scope.end() && other->second.file != shown) elsewhere = &other->second.file;
    }
    if (elsewhere != nullptr || fact->second.titleElsewhere) {
      not_("the livery in " + name + " has a title that another aircraft" +
           (elsewhere != nullptr ? " (" + *elsewhere + ")" : std::string()) +
           " shows, and the simulator would show only one of them; give this livery a title of its own");
      continue;
    }
    const bool registered =
        std::any_of(std::begin(plan), std::end(plan), [](const VariantPlan& v) { return v.inPlace; });
    std::set<int> written;
    for (const VariantPlan& variant : plan)
      if (!variant.inPlace) written.insert(variant.entry);
    // Entries past a gap that the new entries fill come to light with
    // them: held as the gap's fix holds them.
    std::string why;
    int broken = -1;
    for (const int number : BroughtToLight(*Layer::Profile(aircraft), written))
      if (why = whyBrought(number); !why.empty()) {
        broken = number;
        break;
      }
    if (broken >= 0) {
      not_("registering the livery in " + name + " would fill a gap and bring " + Header(broken) +
           " into the simulator's list with it, but " + why + "; close the gap first");
      continue;
    }
    // An entry brought up to date draws nothing from check that it did not
    // draw before.
    for (const VariantPlan& variant : plan)
      if (variant.inPlace && !variant.writes.empty())
        if (why = whyChanged(variant); !why.empty()) {
          broken = variant.entry;
          break;
        }
    if (broken >= 0) {
      not_("bringing " + Header(broken) + " of the livery in " + name + " up to date would make check say of it: " +
           why + "; put that right in its livery.ini first");
      continue;
    }
    if (!registered && !register_) {
      unregistered += static_cast<int>(written.size());
      continue;
    }
    for (std::size_t v = 0; v < kVariantCount; ++v) {
      const VariantPlan& variant = plan[v];
      if (variant.writes.empty()) continue;
      const std::string section = EntrySectionName(variant.entry);
      std::string keys;
      for (const auto& [key, value] : variant.writes) {
        if (!WriteProfileString(section.c_str(), key, value, aircraft)) return false;
        keys += (keys.empty() ? "" : ", ") + std::string(key);
      }
      const std::string title = Quoted(Shown(titles[v], encoding));
      fixed.push_back({section, 0,
                       variant.inPlace ? Header(variant.entry) + " " + title + " of the livery in " + name +
                                             " brought up to date, as setup does: " + keys
                                       : title + " of the livery in " + name + " registered in " +
                                             Header(variant.entry) + ", as setup registers it"});
    }
  }
  return true;
}

// The backup's name beside file: the first of file.backup, file.backup-2,
// ... that no name of the folder takes, in any case.
std::string BackupName(const std::string& file) {
  std::vector<FolderEntry> beside;
  ListFolder(FolderOf(file).c_str(), beside);
  for (int n = 1;; ++n) {
    const std::string name = file + ".backup" + (n == 1 ? std::string() : "-" + std::to_string(n));
    const std::string own = FileName(name);
    if (std::none_of(beside.begin(), beside.end(),
                     [&](const FolderEntry& entry) { return EqualsNoCase(entry.name, own); }))
      return name;
  }
}

// Whether an edit's pieces, put together, are the file as given.
bool Unchanged(const std::vector<std::string_view>& pieces, std::string_view given) {
  std::size_t at = 0;
  for (const std::string_view piece : pieces) {
    if (piece.size() > given.size() - at || given.substr(at, piece.size()) != piece) return false;
    at += piece.size();
  }
  return at == given.size();
}

class Repairer {
 public:
  Repairer(RepairMode mode, bool unsafe, std::string& out, ListingsByAircraft& listed)
      : mode_(mode), unsafe_(unsafe), out_(out), listed_(listed) {}

  void Scope(const std::string& folder) {
    std::vector<FolderEntry> listing;
    std::string spelled;
    std::vector<Job> jobs;
    if (!ListFolder(folder.c_str(), listing) ||
        SpellingIn(listing, "livery.ini", spelled) != Spelling::Absent) {
      Job job;
      job.folder = PlainPath(Joined(folder, ".."));
      if (job.folder.empty()) job.folder = ".";
      job.path = Joined(job.folder, "aircraft.cfg");
      job.liveries = {folder};
      job.whole = false;
      if (FindSpelling(job.path) == Spelling::Several) return;
      jobs.push_back(std::move(job));
    } else if (SpellingIn(listing, "aircraft.cfg", spelled) != Spelling::Absent) {
      jobs.push_back(AircraftJob(folder));
    } else {
      for (const std::string& aircraft : AircraftBelow(folder)) jobs.push_back(AircraftJob(aircraft));
      // A texture folder without livery.ini, as a livery arrives with a
      // text to paste: its author's entry, as check on it says.
      const std::string name = FileName(PlainPath(folder));
      if (jobs.empty() && name.size() > 8 && EqualsNoCase(name.substr(0, 8), "texture.")) {
        Job job;
        job.folder = PlainPath(Joined(folder, ".."));
        if (job.folder.empty()) job.folder = ".";
        job.path = Joined(job.folder, "aircraft.cfg");
        job.whole = false;
        job.authorFolder = name;
        const Spelling spelling = FindSpelling(job.path);
        if (spelling == Spelling::Exact || spelling == Spelling::Other) jobs.push_back(std::move(job));
      }
    }
    // The titles shown across a folder of aircraft, each aircraft's own.
    ShownTitles scope;
    if (jobs.size() > 1)
      for (const Job& job : jobs) {
        const Opened aircraft = Open(job.path);
        const Closing closing{aircraft};
        if (aircraft.Profile() == nullptr) continue;
        int firstFree = 0;
        for (const Entry& entry : EntriesRead(*aircraft.Profile(), firstFree))
          scope.emplace(Utf8Title(entry.title, aircraft.encoding), ShownTitle{aircraft.shown, entry.number});
      }
    for (const Job& job : jobs) RepairAircraft(job, scope);
  }

  RepairResult result;

 private:
  Job AircraftJob(const std::string& folder) {
    Listings& listings = listed_[folder];
    Job job;
    job.folder = folder;
    std::vector<FolderEntry> listing;
    ListFolderByName(folder, listing);
    std::string spelled;
    SpellingIn(listing, "aircraft.cfg", spelled);
    job.path = Joined(folder, spelled);
    for (const FolderEntry& entry : listing) {
      if (!entry.isFolder) continue;
      const std::string path = Joined(folder, entry.name);
      std::string ini;
      if (LiveryIniIn(listings, path, ini)) job.liveries.push_back(path);
    }
    return job;
  }

  void Fail(const std::string& shown, ProfileStatus status, const std::string& named) {
    for (const Refusal& refusal : kRefusals)
      if (refusal.status == status) return Fail(shown, refusal.code, refusal.problem + named, refusal.advice);
    Fail(shown, kAircraftNotWritable, kRefusals[0].problem + named, kRefusals[0].advice);
  }
  void Fail(const std::string& shown, int code, const std::string& problem, const std::string& advice) {
    Findings findings{out_, counts_};
    findings.Add(kError, shown, 0, "not fixed: " + problem + ": " + advice);
    result.errors = counts_.errors;
    if (result.failure == 0) result.failure = code;
  }

  void RepairAircraft(const Job& job, const ShownTitles& scope) {
    const std::string shown = ShownPath(job.path);
    const char* path = job.path.c_str();
    // One aircraft's turn at a time: the others' runs wait only for theirs.
    struct TurnEnd {
      const char* path;
      ~TurnEnd() { EndTurnAt(path); }
    } turnEnd{path};
    if (mode_ == RepairMode::Fix && !TakeTurnAt(path))
      return Fail(shown, kAircraftInUse,
                  "another run of setup, uninstall or check --fix worked on the file for longer than " +
                      std::to_string(kTurnWaitSeconds) + " seconds",
                  "wait for it to end, then run check --fix again");
    const LiveryFacts facts = FactsOf(job);
    const ProfileStatus opened = OpenProfile(path, true);
    if (opened != ProfileStatus::Ok) {
      DiscardProfile(path);
      if (opened != ProfileStatus::Missing && mode_ == RepairMode::Fix) Fail(shown, opened, "");
      return;  // check says why it cannot read the file
    }
    struct Closer {
      const char* path;
      ~Closer() { DiscardProfile(path); }
    } closer{path};
    const ProfileFile& profile = *Layer::Profile(path);
    const TextEncoding encoding = ProfileEncoding(path);
    std::vector<FolderEntry> entries;
    ListFolder(job.folder.c_str(), entries);
    const Listing listing(std::move(entries));

    Findings say{notes_, counts_};
    // check's rules for the entries that the gap or a second header would
    // bring to light; the folders it lists are handed on to the report.
    const Opened aircraft{job.path, shown, ProfileStatus::Ok, encoding};
    HeldBack heldBack;
    for (const auto& [folder, fact] : facts)
      if (!fact.fault.empty() || fact.otherPaint || fact.titleElsewhere) {
        std::string ini = Joined(folder, "livery.ini");
        if (FindSpelling(ini) != Spelling::Several && OpenProfile(ini.c_str(), false) == ProfileStatus::Ok) {
          std::string titles[kVariantCount];
          ReadVariantTitles(ini.c_str(), path, titles);
          for (const std::string& title : titles)
            heldBack.emplace(Utf8Title(SimulatorReading(title), encoding), FileName(folder));
        }
        DiscardProfile(ini.c_str());
      }
    AircraftRepair repair(job, profile, encoding, listing, shown, scope, aircraft, listed_[job.folder], heldBack);
    const Plan plan = repair.Make(unsafe_, &say);
    if (!unsafe_ && plan.unsafeMayDiffer) {
      // With the orphans gone, a gap that their titles kept open may close.
      const Plan withUnsafe = repair.Make(true, nullptr);
      result.unsafeLeft += withUnsafe.UnsafeCount() + (plan.gap.empty() && !withUnsafe.gap.empty() ? 1 : 0);
    }

    std::vector<Fixed> fixed;
    bool edited = true;
    if (!plan.orphans.empty()) {
      // As uninstall takes a livery's entries out: each whole, and the
      // entries after them moved down, up to the first free number.
      std::vector<std::string> names;
      for (std::size_t i = 0; i < plan.orphans.size(); ++i) {
        const int number = plan.orphans[i];
        names.push_back(EntrySectionName(number));
        fixed.push_back({"", HeaderLine(profile, number),
                         Header(number) + " " +
                             Quoted(Shown(SimulatorReading(profile.Read(names.back(), "title")), encoding)) +
                             " removed, whose texture folder " + Shown(plan.orphanFolders[i], encoding) +
                             " is gone; the entries after it moved down, as uninstall does"});
      }
      int firstFree = 0;
      EntriesRead(profile, firstFree);
      std::vector<std::pair<std::string, std::string>> renames;
      std::size_t below = 0;
      for (int number = plan.orphans.front() + 1; number < firstFree; ++number) {
        while (below < plan.orphans.size() && plan.orphans[below] < number) ++below;
        if (below < plan.orphans.size() && plan.orphans[below] == number) continue;
        renames.emplace_back(EntrySectionName(number), EntrySectionName(number - static_cast<int>(below)));
      }
      edited =
          RemoveProfileSections(names, path) && (renames.empty() || RenameProfileSections(renames, path));
    }
    if (edited && !plan.gap.empty()) {
      std::vector<std::pair<std::string, std::string>> renames;
      for (const auto& [old, number] : plan.gap)
        renames.emplace_back(EntrySectionName(old), EntrySectionName(number));
      const std::size_t count = plan.gap.size();
      fixed.push_back({renames.front().second, 0,
                       "the gap before " + Header(plan.gap.front().first) + " closed: " +
                           (count == 1 ? std::string("it is ")
                                       : "it and the " + std::to_string(count - 1) +
                                             (count == 2 ? " entry" : " entries") + " after it are ") +
                           "renumbered from " + Header(plan.gap.front().second) +
                           " on, by their headers' numbers alone"});
      edited = RenameProfileSections(renames, path);
    }
    if (edited && !plan.repeated.empty()) {
      std::vector<std::pair<std::size_t, std::string>> renames;
      for (std::size_t i = 0; i < plan.repeated.size(); ++i) {
        renames.emplace_back(plan.repeated[i].first, EntrySectionName(plan.repeated[i].second));
        fixed.push_back({renames.back().second, 0,
                         "the second " + Header(plan.repeatedOld[i]) + " given the lowest free number, " +
                             Header(plan.repeated[i].second)});
      }
      edited = Layer::RenameProfileSectionsAt(renames, path);
    }
    // Registering a livery that no entry carries yet is asked for by
    // naming its folder; on an aircraft it may undo an uninstall, and
    // waits for --unsafe-fixes.
    int unregistered = 0;
    const auto whyBrought = [&](int number) {
      ShownTitles titles;
      int firstFree = 0;
      for (const Entry& entry : EntriesRead(profile, firstFree))
        titles.emplace(Utf8Title(entry.title, encoding), ShownTitle{shown, entry.number});
      const std::string section = EntrySectionName(number);
      const std::vector<ProfileFile::KeyLine> keys = profile.KeysOf(section);
      return repair.WhyBroken(HiddenOf(keys), repair.Fault(keys, profile.HeaderOf(section), number), titles,
                              number);
    };
    // An entry's key lines as a read finds them now, with the values that
    // writes would give.
    std::deque<std::string> readBack;
    const auto keysRead = [&](int number, const std::vector<std::pair<const char*, std::string>>* writes) {
      const std::string section = EntrySectionName(number);
      std::vector<ProfileFile::KeyLine> keys;
      for (const char* name : {"title", "sim", "model", "texture", "panel", "sound"}) {
        std::string_view value = profile.Read(section, name);
        if (writes != nullptr)
          for (const auto& [key, written] : *writes)
            if (EqualsNoCase(key, name)) value = readBack.emplace_back(AsReadBack(written));
        keys.push_back({name, value, value, 0});
      }
      return keys;
    };
    const auto whyChanged = [&](const VariantPlan& variant) {
      const std::size_t header = profile.HeaderOf(EntrySectionName(variant.entry));
      const std::string before = repair.Fault(keysRead(variant.entry, nullptr), header, variant.entry);
      const std::string after = repair.Fault(keysRead(variant.entry, &variant.writes), header, variant.entry);
      return after == before ? std::string() : after;
    };
    if (edited)
      edited = RegisterLiveries(job, facts, !job.whole || unsafe_, scope, shown, encoding, whyBrought, whyChanged,
                                fixed, unregistered, say);
    if (edited)
      edited = RegisterAuthorEntries(job, repair, encoding, listing, shown, scope, whyBrought, fixed, unregistered,
                                     say);
    result.unsafeLeft += unregistered;
    if (!edited) {
      Fail(shown, WhyRefused(), "");
      out_ += notes_;
      notes_.clear();
      return;
    }

    std::deque<std::string> formed;
    const std::vector<std::string_view> pieces = profile.Pieces(formed);
    if (mode_ == RepairMode::Diff) {
      FileEdit edit = DiffOfEdit(profile.Given(), pieces, shown);
      if (!edit.diff.empty()) {
        ++result.changed;
        out_ += edit.diff;
        Stage(job.path, std::move(edit.after));
      }
    } else if (!Unchanged(pieces, profile.Given())) {
      ++result.changed;
      Commit(job, shown, profile, fixed);
    }
    out_ += notes_;
    notes_.clear();
  }

  // The entries that livery authors wrote for the texture folders that no
  // entry names, each registered as its author wrote it (AuthorFix.h), in
  // the order of the folders' names; on an aircraft only with
  // --unsafe-fixes, as a livery with livery.ini is, each that it would
  // register counted into unregistered otherwise. False where a write was
  // refused.
  bool RegisterAuthorEntries(const Job& job, AircraftRepair& repair, TextEncoding encoding, const Listing& listing,
                             const std::string& shown, const ShownTitles& scope,
                             const std::function<std::string(int)>& whyBrought, std::vector<Fixed>& fixed,
                             int& unregistered, Findings& say) {
    const char* path = job.path.c_str();
    std::vector<std::string> candidates;
    if (!job.whole) {
      if (const FolderEntry* named = listing.Find(SoughtName(job.authorFolder, ClassifyText(job.authorFolder)), true))
        candidates.push_back(named->name);
    } else {
      Listings& listings = listed_[job.folder];
      for (const FolderEntry& entry : listing.Entries()) {
        std::string ini;
        if (entry.isFolder && entry.name.size() > 8 && EqualsNoCase(entry.name.substr(0, 8), "texture.") &&
            !LiveryIniIn(listings, Joined(job.folder, entry.name), ini))
          candidates.push_back(entry.name);
      }
      std::sort(candidates.begin(), candidates.end());
    }
    if (candidates.empty()) return true;
    // Those that an entry names, shown or not, or a texture.cfg falls back
    // to are not a livery's that waits for its entry. Most folders are an
    // entry's that is read, told first; the rest are looked for only where
    // a text holds an entry for the folder.
    const ProfileFile& edited = *Layer::Profile(path);
    std::set<std::string> read;
    int firstFree = 0;
    for (const Entry& entry : EntriesRead(edited, firstFree)) {
      const std::string_view texture =
          SimulatorReading(edited.Read(EntrySectionName(entry.number), "texture").substr(0, kReadLimit));
      if (!IsPath(texture))
        if (const FolderEntry* found = listing.Find(SoughtName(FolderFor("texture", texture), encoding), true))
          read.insert(found->name);
    }
    std::set<std::u32string> named;
    std::set<std::string> reached;
    bool namedKnown = false;
    std::unique_ptr<author_entries::AuthorTexts> texts;
    for (const std::string& name : candidates) {
      if (read.count(name) != 0) continue;
      if (!texts) texts = std::make_unique<author_entries::AuthorTexts>(job.folder);
      const author_entries::EntrySearch search = texts->For(name);
      if (search.outcome == author_entries::Outcome::NoneFound) continue;
      if (!namedKnown) {
        named = TextureFoldersNamed(edited, encoding);
        if (job.whole) reached = ReachedByFallbacks(job, edited, encoding, listing);
        namedKnown = true;
      }
      if (named.count(FoldedFileName(name, ClassifyText(name))) != 0 || reached.count(name) != 0 ||
          (job.whole && HoldsLiveryOneDown(Joined(job.folder, name))))
        continue;
      AuthorChecks checks;
      checks.fault = [&repair](const std::vector<ProfileFile::KeyLine>& keys, int number) {
        return repair.Fault(keys, 0, number);
      };
      checks.whyBrought = whyBrought;
      checks.shownElsewhere = [&](const std::string& title) {
        const auto other = scope.find(title);
        return other != scope.end() && other->second.file != shown ? other->second.file : std::string();
      };
      const AuthorPlan plan = PlanAuthorEntry(search, *Layer::Profile(path), encoding, checks);
      const bool asked = !job.whole || unsafe_;
      if (!plan.refused.empty()) {
        if (asked)
          say.Add(kNote, PlainPath(Joined(job.folder, name)), 0,
                  "not fixed: the author's entry for " + name + " in " + PlaceShown(plan.at) + " is not registered: " +
                      plan.refused);
        continue;
      }
      if (!asked) {
        ++unregistered;
        continue;
      }
      const std::string section = EntrySectionName(plan.number);
      if (!Layer::AppendProfileSection(section, plan.lines, path)) return false;
      fixed.push_back({section, 0,
                       Quoted(Shown(plan.title, encoding)) + ", the author's entry for " + name + " in " +
                           PlaceShown(plan.at) + ", registered in " + Header(plan.number) +
                           ", as the author wrote it"});
    }
    return true;
  }

  // Whether a folder holds a livery unpacked one level too deep: check on
  // the aircraft says that of it, not that it waits for its entry.
  bool HoldsLiveryOneDown(const std::string& path) {
    std::vector<FolderEntry> inside;
    if (!ListFolder(path.c_str(), inside)) return false;
    return std::any_of(inside.begin(), inside.end(), [&](const FolderEntry& inner) {
      std::string ini = Joined(Joined(path, inner.name), "livery.ini");
      return inner.isFolder && FindSpelling(ini) != Spelling::Absent;
    });
  }

  // The folders of the aircraft's folder that a texture.cfg of a folder
  // that an entry read names falls back to, as check finds them.
  std::set<std::string> ReachedByFallbacks(const Job& job, const ProfileFile& profile, TextEncoding encoding,
                                           const Listing& listing) {
    std::set<std::string> reached;
    Listings& listings = listed_[job.folder];
    std::string said;
    Counts counts;
    Findings unsaid{said, counts};
    std::set<const FolderEntry*> looked;
    int firstFree = 0;
    for (const Entry& entry : EntriesRead(profile, firstFree)) {
      const std::string_view texture =
          SimulatorReading(profile.Read(EntrySectionName(entry.number), "texture").substr(0, kReadLimit));
      if (IsPath(texture)) continue;
      const FolderEntry* found = listing.Find(SoughtName(FolderFor("texture", texture), encoding), true);
      if (found == nullptr || !looked.insert(found).second) continue;
      CheckTextureFolder(job.folder, *found, false, {std::string(), 0}, listings, unsaid,
                         [&reached](const std::string& name) { reached.insert(name); });
    }
    return reached;
  }

  // Keeps the file as it was beside it and commits the edit; profile, the
  // file as it was, is let go once committed.
  void Commit(const Job& job, const std::string& shown, const ProfileFile& profile,
              const std::vector<Fixed>& fixed) {
    const char* path = job.path.c_str();
    const std::string backup = BackupName(job.path);
    if (!WriteNewFile(backup.c_str(), profile.Given()))
      return Fail(shown, FolderRefusedNewFile() ? ProfileStatus::FolderRefused : ProfileStatus::WriteFailed,
                  " (" + PlainPath(backup) + ")");
    const ProfileStatus status = CommitProfile(path);
    if (status != ProfileStatus::Ok) {
      DeleteOwnFile(backup);
      return Fail(shown, status,
                  status == ProfileStatus::Stranded ? " (" + PlainPath(OldContentsOf(path)) + ")" : "");
    }
    // The lines of the fixes, in the file as committed, read back once the
    // file as it was is let go: the run never holds both whole.
    DiscardProfile(path);
    const Opened committed = Open(job.path);
    const Closing closing{committed};
    const ProfileFile* after = committed.Profile();
    for (const Fixed& line : fixed) {
      // A removed entry at the line where it stood; none where the file
      // could not be read back.
      std::size_t at = line.line;
      if (!line.section.empty()) at = after == nullptr ? 0 : after->LineAt(after->HeaderOf(line.section));
      Print(out_, shown + (at == 0 ? std::string() : ":" + std::to_string(at)) + ": fixed: " + line.text);
    }
    Print(out_, shown + ": note: the file as it was is kept beside it, as " + PlainPath(backup));
  }

  RepairMode mode_;
  bool unsafe_;
  std::string& out_;
  ListingsByAircraft& listed_;
  std::string notes_;  // what was not fixed, after the file's diff or fixes
  Counts counts_;
};

}  // namespace

RepairResult Repair(const std::vector<std::string>& folders, RepairMode mode, bool unsafe, std::string& out,
                    ListingsByAircraft& listed) {
  Repairer repairer(mode, unsafe, out, listed);
  for (const std::string& folder : folders) repairer.Scope(folder);
  return repairer.result;
}
