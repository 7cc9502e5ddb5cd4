#include "LiveryRun.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "Paths.h"
#include "Platform.h"
#include "ProfileText.h"

const Variant VariantTable[2] = {
    {" Full", "", ""},
    {" 2D", " 2D only", "2D"},
};

namespace {

constexpr std::size_t kPathSize = 260;
constexpr std::size_t kPartSize = 256;
constexpr std::size_t kSectionSize = 64;
constexpr std::size_t kValueSize = 1024;

enum Outcome {
  kDone,
  kPathUnknown,
  kLiveryAbsent,
  kAircraftAbsent,
  kNotWritable,
  kNotEightBit,
  kChangedMeanwhile,
  kHeldByAnother,
  kOldContentsAside,
  kFolderUnnamable,
  kLiveryHeld,
  kOutcomeCount
};

// What each outcome tells the caller, in the README's words: its exit code,
// what is wrong and what to do; a row for each Outcome, in its order. The
// first row of each code is the one that an elevated run's result stands
// for.
struct Complaint {
  Outcome outcome;
  int exit;
  const char* problem;
  const char* advice;
};
constexpr Complaint ComplaintTable[] = {
    {kDone, kRegistered, "", ""},
    {kPathUnknown, kProgramPathUnusable,
     "the program's own path is unknown, or too long for the paths formed from it",
     "move the aircraft to a shorter path"},
    {kLiveryAbsent, kLiveryMissing, "livery.ini is missing beside the program or is not a readable file",
     "put the livery folder back together"},
    {kAircraftAbsent, kAircraftMissing, "aircraft.cfg is missing one folder up or is not a readable file",
     "the livery folder belongs inside the aircraft's folder"},
    {kNotWritable, kAircraftNotWritable, "aircraft.cfg is read-only, or its new version could not be written",
     "clear the read-only mark or free space, then run again"},
    {kNotEightBit, kUnsupportedEncoding,
     "the file is not 8-bit text (UTF-16, or NUL bytes), which this program does not write",
     "save the file as plain text"},
    {kChangedMeanwhile, kAircraftChanged, "another program changed aircraft.cfg while this one ran",
     "close the other program, then run again"},
    {kHeldByAnother, kAircraftInUse, "aircraft.cfg is in use by another program",
     "close the simulator or the program that holds it, then run again"},
    {kOldContentsAside, kAircraftStranded,
     "a failed replace left the old aircraft.cfg under another name, and it could not be put back",
     "rename that file to aircraft.cfg"},
    {kFolderUnnamable, kProgramPathUnusable,
     "a folder's name in the program's path holds letters that this Windows cannot hand to the profile "
     "functions",
     "rename the livery's folder (or the aircraft's) with plain letters"},
    {kLiveryHeld, kAircraftInUse, "livery.ini is in use by another program",
     "close the program that holds it, then run again"},
};

constexpr int kComplaintCount = sizeof ComplaintTable / sizeof ComplaintTable[0];

constexpr bool RowsFollowTheOutcomes() {
  for (int row = 0; row < kComplaintCount; ++row)
    if (ComplaintTable[row].outcome != row) return false;
  return kComplaintCount == kOutcomeCount;
}
static_assert(RowsFollowTheOutcomes(), "a row for each outcome, in the order of Outcome");

// The outcome that an exit code stands for: the first of its rows.
int OutcomeOfExit(int exit) {
  for (int outcome = 0; outcome < kComplaintCount; ++outcome)
    if (ComplaintTable[outcome].exit == exit) return outcome;
  return kNotWritable;
}

struct Locations {
  char program[kPathSize];
  char livery[kPathSize];
  char aircraft[kPathSize];
};

// Finds livery.ini beside the program and aircraft.cfg one folder up. Not
// Found when the program's path is unknown or unnamable, has no folder, or
// would have to be cut to fit: a cut path names some other place.
ProgramPath LocateFiles(Locations& at) {
  const ProgramPath program = GetProgramPath(at.program, sizeof at.program);
  if (program != ProgramPath::Found) return program;

  char drive[3] = {};
  const char* rest = at.program;
  if (at.program[0] != '\0' && at.program[1] == ':') {
    std::memcpy(drive, at.program, 2);
    rest = at.program + 2;
  }
  const char* folderEnd = rest;
  for (const char* p = rest; *p != '\0'; p = NextPathChar(p))
    if (IsPathSeparator(*p)) folderEnd = p + 1;
  const std::size_t folderLength = static_cast<std::size_t>(folderEnd - rest);
  if (folderLength == 0 || folderLength >= kPartSize) return ProgramPath::Unknown;
  char folder[kPartSize] = {};
  std::memcpy(folder, rest, folderLength);

  const int liveryLength =
      std::snprintf(at.livery, kPathSize, "%s%s%slivery.ini", drive, folder, kPathSeparator);
  const int aircraftLength = std::snprintf(at.aircraft, kPathSize, "%s%s%s..%saircraft.cfg", drive, folder,
                                           kPathSeparator, kPathSeparator);
  const bool fits = liveryLength > 0 && static_cast<std::size_t>(liveryLength) < kPathSize &&
                    aircraftLength > 0 && static_cast<std::size_t>(aircraftLength) < kPathSize;
  return fits ? ProgramPath::Found : ProgramPath::Unknown;
}

// The outcome of a status of aircraft.cfg.
int OutcomeFor(ProfileStatus status) {
  switch (status) {
    case ProfileStatus::Ok:
      return kDone;
    case ProfileStatus::Missing:
      return kAircraftAbsent;
    case ProfileStatus::WriteFailed:
      return kNotWritable;
    case ProfileStatus::Unsupported:
      return kNotEightBit;
    case ProfileStatus::Changed:
      return kChangedMeanwhile;
    case ProfileStatus::InUse:
      return kHeldByAnother;
    case ProfileStatus::Stranded:
      return kOldContentsAside;
  }
  return kNotWritable;
}

// The outcome of a status; for a file that another program held, the
// outcome of that file, which concerned becomes.
int HeldOrOutcome(ProfileStatus status, const Locations& at, std::string& concerned) {
  if (status != ProfileStatus::InUse) return OutcomeFor(status);
  const std::string held = HeldFile();
  if (!held.empty()) concerned = held;
  return held == PlainPath(at.livery) ? kLiveryHeld : kHeldByAnother;
}

// The run up to its outcome; concerned becomes the file that it is about.
int Run(Locations& at, std::string& concerned, AircraftEdit edit) {
  const ProgramPath program = LocateFiles(at);
  concerned = at.program;
  if (program != ProgramPath::Found)
    return program == ProgramPath::Unnamable ? kFolderUnnamable : kPathUnknown;
  concerned = at.livery;
  const ProfileStatus description = OpenProfile(at.livery, false);
  if (description == ProfileStatus::Missing) return kLiveryAbsent;
  if (description != ProfileStatus::Ok) return HeldOrOutcome(description, at, concerned);
  concerned = at.aircraft;
  const ProfileStatus configuration = OpenProfile(at.aircraft, true);
  if (configuration != ProfileStatus::Ok) return HeldOrOutcome(configuration, at, concerned);
  ProfileStatus written = ProfileStatus::WriteFailed;
  if (edit(at.livery, at.aircraft)) {
    written = CommitProfile(at.aircraft);
  } else {
    written = WhyRefused();
    DiscardProfile(at.aircraft);
  }
  if (written == ProfileStatus::Stranded) concerned = OldContentsOf(at.aircraft);
  if (written == ProfileStatus::InUse) return HeldOrOutcome(written, at, concerned);
  if (written == ProfileStatus::WriteFailed) {
    // A protected folder: the run again, with the rights to write there.
    // Its result is one of ours, or it ended some other way and proved
    // nothing. A file that another program holds is no such case.
    const int again = RunAgainWithMoreRights();
    if (again >= 0) return OutcomeOfExit(again);
  }
  return OutcomeFor(written);
}

}  // namespace

std::string ReadProfileString(const char* file, const char* section, const char* key, const char* fallback) {
  // Only its first byte cleared: a read ends what it gives with a zero, and
  // the walk over a large aircraft reads a title per entry.
  char buffer[kValueSize];
  buffer[0] = '\0';
  ReadProfileValue(section, key, fallback, buffer, sizeof buffer, file);
  return std::string(buffer);
}

bool WriteProfileString(const char* section, const char* key, const std::string& value, const char* file) {
  return WriteProfileValue(section, key, value.c_str(), file);
}

std::string AsReadBack(const std::string& value) {
  return std::string(ParseValue(value).substr(0, kValueSize - 1));
}

std::string EntrySectionName(int number) {
  // Spelled out by hand: the walk over a large aircraft names every entry.
  char digits[kSectionSize];
  const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), number);
  return std::string("fltsim.").append(digits, end.ptr);
}

std::string ReadLiveryValue(const char* livery, const char* key, const char* aircraft) {
  const std::string value = ReadProfileString(livery, EntrySectionName(0).c_str(), key, "");
  return ConvertText(value, ProfileEncoding(livery), ProfileEncoding(aircraft));
}

int WalkEntries(const char* file, int from, const std::function<void(int, const std::string&)>& visit) {
  for (int number = from;; ++number) {
    const std::string title = ReadProfileString(file, EntrySectionName(number).c_str(), "title", "");
    if (title.empty()) return number;
    visit(number, title);
  }
}

void ReadVariantTitles(const char* livery, const char* aircraft, std::string (&titles)[kVariantCount]) {
  const std::string title = ReadLiveryValue(livery, "title", aircraft);
  for (std::size_t v = 0; v < kVariantCount; ++v) titles[v] = AsReadBack(title + VariantTable[v].title);
}

bool IsVariantTitle(const std::string& read, const std::string& title) { return EqualsNoCase(read, title); }

int RunOnLivery(const char* program, AircraftEdit edit) {
  Locations at = {};
  std::string concerned;
  const Complaint& complaint = ComplaintTable[Run(at, concerned, edit)];
  DiscardProfile(at.livery);
  // Files of the run's own that a scanner kept from being deleted: named,
  // for the user to delete; the run's result stays what it was.
  std::string leftBehind;
  for (const std::string& file : FilesLeftBehind()) leftBehind += (leftBehind.empty() ? "" : ", ") + file;
  std::string line;
  if (complaint.exit != kRegistered)
    line = std::string(program) + ": " + complaint.problem + " (" + PlainPath(concerned) +
           "): " + complaint.advice;
  if (!leftBehind.empty())
    line += (line.empty() ? std::string(program) + ": " : std::string("; and ")) +
            "a file of this run could not be deleted (" + leftBehind + "): delete it";
  if (!line.empty()) ReportToCaller(line.c_str());
  return complaint.exit;
}
