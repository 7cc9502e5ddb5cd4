// Before the system's header, whose macros rename some profile routines.
#include "Uninstallation.h"

#include <windows.h>

#include "Platform.h"

// A program of the graphical subsystem that never opens a window, as the
// setup program is. Its arguments are ignored.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  RestrictLibrarySearch();
  EndQuietlyOnFailure("uninstall", kAircraftNotWritable);
  return RunUninstallation();
}
