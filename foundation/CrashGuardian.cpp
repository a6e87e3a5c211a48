#include "foundation/CrashGuardian.h"

#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/BoundedText.h"
#include "foundation/LibcSignal.h"
#include "foundation/SignalSafeText.h"

namespace {

constexpr char kAskDump = 'R';
constexpr char kAskUtcOffset = 'T';
constexpr char kDumpWritten = 'D';
constexpr char kDumpNotWritten = 'N';
constexpr char kShowNotice = 'S';
constexpr char kNoticeShown = 'K';

// /proc/<pid>/cwd/ + a dump path, and gcore's own suffixes.
using GuardianPath = SignalSafeText<kCrashPathSize + 64>;

bool SendAll(int socket, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t sent = send(socket, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool ReceiveAll(int socket, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t received = read(socket, bytes, size);
    if (received < 0 && errno == EINTR) continue;
    if (received <= 0) return false;
    bytes += received;
    size -= static_cast<std::size_t>(received);
  }
  return true;
}

// Runs a program and waits for it; its exit status, or -1 when it did not run. A quiet
// program (gcore) has no terminal and a process group of its own, so a Ctrl+C at the
// gateway's terminal does not end it halfway through the dump.
int RunAndWait(const char* program, char* const arguments[], bool quiet) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // The dump holds the gateway's whole memory: readable by its owner only.
    umask(077);
    if (quiet) {
      setpgid(0, 0);
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (null > STDERR_FILENO) close(null);
      }
    }
    execvp(program, arguments);
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The dump seen from the guardian: in the folder the gateway holds open.
void GatewayPath(GuardianPath& path, pid_t gateway, int folderDescriptor, const char* fileName) {
  path.Append("/proc/");
  path.AppendDecimal(static_cast<std::uint64_t>(gateway));
  path.Append("/fd/");
  path.AppendDecimal(static_cast<std::uint64_t>(folderDescriptor));
  path.Append("/");
  path.Append(fileName);
}

// Whether `path` is an ELF core whose every segment is in the file: gcore leaves a
// short or empty file, and still succeeds, when the disk fills up.
bool CoreFileIsWhole(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat status {};
  Elf64_Ehdr header {};
  bool whole = fstat(fd, &status) == 0 && pread(fd, &header, sizeof header, 0) == sizeof header &&
               std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
               header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_type == ET_CORE &&
               header.e_phentsize == sizeof(Elf64_Phdr);
  std::uint64_t end = header.e_phoff + std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
  for (unsigned i = 0; whole && i < header.e_phnum; ++i) {
    Elf64_Phdr segment {};
    whole = pread(fd, &segment, sizeof segment, static_cast<off_t>(header.e_phoff + i * sizeof segment)) ==
            sizeof segment;
    if (whole && segment.p_offset + segment.p_filesz > end) end = segment.p_offset + segment.p_filesz;
  }
  close(fd);
  return whole && static_cast<std::uint64_t>(status.st_size) >= end;
}

// gcore writes "<base>.<pid>"; the file is then renamed to the exact dump name.
bool WriteCoreDump(pid_t gateway, const CrashRequest& request) {
  // A name that leaves the folder is not a dump name.
  if (request.folderDescriptor < 0 || request.fileName[0] == '\0' ||
      std::strchr(request.fileName, '/') != nullptr) {
    return false;
  }
  GuardianPath target;
  GatewayPath(target, gateway, request.folderDescriptor, request.fileName);
  GuardianPath base;
  base.Append(target.Text());
  base.Append(".part");
  GuardianPath written;
  written.Append(base.Text());
  written.Append(".");
  written.AppendDecimal(static_cast<std::uint64_t>(gateway));
  SignalSafeText<24> pidText;
  pidText.AppendDecimal(static_cast<std::uint64_t>(gateway));

  char gcore[] = "gcore";
  char output[] = "-o";
  char* const arguments[] = {gcore, output, const_cast<char*>(base.Text()),
                             const_cast<char*>(pidText.Text()), nullptr};
  const int status = RunAndWait(gcore, arguments, true);
  if (status != 0 || !CoreFileIsWhole(written.Text()) || rename(written.Text(), target.Text()) != 0) {
    unlink(written.Text());
    return false;
  }
  chmod(target.Text(), 0600);
  return true;
}

void ShowNotice(const char* noticeProgram, const char* notice) {
  WriteAllSignalSafe(STDERR_FILENO, notice, std::strlen(notice));
  WriteAllSignalSafe(STDERR_FILENO, "\n", 1);
  if (noticeProgram[0] == '\0') return;
  if (!CrashNoticeWantsBox(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"))) {
    return;
  }
  char* const arguments[] = {const_cast<char*>(noticeProgram), const_cast<char*>(notice), nullptr};
  RunAndWait(noticeProgram, arguments, false);
}

[[noreturn]] void ServeGateway(int socket, pid_t gateway, const char* noticeProgram) {
  // Keep nothing of the gateway's open but the standard streams and the socket.
  if (socket > STDERR_FILENO + 1) close_range(STDERR_FILENO + 1, socket - 1, 0);
  close_range(socket + 1, ~0U, 0);
  // Ctrl+C in a terminal reaches the whole group: the guardian stays for the
  // gateway's own end and sees the socket close then.
  LibcSignal(SIGINT, SIG_IGN);
  LibcSignal(SIGPIPE, SIG_IGN);
  LibcSignal(SIGCHLD, SIG_DFL);

  CrashRequest request{};
  char kind = 0;
  while (ReceiveAll(socket, &kind, 1)) {
    if (kind == kAskUtcOffset) {
      // The time-zone rules of the moment asked about: the crashing thread cannot
      // look them up itself inside its handler.
      std::int64_t seconds = 0;
      if (!ReceiveAll(socket, &seconds, sizeof seconds)) break;
      const time_t moment = static_cast<time_t>(seconds);
      struct tm local {};
      const std::int64_t offset = localtime_r(&moment, &local) != nullptr ? local.tm_gmtoff : 0;
      if (!SendAll(socket, &offset, sizeof offset)) break;
      continue;
    }
    if (kind != kAskDump || !ReceiveAll(socket, &request, sizeof request)) break;
    request.fileName[sizeof request.fileName - 1] = '\0';
    request.notice[sizeof request.notice - 1] = '\0';
    const char answer = WriteCoreDump(gateway, request) ? kDumpWritten : kDumpNotWritten;
    char command = 0;
    if (!SendAll(socket, &answer, 1) || !ReceiveAll(socket, &command, 1)) break;
    if (command != kShowNotice) break;
    ShowNotice(noticeProgram, request.notice);
    if (!SendAll(socket, &kNoticeShown, 1)) break;
  }
  _exit(0);
}

}  // namespace

CrashGuardian StartCrashGuardian(const char* noticeProgram) {
  static char program[4096];
  CopyBoundedText(program, noticeProgram != nullptr ? noticeProgram : "");

  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return {};
  const pid_t gateway = getpid();
  const pid_t child = fork();
  if (child < 0) {
    close(sockets[0]);
    close(sockets[1]);
    return {};
  }
  if (child == 0) {
    close(sockets[0]);
    ServeGateway(sockets[1], gateway, program);
  }
  close(sockets[1]);
  return {sockets[0], child};
}

bool AskGuardianForUtcOffset(int socket, std::int64_t utcSeconds, std::int64_t* offsetSeconds) {
  if (socket < 0) return false;
  std::int64_t offset = 0;
  if (!SendAll(socket, &kAskUtcOffset, 1) || !SendAll(socket, &utcSeconds, sizeof utcSeconds) ||
      !ReceiveAll(socket, &offset, sizeof offset)) {
    return false;
  }
  *offsetSeconds = offset;
  return true;
}

GuardianDump AskGuardianForDump(int socket, const CrashRequest& request) {
  if (socket < 0) return GuardianDump::NoGuardian;
  char answer = 0;
  if (!SendAll(socket, &kAskDump, 1) || !SendAll(socket, &request, sizeof request) ||
      !ReceiveAll(socket, &answer, 1)) {
    return GuardianDump::NoGuardian;
  }
  return answer == kDumpWritten ? GuardianDump::Written : GuardianDump::NotWritten;
}

bool AskGuardianToShowNotice(int socket) {
  char answer = 0;
  return socket >= 0 && SendAll(socket, &kShowNotice, 1) && ReceiveAll(socket, &answer, 1) &&
         answer == kNoticeShown;
}

bool CrashNoticeWantsBox(const char* display, const char* waylandDisplay, const char* qtPlatform) {
  const bool hasDisplay = (display != nullptr && display[0] != '\0') ||
                          (waylandDisplay != nullptr && waylandDisplay[0] != '\0');
  if (!hasDisplay) return false;
  if (qtPlatform == nullptr) return true;
  // "vnc:size=800x600" names the platform before its options.
  const std::size_t nameLength = std::strcspn(qtPlatform, ":");
  for (const char* hidden : {"offscreen", "minimal", "vnc"}) {
    if (std::strlen(hidden) == nameLength && std::strncmp(qtPlatform, hidden, nameLength) == 0) {
      return false;
    }
  }
  return true;
}
