// The real aircraft files of the shared folder beside the project, each
// laid out as the folder that the simulator finds when the aircraft works.
#ifndef TESTS_REAL_AIRCRAFT_H
#define TESTS_REAL_AIRCRAFT_H

#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"

struct RealEntry {
  std::string title;
  std::map<std::string, std::string> values;  // sim, model, texture, panel, sound
};

// A value as the simulator reads it, by the tests' own rule.
std::string RealValue(std::string raw);

std::string Lower(std::string text);

// The entries that the simulator reads, and how many entry headers repeat.
std::vector<RealEntry> RealEntries(const std::string& text, int& headersTwice);

// The aircraft's folder as the simulator finds it when the aircraft works.
void LayOut(const fs::path& folder, const std::vector<RealEntry>& entries);

// The shared folder's real aircraft files, each in its folder.
fs::path RealFiles();
std::vector<fs::path> RealFolders();

// A real aircraft laid out under planes as it works: its folder, its
// entries, the headers it gives twice and the warnings it truly earns
// alone (titles and headers given twice in it).
struct RealAircraft {
  fs::path folder;
  std::vector<RealEntry> entries;
  int headersTwice = 0;
  int warnings = 0;
};

RealAircraft LayOutReal(const fs::path& real, const fs::path& planes);

#endif  // TESTS_REAL_AIRCRAFT_H
