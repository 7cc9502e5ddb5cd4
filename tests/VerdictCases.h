// The states of a livery against the first line of check started in its
// folder, without a folder named, as a simmer double-clicks it: run by the
// Linux program and by check.exe under Wine.
#ifndef TESTS_VERDICT_CASES_H
#define TESTS_VERDICT_CASES_H

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Check.h"
#include "TestSupport.h"

// Started without a folder from the livery's, as a simmer double-clicks it:
// the first line says in plain words whether the simulator will list the
// livery, and if not, what to do or the first reason why.
struct VerdictCase {
  const char* why;
  std::function<void(const fs::path& livery)> arrange;
  std::string verdict;  // the first line; {aircraft} for aircraft.cfg; empty: the first error's
  int code = kCheckPassed;
};
inline void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.why; }

// The example jet's folder copied in, its livery texture.Red, arranged
// into each state; SETUP_PROGRAM registers it where a state asks.
const std::vector<VerdictCase>& VerdictCases();

#endif
