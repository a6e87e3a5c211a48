// The crash handler. On SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT exactly one
// crashing thread stops every other thread, has the guardian process write a full
// core dump to
// "./CrashDumps/<name>_<dd-mm-yyyy>_<hh.mm.ss.mmm>.DMP", shows the notice naming
// it and ends the process with kCrashExitCode; a thread that crashes meanwhile
// waits until the process ends. When no dump could be written, a line on standard
// error after the notice says why. A stack overflow is left to the default action.
// Install on the main thread before any other thread starts: the guardian is forked.
#pragma once

// 0xCEA5ED's low byte: an exit status has eight bits.
inline constexpr int kCrashExitCode = 237;

// When `disable` is false: keeps the name (cut to 259 characters), starts the
// guardian and installs the handler. Sanitizer builds keep only the name: the
// sanitizers own these signals. Later calls change nothing.
void InstallCrashHandler(const char* applicationName, bool disable);

// Whether the handler is installed; read by the executable's signal guard.
bool CrashHandlerInstalled();

// The signals the handler owns: SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and the one
// that stops the other threads at a crash.
bool IsCrashHandlerSignal(int signalNumber);
