// The cases of check on an aircraft's folder and on a folder of aircraft
// (SimObjects/Airplanes holding a jet and a prop, each clean but for what
// the case breaks), shared by the native program's tests and check.exe's
// under Wine.
#ifndef TESTS_CHECK_AIRCRAFT_CASES_H
#define TESTS_CHECK_AIRCRAFT_CASES_H

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "CheckCases.h"
#include "RegistrationCases.h"
#include "TestSupport.h"

// SimObjects/Airplanes with the jet and the prop.
struct TwoAircraft;

struct AircraftCase {
  std::string why;
  std::function<void(TwoAircraft&)> arrange;
  // What check is given: {jet}, {planes} or {root}.
  std::string target;
  // Lines the output must hold, each whole; {jet}, {prop}, {planes} and
  // {root} stand for those folders, {jetcfg} and {propcfg} for the
  // aircraft's aircraft.cfg.
  std::vector<std::string> expected;
  int errors;
  int warnings;
  std::vector<std::string> options = {};
  int exit = errors > 0 ? 1 : 0;
  // Run as a user without the superuser's rights, whom permissions stop.
  bool asAnotherUser = false;
  // Text that no line may hold ({jet} and the others as above).
  std::vector<std::string> absent = {};
};
inline void PrintTo(const AircraftCase& c, std::ostream* os) { *os << c.why; }
const std::vector<AircraftCase>& AircraftCases();

// The jet whose folder, and whose texture folder, are listed at each size
// around the point where check stops searching a listing name by name and
// indexes it, every name asked for in another case: sound at every size.
const std::vector<AircraftCase>& ListingSizeCases();

// Runs program (check, or check.exe under its runner) on the target as c
// arranges the tree, and checks its lines, its summary and its exit code,
// that every other line is about a file in the tree, and that no byte and
// no name in the tree changed. pathOf names a file as the program is given
// it.
void ExpectAircraftFinds(const Program& program, const AircraftCase& c,
                         const std::function<std::string(const fs::path&)>& pathOf);

#endif  // TESTS_CHECK_AIRCRAFT_CASES_H
