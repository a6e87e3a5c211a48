// The PostgreSQL harness leaves no server and no folder behind: not when the test
// program is killed, and not when pg_ctl stops waiting for a server that still
// comes up.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/PostgresServer.h"
#include "tests/support/TestSite.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A temporary folder of the test's own, removed afterwards; open to the server's
// owner, as the temporary directory is.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "tarven-pgtest-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// The processes that work in the folder or name it: every process of a server works
// in its data folder (a removed one included), and the watcher names the folder.
std::vector<pid_t> ProcessesUnder(const fs::path& folder) {
  std::vector<pid_t> found;
  const std::string prefix = folder.string() + "/";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    const std::string cwd = fs::read_symlink(entry.path() / "cwd", unreadable).string() + "/";
    const std::string command = ReadFile(entry.path() / "cmdline");
    if ((!unreadable && cwd.rfind(prefix, 0) == 0) || command.find(prefix) != std::string::npos) {
      found.push_back(std::stoi(name));
    }
  }
  return found;
}

bool Listening(std::uint16_t port) {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool connected = connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(socket);
  return connected;
}

std::string Leftovers(const fs::path& parent, std::uint16_t port) {
  std::string text = "processes: " + testing::PrintToString(ProcessesUnder(parent)) + ", files:";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(parent, error)) text += " " + entry.path().string();
  return text + (Listening(port) ? ", the port listening" : "");
}

bool NothingLeft(const fs::path& parent, std::uint16_t port) {
  std::error_code error;
  return ProcessesUnder(parent).empty() && fs::is_empty(parent, error) && !error &&
         !Listening(port);
}

template <class Predicate>
bool WaitFor(Predicate predicate, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// One line from the pipe, waiting at most the time-out; empty on its end or time-out.
std::string ReadLine(int pipe, std::chrono::milliseconds timeout) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{pipe, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char c;
    if (read(pipe, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return {};
}

TEST(PostgresServerTest, ServerOfAKilledProgramIsStoppedAndItsFolderRemoved) {
  if (PostgresServer::BinariesMissing()) GTEST_SKIP() << "PostgreSQL 15 is not installed";
  for (const int signal : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    TemporaryFolder parent;
    ASSERT_FALSE(parent.Path().empty());
    int report[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    // The child stands for a test program: it starts a server, says where, and waits
    // to be killed, so no destructor of its runs.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(report[0]);
      PostgresServer server;
      server.SetParentFolder(parent.Path());
      const std::string line = (server.Start() ? std::to_string(server.Port()) : "0") + "\n";
      if (write(report[1], line.data(), line.size()) < 0) _exit(1);
      for (;;) pause();
    }
    close(report[1]);
    const std::string answer = ReadLine(report[0], 90s);
    close(report[0]);
    const int port = answer.empty() ? 0 : std::stoi(answer);
    if (port == 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      FAIL() << "the child's server did not start";
    }
    EXPECT_TRUE(Listening(static_cast<std::uint16_t>(port)));
    EXPECT_FALSE(ProcessesUnder(parent.Path()).empty());

    ASSERT_EQ(kill(child, signal), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    EXPECT_TRUE(WaitFor([&] { return NothingLeft(parent.Path(), static_cast<std::uint16_t>(port)); },
                        10s))
        << Leftovers(parent.Path(), static_cast<std::uint16_t>(port));
  }
}

// pg_ctl gives up waiting while the server still comes up (it never will): the start
// fails with a clear reason, and the server is stopped and its folder removed.
TEST(PostgresServerTest, ServerThatPgCtlGaveUpOnIsStoppedAndItsFolderRemoved) {
  if (PostgresServer::BinariesMissing()) GTEST_SKIP() << "PostgreSQL 15 is not installed";
  TemporaryFolder parent;
  ASSERT_FALSE(parent.Path().empty());
  PostgresServer server;
  server.SetParentFolder(parent.Path());
  server.SetStartWaitSeconds(1);
  server.SetNeverReady();
  EXPECT_FALSE(server.Start());
  EXPECT_FALSE(server.Running());
  EXPECT_EQ(server.Problem().rfind("the PostgreSQL server did not come up within 1 s", 0), 0u)
      << server.Problem();
  EXPECT_TRUE(server.Folder().empty());
  // The failed start waited for the clean-up: nothing is left at once.
  EXPECT_TRUE(NothingLeft(parent.Path(), server.Port())) << Leftovers(parent.Path(), server.Port());
}

}  // namespace
