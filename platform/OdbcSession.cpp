/*
 * Runs SQL through ODBC handles and hands the results back as text. A connection is prepared and
 * then opened, a statement takes its handle from that open connection, and rows are fetched one at
 * a time until the end. A procedure call differs: its results are read through and its handle is
 * freed before it returns, so it leaves no rows to fetch. Failures leave a diagnostic in the
 * object that failed, taken from the driver before the handle holding it is freed.
 */
#include "platform/OdbcSession.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>

namespace {

// SQL_NO_DATA does not count as success here, so callers for which it is a normal outcome test for
// it themselves.
bool Ok(SQLRETURN result) { return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO; }

// The first diagnostic record of a handle; an empty diagnostic when it has none.
OdbcDiagnostic ReadDiagnostic(SQLSMALLINT type, SQLHANDLE handle, std::string_view fallback) {
  OdbcDiagnostic diagnostic;
  if (handle != SQL_NULL_HANDLE) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::string message(1024, '\0');
    SQLSMALLINT length = 0;
    SQLRETURN result = SQLGetDiagRec(type, handle, 1, state, &native,
                                     reinterpret_cast<SQLCHAR*>(message.data()),
                                     static_cast<SQLSMALLINT>(message.size()), &length);
    // The reported length leaves out the terminator. A message of 1024 characters therefore does
    // not fit the 1024-byte buffer, and the record is read again into 1025 bytes.
    if (Ok(result) && length >= static_cast<SQLSMALLINT>(message.size())) {
      message.assign(static_cast<std::size_t>(length) + 1, '\0');
      result = SQLGetDiagRec(type, handle, 1, state, &native,
                             reinterpret_cast<SQLCHAR*>(message.data()),
                             static_cast<SQLSMALLINT>(message.size()), &length);
    }
    if (Ok(result)) {
      diagnostic.sqlState = reinterpret_cast<const char*>(state);
      diagnostic.nativeCode = native;
      message.resize(std::min<std::size_t>(static_cast<std::size_t>(length), message.size()));
      diagnostic.message = std::move(message);
    }
  }
  // The fallback also replaces an empty driver message; the SQL state and native code, if read,
  // are kept.
  if (diagnostic.message.empty()) diagnostic.message = std::string(fallback);
  return diagnostic;
}

}  // namespace

// ---------------------------------------------------------------------------------

struct OdbcConnection::Handles {
  // Kept across reconnects; only the connection handle is replaced.
  SQLHENV environment = SQL_NULL_HENV;
  SQLHDBC connection = SQL_NULL_HDBC;
  bool connected = false;

  // ODBC refuses to free a handle that is still connected, so the disconnect comes first. The
  // fields are reset so that a second call does nothing.
  void FreeConnection() {
    if (connected) SQLDisconnect(connection);
    connected = false;
    if (connection != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, connection);
    connection = SQL_NULL_HDBC;
  }
  ~Handles() {
    // The environment cannot be freed while a connection handle is allocated in it.
    FreeConnection();
    if (environment != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, environment);
  }
};

OdbcConnection::OdbcConnection() : handles_(std::make_unique<Handles>()) {}

OdbcConnection::~OdbcConnection() = default;

bool OdbcConnection::Prepare(const Options& options) {
  // The old connection is gone even when the steps below fail.
  Disconnect();
  diagnostic_ = {};
  if (handles_->environment == SQL_NULL_HENV) {
    if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handles_->environment))) {
      handles_->environment = SQL_NULL_HENV;
      diagnostic_.message = "The ODBC environment could not be allocated.";
      return false;
    }
    // The version must be declared before a connection handle is allocated; the driver manager
    // rejects the allocation otherwise.
    SQLSetEnvAttr(handles_->environment, SQL_ATTR_ODBC_VERSION,
                  reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(SQL_OV_ODBC3)), 0);
  }
  if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, handles_->environment, &handles_->connection))) {
    handles_->connection = SQL_NULL_HDBC;
    diagnostic_ = ReadDiagnostic(SQL_HANDLE_ENV, handles_->environment,
                                 "The ODBC connection could not be allocated.");
    return false;
  }
  // Both are requests to the driver: one that cannot honour them still connects.
  if (options.loginTimeoutSeconds > 0) {
    // Integer attributes travel in the pointer argument itself, not behind it. Zero or less leaves
    // the driver's own time-out in force.
    SQLSetConnectAttr(handles_->connection, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(
                          static_cast<std::uintptr_t>(options.loginTimeoutSeconds)),
                      0);
  }
  if (options.readOnly) {
    SQLSetConnectAttr(handles_->connection, SQL_ATTR_ACCESS_MODE,
                      reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(SQL_MODE_READ_ONLY)),
                      0);
  }
  return true;
}

// Both ways of connecting end here. The diagnostic belongs to the connection handle, so it is read
// before that handle is freed.
bool OdbcConnection::Connected(short result) {
  if (!Ok(result)) {
    diagnostic_ = ReadDiagnostic(SQL_HANDLE_DBC, handles_->connection, "The connection failed.");
    handles_->FreeConnection();
    return false;
  }
  handles_->connected = true;
  return true;
}

bool OdbcConnection::Connect(const std::string& connectString, const Options& options) {
  if (!Prepare(options)) return false;
  // With no prompting and no window, the connect string must hold everything the driver needs. The
  // cast only satisfies the signature, which takes non-const text.
  return Connected(SQLDriverConnect(
      handles_->connection, nullptr,
      reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectString.c_str())), SQL_NTS, nullptr, 0,
      nullptr, SQL_DRIVER_NOPROMPT));
}

bool OdbcConnection::ConnectDataSource(const std::string& dataSource, const std::string& user,
                                       const std::string& password, const Options& options) {
  if (!Prepare(options)) return false;
  auto text = [](const std::string& value) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(value.c_str()));
  };
  return Connected(SQLConnect(handles_->connection, text(dataSource), SQL_NTS, text(user),
                              SQL_NTS, text(password), SQL_NTS));
}

void OdbcConnection::Disconnect() { handles_->FreeConnection(); }

bool OdbcConnection::IsOpen() const { return handles_->connected; }

// ---------------------------------------------------------------------------------

struct OdbcStatement::Handle {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  SQLSMALLINT columns = 0;
  // The driver keeps the addresses of these lengths and of the return value from binding until
  // execution, so they live here and not on the stack.
  std::vector<SQLLEN> parameterLengths;
  SQLINTEGER returnValue = 0;
  SQLLEN returnValueLength = 0;

  void Free() {
    if (statement != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, statement);
    statement = SQL_NULL_HSTMT;
    columns = 0;
  }
  ~Handle() { Free(); }
};

OdbcStatement::OdbcStatement(OdbcConnection& connection)
    : connection_(connection), handle_(std::make_unique<Handle>()) {}

OdbcStatement::~OdbcStatement() = default;

bool OdbcStatement::Execute(std::string_view sql, const std::vector<std::string>& textParameters) {
  return Run(sql, textParameters, nullptr);
}

bool OdbcStatement::ExecuteCall(std::string_view sql,
                                const std::vector<std::string>& textParameters,
                                std::int32_t& returnValue) {
  return Run(sql, textParameters, &returnValue);
}

// Frees the previous statement first, so rows not yet fetched from it are lost. With a null
// `returnValue` the query is prepared and its handle stays open for Fetch; otherwise the call is
// executed directly and its handle is freed at the end.
bool OdbcStatement::Run(std::string_view sql, const std::vector<std::string>& textParameters,
                        std::int32_t* returnValue) {
  handle_->Free();
  diagnostic_ = {};
  if (!connection_.IsOpen()) {
    diagnostic_.message = "The connection is not open.";
    return false;
  }
  if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, connection_.handles_->connection, &handle_->statement))) {
    handle_->statement = SQL_NULL_HSTMT;
    diagnostic_ = ReadDiagnostic(SQL_HANDLE_DBC, connection_.handles_->connection,
                                 "The statement could not be allocated.");
    return false;
  }
  SQLHSTMT statement = handle_->statement;
  // Reading the diagnostic must precede the free, which would discard it.
  auto fail = [&](std::string_view fallback) {
    diagnostic_ = ReadDiagnostic(SQL_HANDLE_STMT, statement, fallback);
    handle_->Free();
    return false;
  };
  // A driver without query time-outs runs the query without one.
  if (connection_.QueryTimeout() > 0) {
    SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(connection_.QueryTimeout())),
                   0);
  }
  // A string_view need not end in a zero, but SQL_NTS tells the driver to look for one, hence the
  // copy.
  const std::string text(sql);
  SQLCHAR* const query = reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
  // A call runs directly: a driver may not prepare a procedure call with its markers.
  const bool direct = returnValue != nullptr;
  if (!direct && !Ok(SQLPrepare(statement, query, SQL_NTS))) {
    return fail("The query could not be prepared.");
  }
  // Markers count from 1, and a call's return value takes the first. Two texts thus bind to
  // markers 2 and 3 in a call, and to 1 and 2 in a query.
  const SQLUSMALLINT firstText = returnValue != nullptr ? 2 : 1;
  if (returnValue != nullptr) {
    handle_->returnValue = 0;
    handle_->returnValueLength = 0;
    if (!Ok(SQLBindParameter(statement, 1, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                             &handle_->returnValue, 0, &handle_->returnValueLength))) {
      return fail("The return value could not be bound.");
    }
  }
  // Binding stores pointers into these strings, so they are copied into the member, and both
  // vectors get their final size before the loop takes addresses.
  parameters_ = textParameters;
  handle_->parameterLengths.assign(parameters_.size(), 0);
  for (std::size_t i = 0; i < parameters_.size(); ++i) {
    std::string& value = parameters_[i];
    handle_->parameterLengths[i] = static_cast<SQLLEN>(value.size());
    // For "abc" the column size is 3, the buffer 4 with its terminator, and the length 3. An empty
    // text declares size 1, since a VARCHAR of size 0 may be refused.
    const SQLRETURN bound = SQLBindParameter(
        statement, static_cast<SQLUSMALLINT>(i + firstText), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
        value.empty() ? 1 : value.size(), 0, value.data(), static_cast<SQLLEN>(value.size() + 1),
        &handle_->parameterLengths[i]);
    if (!Ok(bound)) return fail("A parameter could not be bound.");
  }
  const SQLRETURN executed = direct ? SQLExecDirect(statement, query, SQL_NTS) : SQLExecute(statement);
  // SQL_NO_DATA is what an update or delete that touched no row returns, so it is not a failure.
  if (!Ok(executed) && executed != SQL_NO_DATA) return fail("The query failed.");
  if (returnValue == nullptr) {
    // A statement without a result set gives 0 columns, which Fetch reports as the end.
    if (!Ok(SQLNumResultCols(statement, &handle_->columns))) return fail("The query failed.");
    return true;
  }
  // Some drivers fill output parameters only once every result of the call is read.
  SQLRETURN more = SQL_SUCCESS;
  while (Ok(more)) more = SQLMoreResults(statement);
  // The loop stops at the first result that is not a success; only SQL_NO_DATA means that all were
  // read.
  if (more != SQL_NO_DATA) return fail("The call failed.");
  // The driver reports no error for a null return value, so the diagnostic is written here. The
  // caller's variable is left unchanged, as on every other failure.
  if (handle_->returnValueLength == SQL_NULL_DATA) {
    diagnostic_ = {};
    diagnostic_.message = "The call gave no return value.";
    handle_->Free();
    return false;
  }
  *returnValue = handle_->returnValue;
  handle_->Free();
  return true;
}

OdbcStatement::FetchResult OdbcStatement::Fetch(OdbcRow& row) {
  row.clear();
  SQLHSTMT statement = handle_->statement;
  // No handle means nothing was executed or it was closed, which is an error; an open statement
  // without columns is simply at its end.
  if (statement == SQL_NULL_HSTMT || handle_->columns <= 0) {
    if (statement == SQL_NULL_HSTMT) {
      diagnostic_ = {};
      diagnostic_.message = "No query is running.";
      return FetchResult::Failed;
    }
    return FetchResult::End;
  }
  const SQLRETURN fetched = SQLFetch(statement);
  if (fetched == SQL_NO_DATA) return FetchResult::End;
  if (!Ok(fetched)) {
    diagnostic_ = ReadDiagnostic(SQL_HANDLE_STMT, statement, "The row could not be fetched.");
    return FetchResult::Failed;
  }
  // Columns are read from left to right, the order that drivers may insist on for SQLGetData.
  for (SQLSMALLINT column = 1; column <= handle_->columns; ++column) {
    std::string value;
    bool isNull = false;
    char buffer[512];
    for (;;) {
      SQLLEN indicator = 0;
      const SQLRETURN got =
          SQLGetData(statement, static_cast<SQLUSMALLINT>(column), SQL_C_CHAR, buffer,
                     sizeof buffer, &indicator);
      if (got == SQL_NO_DATA) break;
      if (!Ok(got)) {
        diagnostic_ = ReadDiagnostic(SQL_HANDLE_STMT, statement, "A column could not be read.");
        // A failure midway leaves no partial row with the caller.
        row.clear();
        return FetchResult::Failed;
      }
      if (indicator == SQL_NULL_DATA) {
        isNull = true;
        break;
      }
      // A longer value comes in parts; each but the last fills the buffer.
      const std::size_t room = sizeof buffer - 1;
      // The indicator is the length left before this read, or SQL_NO_TOTAL when unknown. A value
      // of 1200 characters reports 1200, 689 and 178, and arrives as 511, 511 and 178. Testing the
      // length too keeps an unrelated warning from being taken for a cut value.
      const bool more = got == SQL_SUCCESS_WITH_INFO &&
                        (indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(room));
      const std::size_t part = more ? room : static_cast<std::size_t>(indicator);
      value.append(buffer, std::min(part, room));
      if (!more) break;
    }
    // A database null becomes a default OdbcValue, while an empty text is stored as a string.
    row.push_back(isNull ? OdbcValue{} : OdbcValue{std::move(value)});
  }
  return FetchResult::Row;
}

void OdbcStatement::Close() { handle_->Free(); }
