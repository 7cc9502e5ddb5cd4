#include "LiveryRun.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Platform.h"

const Variant VariantTable[2] = {
    {" Full", "", ""},
    {" 2D", " 2D only", "2D"},
};

namespace {

constexpr std::size_t kPathSize = 260;
constexpr std::size_t kPartSize = 256;
constexpr std::size_t kSectionSize = 64;
constexpr std::size_t kValueSize = 1024;
constexpr std::size_t kVariantCount = sizeof VariantTable / sizeof VariantTable[0];

// What each outcome tells the caller, in the README's words: its exit code,
// what is wrong and what to do; a row for each Outcome, in its order. The
// first row of each code is the one that an elevated run's result stands
// for.
struct Complaint {
  int exit;
  const char* problem;
  const char* advice;
};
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
};
const Complaint ComplaintTable[] = {
    {kRegistered, "", ""},
    {kProgramPathUnusable, "the program's own path is unknown, or too long for the paths formed from it",
     "move the aircraft to a shorter path"},
    {kLiveryMissing, "livery.ini is missing beside the program or is not a readable file",
     "put the livery folder back together"},
    {kAircraftMissing, "aircraft.cfg is missing one folder up or is not a readable file",
     "the livery folder belongs inside the aircraft's folder"},
    {kAircraftNotWritable, "aircraft.cfg is read-only, or its new version could not be written",
     "clear the read-only mark or free space, then run again"},
    {kUnsupportedEncoding,
     "the file is not 8-bit text (UTF-16, or NUL bytes), which this program does not write",
     "save the file as plain text"},
    {kAircraftChanged, "another program changed aircraft.cfg while this one ran",
     "close the other program, then run again"},
    {kAircraftInUse, "aircraft.cfg is in use by another program",
     "close the simulator or the program that holds it, then run again"},
    {kAircraftStranded,
     "a failed replace left the old aircraft.cfg under another name, and it could not be put back",
     "rename that file to aircraft.cfg"},
    {kProgramPathUnusable,
     "a folder's name in the program's path holds letters that this Windows cannot hand to the profile "
     "functions",
     "rename the livery's folder (or the aircraft's) with plain letters"},
    {kAircraftInUse, "livery.ini is in use by another program",
     "close the program that holds it, then run again"},
};

constexpr int kComplaintCount = sizeof ComplaintTable / sizeof ComplaintTable[0];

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

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool EqualsNoCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char la = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    const char lb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (la != lb) return false;
  }
  return *a == *b;
}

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

// The run up to its outcome; concerned becomes the file that it is about.
int Run(Locations& at, std::string& concerned, AircraftEdit edit) {
  const ProgramPath program = LocateFiles(at);
  concerned = at.program;
  if (program != ProgramPath::Found)
    return program == ProgramPath::Unnamable ? kFolderUnnamable : kPathUnknown;
  concerned = at.livery;
  const ProfileStatus description = OpenProfile(at.livery, false);
  if (description == ProfileStatus::Missing) return kLiveryAbsent;
  if (description == ProfileStatus::InUse) return kLiveryHeld;
  if (description != ProfileStatus::Ok) return OutcomeFor(description);
  concerned = at.aircraft;
  const ProfileStatus configuration = OpenProfile(at.aircraft, true);
  if (configuration != ProfileStatus::Ok) return OutcomeFor(configuration);
  ProfileStatus written = ProfileStatus::WriteFailed;
  if (edit(at.livery, at.aircraft)) {
    written = CommitProfile(at.aircraft);
  } else {
    written = WhyRefused();
    DiscardProfile(at.aircraft);
  }
  if (written == ProfileStatus::Stranded) concerned = OldContentsOf(at.aircraft);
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
  char buffer[kValueSize] = {};
  ReadProfileValue(section, key, fallback, buffer, sizeof buffer, file);
  return std::string(buffer);
}

bool WriteProfileString(const char* section, const char* key, const std::string& value, const char* file) {
  return WriteProfileValue(section, key, value.c_str(), file);
}

std::string AsReadBack(const std::string& value) {
  std::size_t begin = 0;
  std::size_t end = value.size();
  while (begin < end && IsBlank(value[begin])) ++begin;
  while (end > begin && IsBlank(value[end - 1])) --end;
  if (end - begin >= 2 && (value[begin] == '"' || value[begin] == '\'') && value[end - 1] == value[begin]) {
    ++begin;
    --end;
  }
  return value.substr(begin, std::min(end - begin, kValueSize - 1));
}

std::string EntrySectionName(int number) {
  char name[kSectionSize];
  std::snprintf(name, sizeof name, "fltsim.%d", number);
  return name;
}

std::string ReadLiveryValue(const char* livery, const char* key, const char* aircraft) {
  const std::string value = ReadProfileString(livery, EntrySectionName(0).c_str(), key, "");
  return ConvertText(value, ProfileEncoding(livery), ProfileEncoding(aircraft));
}

void ReadVariantTitles(const char* livery, const char* aircraft, std::string (&titles)[2]) {
  const std::string title = ReadLiveryValue(livery, "title", aircraft);
  for (std::size_t v = 0; v < kVariantCount; ++v) titles[v] = AsReadBack(title + VariantTable[v].title);
}

bool IsVariantTitle(const std::string& read, const std::string& title) {
  return EqualsNoCase(read.c_str(), title.c_str());
}

int RunOnLivery(const char* program, AircraftEdit edit) {
  Locations at = {};
  std::string concerned;
  const Complaint& complaint = ComplaintTable[Run(at, concerned, edit)];
  DiscardProfile(at.livery);
  if (complaint.exit != kRegistered) {
    const std::string line =
        std::string(program) + ": " + complaint.problem + " (" + concerned + "): " + complaint.advice;
    ReportToCaller(line.c_str());
  }
  return complaint.exit;
}
