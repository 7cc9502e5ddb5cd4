// Rights on Windows, shared by the platform calls and the file access below
// them: a write refused because the user lacks the rights is noted, so that
// the run can ask for its elevated run.
#ifndef PLATFORM_ELEVATION_H
#define PLATFORM_ELEVATION_H

#include <windows.h>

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

#endif
