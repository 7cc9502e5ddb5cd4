// The livery scope's rooms: the livery as check holds it, and the rules
// that CheckLivery (CheckLivery.cpp) holds it against in turn, each in its
// own file: livery.ini on its own (LiveryDescription.cpp), what its values
// name in the aircraft's folder (LiveryFolder.cpp), its titles among the
// entries and the aircraft beside it (LiveryEntries.cpp).
#ifndef CHECK_LIVERY_SCOPE_H
#define CHECK_LIVERY_SCOPE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CheckRules.h"
#include "LiveryRun.h"
#include "ProfileFile.h"
#include "Registration.h"

namespace check_rules {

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
  std::string Sought(const char* key) const { return std::string(SimulatorReading(Value(key))); }
  TextEncoding ValueEncoding() const { return ProfileEncoding(aircraft.path.c_str()); }
  // The value as livery.ini spells it, for the findings.
  std::string Said(const char* key) const {
    const auto found = first.find(key);
    return found == first.end()
               ? std::string()
               : Shown(SimulatorReading(AsReadBack(std::string(found->second->value))), ini.encoding);
  }
};

// Everything about livery.ini on its own; false when it holds no entry.
bool CheckDescription(Livery& livery, Findings& findings);

// What the entries name in the aircraft's folder, listed as present: the
// flight model, the model, textures, panel and sound, as the simulator
// looks for them.
void CheckAircraftFolder(const Livery& livery, const std::vector<FolderEntry>& present, Findings& findings);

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
  void See(int number, std::string_view title);

  int FirstFree() const { return static_cast<int>(hashes_.size()); }

  // The entries that carry the livery's titles or an earlier entry's title.
  std::vector<Notable> Notables() const;

 private:
  const ProfileFile& profile_;
  const std::string (&titles_)[kVariantCount];
  std::vector<std::uint32_t, TableAllocator<std::uint32_t>> hashes_;  // of each entry's title, by number
  std::vector<int> ours_;                                             // in entry order
};

// aircraft.cfg's entries, as setup's walk saw them, against the livery's
// (texture: its value as setup writes it).
void CheckEntries(const Opened& aircraft, const EntriesSeen& seen, const std::string& texture,
                  Findings& findings);

// The livery's titles in the aircraft beside this one.
void CheckOtherAircraft(const Opened& aircraft, const std::string& aircraftFolder,
                        const std::string (&titles)[kVariantCount], Findings& findings);

}  // namespace check_rules

#endif
