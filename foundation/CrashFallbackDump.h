// What the crashing thread writes by itself when no guardian dumps the process:
// the signal, the fault address, the registers, a backtrace and the memory map, as
// text at the dump path (mode 0600). Async-signal-safe but for the backtrace, whose
// unwinder is loaded at installation (see PrepareCrashFallbackDump).
#pragma once

#include <signal.h>

// Loads the unwinder that the backtrace needs, outside any signal handler.
void PrepareCrashFallbackDump();

// Writes the fallback dump; nothing when the file does not open.
void WriteCrashFallbackDump(const char* dumpPath, int signalNumber, const siginfo_t* info,
                            const void* context);
