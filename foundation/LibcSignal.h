// The C library's own sigaction and signal, reached past those that the executable
// defines (the executable's keep other modules from replacing the crash handler).
// Any thread may call them; the first call, or ResolveLibcSignalFunctions, looks
// them up, which is not safe inside a signal handler.
#pragma once

#include <signal.h>

// Looks the C library's functions up; call once early, outside any signal handler.
void ResolveLibcSignalFunctions();

// The C library's sigaction and signal. When the look-up failed they fail with
// ENOSYS (-1 and SIG_ERR) rather than reach a stand-in that may call back here.
int LibcSigaction(int signalNumber, const struct sigaction* action, struct sigaction* previous);
sighandler_t LibcSignal(int signalNumber, sighandler_t handler);
