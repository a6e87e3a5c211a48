#include "tests/support/PostgresServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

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
  // A port found free can be taken before the server binds it: try a few.
  for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
    if (StartOnce()) {
      problem_.clear();
      return true;
    }
    Stop();
  }
  return false;
}

bool PostgresServer::StartOnce() {
  std::string pattern = (fs::temp_directory_path() / "tarven-pg-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    problem_ = "mkdtemp failed";
    return false;
  }
  folder_ = pattern;
  port_ = FreeLoopbackPort();
  const fs::path passwordFile = folder_ / "password";
  std::ofstream(passwordFile) << kAdminPassword << "\n";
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
  const std::string options = "-p " + std::to_string(port_) + " -k " + folder_.string() +
                              " -c listen_addresses=127.0.0.1 -c fsync=off";
  if (!RunAsServerOwner(Binary("pg_ctl") + " -D " + data + " -o " + Quoted(options) + " -l " +
                            Quoted((folder_ / "server.log").string()) + " -w -t 60 start",
                        "pg_ctl start")) {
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
  if (running_) {
    RunAsServerOwner(Binary("pg_ctl") + " -D " + Quoted((folder_ / "data").string()) +
                         " -m immediate -w stop",
                     "pg_ctl stop");
    running_ = false;
  }
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
  folder_.clear();
}
