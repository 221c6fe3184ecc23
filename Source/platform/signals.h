// SIGINT, SIGTERM and SIGHUP for the windowed program: each asks the main
// loop to close the window (the same end as the window's close button). While
// a modal box is up, nothing can be asked of the main loop, so the program
// ends at once instead.
#pragma once

namespace plat {

// Installs the handlers (once; later calls change nothing).
void InstallSignalHandlers();
// The first signal not taken yet (and takes it), or 0.
int TakeSignal();
// A descriptor that becomes readable when a signal arrives, for poll(); -1
// before the handlers are installed.
int SignalWakeFd();
// Empties the wake descriptor.
void DrainSignalWake();

// While set, a signal ends the program at once with `status`, after killing
// the process group `group` (a box shown by other processes) when it is > 0.
void SetModalExit(bool active, int status = 0, int group = 0);

}  // namespace plat
