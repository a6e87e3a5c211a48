// OdbcSession: the gateway's access to its databases through the ODBC driver
// manager. An OdbcConnection owns its environment and connection handles and is
// opened with a full connect string; an OdbcStatement runs one prepared query with
// bound text parameters and hands back its rows as nullable text. Every failing call
// keeps the driver's diagnostic (SQLSTATE, native code, message), which the caller
// reports. A connection and its statements are used by one thread at a
// time; different connections may be used on different threads.
//
// Drivers differ in how they read a connect string (the SQLite driver knows no
// braces), so text from outside goes through ConnectDataSource, never into one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the driver (or the driver manager) said about the last failure.
struct OdbcDiagnostic {
  std::string sqlState;     // five characters, e.g. "08001"; empty when none was given
  std::int32_t nativeCode = 0;
  std::string message;      // the driver's text, as it gave it
};

// One column value: nothing for SQL NULL.
using OdbcValue = std::optional<std::string>;
using OdbcRow = std::vector<OdbcValue>;

class OdbcConnection {
 public:
  struct Options {
    bool readOnly = true;
    std::uint32_t loginTimeoutSeconds = 15;  // 0: the driver's own
  };

  OdbcConnection();
  ~OdbcConnection();
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  // Connects with the connect string (which may hold a password: it is neither kept
  // nor logged), without any dialog. False with Diagnostic() on failure; a
  // connection that is open already is closed first.
  bool Connect(const std::string& connectString, const Options& options);
  // Connects to a configured data source with a user and password, passed apart, so
  // no character of theirs can change what is connected to. Otherwise as Connect.
  bool ConnectDataSource(const std::string& dataSource, const std::string& user,
                         const std::string& password, const Options& options);
  // Disconnects when open; safe to call at any time.
  void Disconnect();
  bool IsOpen() const;

  // The query time-out of every statement made on this connection from now on
  // (seconds, 0 for none).
  void SetQueryTimeout(std::uint32_t seconds) { queryTimeoutSeconds_ = seconds; }
  std::uint32_t QueryTimeout() const { return queryTimeoutSeconds_; }

  const OdbcDiagnostic& Diagnostic() const { return diagnostic_; }

 private:
  friend class OdbcStatement;
  struct Handles;

  // Allocates the handles and sets the options before a connect.
  bool Prepare(const Options& options);
  bool Connected(short result);

  std::unique_ptr<Handles> handles_;
  std::uint32_t queryTimeoutSeconds_ = 0;
  OdbcDiagnostic diagnostic_;
};

class OdbcStatement {
 public:
  enum class FetchResult { Row, End, Failed };

  // A statement on an open connection; it must not outlive the connection.
  explicit OdbcStatement(OdbcConnection& connection);
  ~OdbcStatement();
  OdbcStatement(const OdbcStatement&) = delete;
  OdbcStatement& operator=(const OdbcStatement&) = delete;

  // Prepares the query, applies the connection's query time-out, binds each
  // parameter as input text (markers `?` in order) and executes. False with
  // Diagnostic() on failure.
  bool Execute(std::string_view sql, const std::vector<std::string>& textParameters);
  // Runs a procedure call of the form "{? = CALL name(?, ...)}": the first marker is
  // bound as the integer return value, the others as input text in order. Any rows
  // the call gives are read past, so the return value is set once it returns true.
  bool ExecuteCall(std::string_view sql, const std::vector<std::string>& textParameters,
                   std::int32_t& returnValue);
  // Moves to the next row and reads every column of it as text.
  FetchResult Fetch(OdbcRow& row);
  // Ends the result set; the statement may be executed again.
  void Close();

  const OdbcDiagnostic& Diagnostic() const { return diagnostic_; }

 private:
  struct Handle;

  // Execute and ExecuteCall: with a return value, marker 1 is its output parameter.
  bool Run(std::string_view sql, const std::vector<std::string>& textParameters,
           std::int32_t* returnValue);

  OdbcConnection& connection_;
  std::unique_ptr<Handle> handle_;
  std::vector<std::string> parameters_;  // bound buffers: they live until the next Execute
  OdbcDiagnostic diagnostic_;
};
