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

void WriteLine(int fd, const Line& line) {
  WriteAllSignalSafe(fd, line.Text(), line.Length());
  WriteAllSignalSafe(fd, "\n", 1);
}

void WriteRegister(int fd, const char* name, std::uint64_t value) {
  Line line;
  line.Append(name);
  line.Append(" ");
  line.AppendHex(value);
  WriteLine(fd, line);
}

void WriteRegisters(int fd, const void* context) {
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

void CopyMemoryMap(int fd) {
  const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(maps, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    WriteAllSignalSafe(fd, buffer, static_cast<std::size_t>(count));
  }
  close(maps);
}

}  // namespace

void PrepareCrashFallbackDump() {
  // The first backtrace loads the unwinder library, which allocates.
  void* frames[4];
  backtrace(frames, 4);
}

void WriteCrashFallbackDump(const char* dumpPath, int signalNumber, const siginfo_t* info,
                            const void* context) {
  // A link planted under the dump's name is not followed.
  const int fd = open(dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  // O_TRUNC keeps the mode of a file that was there already.
  fchmod(fd, 0600);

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

  WriteAllSignalSafe(fd, "registers:\n", 11);
  WriteRegisters(fd, context);

  WriteAllSignalSafe(fd, "backtrace:\n", 11);
  void* frames[64];
  const int count = backtrace(frames, 64);
  backtrace_symbols_fd(frames, count, fd);

  WriteAllSignalSafe(fd, "memory map:\n", 12);
  CopyMemoryMap(fd);
  close(fd);
}
