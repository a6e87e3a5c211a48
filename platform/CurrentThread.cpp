#include "platform/CurrentThread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

std::uint32_t CurrentThreadId() { return static_cast<std::uint32_t>(gettid()); }

bool LowerCurrentThreadPriority() {
  // On Linux each thread has a nice value of its own, addressed by its id.
  constexpr int kBelowNormalSteps = 2;
  const id_t thread = static_cast<id_t>(gettid());
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, thread);
  if (current == -1 && errno != 0) return false;
  return setpriority(PRIO_PROCESS, thread, current + kBelowNormalSteps) == 0;
}
