// PostgresServer: a real PostgreSQL server for the database tests, made fresh in a
// temporary folder (initdb with scram-sha-256 logons, owned by the `postgres` user
// when the tests run as root), listening on a free loopback port, with one database
// and one login user; stopped and removed when the object goes. Shared() gives the
// one server of a test program, started on first use. Used from the test thread.
//
// A watcher process, made with the folder and detached from the test program,
// stops the server and removes the folder once the program ends, however it ends
// (a time-out kill, an abort, a signal), and also when Stop() asks; it finds the
// server by the process id the server noted before it started, so a server that
// pg_ctl gave up waiting for is stopped too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class PostgresServer {
 public:
  PostgresServer() = default;
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // The server of this test program, started on the first call.
  static PostgresServer& Shared();
  // True when the server binaries are not installed: the one reason to skip.
  static bool BinariesMissing();
  // A loopback TCP port that nothing listened on a moment ago.
  static std::uint16_t FreeLoopbackPort();

  // Makes and starts the server with its database and user; false with Problem().
  bool Start();
  // Stops the server and removes its folder.
  void Stop();
  bool Running() const { return running_; }
  const std::string& Problem() const { return problem_; }

  std::uint16_t Port() const { return port_; }
  std::string Host() const { return "127.0.0.1"; }
  std::string Database() const { return "tarven"; }
  std::string User() const { return "tarven_user"; }
  // Holds a `;` and a `}`, so a connect string that does not quote it fails.
  std::string Password() const { return "se;cr}et=pw"; }

  // Runs SQL as the superuser on the given database (default: Database()).
  bool RunSql(const std::string& sql, const std::string& database = {}) const;

  // For the harness's own tests, before Start(): how long pg_ctl waits for the server
  // to come up (default 60 s); a server that never comes up (its start waits on a
  // recovery that does not end); and the folder the server's
  // folder is made in (default: the temporary directory).
  void SetStartWaitSeconds(int seconds) { startWaitSeconds_ = seconds; }
  void SetNeverReady() { neverReady_ = true; }
  void SetParentFolder(const std::filesystem::path& parent) { parent_ = parent; }
  // The server's folder while it exists; empty after Stop().
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  bool RunAsServerOwner(const std::string& command, const std::string& what);
  bool StartOnce();
  bool StartWatcher();
  // Lets the watcher stop the server and remove the folder, and waits until it has.
  void EndWatcher();

  std::filesystem::path parent_;
  std::filesystem::path folder_;
  std::uint16_t port_ = 0;
  int startWaitSeconds_ = 60;
  bool neverReady_ = false;
  bool running_ = false;
  std::string problem_;
  int watcherPipe_ = -1;  // write end: its end of file starts the watcher's clean-up
  int watcherDone_ = -1;  // read end: end of file once the watcher has finished
};
