// A livery's titles among the entries of its aircraft.cfg, as setup's walk
// reads them, and among the aircraft beside it.
#include "LiveryScope.h"

#include <string>
#include <string_view>
#include <vector>

#include "FileAccess.h"
#include "LiveryRun.h"
#include "ProfileFile.h"
#include "ProfileText.h"
#include "Registration.h"

namespace check_rules {

namespace {

// The title of entry number as the simulator reads it.
std::string_view TitleOf(const ProfileFile& profile, int number) {
  return SimulatorReading(profile.Read(EntrySectionName(number), "title").substr(0, kReadLimit));
}

}  // namespace

void EntriesSeen::See(int number, std::string_view title) {
  if (static_cast<std::size_t>(number) != hashes_.size()) return;
  hashes_.push_back(static_cast<std::uint32_t>(FoldedHash{}(SimulatorReading(title))));
  if (std::any_of(std::begin(titles_), std::end(titles_),
                  [&](const std::string& theirs) { return IsVariantTitle(title, theirs); }))
    ours_.push_back(number);
}

// Each title's first entry is found by open addressing over the entries'
// numbers beside their titles' hashes, in entry order, which lets the
// slot of an entry a few ahead be fetched early: a slot lies anywhere in
// a table larger than the cache.
std::vector<EntriesSeen::Notable> EntriesSeen::Notables() const {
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
      const std::string_view theirs = SimulatorReading(read);
      if (EqualsNoCase(theirs, SimulatorReading(texture))) {
        registered += (registered.empty() ? "" : " and ") + Header(entry.number);
      } else {
        const std::string other = owners.OtherLiveryFolder(read);
        const std::string said = Header(entry.number) + " carries this livery's title " +
                                 Quoted(Shown(title, aircraft.encoding)) + " with 'texture' " +
                                 Quoted(Shown(theirs, aircraft.encoding)) + ", not " +
                                 Quoted(Shown(SimulatorReading(texture), aircraft.encoding));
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
                         SimulatorReading(title))) {
          LastLiveryVerdict().titleElsewhere = true;
          findings.Add(kWarning, other.shown, HeaderLine(*profile, entry.number),
                       Header(entry.number) + " of this aircraft has the livery's title " +
                           Quoted(Shown(entry.title, other.encoding)) +
                           ": a title must be unique among all the simulator's aircraft");
          break;
        }
  }
}

}  // namespace check_rules
