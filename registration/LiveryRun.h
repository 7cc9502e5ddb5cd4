// The frame that both programs share around their edit of aircraft.cfg:
// finding livery.ini beside the program and aircraft.cfg one folder up,
// opening both, committing the edit (or having the run made again with more
// rights), and telling the caller in one line why a run failed. Also the
// rule that both use to recognise a livery's entries: their titles, and
// among the entries of a title, which are another livery's (TitleOwners).
//
// A program's entry calls its run (RunRegistration, RunUninstallation),
// which hands its edit to RunOnLivery and ends the process with the result.
// The result is 0 only when the edit stands in aircraft.cfg; otherwise
// aircraft.cfg is exactly as it was (but for code 8, when the system's
// replace failed half-way and even putting the file back failed), the
// result names the reason
// (RegistrationExit), and one line to the caller says what is wrong, with
// which file, and what to do.
#ifndef REGISTRATION_LIVERY_RUN_H
#define REGISTRATION_LIVERY_RUN_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FolderNames.h"
#include "Platform.h"

enum RegistrationExit {
  kRegistered = 0,
  kProgramPathUnusable = 1,  // the program's own path is unknown or too long
  kLiveryMissing = 2,        // livery.ini absent or not a readable file
  kAircraftMissing = 3,      // aircraft.cfg absent or not a readable file
  kAircraftNotWritable = 4,  // aircraft.cfg read-only, or the new file could not be written
  kUnsupportedEncoding = 5,  // livery.ini or aircraft.cfg not 8-bit text (UTF-16, NUL bytes)
  kAircraftChanged = 6,      // another program changed aircraft.cfg during the run
  kAircraftInUse = 7,        // another program holds aircraft.cfg (Windows only)
  kAircraftStranded = 8,     // a failed replace left what belongs under aircraft.cfg under another name
  kTitleTaken = 9,           // another livery's entry, its folder standing, carries this livery's title
};

// The suffixes that tell the two entries apart, in the order they are written.
struct Variant {
  const char* title;
  const char* uiType;
  const char* model;
};
extern const Variant VariantTable[2];
constexpr std::size_t kVariantCount = sizeof VariantTable / sizeof VariantTable[0];

// The value of key in section of file, at most 1023 characters; "" stands
// for fallback, which every caller passes.
std::string ReadProfileString(const char* file, const char* section, const char* key, const char* fallback);

// Stores value under key in section of file; false when the write is refused.
bool WriteProfileString(const char* section, const char* key, const std::string& value, const char* file);

// A written value as a later read gives it back: blanks at both ends
// trimmed, one matching pair of outer quotes removed, cut to what fits the
// read buffer.
std::string AsReadBack(const std::string& value);

// The section name of entry number: "fltsim." and the number in plain decimal.
std::string EntrySectionName(int number);

// Walks the entries of file from number from up to the first without a
// title, handing visit each one's number and title (a view that lasts the
// call), and returns the number of that first free one: the entries that
// the simulator reads, and the only ones that either program looks at.
int WalkEntries(const char* file, int from, const std::function<void(int, std::string_view)>& visit);

// The value of key in livery.ini's entry, in aircraft.cfg's own encoding:
// converted where the two files' encodings differ, as read where they agree.
std::string ReadLiveryValue(const char* livery, const char* key, const char* aircraft);

// The title of each variant's entry, in VariantTable's order, formed from
// livery.ini as a read of the entry written into aircraft.cfg gives it back.
void ReadVariantTitles(const char* livery, const char* aircraft, std::string (&titles)[kVariantCount]);

// True when a title read from an entry is a variant's title: blanks at both
// ends ignored (a read has trimmed them) and ASCII case ignored.
bool IsVariantTitle(std::string_view read, const std::string& title);

// True when a title read from an entry is one of the livery's titles (ReadVariantTitles).
bool IsLiveryTitle(std::string_view read, const std::string (&titles)[kVariantCount]);

// A value of an entry as the simulator reads it, from the value as a
// profile read gives it: a comment from ';' or "//" to the line's end
// dropped, then the blanks at its ends, then one pair of outer quotes.
// Later aircraft write `texture = "DCX" ; texture folder`, older ones
// `// (pounds)` behind a value.
std::string_view SimulatorReading(std::string_view read);

// Who an entry that carries one of a livery's titles belongs to. It is
// another livery's where its texture, read as the simulator reads it,
// names a folder texture.X (texture, where empty) that stands in the
// aircraft's folder and is not the folder that the livery's own texture
// names: the folder found as the simulator finds it, without regard to case
// as Windows compares names, a UTF-8 aircraft.cfg's value read as UTF-8 or
// as the code page. Otherwise it is the livery's own: its texture, or an
// earlier one whose folder is gone, which setup brings up to date and
// uninstall takes out. The aircraft's folder is listed once, at the first
// entry asked about whose texture is not the livery's own, so that a walk
// over every entry stays linear.
class TitleOwners {
 public:
  // aircraft: aircraft.cfg, its folder the aircraft's; ownTexture: the
  // livery's texture as setup writes it there (ReadLiveryValue).
  TitleOwners(std::string aircraft, std::string ownTexture, TextEncoding encoding);

  // For an entry that carries one of the livery's titles, its texture as a
  // read gives it: the other livery's folder, as the aircraft's folder
  // lists it, or "" where the entry is the livery's own.
  std::string OtherLiveryFolder(std::string_view entryTexture);

 private:
  const FolderEntry* Find(std::string_view texture) const;

  std::string aircraft_;
  std::string ownTexture_;
  TextEncoding encoding_;
  bool listed_ = false;
  Listing listing_;  // the aircraft's folder
};

// An entry that carries one of the livery's titles and is another livery's
// (TitleOwners): its number and that livery's folder; number -1 for none.
struct TakenEntry {
  int number = -1;
  std::string folder;
};


// Whether the paths that a run forms from its own folder (livery.ini in
// it, aircraft.cfg one up) fit the profile functions' paths; a folder
// (without its last separator) for which they do not ends the run with 1.
bool RunPathsFit(const std::string& folder);

// How an edit of aircraft.cfg ended: done; a write refused (the profile
// layer tells why); refused at an entry of the livery's title that is
// another livery's (setup); or nothing to do but such an entry, left alone
// (uninstall). The edit names the entry in taken; one that is done may name
// such an entry too, which it left alone.
enum class EditEnd { Done, WriteRefused, TitleTaken, OnlyAnothers };

// A program's whole run around its edit of aircraft.cfg: finds both files
// from the program's own path, opens them, lets edit change aircraft.cfg,
// puts the new file in place (or has the run made again with more rights,
// where the platform grants them), and tells the caller what went wrong
// under the program's name, or of an entry of another livery's left alone.
// Returns the exit code.
using AircraftEdit = EditEnd (*)(const char* livery, const char* aircraft, TakenEntry& taken);
int RunOnLivery(const char* program, AircraftEdit edit);

#endif
