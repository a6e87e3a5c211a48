#include "foundation/CrashThreadStop.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "foundation/LibcSignal.h"

namespace {

// Enough for any gateway; threads past it are neither signalled nor waited for.
constexpr int kMaxThreads = 4096;
constexpr std::int64_t kConfirmWaitNanoseconds = 1000000000;

std::atomic<bool> g_stopping{false};
std::atomic<int> g_parked{0};
pid_t g_signalled[kMaxThreads];
int g_signalledCount = 0;
// Opened at installation: a crash that finds every descriptor in use still reads it.
int g_taskFolder = -1;

[[noreturn]] void Park() {
  g_parked.fetch_add(1);
  // Every signal is blocked here, so pause never returns.
  for (;;) pause();
}

void ParkHandler(int, siginfo_t*, void*) {
  // A stray signal before any crash changes nothing.
  if (!g_stopping.load()) return;
  Park();
}

std::int64_t MonotonicNanoseconds() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool AlreadySignalled(pid_t thread) {
  for (int i = 0; i < g_signalledCount; ++i) {
    if (g_signalled[i] == thread) return true;
  }
  return false;
}

// The directory entries as the kernel returns them to getdents64.
struct DirectoryEntry {
  std::uint64_t inode;
  std::int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

pid_t ParseThreadId(const char* name) {
  pid_t value = 0;
  if (*name == '\0') return 0;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return 0;
    value = value * 10 + (*name - '0');
  }
  return value;
}

// Sends the stop signal to every thread not yet sent it; how many were new.
int SignalNewThreads(pid_t process, pid_t self) {
  const bool kept = g_taskFolder >= 0 && lseek(g_taskFolder, 0, SEEK_SET) == 0;
  const int folder = kept ? g_taskFolder : open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return 0;
  int added = 0;
  alignas(8) char buffer[4096];
  for (;;) {
    const long count = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
    if (count <= 0) break;
    for (long at = 0; at < count;) {
      const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
      at += entry->length;
      const pid_t thread = ParseThreadId(entry->name);
      if (thread <= 0 || thread == self || AlreadySignalled(thread)) continue;
      if (g_signalledCount == kMaxThreads) continue;
      if (syscall(SYS_tgkill, process, thread, ThreadStopSignal()) != 0) continue;  // gone
      g_signalled[g_signalledCount++] = thread;
      ++added;
    }
  }
  if (!kept) close(folder);
  return added;
}

}  // namespace

int ThreadStopSignal() { return SIGRTMAX; }

void InstallThreadStopHandler() {
  struct sigaction action {};
  action.sa_sigaction = ParkHandler;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigfillset(&action.sa_mask);
  LibcSigaction(ThreadStopSignal(), &action, nullptr);
  if (g_taskFolder < 0) g_taskFolder = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int StopOtherThreads() {
  g_stopping.store(true);
  const pid_t process = getpid();
  const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
  const std::int64_t deadline = MonotonicNanoseconds() + kConfirmWaitNanoseconds;
  // A thread may start another before it is parked: scan again until a scan finds
  // no thread that was not sent the signal.
  while (SignalNewThreads(process, self) > 0) {
    while (g_parked.load() < g_signalledCount && MonotonicNanoseconds() < deadline) {
      struct timespec pause {0, 50000};
      nanosleep(&pause, nullptr);
    }
  }
  const int unconfirmed = g_signalledCount - g_parked.load();
  return unconfirmed > 0 ? unconfirmed : 0;
}

void ParkCrashingThread() { Park(); }
