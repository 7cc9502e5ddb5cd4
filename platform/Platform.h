// The operating system as the registration run sees it. One source file per
// platform implements these calls; nothing above this header knows which
// platform it runs on.
//
// A run asks for its own path once, opens each profile file it uses, reads
// and writes values, and ends by committing the file it wrote or discarding
// it. A write is seen at once by later reads of the same file but reaches the
// disk only through CommitProfile, which puts the whole new file in place or
// leaves the old one exactly as it was; a file that was never written is
// left untouched. Paths are zero-terminated 8-bit strings in the platform's
// own code page. Why a run failed goes to the caller through ReportToCaller.
#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// What opening or committing a profile file came to.
enum class ProfileStatus {
  Ok,
  Missing,          // absent, or not a readable regular file
  Unsupported,      // an encoding this platform's layer does not write
  WriteFailed,      // the new file could not be made or put in place
  Changed,          // another program changed the file since it was opened
  InUse,            // another program held the file past the wait for it
  Stranded,         // a failed replace left the file's contents under another name, not put back
  TooLarge,         // larger than kLargestFileRead (FileAccess.h): not read
  WouldBeTooLarge,  // the new file would be larger than kLargestFileRead: not written
  FolderRefused,    // the file's folder refuses this user new files, which a replace makes
};

// How a profile file's text is encoded: 8-bit text in the platform's code
// page (the system's ANSI code page on Windows; on Linux, which stands in
// for a Western Windows, code page 1252), or UTF-8.
enum class TextEncoding { CodePage, Utf8 };

// What asking for the program's own path came to.
enum class ProgramPath {
  Found,
  Unknown,    // the platform does not tell it, or it is too long for the buffer
  Unnamable,  // it holds letters that the profile functions cannot be handed
};

// The first call of every program: from here on, a library that the
// program loads comes from the system's own folder, never from the
// program's (where anyone able to write there may have put one under a
// system library's name).
void RestrictLibrarySearch();

// The second call of every program: from here on, a failure inside the
// program (an abort, a failed check of the C runtime, an uncaught exception,
// a fault) ends it at once with exit code, and a line naming program on its
// standard error where it has one; never with a window that waits for
// someone to close it, which nobody would see in a hidden run.
void EndQuietlyOnFailure(const char* program, int code);

// The program's arguments, its own name left out, each as a path in the
// platform's code page names it: exact, or else its short form, which the
// profile functions can be handed. False where one has neither; unnamable
// then holds that argument as near as the code page can show it. argv is
// what main was given, which Windows gives in the code page, letters it
// lacks replaced; there the arguments are taken from the system in Unicode.
bool GetProgramArguments(int argc, char** argv, std::vector<std::string>& args, std::string& unnamable);

// The path separator that joins a folder and a file name.
extern const char kPathSeparator[];

// True for a byte that separates folders in a path.
bool IsPathSeparator(char c);

// The character after the one that starts at text, stepping over both bytes
// of a double-byte character.
const char* NextPathChar(const char* text);

// The running program's full path, as it was started (links kept), into
// path, naming exactly the program's own file; Unknown when the platform
// does not tell it or it needs more than size - 1 characters, and
// Unnamable when no path in the platform's code page names it; path then
// holds as much of a path as fits, for the message.
ProgramPath GetProgramPath(char* path, std::size_t size);

// A name in a folder, and whether it names a folder itself.
struct FolderEntry {
  std::string name;
  bool isFolder;
};

// The names in folder, "." and ".." left out, into entries; false when
// folder cannot be listed. On Windows a name that the code page lacks
// comes as its short name, which opens the same file or folder.
bool ListFolder(const char* folder, std::vector<FolderEntry>& entries);

// How long a run waits for another run of ours on the same aircraft, which
// as a rule ends in well under a second.
constexpr int kTurnWaitSeconds = 20;

// Waits until no other run of setup, uninstall or check's repair works on
// aircraft (the file, by whatever path, link or drive it is reached), for at most
// kTurnWaitSeconds, then keeps every other such run from it until EndTurnAt
// or until this process ends, however it ends; the run that
// RunAgainWithMoreRights starts takes the turn over. True once the turn is
// this run's (at once where it is already), and where none can be taken
// (the file absent, or a file system without locks: the open that follows
// says why); false when another run kept it past the wait.
bool TakeTurnAt(const char* aircraft);

// Lets go of this run's turn at aircraft, named as TakeTurnAt was given it,
// once its file is written or left: a run that works on many aircraft
// holds one turn at a time. Nothing where the run holds none there.
void EndTurnAt(const char* aircraft);

// A named moment of a run: "turn" (the aircraft's turn taken), "waiting"
// (another run has it), "edited" (the new file formed, not yet written);
// on Linux "written" (the new file complete on disk) and "named" (it has a
// name beside the old, just before it takes the old one's); on Windows
// "held" (a wait for another program's hold of a file begins). A build for the tests stops
// the run there while PLAY_STOP_AT names the step, for a test to act at
// that very moment: on Linux (PLAY_STEPS) by a stop signal, until the test
// lets it go on; on Windows (PLAY_SYSTEM_FAULTS), which has no such signal,
// by making the file that PLAY_STEP_MARK names and going on once the test
// has deleted it. Elsewhere it passes on.
void ReachStep(const char* step);

// Makes file available to the calls below; forWriting lets it be written.
// Reading a file that was not opened reads defaults.
ProfileStatus OpenProfile(const char* file, bool forWriting);

// As the private-profile read: the value of key in section, or fallback when
// it is absent or empty, cut to size - 1 characters and zero-terminated; the
// number of characters put into buffer, the zero not counted.
std::size_t ReadProfileValue(const char* section, const char* key, const char* fallback, char* buffer,
                             std::size_t size, const char* file);

// Stores value under key in section of a file opened for writing; false when
// refused, among others for a file that may not be replaced (checked at its
// first write, so that a run with nothing to write never needs the right).
bool WriteProfileValue(const char* section, const char* key, const char* value, const char* file);

// Takes every section called one of names, duplicates included, out of a
// file opened for writing; false when refused. The program's own profile
// layer has this call; the Windows functions have none.
bool RemoveProfileSections(const std::vector<std::string>& names, const char* file);

// Gives sections of a file opened for writing new names, all at once: each
// section called first, duplicates included, is called second, and its
// header keeps its own spelling of the start the names share. False when
// refused. The program's own profile layer has this call.
bool RenameProfileSections(const std::vector<std::pair<std::string, std::string>>& renames, const char* file);

// The encoding of a file opened by OpenProfile, as its bytes show it: UTF-8
// when it starts with the UTF-8 mark, or holds bytes from 0x80 up and all of
// them in well-formed UTF-8 sequences; the code page otherwise, plain ASCII
// included.
TextEncoding ProfileEncoding(const char* file);

// text, encoded as from, in the encoding to; a character that to cannot
// hold becomes '?' (never a look-alike that changes its meaning).
std::string ConvertText(const std::string& text, TextEncoding from, TextEncoding to);

// Puts the written file in place as one whole; Ok without touching a file
// that was not written. Where another program holds the file, each step is
// tried again for about two seconds before the commit gives up with InUse.
ProfileStatus CommitProfile(const char* file);

// Why this run's last refused write was refused: InUse when another
// program held the file past the wait, FolderRefused when the folder
// refused the new file, WriteFailed otherwise.
ProfileStatus WhyRefused();

// After a commit of file that ended Stranded: the file beside it that
// belongs under its name (its old contents; or the new file, or another
// program's save, where the replace lost the file that stood there).
std::string OldContentsOf(const char* file);

// After a call that ended InUse: the file that another program held.
std::string HeldFile();

// The files that this run made beside the user's and could not delete
// again (another program held them past the wait); none, as a rule.
std::vector<std::string> FilesLeftBehind();

// Drops every write to file; the file on disk stays as it was.
void DiscardProfile(const char* file);

// When a write of this run was refused for lack of rights that the user may
// grant (a protected folder), and this run has not got them: starts the
// program again with them, waits for it and returns its exit code. -1 when
// none of that applies, or the user refused. Only the first run ever asks.
int RunAgainWithMoreRights();

// True in the run that RunAgainWithMoreRights started, whose exit code is
// all that its starter learns of it.
bool RunsWithMoreRights();

// The number that names file, a file of this run's own made beside aircraft
// under the system's unique name, into number (1 to 65535); false for any
// other file.
bool NumberOfOwnFile(const std::string& file, const char* aircraft, unsigned& number);

// The file of a run's own beside aircraft that number names, as that run
// named it; empty where the platform names its files otherwise.
std::string OwnFileOfNumber(unsigned number, const char* aircraft);

// Hands one line of text to whoever started the program, on its standard
// error where it has one; nowhere otherwise.
void ReportToCaller(const char* line);

// Shows text in place of the last on standard error where it is a terminal (a console); "" clears it.
void ShowProgress(const std::string& text);

// True where a person started the program at a console or terminal of its own and reads its output
// there: where it may wait for Enter, or ask a question. On Windows a console that no other process
// shares (started from the file manager, or a folder dropped onto it; not a batch file's or a command
// prompt's) and standard input that console; never under Wine, whose console for the program may be
// none that anyone sees. On Linux standard input and output both a terminal.
bool ConsoleIsTheUsersOwn();

#endif
