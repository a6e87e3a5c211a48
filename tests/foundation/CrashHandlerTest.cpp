// The crash handler in child processes of the test program, each in a fresh working
// folder: the dump that gcore writes, the notice, the exit code, one dump for two
// threads crashing at once, the fallback without a guardian, a folder that cannot
// be written, a stack overflow left alone, and the executable's signal guard.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CrashHandler.h"
#include "tests/support/TestSite.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The child's local time is UTC+05:30, so a name in UTC shows.
constexpr char kChildTimeZone[] = "TZ=<+0530>-05:30";
constexpr std::int64_t kChildOffsetSeconds = 5 * 3600 + 30 * 60;

struct ChildResult {
  int exitCode = -1;  // -1 when it ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
  std::int64_t startedMs = 0;
  std::int64_t endedMs = 0;
};

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The test program as a child process in the current folder, with no display
// unless `environment` sets one, so the notice never waits for a box by chance. Its
// output goes to files, or to `output` when given.
class Child {
 public:
  // `ownGroup`: in a process group of its own, as a program started at a terminal.
  explicit Child(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {}, int output = -1,
                 bool ownGroup = false)
      : ownFiles_(output < 0) {
    auto dropped = [](const std::string& text) {
      for (const char* name : {"TZ=", "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}) {
        if (text.rfind(name, 0) == 0) return true;
      }
      return false;
    };
    std::vector<std::string> texts;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (!dropped(*entry)) texts.emplace_back(*entry);
    }
    texts.push_back(kChildTimeZone);
    texts.insert(texts.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& text : texts) envp.push_back(text.data());
    envp.push_back(nullptr);

    std::vector<std::string> argumentTexts{CRASH_TEST_PROGRAM};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argumentTexts) argv.push_back(text.data());
    argv.push_back(nullptr);
    name_ = arguments.empty() ? std::string() : arguments[0];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output >= 0) {
      posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
      posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "child.out",
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "child.err",
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
      posix_spawnattr_setpgroup(&attributes, 0);
    }
    result_.startedMs = NowMs();
    const int spawned = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
      pid_ = -1;
      ADD_FAILURE() << "cannot start " << argv[0];
    }
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t Pid() const { return pid_; }
  // Whether it still runs; an ended child is left for Wait to collect.
  bool Running() {
    siginfo_t info {};
    return pid_ > 0 && waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }

  // Waits for the end, at most a minute (then kills it).
  ChildResult Wait() {
    if (pid_ <= 0) return result_;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        ADD_FAILURE() << name_ << ": the child hung and was killed";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    result_.endedMs = NowMs();
    if (WIFEXITED(status)) result_.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
    if (ownFiles_) {
      result_.out = ReadFile("child.out");
      result_.err = ReadFile("child.err");
    }
    return result_;
  }

 private:
  bool ownFiles_;
  std::string name_;
  pid_t pid_ = -1;
  ChildResult result_;
};

ChildResult RunChild(const std::vector<std::string>& arguments, int output = -1) {
  return Child(arguments, {}, output).Wait();
}

ChildResult RunChild(const std::string& mode, int output = -1) {
  return RunChild(std::vector<std::string>{mode}, output);
}

std::string Notice(const std::string& name, const std::string& path) {
  return "Application - " + name + "  Crashed | DumpPath: " + path + ". \n";
}

// The one dump path the notice names; empty when the text is not the notice.
std::string NoticedPath(const std::string& name, const std::string& err) {
  const std::string head = "Application - " + name + "  Crashed | DumpPath: ";
  const std::string tail = ". \n";
  if (err.rfind(head, 0) != 0 || err.size() < head.size() + tail.size()) return {};
  if (err.compare(err.size() - tail.size(), tail.size(), tail) != 0) return {};
  return err.substr(head.size(), err.size() - head.size() - tail.size());
}

std::vector<fs::path> Dumps() {
  if (!fs::is_directory("CrashDumps")) return {};
  return FilesIn("CrashDumps");
}

unsigned Mode(const fs::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// The dump's name holds the child's local time of the crash, in the format
// <name>_dd-mm-yyyy_hh.mm.ss.mmm.DMP.
void ExpectNamedByCrashTime(const fs::path& dump, const std::string& name,
                            const ChildResult& child) {
  static const std::regex kPattern(R"(_(\d\d)-(\d\d)-(\d{4})_(\d\d)\.(\d\d)\.(\d\d)\.(\d{3})\.DMP)");
  const std::string file = dump.filename().string();
  ASSERT_EQ(file.rfind(name, 0), 0u) << file;
  std::smatch match;
  const std::string rest = file.substr(name.size());
  ASSERT_TRUE(std::regex_match(rest, match, kPattern)) << file;
  std::tm parts{};
  parts.tm_mday = std::stoi(match[1]);
  parts.tm_mon = std::stoi(match[2]) - 1;
  parts.tm_year = std::stoi(match[3]) - 1900;
  parts.tm_hour = std::stoi(match[4]);
  parts.tm_min = std::stoi(match[5]);
  parts.tm_sec = std::stoi(match[6]);
  const std::int64_t crashMs =
      (static_cast<std::int64_t>(timegm(&parts)) - kChildOffsetSeconds) * 1000 + std::stoi(match[7]);
  EXPECT_GE(crashMs, child.startedMs - 1000) << file;
  EXPECT_LE(crashMs, child.endedMs + 1000) << file;
}

void ExpectCoreFile(const fs::path& dump) {
  const std::string bytes = ReadFile(dump);
  ASSERT_GE(bytes.size(), 18u);
  EXPECT_EQ(bytes.substr(0, 4), "\x7f" "ELF");
  const unsigned type = static_cast<unsigned char>(bytes[16]) | static_cast<unsigned char>(bytes[17]) << 8;
  EXPECT_EQ(type, 4u) << "e_type is not ET_CORE";
}

std::string GdbOpens(const fs::path& dump) {
  const std::string command = "gdb -nx -batch -ex 'thread apply all bt' '" +
                              std::string(CRASH_TEST_PROGRAM) + "' '" + dump.string() + "' 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  while (std::size_t count = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
  pclose(pipe);
  return output;
}

constexpr char kName[] = "TarvenGateway64.exe";

class CrashHandlerTest : public ::testing::Test {
 protected:
  ScopedWorkingDirectory folder_;
};

// Every crash signal, each raised the way it happens: one full core file that gdb
// opens, named by the crash time, mode 0600, the notice exactly, exit code 237.
TEST_F(CrashHandlerTest, EachCrashSignalGivesOneCoreDumpTheNoticeAndExitCode237) {
  for (const char* mode : {"segv", "bus", "fpe", "ill", "abort"}) {
    SCOPED_TRACE(mode);
    fs::remove_all("CrashDumps");
    const ChildResult child = RunChild(mode);
    EXPECT_EQ(child.exitCode, kCrashExitCode) << "signal " << child.signal << "\n" << child.err;
    const std::vector<fs::path> dumps = Dumps();
    ASSERT_EQ(dumps.size(), 1u) << child.err;
    EXPECT_EQ(child.err, Notice(kName, "./CrashDumps/" + dumps[0].filename().string()));
    EXPECT_EQ(Mode(dumps[0]), 0600u);
    ExpectNamedByCrashTime(dumps[0], kName, child);
    ExpectCoreFile(dumps[0]);
    if (std::string(mode) == "segv") {
      // gdb opens it as the program's core, with the crashing thread's stack.
      const std::string gdb = GdbOpens(dumps[0]);
      EXPECT_NE(gdb.find("Core was generated by `" + std::string(CRASH_TEST_PROGRAM)),
                std::string::npos)
          << gdb;
      EXPECT_NE(gdb.find("WriteThroughNull"), std::string::npos) << gdb;
    }
  }
}

// Which thread comes first varies from run to run: a few rounds.
TEST_F(CrashHandlerTest, TwoThreadsCrashingAtOnceGiveOneDumpAndOneNotice) {
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all("CrashDumps");
    const ChildResult child = RunChild("two-threads");
    EXPECT_EQ(child.exitCode, kCrashExitCode) << "signal " << child.signal;
    const std::vector<fs::path> dumps = Dumps();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(child.err, Notice(kName, "./CrashDumps/" + dumps[0].filename().string()));
    ExpectCoreFile(dumps[0]);
  }
}

// Where no dump can be written the notice keeps its path, one line after it says
// why, no file is left anywhere, and the exit code stays 237. A link is never
// followed and a folder that is not the user's alone is not used.
TEST_F(CrashHandlerTest, WithoutAUsableFolderOrSpaceALineSaysWhyNoDumpWasWritten) {
  const bool root = geteuid() == 0;
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::vector<std::string> arguments;
    std::string reason;
    bool needsRoot;
  };
  const std::vector<Case> cases = {
      {"a plain file", [] { WriteFile("CrashDumps", "a plain file\n"); }, {"segv"},
       "./CrashDumps is not a folder", false},
      {"a link to a folder of ours",
       [] {
         fs::create_directory("elsewhere");
         fs::permissions("elsewhere", fs::perms::owner_all);
         fs::create_directory_symlink("elsewhere", "CrashDumps");
       },
       {"segv"}, "./CrashDumps is a link, not a folder", false},
      {"a folder everyone may write",
       [] {
         fs::create_directory("CrashDumps");
         fs::permissions("CrashDumps", fs::perms::all);
       },
       {"segv"}, "./CrashDumps may be written by others", false},
      {"a folder of another user",
       [] {
         fs::create_directory("CrashDumps");
         fs::permissions("CrashDumps", fs::perms::owner_all);
         ASSERT_EQ(chown("CrashDumps", 65534, 65534), 0);
       },
       {"segv"}, "./CrashDumps belongs to another user", true},
      {"a full disk", [] {}, {"full-disk"},
       "the dump could not be written: no space left on the device", true},
      // gdb writes its core past the limit: the fallback's own writes fail.
      {"a file size limit without a guardian", [] {}, {"size-limit", "no-guardian"},
       "the dump could not be written: the file would be too large", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    if (test.needsRoot && !root) continue;  // chown and mount need root
    for (const char* leftover : {"CrashDumps", "elsewhere"}) fs::remove_all(leftover);
    test.prepare();
    const ChildResult child = RunChild(test.arguments);
    ASSERT_NE(child.exitCode, 77) << "the full disk could not be made";
    EXPECT_EQ(child.exitCode, kCrashExitCode) << "signal " << child.signal;
    const std::string line = "No crash dump was written: " + test.reason + ".\n";
    ASSERT_GT(child.err.size(), line.size()) << child.err;
    EXPECT_EQ(child.err.substr(child.err.size() - line.size()), line) << child.err;
    const std::string path = NoticedPath(kName, child.err.substr(0, child.err.size() - line.size()));
    ASSERT_FALSE(path.empty()) << child.err;
    EXPECT_EQ(path.rfind("./CrashDumps/", 0), 0u) << path;
    ExpectNamedByCrashTime(fs::path(path), kName, child);
    EXPECT_FALSE(fs::exists(path));
    if (fs::is_directory("elsewhere")) {
      EXPECT_TRUE(FilesIn("elsewhere").empty());
    }
  }
}

// The "tick" lines of the program's output before its "crash" line, and those
// stamped more than kInFlight after it. The crashing thread writes its line just
// before its fault; on a busy machine it may lose the processor in between, so a
// tick or two may follow the line while it does, but none once the fault is taken.
constexpr std::int64_t kInFlightMicroseconds = 20000;

struct Ticks {
  int before = 0;
  int late = 0;
  bool crashed = false;
};

Ticks CountTicks(const std::string& out) {
  Ticks ticks;
  std::istringstream lines(out);
  std::string line;
  std::int64_t crashTime = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string word;
    std::int64_t time = 0;
    if (!(fields >> word >> time)) continue;
    if (word == "crash") {
      ticks.crashed = true;
      crashTime = time;
    } else if (word == "tick" && !ticks.crashed) {
      ++ticks.before;
    } else if (word == "tick" && time > crashTime + kInFlightMicroseconds) {
      ++ticks.late;
    }
  }
  return ticks;
}

// Once a thread takes a crash, no other thread runs on: a thread that writes every
// 2 ms writes nothing more (but a write already in flight), a main that returns soon
// after the crash never returns, with a guardian writing the core and without one, and
// in a process that has no descriptor left.
TEST_F(CrashHandlerTest, NoOtherThreadRunsOnceAThreadCrashes) {
  const std::vector<std::vector<std::string>> cases = {
      {"ticker"}, {"ticker", "no-guardian"}, {"main-returns"}, {"main-returns", "no-guardian"},
      {"main-returns", "no-descriptors"}, {"main-returns", "no-guardian", "no-descriptors"}};
  for (const auto& arguments : cases) {
    std::string trace;
    for (const std::string& argument : arguments) trace += argument + " ";
    SCOPED_TRACE(trace);
    fs::remove_all("CrashDumps");
    const ChildResult child = RunChild(arguments);
    EXPECT_EQ(child.exitCode, kCrashExitCode) << "signal " << child.signal << "\n" << child.err;
    const Ticks ticks = CountTicks(child.out);
    EXPECT_TRUE(ticks.crashed) << child.out;
    EXPECT_GE(ticks.before, 2) << "the ticker did not run:\n" << child.out;
    EXPECT_EQ(ticks.late, 0) << child.out;
    EXPECT_EQ(child.out.find("main returns"), std::string::npos);
    const std::vector<fs::path> dumps = Dumps();
    ASSERT_EQ(dumps.size(), 1u) << child.err;
    EXPECT_EQ(child.err, Notice(kName, "./CrashDumps/" + dumps[0].filename().string()));
    if (arguments.size() == 1) {
      // Every thread is in the core where it stood: the ticker, the crashing thread.
      const std::string gdb = GdbOpens(dumps[0]);
      EXPECT_NE(gdb.find("StartTicker"), std::string::npos) << gdb;
      EXPECT_NE(gdb.find("WriteThroughNull"), std::string::npos) << gdb;
    }
  }
}

// While the notice waits for the operator, SIGTERM and SIGINT reach none of the
// program's handlers: the process ends only when the notice is closed, with 237.
TEST_F(CrashHandlerTest, SigtermAndSigintDuringTheNoticeChangeNothing) {
  // A display, so the guardian runs the notice program: here the stand-in beside
  // the test program, which waits for "close-notice".
  Child child({"signals"}, {"DISPLAY=:0"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists("notice-up") && child.Running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists("notice-up")) << "the notice never showed";
  for (const int signalNumber : {SIGTERM, SIGINT, SIGTERM}) ASSERT_EQ(kill(child.Pid(), signalNumber), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(child.Running()) << "the process ended while the notice was up";
  WriteFile("close-notice", "");
  const ChildResult result = child.Wait();
  EXPECT_EQ(result.exitCode, kCrashExitCode) << "signal " << result.signal;
  EXPECT_EQ(result.out.find("handler ran"), std::string::npos) << result.out;
  const std::vector<fs::path> dumps = Dumps();
  ASSERT_EQ(dumps.size(), 1u) << result.err;
  EXPECT_EQ(result.err, Notice(kName, "./CrashDumps/" + dumps[0].filename().string()));
}

// A Ctrl+C at the terminal reaches the gateway's whole process group while gcore
// writes the core; gcore, in a group of its own, still writes it whole.
TEST_F(CrashHandlerTest, ACtrlCAtTheTerminalWhileTheCoreIsWrittenLeavesTheCoreWhole) {
  Child child({"interrupted"}, {}, -1, true);
  const pid_t group = child.Pid();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Its handler takes the interrupts before the crash, as the gateway's does.
  while (ReadFile("child.out").find("ready") == std::string::npos && child.Running() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  bool written = false;
  while (child.Running() && std::chrono::steady_clock::now() < deadline) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("CrashDumps", ignored)) {
      if (entry.path().filename().string().find(".part") != std::string::npos) written = true;
    }
    kill(-group, SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const ChildResult result = child.Wait();
  EXPECT_TRUE(written) << "the interrupts never met gcore at work";
  EXPECT_EQ(result.exitCode, kCrashExitCode) << "signal " << result.signal << "\n" << result.err;
  const std::vector<fs::path> dumps = Dumps();
  ASSERT_EQ(dumps.size(), 1u) << result.err;
  ExpectCoreFile(dumps[0]);
}

// Without a guardian the crashing thread writes what it can itself.
TEST_F(CrashHandlerTest, WithoutAGuardianTheHandlerWritesTheFallbackDump) {
  const ChildResult child = RunChild("no-guardian");
  EXPECT_EQ(child.exitCode, kCrashExitCode) << "signal " << child.signal;
  const std::vector<fs::path> dumps = Dumps();
  ASSERT_EQ(dumps.size(), 1u) << child.err;
  EXPECT_EQ(child.err, Notice(kName, "./CrashDumps/" + dumps[0].filename().string()));
  EXPECT_EQ(Mode(dumps[0]), 0600u);
  ExpectNamedByCrashTime(dumps[0], kName, child);
  const std::string text = ReadFile(dumps[0]);
  EXPECT_EQ(text.rfind("signal 11 code 1 address 0x0000000000000000 thread ", 0), 0u) << text;
  for (const char* part : {"\nregisters:\n", "\nrip 0x", "\nbacktrace:\n", "\nmemory map:\n"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  EXPECT_NE(text.find(CRASH_TEST_PROGRAM), std::string::npos) << "the map names the program";
}

// A handler cannot run on an overflowed stack: the kernel ends the process with the
// default action, and no dump or notice is made.
TEST_F(CrashHandlerTest, AStackOverflowIsLeftToTheDefaultAction) {
  for (const char* mode : {"overflow", "overflow-thread"}) {
    SCOPED_TRACE(mode);
    const ChildResult child = RunChild(mode);
    EXPECT_EQ(child.signal, SIGSEGV) << "exit code " << child.exitCode;
    EXPECT_EQ(child.err, "");
    EXPECT_TRUE(Dumps().empty());
  }
}

// A file name that long is past what Linux allows: the notice names it, and the line
// after it says that no dump could be written.
TEST_F(CrashHandlerTest, ANameOf300CharactersIsCutTo259) {
  const ChildResult child = RunChild("long-name");
  EXPECT_EQ(child.exitCode, kCrashExitCode) << "signal " << child.signal;
  const std::string name(259, 'n');
  const std::string line =
      "No crash dump was written: the dump could not be written: the file name is too long.\n";
  ASSERT_GT(child.err.size(), line.size()) << child.err;
  EXPECT_EQ(child.err.substr(child.err.size() - line.size()), line);
  const std::string path = NoticedPath(name, child.err.substr(0, child.err.size() - line.size()));
  ASSERT_FALSE(path.empty()) << child.err;
  EXPECT_EQ(path.rfind("./CrashDumps/" + name + "_", 0), 0u) << path;
  ExpectNamedByCrashTime(fs::path(path), name, child);
}

// The guardian holds the program's output too: it must end, and let go of it, when
// the program ends without a crash.
TEST_F(CrashHandlerTest, TheGuardianEndsWithTheProgramAndLetsGoOfItsOutput) {
  int output[2];
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  const ChildResult child = RunChild("exit", output[1]);
  close(output[1]);
  EXPECT_EQ(child.exitCode, 0) << "signal " << child.signal;
  pollfd readable{output[0], POLLIN, 0};
  std::string text;
  char buffer[256];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    if (poll(&readable, 1, 100) <= 0) continue;
    const ssize_t count = read(output[0], buffer, sizeof buffer);
    if (count > 0) text.append(buffer, static_cast<std::size_t>(count));
    ended = count == 0;
  }
  close(output[0]);
  EXPECT_TRUE(ended) << "the output stays open after the program ended";
  EXPECT_EQ(text, "");
}

TEST_F(CrashHandlerTest, ALibraryCannotReplaceTheHandlerButTheProgramCan) {
  const ChildResult child = RunChild("guard");
  EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
  EXPECT_EQ(child.out.find("FAIL"), std::string::npos) << child.out;
}

}  // namespace
