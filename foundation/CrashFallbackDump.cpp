/*
 * Writes a plain text crash report section by section through one DumpFile, whose first recorded
 * error turns later calls to Write into no-ops. The sections therefore need no checks between
 * them, and the outcome is settled at the end, where an error removes the file. Lines are built in
 * fixed stack buffers and written straight with system calls. PrepareCrashFallbackDump has to run
 * earlier, so that the backtrace in the handler need not load its library.
 */
#include "foundation/CrashFallbackDump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "foundation/SignalSafeText.h"

namespace {

using Line = SignalSafeText<256>;

// The dump file and the first failure of a write to it.
struct DumpFile {
  int fd;
  int error;
};

void Write(DumpFile& file, const char* text, std::size_t size) {
  while (size > 0 && file.error == 0) {
    const ssize_t written = write(file.fd, text, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that takes nothing is recorded as a full disk, because errno is not set then and
      // retrying could loop forever.
      file.error = written < 0 ? errno : ENOSPC;
      return;
    }
    text += written;
    size -= static_cast<std::size_t>(written);
  }
}

void WriteLine(DumpFile& fd, const Line& line) {
  Write(fd, line.Text(), line.Length());
  Write(fd, "\n", 1);
}

void WriteRegister(DumpFile& fd, const char* name, std::uint64_t value) {
  Line line;
  line.Append(name);
  line.Append(" ");
  line.AppendHex(value);
  WriteLine(fd, line);
}

void WriteRegisters(DumpFile& fd, const void* context) {
  // Without a context the section keeps its heading and stays empty.
  if (context == nullptr) return;
  const auto* machine = &static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
  static constexpr struct {
    const char* name;
    int index;
  } kRegisters[] = {
      {"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX}, {"rbx", REG_RBX},
      {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"r8", REG_R8},
      {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13},
      {"r14", REG_R14}, {"r15", REG_R15}, {"eflags", REG_EFL},
  };
  for (const auto& entry : kRegisters) {
    WriteRegister(fd, entry.name, static_cast<std::uint64_t>(machine->gregs[entry.index]));
  }
#elif defined(__aarch64__)
  WriteRegister(fd, "pc", machine->pc);
  WriteRegister(fd, "sp", machine->sp);
  for (int index = 0; index < 31; ++index) {
    Line name;
    name.Append("x");
    name.AppendDecimal(static_cast<std::uint64_t>(index));
    WriteRegister(fd, name.Text(), machine->regs[index]);
  }
#else
  (void)machine;
#endif
}

void CopyMemoryMap(DumpFile& fd) {
  const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  // The map is a best effort: failing to open or read it leaves the error unset, so the rest of
  // the dump is kept.
  if (maps < 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(maps, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    Write(fd, buffer, static_cast<std::size_t>(count));
  }
  close(maps);
}

}  // namespace

void PrepareCrashFallbackDump() {
  // The first backtrace loads the unwinder library, which allocates.
  void* frames[4];
  backtrace(frames, 4);
}

int WriteCrashFallbackDump(int folder, const char* fileName, int signalNumber,
                           const siginfo_t* info, const void* context) {
  // A new file only: nothing planted under the dump's name is followed or reused.
  DumpFile fd{openat(folder, fileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600), 0};
  if (fd.fd < 0) return errno;

  Line line;
  line.Append("signal ");
  line.AppendDecimal(static_cast<std::uint64_t>(signalNumber));
  line.Append(" code ");
  line.AppendSigned(info != nullptr ? info->si_code : 0);
  line.Append(" address ");
  line.AppendHex(info != nullptr ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0);
  line.Append(" thread ");
  line.AppendDecimal(static_cast<std::uint64_t>(syscall(SYS_gettid)));
  WriteLine(fd, line);

  // The byte counts passed here and below leave out the terminating null and must change with the
  // text.
  Write(fd, "registers:\n", 11);
  WriteRegisters(fd, context);

  Write(fd, "backtrace:\n", 11);
  void* frames[64];
  const int count = backtrace(frames, 64);
  // This call writes to the descriptor itself, past Write, so an earlier error has to be checked
  // here; unlike backtrace_symbols it does not call malloc.
  if (fd.error == 0) backtrace_symbols_fd(frames, count, fd.fd);

  Write(fd, "memory map:\n", 12);
  CopyMemoryMap(fd);
  // Syncing brings out write errors that the kernel had deferred; EINVAL only means that the file
  // does not support syncing.
  if (fd.error == 0 && fsync(fd.fd) != 0 && errno != EINVAL) fd.error = errno;
  close(fd.fd);
  // A part of a dump is not the dump the notice names.
  if (fd.error != 0) unlinkat(folder, fileName, 0);
  return fd.error;
}
