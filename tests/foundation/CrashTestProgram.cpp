// The crash handler's test program: installs the handler, then crashes the way its
// first argument names or ("exit") ends normally, or ("guard") checks which modules
// may replace the handler. A second argument "no-guardian" kills the guardian first.
#include <dirent.h>
#include <errno.h>
#include <sched.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "foundation/CrashHandler.h"

extern "C" int LibraryTakeSignal(int signalNumber, void (*handler)(int), struct sigaction* previous);
extern "C" int LibraryQuerySignal(int signalNumber, struct sigaction* current);
extern "C" sighandler_t LibrarySetSignal(int signalNumber, sighandler_t handler);

namespace {

constexpr char kGatewayName[] = "TarvenGateway64.exe";

// Kept out of line in every build type: the tests look for its frame.
[[gnu::noipa]] void WriteThroughNull() {
  volatile int* volatile target = nullptr;
  *target = 1;
}

void TouchPastEndOfFile() {
  const int fd = open("truncated", O_RDWR | O_CREAT | O_TRUNC, 0600);
  void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  static_cast<volatile char*>(page)[0] = 1;
}

void DivideByZero() {
  volatile int zero = 0;
  volatile int result = 1 / zero;
  (void)result;
  raise(SIGFPE);  // where division by zero does not trap
}

void ExecuteIllegal() {
#if defined(__x86_64__)
  __builtin_trap();
#endif
  raise(SIGILL);
}

// Deep enough for any stack unless `limit` says otherwise; the frame cannot be
// folded away.
int Recurse(int depth, int limit) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth == limit) return frame[0];
  return Recurse(depth + 1, limit) + frame[0];
}

void OverflowStack() {
  volatile int limit = -1;
  std::printf("%d\n", Recurse(0, limit));
}

void CrashTwoThreadsAtOnce() {
  pthread_barrier_t barrier;
  pthread_barrier_init(&barrier, nullptr, 2);
  auto crash = [&barrier] {
    pthread_barrier_wait(&barrier);
    WriteThroughNull();
  };
  std::thread first(crash);
  std::thread second(crash);
  first.join();
  second.join();
}

std::int64_t MonotonicMicroseconds() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// One line on standard output, in one write so lines of two threads never mix.
void Say(const std::string& text) {
  const std::string line = text + "\n";
  [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, line.data(), line.size());
}

// Writes "tick <time>" every 2 ms until the process ends.
// Returns once it has ticked three times, so that a crash after it always has ticks
// before it, however busy the machine.
void StartTicker() {
  static std::atomic<int> ticks{0};
  std::thread([] {
    for (;;) {
      Say("tick " + std::to_string(MonotonicMicroseconds()));
      ++ticks;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }).detach();
  while (ticks.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// After `delay`, says "crash <time>" and crashes.
std::thread CrashLater(std::chrono::milliseconds delay) {
  return std::thread([delay] {
    std::this_thread::sleep_for(delay);
    Say("crash " + std::to_string(MonotonicMicroseconds()));
    WriteThroughNull();
  });
}

extern "C" void SayHandled(int) {
  static const char kLine[] = "handler ran\n";
  [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, kLine, sizeof kLine - 1);
  _exit(0);
}

// The gateway's own way of taking SIGTERM and SIGINT, as a program would: a handler
// that ends the run normally.
void TakeStopSignals() {
  struct sigaction action {};
  action.sa_handler = SayHandled;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// Opens /dev/null until the process has no descriptor left (under a low limit).
void UseUpDescriptors() {
  struct rlimit limit {64, 64};
  setrlimit(RLIMIT_NOFILE, &limit);
  while (open("/dev/null", O_RDONLY) >= 0) {
  }
}

// A full disk under ./CrashDumps, in a mount namespace of this process alone (the
// guardian, forked later, shares it); false where that is not allowed.
bool FillDumpFolder() {
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  mkdir("CrashDumps", 0700);
  if (mount("tmpfs", "CrashDumps", "tmpfs", 0, "size=64k,mode=0700") != 0) return false;
  const int filler = open("CrashDumps/filler", O_WRONLY | O_CREAT | O_EXCL, 0600);
  static const char kBlock[4096] = {};
  while (write(filler, kBlock, sizeof kBlock) > 0) {
  }
  const bool full = errno == ENOSPC;
  close(filler);
  return full;
}

// The guardian is this program's only child process.
void KillGuardian() {
  const pid_t self = getpid();
  DIR* proc = opendir("/proc");
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    fields >> state >> parent;
    if (parent != self) continue;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  closedir(proc);
}

void LibraryHandler(int) {}
void ExecutableHandler(int) {}

using Handler = void (*)(int);

Handler Current(int signalNumber) {
  struct sigaction current {};
  sigaction(signalNumber, nullptr, &current);
  return current.sa_handler;
}

int g_failures = 0;

void Check(bool passed, const std::string& what) {
  std::printf("%s: %s\n", passed ? "pass" : "FAIL", what.c_str());
  if (!passed) ++g_failures;
}

int CheckGuard() {
  // Before installation a library may take a crash signal.
  Check(LibraryTakeSignal(SIGSEGV, LibraryHandler, nullptr) == 0 &&
            Current(SIGSEGV) == LibraryHandler,
        "a library takes SIGSEGV before installation");

  InstallCrashHandler(kGatewayName, false);
  for (const int signalNumber : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGRTMAX}) {
    const std::string name = strsignal(signalNumber);
    const Handler crashHandler = Current(signalNumber);
    Check(crashHandler != SIG_DFL && crashHandler != LibraryHandler,
          name + ": the crash handler is installed");
    struct sigaction previous {};
    Check(LibraryTakeSignal(signalNumber, LibraryHandler, &previous) == 0,
          name + ": the library's sigaction returns 0");
    Check(previous.sa_handler == crashHandler, name + ": it gets the crash handler back");
    Check(Current(signalNumber) == crashHandler, name + ": the handler is unchanged after sigaction");
    Check(LibrarySetSignal(signalNumber, LibraryHandler) == crashHandler,
          name + ": the library's signal returns the crash handler");
    Check(Current(signalNumber) == crashHandler, name + ": the handler is unchanged after signal");
    struct sigaction queried {};
    Check(LibraryQuerySignal(signalNumber, &queried) == 0 && queried.sa_handler == crashHandler,
          name + ": the library's query passes");
  }

  Check(LibraryTakeSignal(SIGTERM, LibraryHandler, nullptr) == 0 &&
            Current(SIGTERM) == LibraryHandler,
        "a library takes SIGTERM");
  Check(LibrarySetSignal(SIGUSR1, LibraryHandler) == SIG_DFL && Current(SIGUSR1) == LibraryHandler,
        "a library's signal on SIGUSR1 passes");

  struct sigaction own {};
  own.sa_handler = ExecutableHandler;
  Check(sigaction(SIGSEGV, &own, nullptr) == 0 && Current(SIGSEGV) == ExecutableHandler,
        "the program's own sigaction on SIGSEGV passes");
  Check(signal(SIGBUS, ExecutableHandler) != SIG_ERR && Current(SIGBUS) == ExecutableHandler,
        "the program's own signal on SIGBUS passes");
  return g_failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string mode = argv[1];
  if (mode == "guard") return CheckGuard();

  if (mode == "full-disk") {
    if (!FillDumpFolder()) return 77;
    mode = "segv";
  }
  const std::string name = mode == "long-name" ? std::string(300, 'n') : kGatewayName;
  InstallCrashHandler(name.c_str(), false);
  for (int option = 2; option < argc; ++option) {
    if (std::string(argv[option]) == "no-guardian") KillGuardian();
    if (std::string(argv[option]) == "no-descriptors") UseUpDescriptors();
  }

  if (mode == "segv" || mode == "long-name") WriteThroughNull();
  if (mode == "bus") TouchPastEndOfFile();
  if (mode == "fpe") DivideByZero();
  if (mode == "ill") ExecuteIllegal();
  if (mode == "abort") std::abort();
  if (mode == "two-threads") CrashTwoThreadsAtOnce();
  if (mode == "overflow") OverflowStack();
  if (mode == "overflow-thread") std::thread(OverflowStack).join();
  if (mode == "exit") return 0;
  if (mode == "no-guardian") {
    KillGuardian();
    WriteThroughNull();
  }
  if (mode == "ticker") {
    // The main thread waits in the kernel meanwhile.
    StartTicker();
    CrashLater(std::chrono::milliseconds(60)).join();
  }
  if (mode == "main-returns") {
    StartTicker();
    CrashLater(std::chrono::milliseconds(10)).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    Say("main returns");
    return 0;
  }
  if (mode == "signals") {
    TakeStopSignals();
    CrashLater(std::chrono::milliseconds(10)).join();
  }
  if (mode == "interrupted") {
    // Enough memory that gcore takes a while, and a SIGINT handler as the gateway has.
    TakeStopSignals();
    static std::string memory(std::size_t{96} << 20, 'm');
    Say("ready");
    WriteThroughNull();
  }
  if (mode == "size-limit") {
    // Writes past 512 bytes fail with EFBIG instead of raising SIGXFSZ.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {512, 512};
    setrlimit(RLIMIT_FSIZE, &limit);
    WriteThroughNull();
  }
  return 3;
}
