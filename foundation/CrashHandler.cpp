#include "foundation/CrashHandler.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "foundation/BoundedText.h"
#include "foundation/CrashDumpFolder.h"
#include "foundation/CrashDumpPath.h"
#include "foundation/CrashFallbackDump.h"
#include "foundation/CrashGuardian.h"
#include "foundation/CrashThreadStop.h"
#include "foundation/LibcSignal.h"
#include "foundation/SignalSafeText.h"

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

#if defined(TARVEN_SANITIZER_BUILD)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif

char g_applicationName[260];
std::atomic<int> g_crashCounter{0};
std::atomic<bool> g_nameKept{false};
std::atomic<bool> g_installed{false};
int g_guardianSocket = -1;
// The local time's offset from UTC when the handler was installed. The time-zone
// look-up is not async-signal-safe, so the crashing thread asks the guardian for the
// offset of the crash's moment and falls back on this one without a guardian.
std::int64_t g_utcOffsetSeconds = 0;
// Held from installation and let go once the other threads are stopped, so that a
// process out of descriptors can still open its dump folder, the dump and its maps.
int g_spareDescriptors[4] = {-1, -1, -1, -1};

void ReserveSpareDescriptors() {
  for (int& spare : g_spareDescriptors) {
    if (spare < 0) spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
}

// A spare that the program closed, and whose number now names another file, stays.
void ReleaseSpareDescriptors() {
  struct stat null {};
  if (stat("/dev/null", &null) != 0) return;
  for (int& spare : g_spareDescriptors) {
    struct stat held {};
    if (spare >= 0 && fstat(spare, &held) == 0 && held.st_rdev == null.st_rdev) close(spare);
    spare = -1;
  }
}

std::int64_t UtcOffsetNow() {
  const time_t now = time(nullptr);
  struct tm local {};
  if (localtime_r(&now, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

// The notice program sits beside the executable.
void NoticeProgramPath(char (&path)[4096]) {
  path[0] = '\0';
  char executable[4096];
  const ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
  if (length <= 0) return;
  executable[length] = '\0';
  char* slash = std::strrchr(executable, '/');
  if (slash == nullptr) return;
  slash[1] = '\0';
  const std::size_t folderLength = std::strlen(executable);
  constexpr char kProgram[] = "TarvenCrashNotice";
  if (folderLength + sizeof kProgram > sizeof path) return;
  std::memcpy(path, executable, folderLength);
  std::memcpy(path + folderLength, kProgram, sizeof kProgram);
}

void WriteNoDumpLine(const CrashReasonText& why) {
  SignalSafeText<256> line;
  line.Append("No crash dump was written: ");
  line.Append(why.Text());
  line.Append(".\n");
  WriteAllSignalSafe(STDERR_FILENO, line.Text(), line.Length());
}

void CrashSignalHandler(int signalNumber, siginfo_t* info, void* context) {
  // Another thread handles a crash and ends the process.
  if (g_crashCounter.fetch_add(1) + 1 > 1) ParkCrashingThread();
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  // Nothing else of the program runs from here on: no return from main, no other
  // handler, no clean-up; the dump shows every thread where it stood.
  StopOtherThreads();
  ReleaseSpareDescriptors();

  std::int64_t offset = g_utcOffsetSeconds;
  AskGuardianForUtcOffset(g_guardianSocket, static_cast<std::int64_t>(now.tv_sec), &offset);
  const std::int64_t localMilliseconds =
      (static_cast<std::int64_t>(now.tv_sec) + offset) * 1000 + now.tv_nsec / 1000000;
  const CrashTime time = CrashTimeFromLocalMilliseconds(localMilliseconds);

  CrashPathText path;
  FormatCrashDumpPath(path, g_applicationName, time);
  const char* fileName = path.Text() + sizeof kCrashDumpFolder;  // past "./CrashDumps/"
  CrashNoticeText notice;
  FormatCrashNotice(notice, g_applicationName, path.Text());

  CrashReasonText why;
  const int folder = OpenCrashDumpFolder(why);
  // Without a folder the guardian writes nothing but still shows the notice.
  static CrashRequest request;
  request.threadId = static_cast<std::int32_t>(syscall(SYS_gettid));
  request.folderDescriptor = folder;
  CopyBoundedText(request.fileName, fileName);
  std::memcpy(request.notice, notice.Text(), notice.Length() + 1);
  const GuardianDump dump = AskGuardianForDump(g_guardianSocket, request);
  if (dump != GuardianDump::Written && folder >= 0) {
    const int error = WriteCrashFallbackDump(folder, fileName, signalNumber, info, context);
    if (error != 0) {
      why.Append("the dump could not be written: ");
      AppendErrorText(why, error);
    }
  }
  const bool shown = dump != GuardianDump::NoGuardian && AskGuardianToShowNotice(g_guardianSocket);
  if (!shown) {
    WriteAllSignalSafe(STDERR_FILENO, notice.Text(), notice.Length());
    WriteAllSignalSafe(STDERR_FILENO, "\n", 1);
  }
  if (why.Length() > 0) WriteNoDumpLine(why);
  _exit(kCrashExitCode);
}

}  // namespace

void InstallCrashHandler(const char* applicationName, bool disable) {
  if (disable || g_nameKept.exchange(true)) return;
  CopyBoundedText(g_applicationName, applicationName != nullptr ? applicationName : "");
  if (kSanitizerBuild) return;

  ResolveLibcSignalFunctions();
  g_utcOffsetSeconds = UtcOffsetNow();
  PrepareCrashFallbackDump();
  InstallThreadStopHandler();
  ReserveSpareDescriptors();

  char noticeProgram[4096];
  NoticeProgramPath(noticeProgram);
  const CrashGuardian guardian = StartCrashGuardian(noticeProgram);
  g_guardianSocket = guardian.socket;
  // Where a security module limits tracing to ancestors, the guardian is let in.
  if (guardian.pid > 0) prctl(PR_SET_PTRACER, static_cast<unsigned long>(guardian.pid), 0, 0, 0);

  struct sigaction action {};
  action.sa_sigaction = CrashSignalHandler;
  // No SA_ONSTACK and no alternate stack: on an overflowed stack the handler cannot
  // run and the kernel ends the process with the default action.
  action.sa_flags = SA_SIGINFO;
  sigfillset(&action.sa_mask);
  for (const int signalNumber : kCrashSignals) LibcSigaction(signalNumber, &action, nullptr);
  g_installed.store(true);
}

bool CrashHandlerInstalled() { return g_installed.load(); }

bool IsCrashHandlerSignal(int signalNumber) {
  if (signalNumber == ThreadStopSignal()) return true;
  for (const int crashSignal : kCrashSignals) {
    if (crashSignal == signalNumber) return true;
  }
  return false;
}
