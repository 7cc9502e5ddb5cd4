// What the platform calls and the file access below them share on Windows:
// rights, so that a write refused because the user lacks them is noted and
// the run can ask for its elevated run; how the run's own files are named,
// so that the elevated run can hand their names back by number; and
// whether the system is Wine, whose functions differ where a run relies
// on them.
#ifndef PLATFORM_ELEVATION_H
#define PLATFORM_ELEVATION_H

#include <windows.h>

// The prefix of the system's unique names (GetTempFileName) for the files
// that a run makes beside aircraft.cfg.
constexpr char kOwnFilePrefix[] = "cfg";

// True where the system's functions are Wine's: its ntdll says so by an
// export of its own.
bool UnderWine();

// After a failed system call: notes its refusal when it was for lack of
// rights; the read-only mark is no such refusal.
void NoteRefusal();

// True when this run is refused every write for lack of rights without
// asking the system: only in the build for the tests that plays a user who
// is not elevated; then the refusal is noted too.
bool ProtectedFromThisRun();

// What the files of this run's own (working copy, new file) are created
// with: access for the user that runs the program, administrators and the
// system alone, so that no one else may open, link or rewrite them while
// the run uses them, even where the folder lets him create and delete
// files. Null where the rights' library cannot be loaded; such a file is
// then not made.
SECURITY_ATTRIBUTES* OwnFilesSecurity();

#ifdef PLAY_SYSTEM_FAULTS
// In the builds for the tests: true where this run plays the faults of the
// system that the environment asks for. The builds that play a user who is
// not elevated play them in the elevated run alone, which the first run
// reaches only through its refused write.
bool PlaysSystemFaults();

// PLAY_NO_DELETE_RIGHT: true where this run may write aircraft.cfg but not
// delete or replace it, as access rules that grant a user writing alone
// have it; in every run but the elevated one.
bool LacksTheRightToDelete();

// PLAY_FOLDER_REFUSES_FILES: true where the aircraft's folder refuses this
// run new files while aircraft.cfg stays writable, as access rules without
// the right to create files have it; in every run but the elevated one.
bool RefusesNewFiles();
#endif

#endif
