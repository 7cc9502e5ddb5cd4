// The profile calls of the platform boundary on Windows, for the setup
// program: the system's own private-profile functions.
// A file opened for writing is edited in a working copy beside it, made at
// the first write, whose contents replace the file in one step at the
// commit (FileReplacement), so that a failure half-way leaves the user's
// file exactly as it was and a run that writes nothing leaves it untouched.
//
// The working copy is created new, for this user alone, and held open
// from its making until it is deleted, without sharing deletion (and, once
// written, for reading alone, so that the system's functions need only
// share reading when they open it to write): no one can
// swap its name for another file while the system's functions write it by
// name, and before its bytes are taken it is checked to be the very file
// that the run made. The system's calls on it wait for a hold, as those on
// aircraft.cfg do.
//
// The system's functions read a file in the ANSI code page and take a UTF-8
// byte-order mark for part of the first line. So a file they would misread
// goes through the program's own layer instead (ProfileLayer.h): one that
// starts with the mark, and, where the code page is not a single-byte one
// whose every byte stands for itself (1252 and its kin), any file with a
// byte from 0x80 up: in a double-byte code page (932, 936, 949, 950) such
// a byte may start a two-byte letter and take the next byte with it, and
// the system's write gives the file back through Unicode, changing the
// bytes of other entries. Under Wine, whose functions write the whole file
// anew from their own reading of it (blank lines dropped, the blanks around
// '=' gone), every file goes through the layer.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "Elevation.h"
#include "FileAccess.h"
#include "FileReplacement.h"
#include "Platform.h"
#include "ProfileLayer.h"
#include "TextEncoding.h"

namespace {

// The run's open handle on its working copy, closed when it goes.
struct HandleCloser {
  void operator()(void* handle) const { CloseHandle(handle); }
};
using OwnHandle = std::unique_ptr<void, HandleCloser>;

struct OpenedFile {
  FileSnapshot seen;  // the file as it was opened, to notice other writers
  bool forWriting;
  TextEncoding encoding;
  std::string bytes;    // of a file opened for writing, as opened, until its working copy is made
  std::string working;  // the working copy beside the file, from the first write on
  OwnHandle held;       // the working copy, held open while it has a name
};

std::map<std::string, OpenedFile>& OpenedFiles() {
  static std::map<std::string, OpenedFile> opened;
  return opened;
}

OpenedFile* FindOpened(const char* file) {
  auto& opened = OpenedFiles();
  const auto found = opened.find(file);
  return found == opened.end() ? nullptr : &found->second;
}

// Where reads of file go: its working copy, once it has one.
const char* ReadPath(const char* file) {
  const OpenedFile* opened = FindOpened(file);
  return opened != nullptr && !opened->working.empty() ? opened->working.c_str() : file;
}

// True where the system's functions would read bytes as something else.
bool SystemMisreads(std::string_view bytes) {
  if (StartsWithUtf8Mark(bytes)) return true;
  CPINFO codePage{};
  if (GetCPInfo(CP_ACP, &codePage) && codePage.MaxCharSize == 1) return false;
  for (const char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// True where the system's functions are Wine's, which rewrite the whole
// file. In a build for the tests (PLAY_SYSTEM_FAULTS), PLAY_SYSTEM_PROFILE
// keeps the system's functions under Wine, so that the tests still drive
// them there.
bool RewritesWholeFiles() {
#ifdef PLAY_SYSTEM_FAULTS
  if (std::getenv("PLAY_SYSTEM_PROFILE") != nullptr) return false;
#endif
  return UnderWine();
}

// The largest new file written: what the next run reads (kLargestFileRead).
// In a build for the tests, PLAY_LARGEST_NEW_FILE=N stands for it, where
// Wine's functions would rewrite a file of 128 MiB at every value written.
std::uint64_t LargestNewFile() {
#ifdef PLAY_SYSTEM_FAULTS
  if (const char* largest = std::getenv("PLAY_LARGEST_NEW_FILE")) return std::strtoull(largest, nullptr, 10);
#endif
  return kLargestFileRead;
}

// Writes bytes through handle and flushes them to disk.
bool WriteAll(HANDLE handle, std::string_view bytes) {
  bool ok = true;
  while (ok && !bytes.empty()) {
    DWORD written = 0;
    ok = WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
         written > 0;
    bytes.remove_prefix(written);
  }
  return FlushFileBuffers(handle) != 0 && ok;
}

// The whole file open as handle, from its start, into bytes.
bool ReadAll(HANDLE handle, std::string& bytes) {
  if (SetFilePointer(handle, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  bytes.clear();
  char chunk[65536];
  DWORD got = 0;
  bool read = true;
  while ((read = ReadFile(handle, chunk, sizeof chunk, &got, nullptr) != 0) && got > 0)
    bytes.append(chunk, got);
  return read;
}

// Deletes the working copy of opened, if it has one: closed first, then
// deleted by the name that no one could take while it was held.
void DropWorkingCopy(OpenedFile& opened) {
  opened.held.reset();
  DeleteOwnFile(opened.working);
  opened.working.clear();
}

// The working copy of a file opened for writing: a new file beside it
// holding its bytes. False, and no file left, when that fails.
bool MakeWorkingCopy(const char* file, OpenedFile& opened) {
  std::string name;
  const std::intptr_t made = NewFileBeside(file, name);
  if (made == -1) {
    NoteRefusal();
    return false;
  }
  opened.held.reset(reinterpret_cast<HANDLE>(made));
  opened.working = name;
  if (!WriteAll(opened.held.get(), opened.bytes)) {
    DropWorkingCopy(opened);
    return false;
  }
  // From here on held for reading alone, so as to refuse the system's
  // functions no sharing but that of deletion.
  const std::intptr_t reading = KeepForReading(name, reinterpret_cast<std::intptr_t>(opened.held.release()));
  if (reading == -1) {
    DropWorkingCopy(opened);
    return false;
  }
  opened.held.reset(reinterpret_cast<HANDLE>(reading));
  opened.bytes = std::string();
  return true;
}

// The system's read. In a build for the tests (PLAY_SYSTEM_FAULTS), where a
// hold cannot be started between two reads from outside:
// PLAY_HOLD_AFTER_READS=N has another program hold the file from the read
// after the N-th on, the read then giving the fallback and leaving a
// sharing violation, as it does for a held file.
void SystemRead(const char* section, const char* key, const char* fallback, char* buffer, std::size_t size,
                const char* path) {
#ifdef PLAY_SYSTEM_FAULTS
  static int reads = 0;
  if (const char* after = std::getenv("PLAY_HOLD_AFTER_READS");
      after != nullptr && PlaysSystemFaults() && reads++ >= std::atoi(after)) {
    if (size > 0) std::snprintf(buffer, size, "%s", fallback != nullptr ? fallback : "");
    SetLastError(ERROR_SHARING_VIOLATION);
    return;
  }
#endif
  GetPrivateProfileStringA(section, key, fallback, buffer, static_cast<DWORD>(size), path);
}

}  // namespace

ProfileStatus OpenProfile(const char* file, bool forWriting) {
  FileSnapshot seen{};
  std::string bytes;
  if (!ReadWholeFile(file, bytes, seen))
    return HeldByAnotherProgram()         ? ProfileStatus::InUse
           : seen.size > kLargestFileRead ? ProfileStatus::TooLarge
                                          : ProfileStatus::Missing;
  DiscardProfile(file);
  // The layer refuses what is not 8-bit text itself.
  if (SystemMisreads(bytes) || RewritesWholeFiles())
    return Layer::AdoptProfile(file, std::move(bytes), seen, forWriting);
  // 8-bit lines must never go into what Windows reads as Unicode; the
  // Windows uninstall refuses such a file too, so setup never registers a
  // livery that could not be taken out again. One pass tells both that and
  // the encoding.
  TextEncoding encoding = TextEncoding::CodePage;
  if (!EightBitTextOf(bytes, ScanText(bytes, true), encoding)) return ProfileStatus::Unsupported;
  // The working copy is made from the very bytes that seen describes.
  OpenedFiles()[file] = OpenedFile{
      seen, forWriting, encoding, forWriting ? std::move(bytes) : std::string(), std::string(), OwnHandle()};
  return ProfileStatus::Ok;
}

TextEncoding ProfileEncoding(const char* file) {
  if (Layer::Holds(file)) return Layer::ProfileEncoding(file);
  const OpenedFile* opened = FindOpened(file);
  return opened == nullptr ? TextEncoding::CodePage : opened->encoding;
}

std::size_t ReadProfileValue(const char* section, const char* key, const char* fallback, char* buffer,
                             std::size_t size, const char* file) {
  if (Layer::Holds(file)) return Layer::ReadProfileValue(section, key, fallback, buffer, size, file);
  if (size == 0) return 0;
  buffer[0] = '\0';
  // The system's read gives the fallback, and leaves its error, when
  // another program holds the file: a read in that moment is tried again,
  // never taken for an absent value.
  TryWhileHeld(ReadPath(file), [&] {
    SetLastError(ERROR_SUCCESS);
    SystemRead(section, key, fallback, buffer, size, ReadPath(file));
    const DWORD error = GetLastError();
    return error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION;
  });
  return std::strlen(buffer);
}

bool WriteProfileValue(const char* section, const char* key, const char* value, const char* file) {
  // After a read that a hold kept from the file, nothing read can be trusted.
  if (HeldByAnotherProgram()) return false;
  if (Layer::Holds(file)) return Layer::WriteProfileValue(section, key, value, file);
  // Only a file opened for writing is written, and only through its working
  // copy: the system would create a missing file.
  OpenedFile* edited = FindOpened(file);
  if (edited == nullptr || !edited->forWriting) return false;
  // A line end would start another line, a header or a key, of the
  // system's own making: refused, as the layer refuses it.
  if (value != nullptr && std::strpbrk(value, "\r\n") != nullptr) return false;
  if (edited->working.empty() && (!MayReplace(file, edited->seen) || !MakeWorkingCopy(file, *edited)))
    return false;
  // A scanner may look at the working copy the moment it is written.
  const char* working = edited->working.c_str();
  return TryWhileHeld(working, [&] {
    return PlayedOwnFileHold() && WritePrivateProfileStringA(section, key, value, working) != 0;
  });
}

// The Windows functions have no call that removes or renames a section;
// the layer has, for the files it holds.
bool RemoveProfileSections(const std::vector<std::string>& names, const char* file) {
  return !HeldByAnotherProgram() && Layer::Holds(file) && Layer::RemoveProfileSections(names, file);
}

bool RenameProfileSections(const std::vector<std::pair<std::string, std::string>>& renames,
                           const char* file) {
  return !HeldByAnotherProgram() && Layer::Holds(file) && Layer::RenameProfileSections(renames, file);
}

ProfileStatus CommitProfile(const char* file) {
  if (HeldByAnotherProgram()) {
    DiscardProfile(file);
    return ProfileStatus::InUse;
  }
  if (Layer::Holds(file)) return Layer::CommitProfile(file);
  OpenedFile* found = FindOpened(file);
  if (found == nullptr || !found->forWriting) return ProfileStatus::WriteFailed;
  OpenedFile edited = std::move(*found);
  OpenedFiles().erase(file);
  if (edited.working.empty()) return ProfileStatus::Ok;

  // The system's flush of its profile cache: the copy now holds every write.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, edited.working.c_str());
  // The bytes are taken through the run's own handle, from the file that the
  // system's functions wrote by name only where that name still names it.
  std::string bytes;
  ProfileStatus status = ProfileStatus::Changed;
  if (StillOwnFile(edited.working, reinterpret_cast<std::intptr_t>(edited.held.get())))
    // A file past the bound would be refused by the next run that reads it:
    // a livery registered so could never be taken out again.
    status = !ReadAll(edited.held.get(), bytes) ? ProfileStatus::WriteFailed
             : bytes.size() > LargestNewFile()
                 ? ProfileStatus::WouldBeTooLarge
                 : ReplaceProfileFile(file, edited.seen, [&](FileReplacement& replacement) {
                     return WriteReplacement(replacement, bytes);
                   });
  DropWorkingCopy(edited);
  return status;
}

ProfileStatus WhyRefused() { return RefusalStatus(); }

std::string OldContentsOf(const char*) { return StrandedFile(); }

void DiscardProfile(const char* file) {
  Layer::DiscardProfile(file);
  OpenedFile* opened = FindOpened(file);
  if (opened == nullptr) return;
  DropWorkingCopy(*opened);
  OpenedFiles().erase(file);
}
