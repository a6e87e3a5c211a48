// What the crashing thread writes by itself when no guardian dumps the process:
// the signal, the fault address, the registers, a backtrace and the memory map, as
// text in a new file of the dump folder (mode 0600). Async-signal-safe but for the backtrace, whose
// unwinder is loaded at installation (see PrepareCrashFallbackDump).
#pragma once

#include <signal.h>

// Loads the unwinder that the backtrace needs, outside any signal handler.
void PrepareCrashFallbackDump();

// Writes the fallback dump as `fileName` in the open folder `folder`: 0, or the errno
// of the first failure, in which case no file is left.
int WriteCrashFallbackDump(int folder, const char* fileName, int signalNumber,
                           const siginfo_t* info, const void* context);
