// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The signals that end a process unless it handles them (INT, TERM, HUP,
// QUIT, USR1, USR2, PIPE, ALRM, VTALRM, PROF, XCPU, XFSZ): each only notes the
// signal and wakes the main loop, which ends the run before its next tick (a
// window closes as with its close button), so every file ends on a whole
// line. A write that raised SIGPIPE (a closed pipe) or SIGXFSZ (the file size
// limit) fails as any other write does, and the run ends. While a modal box
// is up nothing can be asked of the main loop: the program ends at once
// instead. A signal that was ignored when the program started stays ignored.
#pragma once

namespace plat {

// Installs the handlers (a second call changes nothing); Restore puts back
// the ones found and forgets a signal not taken.
void InstallSignalHandlers();
void RestoreSignalHandlers();
// The first signal not taken yet, or 0; Take also takes it.
int PendingSignal();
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
