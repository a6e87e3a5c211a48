/*
 * Forwards signal calls to the C library through two cached function pointers. Resolving fills
 * both; each wrapper resolves again if its own pointer is still null, and fails if it stays so.
 */
#include "foundation/LibcSignal.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>

namespace {

using SigactionFunction = int (*)(int, const struct sigaction*, struct sigaction*);
using SignalFunction = sighandler_t (*)(int, sighandler_t);

std::atomic<SigactionFunction> g_sigaction{nullptr};
std::atomic<SignalFunction> g_signal{nullptr};

}  // namespace

void ResolveLibcSignalFunctions() {
  if (g_sigaction.load() != nullptr && g_signal.load() != nullptr) return;
  // The C library is always loaded: RTLD_NOLOAD only takes its handle, kept for good.
  void* libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (libc == nullptr) return;
  // Searching from the library's own handle finds its definition, not one of the same name in the
  // executable. Threads that race here store the same addresses.
  g_sigaction.store(reinterpret_cast<SigactionFunction>(dlsym(libc, "sigaction")));
  g_signal.store(reinterpret_cast<SignalFunction>(dlsym(libc, "signal")));
}

int LibcSigaction(int signalNumber, const struct sigaction* action, struct sigaction* previous) {
  if (g_sigaction.load() == nullptr) ResolveLibcSignalFunctions();
  const SigactionFunction function = g_sigaction.load();
  if (function == nullptr) {
    // The caller sees an ordinary failed call, with errno set as sigaction would.
    errno = ENOSYS;
    return -1;
  }
  return function(signalNumber, action, previous);
}

sighandler_t LibcSignal(int signalNumber, sighandler_t handler) {
  if (g_signal.load() == nullptr) ResolveLibcSignalFunctions();
  const SignalFunction function = g_signal.load();
  if (function == nullptr) {
    errno = ENOSYS;
    return SIG_ERR;
  }
  return function(signalNumber, handler);
}
