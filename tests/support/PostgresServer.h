// PostgresServer: a real PostgreSQL server for the database tests, made fresh in a
// temporary folder (initdb with scram-sha-256 logons, owned by the `postgres` user
// when the tests run as root), listening on a free loopback port, with one database
// and one login user; stopped and removed when the object goes. Shared() gives the
// one server of a test program, started on first use. Used from the test thread.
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

 private:
  bool RunAsServerOwner(const std::string& command, const std::string& what);
  bool StartOnce();

  std::filesystem::path folder_;
  std::uint16_t port_ = 0;
  bool running_ = false;
  std::string problem_;
};
