// The executable's own sigaction and signal. Shared libraries' calls bind to these
// (the executable exports them), so once the crash handler is installed a library
// cannot take a crash signal from it: it gets the current handler back and nothing
// changes. The executable's own calls, other signals and queries pass to the C
// library.
#include <dlfcn.h>
#include <signal.h>

#include "foundation/CrashHandler.h"
#include "foundation/LibcSignal.h"

namespace {

// Looked up at load time, so no later call resolves inside a signal handler.
[[maybe_unused]] const bool g_resolved = (ResolveLibcSignalFunctions(), true);

void ExecutableAnchor() {}

bool FromExecutable(const void* caller) {
  Dl_info callerInfo{};
  Dl_info ownInfo{};
  if (dladdr(caller, &callerInfo) == 0) return false;
  if (dladdr(reinterpret_cast<const void*>(&ExecutableAnchor), &ownInfo) == 0) return false;
  return callerInfo.dli_fbase == ownInfo.dli_fbase;
}

// dladdr is asked only about a library's attempt on a crash signal, never in the
// common case, so the other calls stay async-signal-safe.
bool Refused(int signalNumber, const void* caller) {
  return IsCrashHandlerSignal(signalNumber) && CrashHandlerInstalled() && !FromExecutable(caller);
}

}  // namespace

extern "C" int sigaction(int signalNumber, const struct sigaction* __restrict action,
                         struct sigaction* __restrict previous) noexcept {
  if (action != nullptr && Refused(signalNumber, __builtin_return_address(0))) {
    LibcSigaction(signalNumber, nullptr, previous);
    return 0;
  }
  return LibcSigaction(signalNumber, action, previous);
}

extern "C" sighandler_t signal(int signalNumber, sighandler_t handler) noexcept {
  if (Refused(signalNumber, __builtin_return_address(0))) {
    struct sigaction current {};
    LibcSigaction(signalNumber, nullptr, &current);
    return current.sa_handler;
  }
  return LibcSignal(signalNumber, handler);
}
