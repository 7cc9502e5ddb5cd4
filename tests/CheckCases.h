// The cases of check: small aircraft folders with a livery in them, one
// for each finding and a clean one, shared by the native program's tests
// and the Windows program's under Wine.
#ifndef TESTS_CHECK_CASES_H
#define TESTS_CHECK_CASES_H

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "RegistrationCases.h"
#include "TestSupport.h"

// An aircraft folder that holds everything its entries and the clean
// livery name, with the livery's folder texture.Red in it, and another
// aircraft beside it.
struct CheckTree {
  TempFolder temp;
  fs::path aircraftFolder = temp.Path() / "Jet";
  fs::path liveryFolder = aircraftFolder / "texture.Red";
  fs::path otherAircraft = temp.Path() / "Prop";

  CheckTree();
  fs::path Livery() const { return liveryFolder / "livery.ini"; }
  fs::path Config() const { return aircraftFolder / "aircraft.cfg"; }
};

// A livery.ini with all the keys, the clean one's values but for those given.
std::string CheckLivery(const std::vector<std::pair<std::string, std::string>>& changes = {});

struct CheckCase {
  std::string why;
  std::function<void(CheckTree&)> arrange;
  // Lines the output must hold, each whole; {livery}, {aircraft} and
  // {other} stand for livery.ini, aircraft.cfg and the other aircraft's
  // aircraft.cfg, {jet} for the aircraft's folder and {tree} for the
  // folder that holds both aircraft, as the program names them.
  std::vector<std::string> expected;
  int errors;
  int warnings;
  std::vector<std::string> options = {};
  int exit = errors > 0 ? 1 : 0;
  // Run as a user without the superuser's rights, whom permissions stop.
  bool asAnotherUser = false;
};
inline void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.why; }
const std::vector<CheckCase>& CheckCases();

// Every file's bytes, by its name in the tree; folders and links by name
// alone: what a run of check must leave exactly as it was.
std::map<std::string, std::string> TreeBytes(const fs::path& root);

// text's lines, without their line ends.
std::vector<std::string> LinesOf(std::string text);

// "1 error", "2 errors": as check counts in its summary.
std::string Counted(int count, const char* what);

// check's output, standard output and standard error, and its code.
struct Printed {
  int code;
  std::string out;
  std::string errors;
};

// Runs program from the root folder with args; asAnotherUser, as a user
// without the superuser's rights.
Printed RunCheckProgram(const fs::path& program, const std::vector<std::string>& args,
                        bool asAnotherUser = false);

// Runs program (check, or check.exe under runner) on the tree's livery
// folder as c arranges it and checks its lines, its summary and its exit
// code, that every other line names a file in the tree or shows what setup
// would write, and that no byte and no name in the tree changed. pathOf
// names a file as the program is given it.
void ExpectCheckFinds(const Program& program, const CheckCase& c,
                      const std::function<std::string(const fs::path&)>& pathOf);

#endif
