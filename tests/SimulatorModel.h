// What the simulator makes of an aircraft's folder, by the tests' own
// reading of check.md and aircraft-cfg.md, not by check's code: which
// entries it lists, whether each shows and why not, which liveries in the
// folder are registered; and so which errors and warnings check must say,
// at which file and line. Only the profile syntax is borrowed
// (ProfileFile, held against the Windows functions by its own test); every
// rule above it is written here, one plain function a rule.
#ifndef TESTS_SIMULATOR_MODEL_H
#define TESTS_SIMULATOR_MODEL_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"

// One error or warning check must say: the file as check names it, its
// line (0 where none applies), and why, in the model's words.
struct ModelFinding {
  std::string file;
  std::size_t line = 0;
  bool error = false;
  std::string why;
};

// An entry the simulator lists: its number, its title and texture folder
// as read, and why it does not show as meant ("" where it does).
struct ModelEntry {
  int number = 0;
  std::string title;
  std::string texture;
  std::string fault;
};

// How a livery folder's livery.ini stands in aircraft.cfg.
enum class Registered { Not, InPart, OutOfDate, Fully };
const char* RegisteredWord(Registered state);

struct ModelLivery {
  std::string folder;  // its path
  Registered state = Registered::Not;
};

struct ModelAircraft {
  fs::path folder;
  std::vector<ModelEntry> listed;
  int neverShown = 0;  // entries past the first gap
  std::vector<ModelLivery> liveries;
  std::vector<ModelFinding> findings;
};

// The titles met so far in one scope of check, in UTF-8 folded to ASCII
// lower case: the file and line where each was first given.
using TitlesMet = std::map<std::string, std::pair<std::string, std::size_t>>;

// One aircraft's folder, holding aircraft.cfg.
ModelAircraft ModelOfAircraft(const fs::path& folder, TitlesMet& titles);

// check's scope: an aircraft's folder, or a folder of aircraft (each of
// its folders that holds aircraft.cfg, by name).
std::vector<ModelAircraft> ModelOfScope(const fs::path& folder);

#endif  // TESTS_SIMULATOR_MODEL_H
