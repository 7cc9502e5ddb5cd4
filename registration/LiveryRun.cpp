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

// What each failure tells the caller, by exit code, in the README's words.
struct Complaint {
  const char* problem;
  const char* advice;
};
const Complaint ComplaintTable[] = {
    {"", ""},
    {"the program's own path is unknown, or too long for the paths formed from it",
     "move the aircraft to a shorter path"},
    {"livery.ini is missing beside the program or is not a readable file",
     "put the livery folder back together"},
    {"aircraft.cfg is missing one folder up or is not a readable file",
     "the livery folder belongs inside the aircraft's folder"},
    {"aircraft.cfg is read-only, or its new version could not be written",
     "clear the read-only mark or free space, then run again"},
    {"the file is not 8-bit text (UTF-16, or NUL bytes), which this program does not write",
     "save the file as plain text"},
    {"another program changed aircraft.cfg while this one ran", "close the other program, then run again"},
};

constexpr int kExitCount = sizeof ComplaintTable / sizeof ComplaintTable[0];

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

// Finds livery.ini beside the program and aircraft.cfg one folder up. False
// when the program's path is unknown, has no folder, or would have to be cut
// to fit: a cut path names some other place.
bool LocateFiles(Locations& at) {
  if (!GetProgramPath(at.program, sizeof at.program)) return false;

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
  if (folderLength == 0 || folderLength >= kPartSize) return false;
  char folder[kPartSize] = {};
  std::memcpy(folder, rest, folderLength);

  const int liveryLength =
      std::snprintf(at.livery, kPathSize, "%s%s%slivery.ini", drive, folder, kPathSeparator);
  const int aircraftLength = std::snprintf(at.aircraft, kPathSize, "%s%s%s..%saircraft.cfg", drive, folder,
                                           kPathSeparator, kPathSeparator);
  return liveryLength > 0 && static_cast<std::size_t>(liveryLength) < kPathSize && aircraftLength > 0 &&
         static_cast<std::size_t>(aircraftLength) < kPathSize;
}

int ExitFor(ProfileStatus status) {
  switch (status) {
    case ProfileStatus::Ok:
      return kRegistered;
    case ProfileStatus::Missing:
      return kAircraftMissing;
    case ProfileStatus::WriteFailed:
      return kAircraftNotWritable;
    case ProfileStatus::Unsupported:
      return kUnsupportedEncoding;
    case ProfileStatus::Changed:
      return kAircraftChanged;
  }
  return kAircraftNotWritable;
}

// The run up to its result; concerned becomes the file that the result is about.
int Run(Locations& at, const char*& concerned, AircraftEdit edit) {
  concerned = at.program;
  if (!LocateFiles(at)) return kProgramPathUnusable;
  concerned = at.livery;
  const ProfileStatus description = OpenProfile(at.livery, false);
  if (description != ProfileStatus::Ok)
    return description == ProfileStatus::Missing ? kLiveryMissing : ExitFor(description);
  concerned = at.aircraft;
  const ProfileStatus configuration = OpenProfile(at.aircraft, true);
  if (configuration != ProfileStatus::Ok) return ExitFor(configuration);
  ProfileStatus written = ProfileStatus::WriteFailed;
  if (edit(at.livery, at.aircraft))
    written = CommitProfile(at.aircraft);
  else
    DiscardProfile(at.aircraft);
  if (written == ProfileStatus::WriteFailed) {
    // A protected folder: the run again, with the rights to write there.
    // Its result is one of ours, or it ended some other way and proved nothing.
    const int again = RunAgainWithMoreRights();
    if (again >= 0) return again < kExitCount ? again : kAircraftNotWritable;
  }
  return ExitFor(written);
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

void ReadVariantTitles(const char* livery, std::string (&titles)[2]) {
  const std::string title = ReadProfileString(livery, EntrySectionName(0).c_str(), "title", "");
  for (std::size_t v = 0; v < kVariantCount; ++v) titles[v] = AsReadBack(title + VariantTable[v].title);
}

bool IsVariantTitle(const std::string& read, const std::string& title) {
  return EqualsNoCase(read.c_str(), title.c_str());
}

int RunOnLivery(const char* program, AircraftEdit edit) {
  Locations at = {};
  const char* concerned = at.program;
  const int result = Run(at, concerned, edit);
  DiscardProfile(at.livery);
  if (result != kRegistered) {
    const Complaint& complaint = ComplaintTable[result];
    const std::string line =
        std::string(program) + ": " + complaint.problem + " (" + concerned + "): " + complaint.advice;
    ReportToCaller(line.c_str());
  }
  return result;
}
