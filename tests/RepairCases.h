// The cases of check --diff and check --fix: an aircraft in a simulator's
// folder, broken one way each, with what --fix must leave of it; shared by
// the native program's tests and check.exe's under Wine.
#ifndef TESTS_REPAIR_CASES_H
#define TESTS_REPAIR_CASES_H

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "CheckCases.h"
#include "RegistrationCases.h"
#include "TestSupport.h"

inline constexpr char kWhite[] = "[fltsim.0]\ntitle=Jet White\nsim=Jet\nmodel=\ntexture=White\n\n";
inline constexpr char kBlue[] = "[fltsim.1]\ntitle=Jet Blue\nsim=Jet\nmodel=\ntexture=Blue\n\n";

// An entry under header, of the green livery unless told otherwise.
std::string Green(const std::string& header, const std::string& title = "Jet Green",
                  const std::string& texture = "Green");

// text with the first from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to);

// An aircraft folder in SimObjects/Airplanes: its flight model, model and
// 2D model, panel, sound and the texture folders White, Blue and Green,
// each with an image.
struct Simulator {
  TempFolder temp;
  fs::path planes = temp.Path() / "SimObjects" / "Airplanes";
  fs::path jet = planes / "Jet";
  fs::path prop = planes / "Prop";

  static void MakeAircraft(const fs::path& folder, const std::string& config);
  // The red livery's folder, as its author ships it.
  fs::path AddLivery(const fs::path& aircraft) const;
};

struct RepairCase {
  std::string why;
  std::string config;  // the jet's aircraft.cfg
  std::function<void(Simulator&)> arrange;
  std::vector<std::string> options;
  // The jet's aircraft.cfg after --fix: "" unchanged, or written out here.
  std::function<std::string(const Simulator&)> fixed;
  int exit;
  // Text that --fix prints, {jet} and {prop} for the aircraft's files as
  // the program names them; and text that check afterwards must not print.
  std::vector<std::string> said;
  std::vector<std::string> gone;
  std::string target = "jet";               // or "livery", "planes"
  bool asAnotherUser = false;
  std::string configName = "aircraft.cfg";  // the jet's, as arrange leaves it spelled
};
inline void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.why; }
const std::vector<RepairCase>& RepairCases();

// Runs program (check, or check.exe under its runner) with --diff, then
// --fix, then --fix again, then plainly, on the simulator as c arranges it:
// --diff writes nothing and shows exactly what --fix then does, --fix
// leaves the jet's aircraft.cfg as c says with the old one as its backup
// and every other byte of the tree as it was, the second --fix changes
// nothing, and check afterwards no longer finds what was fixed. pathOf
// names a file as the program is given it. Needs SETUP_PROGRAM, which
// registers a livery as check --fix must.
void ExpectRepairs(const Program& program, const RepairCase& c,
                   const std::function<std::string(const fs::path&)>& pathOf);

#endif  // TESTS_REPAIR_CASES_H
