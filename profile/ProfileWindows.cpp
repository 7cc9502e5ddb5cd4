// The profile calls of the platform boundary on Windows, for the setup
// program: the system's own private-profile functions.
// A file opened for writing is edited in a working copy beside it, made at
// the first write, whose contents replace the file in one step at the
// commit (FileReplacement), so that a failure half-way leaves the user's
// file exactly as it was and a run that writes nothing leaves it untouched.
//
// The system's functions read a file in the ANSI code page and take a UTF-8
// byte-order mark for part of the first line. So a file they would misread
// goes through the program's own layer instead (ProfileLayer.h): one that
// starts with the mark, and one in UTF-8 where the code page is not a
// single-byte one, whose every byte stands for itself (1252 and its kin);
// in a double-byte code page (932, 936, 949, 950) UTF-8 bytes would be
// taken for other letters.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "Elevation.h"
#include "FileAccess.h"
#include "FileReplacement.h"
#include "Platform.h"
#include "ProfileLayer.h"
#include "TextEncoding.h"

namespace {

struct OpenedFile {
  FileSnapshot seen;  // the file as it was opened, to notice other writers
  bool forWriting;
  TextEncoding encoding;
  std::string bytes;    // of a file opened for writing, as opened, until its working copy is made
  std::string working;  // the working copy beside the file, from the first write on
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
bool SystemMisreads(std::string_view bytes, TextEncoding encoding) {
  if (StartsWithUtf8Mark(bytes)) return true;
  CPINFO codePage{};
  return encoding == TextEncoding::Utf8 && !(GetCPInfo(CP_ACP, &codePage) && codePage.MaxCharSize == 1);
}

// Writes bytes over an existing file of this run's own and flushes them to disk.
bool WriteWholeFile(const std::string& file, std::string_view bytes) {
  // A scanner may look at the new file the moment it exists.
  HANDLE handle = INVALID_HANDLE_VALUE;
  TryWhileHeld(file.c_str(), [&] {
    handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  while (ok && !bytes.empty()) {
    DWORD written = 0;
    ok = WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
         written > 0;
    bytes.remove_prefix(written);
  }
  ok = FlushFileBuffers(handle) != 0 && ok;
  CloseHandle(handle);
  return ok;
}

// The working copy of file: a new file beside it holding bytes; its name
// into copy. False, and no file left, when that fails.
bool MakeWorkingCopy(const char* file, std::string_view bytes, std::string& copy) {
  std::string name;
  if (!NewFileBeside(file, name)) {
    NoteRefusal();
    return false;
  }
  if (!WriteWholeFile(name, bytes)) {
    DeleteOwnFile(name);
    return false;
  }
  copy = name;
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
  const TextEncoding encoding = ClassifyText(bytes);
  // The layer refuses what is not 8-bit text itself.
  if (SystemMisreads(bytes, encoding)) return Layer::AdoptProfile(file, std::move(bytes), seen, forWriting);
  // 8-bit lines must never go into what Windows reads as Unicode; the
  // Windows uninstall refuses such a file too, so setup never registers a
  // livery that could not be taken out again.
  if (!IsEightBitText(bytes)) return ProfileStatus::Unsupported;
  // The working copy is made from the very bytes that seen describes.
  OpenedFiles()[file] =
      OpenedFile{seen, forWriting, encoding, forWriting ? std::move(bytes) : std::string(), std::string()};
  return ProfileStatus::Ok;
}

TextEncoding ProfileEncoding(const char* file) {
  if (Layer::Holds(file)) return Layer::ProfileEncoding(file);
  const OpenedFile* opened = FindOpened(file);
  return opened == nullptr ? TextEncoding::CodePage : opened->encoding;
}

void ReadProfileValue(const char* section, const char* key, const char* fallback, char* buffer,
                      std::size_t size, const char* file) {
  if (Layer::Holds(file)) return Layer::ReadProfileValue(section, key, fallback, buffer, size, file);
  // The system's read gives the fallback, and leaves its error, when
  // another program holds the file: a read in that moment is tried again,
  // never taken for an absent value.
  TryWhileHeld(file, [&] {
    SetLastError(ERROR_SUCCESS);
    SystemRead(section, key, fallback, buffer, size, ReadPath(file));
    const DWORD error = GetLastError();
    return error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION;
  });
}

bool WriteProfileValue(const char* section, const char* key, const char* value, const char* file) {
  // After a read that a hold kept from the file, nothing read can be trusted.
  if (HeldByAnotherProgram()) return false;
  if (Layer::Holds(file)) return Layer::WriteProfileValue(section, key, value, file);
  // Only a file opened for writing is written, and only through its working
  // copy: the system would create a missing file.
  OpenedFile* edited = FindOpened(file);
  if (edited == nullptr || !edited->forWriting) return false;
  if (edited->working.empty()) {
    if (!MayReplace(file, edited->seen) || !MakeWorkingCopy(file, edited->bytes, edited->working))
      return false;
    edited->bytes = std::string();
  }
  return WritePrivateProfileStringA(section, key, value, edited->working.c_str()) != 0;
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
  const OpenedFile edited = std::move(*found);
  OpenedFiles().erase(file);
  if (edited.working.empty()) return ProfileStatus::Ok;

  // The system's flush of its profile cache: the copy now holds every write.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, edited.working.c_str());
  std::string bytes;
  FileSnapshot unused{};
  const ProfileStatus status = !ReadWholeFile(edited.working.c_str(), bytes, unused)
                                   ? ProfileStatus::WriteFailed
                                   : ReplaceProfileFile(file, edited.seen, [&](FileReplacement& replacement) {
                                       return WriteReplacement(replacement, bytes);
                                     });
  DeleteOwnFile(edited.working);
  return status;
}

ProfileStatus WhyRefused() { return RefusalStatus(); }

std::string OldContentsOf(const char*) { return StrandedFile(); }

void DiscardProfile(const char* file) {
  Layer::DiscardProfile(file);
  OpenedFile* opened = FindOpened(file);
  if (opened == nullptr) return;
  DeleteOwnFile(opened->working);
  OpenedFiles().erase(file);
}
