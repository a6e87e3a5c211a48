// The crash handler's test program: installs the handler, then crashes the way its
// one argument names or ("exit") ends normally, or ("guard") checks which modules
// may replace the handler.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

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

void WriteThroughNull() {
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
  for (const int signalNumber : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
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
  const std::string mode = argv[1];
  if (mode == "guard") return CheckGuard();

  const std::string name = mode == "long-name" ? std::string(300, 'n') : kGatewayName;
  InstallCrashHandler(name.c_str(), false);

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
  return 3;
}
