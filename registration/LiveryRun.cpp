#include "LiveryRun.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "FileAccess.h"
#include "Paths.h"
#include "Platform.h"
#include "ProfileText.h"
#include "TextEncoding.h"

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
  kOwnFileHeld,
  kTooLarge,
  kAnotherRunWorking,
  kWouldBeTooLarge,
  kFolderRefusesFiles,
  kLiverySpelledTwice,
  kAircraftSpelledTwice,
  kTitleOfAnother,
  kOnlyAnothersEntry,
  kOutcomeCount
};

// What each outcome tells the caller, in the README's words: its exit code,
// what is wrong and what to do; a row for each Outcome, in its order.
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
     "a failed replace left the file that belongs under the name aircraft.cfg under another name, and it "
     "could not be put back",
     "rename that file to aircraft.cfg"},
    {kFolderUnnamable, kProgramPathUnusable,
     "a folder's name in the program's path holds letters that this Windows cannot hand to the profile "
     "functions",
     "rename the livery's folder (or the aircraft's) with plain letters"},
    {kLiveryHeld, kAircraftInUse, "livery.ini is in use by another program",
     "close the program that holds it, then run again"},
    {kOwnFileHeld, kAircraftInUse,
     "a file that this run made beside aircraft.cfg is in use by another program, such as a virus scanner",
     "wait a moment, then run again"},
    {kTooLarge, kAircraftNotWritable,
     "the file is larger than 128 MiB, far larger than any aircraft's, and is not read",
     "check that it is the right file"},
    {kAnotherRunWorking, kAircraftInUse,
     "another run of setup or uninstall is working on aircraft.cfg and did not finish within 20 seconds",
     "wait for it to end, then run again"},
    {kWouldBeTooLarge, kAircraftNotWritable,
     "the new aircraft.cfg would be larger than 128 MiB, which no run reads again, and is not written",
     "take out entries that are no longer used, then run again"},
    {kFolderRefusesFiles, kAircraftNotWritable,
     "this user may not create files in the aircraft's folder, which replacing aircraft.cfg needs",
     "grant the right to create files in that folder, or run as administrator"},
    {kLiverySpelledTwice, kLiveryMissing,
     "several files beside the program are named livery.ini in different case, and none exactly so",
     "keep the livery's own file and delete the others"},
    {kAircraftSpelledTwice, kAircraftMissing,
     "several files one folder up are named aircraft.cfg in different case, and none exactly so",
     "keep the aircraft's own file and delete the others"},
    {kTitleOfAnother, kTitleTaken,
     "an entry that carries this livery's title is another livery's: its texture names that livery's folder",
     "the title is taken: give this livery a title of its own in its livery.ini, then run again"},
    {kOnlyAnothersEntry, kTitleTaken,
     "an entry that carries this livery's title is another livery's: its texture names that livery's folder",
     "it was left alone, and no entry of this livery's was there to take out"},
};
static_assert(kTurnWaitSeconds == 20, "the line on another run gives the wait");

constexpr int kComplaintCount = sizeof ComplaintTable / sizeof ComplaintTable[0];

constexpr bool RowsFollowTheOutcomes() {
  for (int row = 0; row < kComplaintCount; ++row)
    if (ComplaintTable[row].outcome != row) return false;
  return kComplaintCount == kOutcomeCount;
}
static_assert(RowsFollowTheOutcomes(), "a row for each outcome, in the order of Outcome");

struct Locations {
  char program[kPathSize];
  char livery[kPathSize];
  char aircraft[kPathSize];
};

// livery.ini in folder (its last separator included) and aircraft.cfg one
// up, into at; false where either would have to be cut to fit.
bool FormPaths(const char* drive, const char* folder, Locations& at) {
  const int liveryLength =
      std::snprintf(at.livery, kPathSize, "%s%s%slivery.ini", drive, folder, kPathSeparator);
  const int aircraftLength = std::snprintf(at.aircraft, kPathSize, "%s%s%s..%saircraft.cfg", drive, folder,
                                           kPathSeparator, kPathSeparator);
  return liveryLength > 0 && static_cast<std::size_t>(liveryLength) < kPathSize && aircraftLength > 0 &&
         static_cast<std::size_t>(aircraftLength) < kPathSize;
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

  if (!FormPaths(drive, folder, at)) return ProgramPath::Unknown;
  // ".." taken from the path as started, as Windows takes it: a livery
  // folder linked in from elsewhere is in the aircraft it was linked into.
  const std::string plain = PlainPath(at.aircraft);
  std::memcpy(at.aircraft, plain.c_str(), plain.size() + 1);
  return ProgramPath::Found;
}

// path as its file is spelled, in place: the same length, as only case differs.
bool TakeSpelling(char (&path)[kPathSize]) {
  std::string spelled = path;
  if (FindSpelling(spelled) == Spelling::Several) return false;
  std::memcpy(path, spelled.c_str(), std::min(spelled.size() + 1, kPathSize));
  path[kPathSize - 1] = '\0';
  return true;
}

// What a run came to: the row of its line, the file the line names, and
// the files of the run's own that could not be deleted.
struct Result {
  int outcome = kDone;
  std::string concerned;
  TakenEntry taken;  // an entry of another livery's that the edit met, as this run read it
  std::vector<std::string> leftBehind;
  bool moreLeftBehind = false;  // files left behind beyond those named
};

// The elevated run has no standard error of its caller's: it hands its
// result back in its exit code alone, which the run that started it reads
// from the process it started and waited for, believing no argument or file
// that anyone could have set. Beside the documented code, the upper bits
// give the row of the line, which file it names (the files of the run's own
// by the number that the system made the name from), and the first file
// left behind; bits 30 and 31 stay clear, as the codes of a crash have them.
// A run that registered and left nothing behind ends with a plain 0.
constexpr unsigned kCodeBits = 0xFu;   // the documented code
constexpr unsigned kOutcomeShift = 4;  // 5 bits: the row of ComplaintTable
constexpr unsigned kOutcomeBits = 0x1Fu;
constexpr unsigned kConcernedShift = 9;       // 2 bits: a ConcernedFile
constexpr unsigned kLeftNumbered = 1u << 11;  // the first file left behind, numbered below
constexpr unsigned kLeftMore = 1u << 12;      // files left behind beyond the one numbered
constexpr unsigned kNumberShift = 13;         // 16 bits: a file of the run's own
constexpr unsigned kHandedBack = 1u << 29;    // a result handed back so, never a crash's code
constexpr unsigned kResultBits = kHandedBack | (0xFFFFu << kNumberShift) | kLeftMore | kLeftNumbered |
                                 (0x3u << kConcernedShift) | (kOutcomeBits << kOutcomeShift) | kCodeBits;
static_assert(kOutcomeCount <= kOutcomeBits + 1, "the row fits its bits");
static_assert((0xFFFFu << kNumberShift & kHandedBack) == 0, "the fields do not overlap");

enum ConcernedFile { kConcernsAircraft, kConcernsLivery, kConcernsProgram, kConcernsOwnFile };

// The exit code that hands result back; at names the run's files.
int HandedBack(const Result& result, const Locations& at) {
  if (result.outcome == kDone && result.leftBehind.empty() && !result.moreLeftBehind) return kRegistered;
  const std::string concerned = PlainPath(result.concerned);
  unsigned number = 0;
  unsigned code = kHandedBack | static_cast<unsigned>(ComplaintTable[result.outcome].exit) |
                  static_cast<unsigned>(result.outcome) << kOutcomeShift;
  if (concerned == PlainPath(at.livery)) {
    code |= kConcernsLivery << kConcernedShift;
  } else if (concerned == PlainPath(at.program)) {
    code |= kConcernsProgram << kConcernedShift;
  } else if (NumberOfOwnFile(concerned, at.aircraft, number)) {
    code |= kConcernsOwnFile << kConcernedShift | number << kNumberShift;
  }
  std::size_t named = 0;
  if (number == 0 && !result.leftBehind.empty() &&
      NumberOfOwnFile(result.leftBehind.front(), at.aircraft, number)) {
    code |= kLeftNumbered | number << kNumberShift;
    named = 1;
  }
  if (result.leftBehind.size() > named || result.moreLeftBehind) code |= kLeftMore;
  return static_cast<int>(code);
}

// The result that the elevated run handed back in exit, its files named
// beside at's; false for a code that no run of ours hands back (one that
// crashed, or ended some other way), which proves nothing.
bool TakeBack(int exit, const Locations& at, Result& result) {
  if (exit == kRegistered) {
    result.outcome = kDone;
    return true;
  }
  const unsigned code = static_cast<unsigned>(exit);
  const unsigned outcome = code >> kOutcomeShift & kOutcomeBits;
  if (exit < 0 || (code & ~kResultBits) != 0 || (code & kHandedBack) == 0 || outcome >= kOutcomeCount ||
      static_cast<unsigned>(ComplaintTable[outcome].exit) != (code & kCodeBits))
    return false;
  const unsigned number = code >> kNumberShift & 0xFFFFu;
  result.outcome = static_cast<int>(outcome);
  switch (code >> kConcernedShift & 0x3u) {
    case kConcernsLivery:
      result.concerned = at.livery;
      break;
    case kConcernsProgram:
      result.concerned = at.program;
      break;
    case kConcernsOwnFile:
      result.concerned = OwnFileOfNumber(number, at.aircraft);
      break;
    default:
      result.concerned = at.aircraft;
  }
  if ((code & kLeftNumbered) != 0) result.leftBehind.push_back(OwnFileOfNumber(number, at.aircraft));
  result.moreLeftBehind = (code & kLeftMore) != 0;
  return true;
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
    case ProfileStatus::TooLarge:
      return kTooLarge;
    case ProfileStatus::WouldBeTooLarge:
      return kWouldBeTooLarge;
    case ProfileStatus::FolderRefused:
      return kFolderRefusesFiles;
  }
  return kNotWritable;
}

// The outcome of a status; for a file that another program held, the
// outcome of that file, which concerned becomes.
int HeldOrOutcome(ProfileStatus status, const Locations& at, std::string& concerned) {
  if (status != ProfileStatus::InUse) return OutcomeFor(status);
  const std::string held = HeldFile();
  if (held.empty() || held == PlainPath(at.aircraft)) return kHeldByAnother;
  concerned = held;
  return held == PlainPath(at.livery) ? kLiveryHeld : kOwnFileHeld;
}

// The run up to its outcome; result's concerned becomes the file that it is
// about. Where the elevated run made it again, result is what that run
// handed back.
int Run(Locations& at, Result& result, AircraftEdit edit) {
  std::string& concerned = result.concerned;
  const ProgramPath program = LocateFiles(at);
  concerned = at.program;
  if (program != ProgramPath::Found)
    return program == ProgramPath::Unnamable ? kFolderUnnamable : kPathUnknown;
  concerned = at.livery;
  if (!TakeSpelling(at.livery)) return kLiverySpelledTwice;
  const ProfileStatus description = OpenProfile(at.livery, false);
  if (description == ProfileStatus::Missing) return kLiveryAbsent;
  if (description != ProfileStatus::Ok) return HeldOrOutcome(description, at, concerned);
  concerned = at.aircraft;
  if (!TakeSpelling(at.aircraft)) return kAircraftSpelledTwice;
  // Another run of ours on this aircraft edits what this one would read:
  // this one reads the file as that one leaves it.
  if (!TakeTurnAt(at.aircraft)) return kAnotherRunWorking;
  ReachStep("turn");
  const ProfileStatus configuration = OpenProfile(at.aircraft, true);
  if (configuration != ProfileStatus::Ok) return HeldOrOutcome(configuration, at, concerned);
  ProfileStatus written = ProfileStatus::WriteFailed;
  const EditEnd end = edit(at.livery, at.aircraft, result.taken);
  if (end == EditEnd::Done) {
    ReachStep("edited");
    written = CommitProfile(at.aircraft);
  } else {
    if (end == EditEnd::WriteRefused) written = WhyRefused();
    DiscardProfile(at.aircraft);
    if (end == EditEnd::TitleTaken) return kTitleOfAnother;
    if (end == EditEnd::OnlyAnothers) return kOnlyAnothersEntry;
  }
  if (written == ProfileStatus::Stranded) concerned = OldContentsOf(at.aircraft);
  if (written == ProfileStatus::InUse) return HeldOrOutcome(written, at, concerned);
  if (written == ProfileStatus::WriteFailed || written == ProfileStatus::FolderRefused) {
    // A protected folder: the run again, with the rights to write there.
    // Its result is one of ours, or it ended some other way and proved
    // nothing. A file that another program holds is no such case.
    const int code = RunAgainWithMoreRights();
    if (code >= 0 && TakeBack(code, at, result)) return result.outcome;
  }
  return OutcomeFor(written);
}

// EntrySectionName into name, zero-terminated: spelled out by hand, as the
// walk over a large aircraft names every entry.
void FormEntrySectionName(char (&name)[kSectionSize], int number) {
  constexpr char kStem[] = "fltsim.";
  std::memcpy(name, kStem, sizeof kStem - 1);
  *std::to_chars(name + sizeof kStem - 1, std::end(name) - 1, number).ptr = '\0';
}

// What a line says of an entry of another livery's: the table's words, or,
// where this run read the entry itself, its number and the folder.
std::string TakenProblem(const TakenEntry& taken, const char* problem) {
  if (taken.number < 0) return problem;
  return "[" + EntrySectionName(taken.number) +
         "] carries this livery's title and is another livery's: its texture names that livery's folder, " +
         taken.folder;
}

}  // namespace

std::string ReadProfileString(const char* file, const char* section, const char* key, const char* fallback) {
  char buffer[kValueSize];  // nothing filled first: a read says how much it gives
  return std::string(buffer, ReadProfileValue(section, key, fallback, buffer, sizeof buffer, file));
}

bool WriteProfileString(const char* section, const char* key, const std::string& value, const char* file) {
  return WriteProfileValue(section, key, value.c_str(), file);
}

std::string AsReadBack(const std::string& value) {
  return std::string(ParseValue(value).substr(0, kValueSize - 1));
}

std::string EntrySectionName(int number) {
  char name[kSectionSize];
  FormEntrySectionName(name, number);
  return name;
}

std::string ReadLiveryValue(const char* livery, const char* key, const char* aircraft) {
  const std::string value = ReadProfileString(livery, EntrySectionName(0).c_str(), key, "");
  return ConvertText(value, ProfileEncoding(livery), ProfileEncoding(aircraft));
}

int WalkEntries(const char* file, int from, const std::function<void(int, std::string_view)>& visit) {
  // Each title read into one buffer and handed on as it stands there: the
  // walk over a large aircraft reads a title per entry.
  char section[kSectionSize];
  char title[kValueSize];
  for (int number = from;; ++number) {
    FormEntrySectionName(section, number);
    const std::size_t length = ReadProfileValue(section, "title", "", title, sizeof title, file);
    if (length == 0) return number;
    visit(number, std::string_view(title, length));
  }
}

void ReadVariantTitles(const char* livery, const char* aircraft, std::string (&titles)[kVariantCount]) {
  const std::string title = ReadLiveryValue(livery, "title", aircraft);
  for (std::size_t v = 0; v < kVariantCount; ++v) titles[v] = AsReadBack(title + VariantTable[v].title);
}

bool IsVariantTitle(std::string_view read, const std::string& title) { return EqualsNoCase(read, title); }

bool IsLiveryTitle(std::string_view read, const std::string (&titles)[kVariantCount]) {
  return std::any_of(std::begin(titles), std::end(titles),
                     [read](const std::string& title) { return IsVariantTitle(read, title); });
}

std::string_view SimulatorReading(std::string_view read) {
  return ParseValue(read.substr(0, std::min(read.find(';'), read.find("//"))));
}

TitleOwners::TitleOwners(std::string aircraft, std::string ownTexture, TextEncoding encoding)
    : aircraft_(std::move(aircraft)), ownTexture_(std::move(ownTexture)), encoding_(encoding) {}

// The folder that texture names, as the simulator finds it; null where none
// stands. A name as the system lists it is UTF-8 where its bytes read so
// (Linux, or a Windows whose code page is UTF-8), 8-bit text otherwise.
const FolderEntry* TitleOwners::Find(std::string_view texture) const {
  const std::string_view value = SimulatorReading(texture);
  const std::string name = value.empty() ? std::string("texture") : "texture." + std::string(value);
  return listing_.Find(SoughtName(name, encoding_), true);
}

std::string TitleOwners::OtherLiveryFolder(std::string_view entryTexture) {
  if (EqualsNoCase(SimulatorReading(entryTexture), SimulatorReading(ownTexture_))) return std::string();
  if (!listed_) {
    listed_ = true;
    std::string folder = FolderOf(aircraft_);
    // "C:\" stays whole: "C:" alone names the current folder of drive C.
    if (folder.size() > 1 && IsPathSeparator(folder.back()) && folder[folder.size() - 2] != ':')
      folder.pop_back();
    std::vector<FolderEntry> entries;
    if (ListFolder(folder.c_str(), entries)) listing_ = Listing(std::move(entries));
  }
  const FolderEntry* theirs = Find(entryTexture);
  return theirs == nullptr || theirs == Find(ownTexture_) ? std::string() : theirs->name;
}

bool RunPathsFit(const std::string& folder) {
  Locations at = {};
  return folder.size() + 1 < kPartSize && FormPaths("", (folder + kPathSeparator).c_str(), at);
}

int RunOnLivery(const char* program, AircraftEdit edit) {
  Locations at = {};
  Result result;
  result.outcome = Run(at, result, edit);
  DiscardProfile(at.livery);
  const Complaint& complaint = ComplaintTable[result.outcome];
  // Files of the run's own that a scanner kept from being deleted: named,
  // for the user to delete; the run's result stays what it was.
  for (const std::string& file : FilesLeftBehind()) result.leftBehind.push_back(file);
  if (RunsWithMoreRights()) return HandedBack(result, at);
  std::string leftBehind;
  for (const std::string& file : result.leftBehind)
    leftBehind += (leftBehind.empty() ? "" : ", ") + PlainPath(file);
  if (result.moreLeftBehind)
    leftBehind += leftBehind.empty() ? "files beside " + PlainPath(at.aircraft) : ", and others beside it";
  // The line names the file it is about; for a folder's refusal, the folder.
  std::string named = PlainPath(result.concerned);
  if (result.outcome == kFolderRefusesFiles) {
    named = FolderOf(named);
    if (named.size() > 1 && IsPathSeparator(named.back())) named.pop_back();
  }
  // An entry of another livery's left alone where the run did its work: said
  // as well, since the simulator still lists its title.
  const bool aboutTaken = result.outcome == kTitleOfAnother || result.outcome == kOnlyAnothersEntry;
  std::string line;
  if (complaint.exit != kRegistered)
    line = std::string(program) + ": " +
           (aboutTaken ? TakenProblem(result.taken, complaint.problem) : std::string(complaint.problem)) +
           " (" + named + "): " + complaint.advice;
  else if (result.taken.number >= 0)
    line =
        std::string(program) + ": " + TakenProblem(result.taken, "") + " (" + named + "): it was left alone";
  if (!leftBehind.empty())
    line += (line.empty() ? std::string(program) + ": " : std::string("; and ")) +
            "a file of this run could not be deleted (" + leftBehind + "): delete it";
  if (!line.empty()) ReportToCaller(line.c_str());
  return complaint.exit;
}
