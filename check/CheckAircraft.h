// check's scopes beyond one livery. A FOLDER is taken by what it holds:
// livery.ini, a livery, held as it always was; aircraft.cfg, an aircraft,
// each entry that the simulator reads held against the same rules as a
// livery's, with the liveries in its folder against what setup would
// write; neither, but folders of aircraft (the simulator's folder of
// airplanes, or the simulator's own folder and its object folders), every
// aircraft in turn and the titles across all of them.
#ifndef CHECK_CHECK_AIRCRAFT_H
#define CHECK_CHECK_AIRCRAFT_H

#include <memory>
#include <string>
#include <vector>

#include "CheckRules.h"

// The aircraft's folders below a folder of aircraft, as CheckScope finds
// them through the simulator's object folders: each once.
std::vector<std::string> AircraftBelow(const std::string& folder);

// check's rules for the entries that a fix would bring into the
// simulator's list, beside those it lists now: made once for an aircraft,
// from its file as opened (aircraft), which stays open while the rule is
// used; then each entry is held as check would hold it, once listed.
class EntryRule {
 public:
  EntryRule(const std::string& folder, const check_rules::Opened& aircraft, const Listing& listing,
            check_rules::Listings& listings);
  ~EntryRule();
  // The first error, else the first warning, that check would say of the
  // entry whose header and key lines are given, were it listed as number;
  // empty where it would say none. The same entry gets the same answer
  // each time: a folder is looked into once, and what it draws is said of
  // every entry that names it; a folder that an entry listed now names
  // draws nothing new, as check says it of that entry already.
  std::string Fault(const std::vector<ProfileFile::KeyLine>& keys, std::size_t header, int number);

 private:
  struct Held;
  std::unique_ptr<Held> held_;
};

// The findings about folder, in the scope that it holds, into out, one a
// line, then the counts of an aircraft or of a folder of aircraft; counts
// grows by the errors and warnings found. An aircraft's listings in listed
// are taken from there instead of listing its folders again.
void CheckScope(const std::string& folder, bool verbose, std::string& out, check_rules::Counts& counts,
                check_rules::ListingsByAircraft& listed);

#endif
