#include "tests/support/PostgresServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kBinaries = "/usr/lib/postgresql/15/bin";
constexpr const char* kAdminUser = "tarven_admin";
constexpr const char* kAdminPassword = "admin-pw-for-tests";

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string Binary(const char* name) { return Quoted((kBinaries / name).string()); }

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The server's program as pg_ctl starts it: it notes its process id (kept by the
// exec) before it becomes the server, and does not start once the watcher has begun
// its clean-up. Together with the watcher's order (mark, then read the id) a server
// is either found by its id or never starts.
constexpr const char* kLaunchScript =
    "#!/bin/sh\n"
    "folder=$(dirname \"$0\")\n"
    "echo $$ > \"$folder/postmaster.launch\" || exit 1\n"
    "[ -e \"$folder/stopping\" ] && exit 1\n"
    "exec \"$(cat \"$folder/postgres.path\")\" \"$@\"\n";

// The watcher: waits for the end of file on fd 3 (every write end closed: Stop(), or
// the test program's end), stops the server started from the folder ($1) with the
// signal of an immediate shutdown (what `pg_ctl stop -m immediate` sends; the pid file
// pg_ctl reads may not exist yet), then with SIGKILL, and removes the folder. Its
// fd 4 closes when it ends.
constexpr const char* kWatcherScript =
    "folder=$1\n"
    "cat <&3 >/dev/null\n"
    ": > \"$folder/stopping\"\n"
    "ours() { tr '\\000' '\\n' < \"/proc/$1/cmdline\" 2>/dev/null | grep -qxF -- \"$folder/data\"; }\n"
    "gone() { n=0; while ours \"$1\" && [ $n -lt 100 ]; do sleep 0.05; n=$((n+1)); done; ! ours \"$1\"; }\n"
    "pid=$(cat \"$folder/postmaster.launch\" 2>/dev/null)\n"
    "if [ -n \"$pid\" ] && ours \"$pid\"; then\n"
    "  kill -QUIT \"$pid\" 2>/dev/null\n"
    "  gone \"$pid\" || { kill -KILL \"$pid\" 2>/dev/null; gone \"$pid\"; }\n"
    "fi\n"
    "rm -rf -- \"$folder\"\n";

}  // namespace

PostgresServer::~PostgresServer() { Stop(); }

PostgresServer& PostgresServer::Shared() {
  static PostgresServer server;
  static const bool started = [] {
    if (!BinariesMissing()) server.Start();
    return true;
  }();
  (void)started;
  return server;
}

bool PostgresServer::BinariesMissing() {
  for (const char* name : {"initdb", "pg_ctl", "postgres", "psql"}) {
    if (!fs::exists(kBinaries / name)) return true;
  }
  return false;
}

std::uint16_t PostgresServer::FreeLoopbackPort() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  std::uint16_t port = 0;
  if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(socket);
  return port;
}

bool PostgresServer::RunAsServerOwner(const std::string& command, const std::string& what) {
  // The server refuses to run as root: it belongs to the postgres user then.
  const std::string prefix = geteuid() == 0 ? "runuser -u postgres -- " : "";
  const fs::path log = folder_ / "command.log";
  const std::string line = prefix + command + " >" + Quoted(log.string()) + " 2>&1";
  if (std::system(line.c_str()) == 0) return true;
  problem_ = what + " failed: " + ReadAll(log);
  return false;
}

bool PostgresServer::Start() {
  if (running_) return true;
  if (BinariesMissing()) {
    problem_ = "the PostgreSQL 15 server binaries are not installed under " + kBinaries.string();
    return false;
  }
  // A port found free can be taken before the server binds it: try a few. A server
  // that did not come up in time is not a port race: no second try.
  for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
    if (StartOnce()) {
      problem_.clear();
      return true;
    }
    Stop();
    if (problem_.find("did not come up within") != std::string::npos) break;
  }
  return false;
}

bool PostgresServer::StartWatcher() {
  int stop[2];
  int done[2];
  if (pipe2(stop, O_CLOEXEC) != 0) return false;
  if (pipe2(done, O_CLOEXEC) != 0) {
    close(stop[0]);
    close(stop[1]);
    return false;
  }
  // Everything the children use is made before the fork: they only call what is
  // safe in the child of a program with threads.
  const std::string folder = folder_.string();
  std::vector<char*> arguments = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                                  const_cast<char*>(kWatcherScript),
                                  const_cast<char*>("tarven-pg-watcher"),
                                  const_cast<char*>(folder.c_str()), nullptr};
  const pid_t child = fork();
  if (child == 0) {
    // A session of its own, and a grandchild of the test program: a kill of the
    // program's process group or process tree does not reach it.
    setsid();
    if (fork() != 0) _exit(0);
    const int stopEnd = fcntl(stop[0], F_DUPFD, 10);
    const int doneEnd = fcntl(done[1], F_DUPFD, 10);
    const int nothing = open("/dev/null", O_RDWR);
    if (stopEnd < 0 || doneEnd < 0 || nothing < 0) _exit(1);
    dup2(nothing, 0);
    dup2(nothing, 1);
    dup2(nothing, 2);
    dup2(stopEnd, 3);
    dup2(doneEnd, 4);
    close_range(5, ~0U, 0);
    execv("/bin/sh", arguments.data());
    _exit(1);
  }
  close(stop[0]);
  close(done[1]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    close(stop[1]);
    close(done[0]);
    return false;
  }
  watcherPipe_ = stop[1];
  watcherDone_ = done[0];
  return true;
}

void PostgresServer::EndWatcher() {
  if (watcherPipe_ < 0) return;
  close(watcherPipe_);
  watcherPipe_ = -1;
  // The watcher's own waits are bounded (about ten seconds); this one is a fence.
  pollfd end{watcherDone_, POLLIN, 0};
  char byte;
  for (int waited = 0; waited < 60000;) {
    const int ready = poll(&end, 1, 100);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && read(watcherDone_, &byte, 1) <= 0) break;
    if (ready == 0) waited += 100;
  }
  close(watcherDone_);
  watcherDone_ = -1;
}

bool PostgresServer::StartOnce() {
  const fs::path parent = parent_.empty() ? fs::temp_directory_path() : parent_;
  std::string pattern = (parent / "tarven-pg-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    problem_ = "mkdtemp failed";
    return false;
  }
  folder_ = pattern;
  if (!StartWatcher()) {
    problem_ = "the watcher process could not be started";
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    folder_.clear();
    return false;
  }
  port_ = FreeLoopbackPort();
  const fs::path passwordFile = folder_ / "password";
  std::ofstream(passwordFile) << kAdminPassword << "\n";
  const fs::path launch = folder_ / "postgres.sh";
  std::ofstream(launch) << kLaunchScript;
  std::ofstream(folder_ / "postgres.path") << (kBinaries / "postgres").string() << "\n";
  chmod(launch.c_str(), 0755);
  if (geteuid() == 0 &&
      std::system(("chown -R postgres:postgres " + Quoted(folder_.string())).c_str()) != 0) {
    problem_ = "chown of the server folder to postgres failed";
    return false;
  }
  const std::string data = Quoted((folder_ / "data").string());
  if (!RunAsServerOwner(Binary("initdb") + " -D " + data + " -U " + kAdminUser +
                            " --pwfile=" + Quoted(passwordFile.string()) +
                            " -A scram-sha-256 -E UTF8 --locale=C --no-sync",
                        "initdb")) {
    return false;
  }
  std::string options = "-p " + std::to_string(port_) + " -k " + folder_.string() +
                        " -c listen_addresses=127.0.0.1 -c fsync=off";
  if (neverReady_) {
    // An archive recovery whose first fetch from the archive does not return.
    std::ofstream(folder_ / "data" / "recovery.signal").flush();
    options += " -c restore_command='sleep 600'";
  }
  if (!RunAsServerOwner(Binary("pg_ctl") + " -D " + data + " -p " + Quoted(launch.string()) +
                            " -o " + Quoted(options) + " -l " +
                            Quoted((folder_ / "server.log").string()) + " -w -t " +
                            std::to_string(startWaitSeconds_) + " start",
                        "pg_ctl start")) {
    // pg_ctl gave up waiting: the server may still be coming up. Stop() stops it.
    if (problem_.find("did not start in time") != std::string::npos) {
      problem_ = "the PostgreSQL server did not come up within " +
                 std::to_string(startWaitSeconds_) +
                 " s (it is stopped and its folder removed); " + problem_;
    }
    problem_ += ReadAll(folder_ / "server.log");
    return false;
  }
  running_ = true;
  const std::string setup = "CREATE ROLE " + User() + " LOGIN PASSWORD '" + Password() +
                            "';\nCREATE DATABASE " + Database() + " OWNER " + User() + ";\n";
  return RunSql(setup, "postgres");
}

bool PostgresServer::RunSql(const std::string& sql, const std::string& database) const {
  if (!running_) return false;
  static int counter = 0;
  const fs::path script = folder_ / ("script" + std::to_string(counter++) + ".sql");
  std::ofstream(script) << sql;
  const fs::path log = folder_ / "psql.log";
  const std::string command =
      "PGPASSWORD=" + Quoted(kAdminPassword) + " " + Binary("psql") +
      " -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p " + std::to_string(port_) + " -U " + kAdminUser +
      " -d " + Quoted(database.empty() ? Database() : database) + " -f " +
      Quoted(script.string()) + " >" + Quoted(log.string()) + " 2>&1";
  const bool ok = std::system(command.c_str()) == 0;
  std::error_code ignored;
  fs::remove(script, ignored);
  return ok;
}

void PostgresServer::Stop() {
  if (folder_.empty()) return;
  // Whether it runs, still starts or never started: the watcher stops what there is.
  running_ = false;
  EndWatcher();
  folder_.clear();
}
