// Registers a livery with its aircraft: reads the livery description
// livery.ini beside the program and puts two entries, a full one and a
// 2D-only one, into the aircraft.cfg one folder up. An entry that already
// carries a variant's title is that variant's entry and is brought up to date
// in place; otherwise the variant goes into the first free entry.
//
// RunRegistration is the whole run, on the frame of LiveryRun.h: its result
// is 0 only when both entries are in aircraft.cfg.
#ifndef REGISTRATION_REGISTRATION_H
#define REGISTRATION_REGISTRATION_H

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LiveryRun.h"

// The keys every entry receives, in the order they are read and written.
extern const char* const LiveryKeyTable[19];

// The number of the first free entry: how many entries from [fltsim.0] on
// have a non-empty title.
int CountFltsimEntries(const char* file);

// What the run does for one variant: the entry it goes into, whether that
// entry holds it already, and the values written there (every key for a
// new entry; only those that would read differently for one in place).
struct VariantPlan {
  int entry = -1;
  bool inPlace = false;
  std::vector<std::pair<const char*, std::string>> writes;
};

// What the plan's walk over the entries reads, handed on as it reads it:
// each entry's number and title (a view that lasts the call), from
// [fltsim.0] up to the first free number, and then on past each variant
// that takes a new entry.
using EntrySeen = std::function<void(int number, std::string_view title)>;

// The run's plan for both variants, in VariantTable's order, from the two
// files as they stand: it reads them and writes nothing. seen, where given,
// is handed every entry that the plan reads on its walk.
void PlanEntries(const char* livery, const char* aircraft, VariantPlan (&plan)[kVariantCount],
                 const EntrySeen& seen = nullptr);

// The whole run.
int RunRegistration();

#endif
