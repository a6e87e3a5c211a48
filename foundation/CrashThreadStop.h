// Stops every other thread of the process from inside the crash handler, with
// async-signal-safe calls only. Each thread is sent the stop signal, whose handler
// parks it for good with every signal blocked: it never returns to the code it
// interrupted, runs no other handler and no clean-up. A thread blocked in a system
// call is taken out of it by the signal and parked; the call never completes.
#pragma once

#include <signal.h>

// The signal that parks a thread. The executable's guard keeps it as it keeps the
// crash signals.
int ThreadStopSignal();

// Installs the parking handler and opens the task list the stop reads; at
// installation, outside any signal handler.
void InstallThreadStopHandler();

// On the crashing thread: parks every other thread, those started meanwhile included,
// and waits until each has confirmed. A thread that blocks the signal cannot be
// parked; the wait for it ends after about a second. The count of threads that did
// not confirm.
int StopOtherThreads();

// On a thread that crashes while another handles a crash: counts as parked and waits
// for the end of the process.
[[noreturn]] void ParkCrashingThread();
