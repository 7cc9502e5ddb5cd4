// The end-to-end cases of a registration run, shared by the native program's
// tests and the Windows program's tests under Wine.
#ifndef TESTS_REGISTRATION_CASES_H
#define TESTS_REGISTRATION_CASES_H

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"

// A built program and how it is started.
struct Program {
  fs::path built;                   // the program as the build left it
  std::string name;                 // its file name in the livery folder
  std::vector<std::string> runner;  // what starts it, before its own path: empty, or Wine
  std::string calledAs = "setup";   // the name it gives itself on standard error
};

// An aircraft folder with a livery folder in it that holds the program.
struct AircraftTree {
  TempFolder temp;
  Program program;
  fs::path aircraftFolder = temp.Path() / "Jet";
  fs::path liveryFolder = aircraftFolder / "RedLivery";
  fs::path elsewhere = temp.Path() / "elsewhere";

  AircraftTree(const Program& program, const std::string& aircraft, const std::string& livery);
  fs::path Config() const { return aircraftFolder / "aircraft.cfg"; }

  // Started from another folder, with arguments: neither may matter.
  int Run(const std::function<void()>& prepare = {}, std::string* errors = nullptr) const;
};

// The key lines that the program writes for one entry, in order, but for skip.
std::string KeyLines(const std::map<std::string, std::string>& values, const std::string& skip = "");

// A whole entry as the program appends it.
std::string Entry(int number, const std::map<std::string, std::string>& values);

// Plain arrays, so that the case tables built before main can use them.
constexpr char kThreeEntries[] =  // an aircraft with titled entries 0 to 2
    "[General]\natc_type=JET\n\n[fltsim.0]\ntitle=Jet White\n[fltsim.1]\ntitle=Jet Blue\n"
    "[fltsim.2]\ntitle=Jet Green\n";
constexpr char kRedLivery[] = "[fltsim.0]\ntitle=Jet Red\ntexture=Red\nui_type=Jet\n";

// A folder name in letters that code page 1252 lacks, and the name that
// Windows's best fit makes of it there: another folder's.
constexpr char kPolishTown[] =
    "\xC5\x81\xC3\xB3"
    "d\xC5\xBA";  // Łódź
constexpr char kBestFit[] =
    "L\xC3\xB3"
    "dz";  // Lódz

struct RunCase {
  const char* why;
  std::string aircraft;
  std::string livery;
  std::string expected;                   // aircraft.cfg afterwards; the same as before: not rewritten at all
  std::vector<std::string> folders = {};  // made in the aircraft's folder beside the livery's
};
inline void PrintTo(const RunCase& c, std::ostream* os) { *os << c.why; }
const std::vector<RunCase>& RunCases();

// What the tests compare where Wine rewrites the file: the value of every
// key of every section as a read gives it, not the bytes.
std::map<std::string, std::string> EntryValues(const std::string& text);

// Runs program on c and checks what every successful run must do: exit 0
// in silence, leave no file behind, keep a UTF-8 mark, and leave an
// aircraft that needed no change unwritten. Returns aircraft.cfg afterwards.
std::string ExpectSucceeds(const Program& program, const RunCase& c);

struct FailureCase {
  std::string why;
  std::function<void(AircraftTree&)> arrange;
  std::function<void()> prepareChild;
  int expected;
  const char* concerned;  // the file the complaint names: livery.ini, aircraft.cfg, or "" for the program
  bool nativeOnly;        // a cause the Windows functions handle themselves
  // What stands while the program runs, such as another program holding a
  // file; it ends when the object returned goes.
  std::function<std::shared_ptr<void>(AircraftTree&)> during = {};
  // The line's problem and advice where they are not the first of the code's.
  std::pair<std::string, std::string> complaint = {};
};
inline void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.why; }
const std::vector<FailureCase>& FailureCases();

// Runs program in a tree arranged as c says and checks its exit code, the
// line it leaves on standard error, that aircraft.cfg is as it was (or
// still absent) and that no file was added.
void ExpectFailureLeavesTheAircraftAsItWas(const Program& program, const FailureCase& c,
                                           const std::string& aircraft = kThreeEntries);

// Runs the Windows program under Wine, it and its livery folder named with a
// double-byte character of code page 932 whose second byte is a backslash,
// and checks that it registers the worked example.
void ExpectRegisteredUnderADoubleByteName(Program program);

// A livery of the races between runs on one aircraft: its folder, and its
// description and its two entries from number on, as a run registers them.
struct RaceLivery {
  const char* folder;
  const char* title;
  const char* texture;

  std::string Ini() const;
  std::string Entries(int number) const;
};

// The cases of taking the red livery out again: the same fields as a
// registration's, expected being aircraft.cfg afterwards.
const std::vector<RunCase>& RemovalCases();

// An aircraft where an entry of the red livery's title is another livery's:
// its texture names a folder that stands in the aircraft's folder.
struct TakenCase {
  const char* why;
  std::string aircraft;
  std::vector<std::string> folders;  // made in the aircraft's folder beside the livery's
  int entry;                         // the other livery's entry, which the line names
  std::string folder;                // its folder, as the line names it (in UTF-8)
  // aircraft.cfg after uninstall, which takes out the livery's own entries
  // around it, and the other's entry's number there; "" where there are
  // none, and uninstall too ends with 9.
  std::string removed = "";
  int keptAs = -1;
};
inline void PrintTo(const TakenCase& c, std::ostream* os) { *os << c.why; }
const std::vector<TakenCase>& TakenCases();

// Runs program, setup or uninstall, on c: setup refuses with 9, as does
// uninstall where it finds nothing of its own, each with its one line that
// names the entry and the folder, aircraft.cfg's bytes unchanged and no file
// added; uninstall that takes out the livery's own entries ends with 0,
// leaves the other's, and says so.
void ExpectAnothersEntryKept(const Program& program, const TakenCase& c);

#endif
