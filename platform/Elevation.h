// Rights on Windows, shared by the platform calls and the file access below
// them: a write refused because the user lacks the rights is noted, so that
// the run can ask for its elevated run.
#ifndef PLATFORM_ELEVATION_H
#define PLATFORM_ELEVATION_H

// After a failed system call: notes its refusal when it was for lack of
// rights; the read-only mark is no such refusal.
void NoteRefusal();

// True when this run is refused every write for lack of rights without
// asking the system: only in the build for the tests that plays a user who
// is not elevated; then the refusal is noted too.
bool ProtectedFromThisRun();

#endif
