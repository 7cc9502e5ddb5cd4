// Takes a livery out of its aircraft again: reads the livery description
// livery.ini beside the program and removes from the aircraft.cfg one folder
// up every entry, below the first free one, that carries the title of the
// livery's full or 2D-only variant. The entries after a removed one move
// down, so that the numbers stay without a gap; only the number in their
// headers changes, and every other byte stays.
//
// RunUninstallation is the whole run, on the frame of LiveryRun.h: its
// result is 0 only when none of the livery's entries remain.
#ifndef REGISTRATION_UNINSTALLATION_H
#define REGISTRATION_UNINSTALLATION_H

#include "LiveryRun.h"

int RunUninstallation();

#endif
