// The database checks over real ODBC: the SQLite driver for the recovery-instance
// rows, a PostgreSQL server for the logons, and real POSIX queues for the probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/CDBHandler.h"
#include "foundation/BoundedText.h"
#include "platform/OdbcSession.h"
#include "platform/PosixQueue.h"
#include "tests/support/LogSite.h"
#include "tests/support/OdbcDataSources.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestQueue.h"

namespace fs = std::filesystem;

namespace {

// Status lines as the moderator and the application hub would receive them.
class RecordingDisplay : public CDBHandlerDisplay {
 public:
  void DisplayStatusString(const std::string& text, std::int32_t statusType) override {
    EXPECT_EQ(statusType, -1);
    lines.push_back(text);
  }
  void DisplayStatusStringInListView(const std::string& text, std::int32_t logFlag,
                                     std::int32_t statusType) override {
    EXPECT_EQ(logFlag, 1);
    EXPECT_EQ(statusType, -1);
    lines.push_back(text);
  }
  std::vector<std::string> lines;
};

bool AnyContains(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

DatabaseInformation Logon(const std::string& dsn, const std::string& user,
                          const std::string& password) {
  DatabaseInformation logon;
  logon.retainPasswordState = 1;
  CopyBoundedText(logon.databaseType, "LIVE");
  CopyBoundedText(logon.dsn, dsn);
  CopyBoundedText(logon.userId, user);
  CopyBoundedText(logon.password, password);
  return logon;
}

bool QueueExists(const TestQueue& queue) { return queue.MessagesIn() >= 0; }

// One of the handler's error lines without its time: every one has the code -10000
// ("Error code pending.") and no system error.
std::string HandlerLine(const std::string& function, const std::string& severity,
                        const std::string& message) {
  return "Error code pending. |  | CDBHandler | " + function + " | " + severity + " | " +
         AsLogged(message);
}

std::vector<std::string> WithoutTimes(const std::vector<std::string>& lines) {
  std::vector<std::string> rest;
  for (const std::string& line : lines) rest.push_back(line.substr(line.find(" | ") + 3));
  return rest;
}

void CreateQueue(const TestQueue& queue, int messages) {
  PosixQueue created;
  ASSERT_EQ(created.Create(queue.PosixName(), PosixQueue::Access::Send), 0);
  for (int i = 0; i < messages; ++i) ASSERT_EQ(created.Send("recovery message"), 0);
}

// A recovery row: the gateway it belongs to and its queue path (nothing for NULL).
struct RecoveryRow {
  std::string gatewayId;
  std::optional<std::string> path;
};

constexpr const char* kCreateTable =
    "CREATE TABLE tbl_FIXRecoveryInstanceDetails (RecoveryInstanceId INTEGER, "
    "FIXGWId VARCHAR(22), RecoveryQueuePath VARCHAR(400), StatusFlag INTEGER)";

// Writes the rows through a writable connection of its own.
void InsertRows(OdbcConnection& writer, const std::vector<RecoveryRow>& rows) {
  int id = 1;
  for (const RecoveryRow& row : rows) {
    OdbcStatement insert(writer);
    const std::string sql =
        row.path ? "INSERT INTO tbl_FIXRecoveryInstanceDetails VALUES (" + std::to_string(id) +
                       ", ?, ?, 1)"
                 : "INSERT INTO tbl_FIXRecoveryInstanceDetails VALUES (" + std::to_string(id) +
                       ", ?, NULL, 1)";
    std::vector<std::string> parameters{row.gatewayId};
    if (row.path) parameters.push_back(*row.path);
    ASSERT_TRUE(insert.Execute(sql, parameters)) << insert.Diagnostic().message;
    ++id;
  }
}

// A gateway database in SQLite behind the DSN "tarven_gw", and the handler on it.
class SqliteRecoveryTest : public testing::Test {
 protected:
  void MakeDatabase(const std::vector<RecoveryRow>& rows, bool withTable = true) {
    OdbcConnection writer;
    ASSERT_TRUE(writer.Connect(std::string("Driver=") + kSqliteOdbcDriver +
                                   ";Database=" + databaseFile_.string(),
                               {.readOnly = false}))
        << writer.Diagnostic().message;
    OdbcStatement create(writer);
    ASSERT_TRUE(create.Execute(withTable ? kCreateTable : "CREATE TABLE other (x INTEGER)", {}));
    if (withTable) InsertRows(writer, rows);
  }

  // Opens the handler on the database for the gateway id and runs the check.
  StatusWord RunCheck(const char* gatewayId) {
    const DatabaseInformation logon = Logon(dsn_, "sa", "unused");
    EXPECT_EQ(handler_.InitializeDBHandler(&logon), STATUS_OK);
    EXPECT_EQ(handler_.OpenDatabaseConnection(), STATUS_OK);
    handler_.SetFIXGWId(gatewayId);
    return handler_.CheckRecoveryQueues();
  }

  LogSite site_;
  fs::path databaseFile_ = site_.Directory() / "gateway.db";
  std::string dsn_ = OdbcDataSources::Shared().AddSqlite("tarven_gw", databaseFile_);
  RecordingDisplay display_;
  CDBHandler handler_{&display_};
};

// The rows of one gateway, as one table: which queues exist before, what the check
// answers, which queues exist afterwards, and the status and log lines it leaves.
TEST_F(SqliteRecoveryTest, RecoveryRowsTable) {
  struct Logged {
    const char* function;
    std::string message;
  };
  struct Case {
    const char* name;
    const char* gatewayId;
    std::vector<RecoveryRow> rows;  // "{0}" and "{1}" stand for the two test queues
    bool firstQueueExists;
    StatusWord expected;
    bool firstQueueAfter;
    bool secondQueueAfter;
    std::vector<std::string> lines;
    std::vector<Logged> log;  // all of severity -498
  };
  const char* kProbe = "CheckRecoveryQueues";
  const std::vector<Case> cases = {
      {"no rows for this gateway", "GW1", {{"GW2", "{0}"}}, false, STATUS_OK, false, false, {}, {}},
      {"blanks around a path", "GW1", {{"GW1", "  \t{0}  "}}, true, STATUS_OK, true, false, {}, {}},
      {"two missing queues are created", "GW1", {{"GW1", "{0}"}, {"GW1", "{1}"}}, false,
       STATUS_OK, true, true,
       {"OpenQueue fails for '{0}' - '{0}'", "OpenQueue fails for '{1}' - '{1}'"},
       {{kProbe, "Open Queue failed for {0}."}, {kProbe, "Open Queue failed for {1}."}}},
      // Created as ".\private$\" and the queue's name in lower case: the first queue.
      {"a remote private queue in capitals", "GW1", {{"GW1", "OTHERHOST\\PRIVATE$\\{0U}"}},
       false, STATUS_OK, true, false,
       {"OpenQueue fails for 'OTHERHOST\\PRIVATE$\\{0U}' - 'OTHERHOST\\PRIVATE$\\{0U}'"},
       {{kProbe, "Open Queue failed for OTHERHOST\\PRIVATE$\\{0U}."}}},
      {"a NULL path", "GW1", {{"GW1", std::nullopt}, {"GW1", "{1}"}}, false, STATUS_FAILED,
       false, false, {"Recovery queue path is empty."}, {{kProbe, "Recovery queue path is empty."}}},
      {"a gateway id with a quote", "GW'1", {{"GW'1", "{0}"}, {"GW1", "{1}"}}, false, STATUS_OK,
       true, false, {"OpenQueue fails for '{0}' - '{0}'"}, {{kProbe, "Open Queue failed for {0}."}}},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    TestQueue first("rows");
    TestQueue second("rows");
    std::string upper = first.Name();
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    auto substitute = [&](std::string text) {
      for (const auto& [marker, value] :
           {std::pair<std::string, std::string>{"{0U}", upper}, {"{0}", first.PathName()},
            {"{1}", second.PathName()}}) {
        for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker)) {
          text.replace(at, marker.size(), value);
        }
      }
      return text;
    };
    std::vector<RecoveryRow> rows = entry.rows;
    for (RecoveryRow& row : rows) {
      if (row.path) row.path = substitute(*row.path);
    }
    std::vector<std::string> lines;
    for (const std::string& line : entry.lines) lines.push_back(substitute(line));
    std::vector<std::string> log;
    for (const Logged& line : entry.log) {
      log.push_back(HandlerLine(line.function, "High Severity", substitute(line.message)));
    }
    if (entry.firstQueueExists) CreateQueue(first, 0);
    fs::remove(databaseFile_);
    MakeDatabase(rows);
    display_.lines.clear();
    LogSite site;

    EXPECT_EQ(RunCheck(entry.gatewayId), entry.expected);
    EXPECT_EQ(QueueExists(first), entry.firstQueueAfter);
    EXPECT_EQ(QueueExists(second), entry.secondQueueAfter);
    EXPECT_EQ(display_.lines, lines);
    EXPECT_EQ(WithoutTimes(site.LogLines()), log);
    handler_.CloseDatabaseConnection();
  }
}

// The pending message stays, the creation fails on the existing queue, and the rows
// after it are not examined.
TEST_F(SqliteRecoveryTest, QueueHoldingAMessageFailsAndKeepsTheMessage) {
  TestQueue pending("pending");
  TestQueue later("later");
  CreateQueue(pending, 1);
  MakeDatabase({{"GW1", pending.PathName()}, {"GW1", later.PathName()}});

  EXPECT_EQ(RunCheck("GW1"), STATUS_FAILED);
  EXPECT_EQ(pending.MessagesIn(), 1);
  EXPECT_FALSE(QueueExists(later));
  const std::string path = pending.PathName();
  EXPECT_EQ(display_.lines,
            (std::vector<std::string>{
                "There are messages pending in '" + path + "' - '" + path + "'",
                "CreateQueue fails for '" + path + "' - '" + path +
                    "', error = 0xc00e0005. Error String -: 0xC00E0005L  A queue with the same "
                    "pathname is already registered."}));
  EXPECT_EQ(WithoutTimes(site_.LogLines()),
            (std::vector<std::string>{
                HandlerLine("CheckRecoveryQueues", "High Severity",
                            "There are messages pending in '" + path + "' - '" + path + "'"),
                HandlerLine("CreateRecoveryQ", "High Severity", "Open Queue failed for " + path + ".")}));
}

// A recovery queue named by a format name that cannot be opened: its local path
// (a dot and the lower-cased name) names no private queue, so its creation fails
// with its own code, and the rows after it are not examined.
TEST_F(SqliteRecoveryTest, RecoveryQueueThatCannotBeCreatedStopsTheCheck) {
  TestQueue named("format");
  TestQueue later("later");
  struct Case {
    std::string path;
    std::string local;
  };
  const std::vector<Case> cases = {
      {"PUBLIC=" + named.Name(), ".public=" + named.Name()},
      {"PRIVATE=0A1B2C\\" + named.Name(), ".private=0a1b2c\\" + named.Name()},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.path);
    fs::remove(databaseFile_);
    MakeDatabase({{"GW1", entry.path}, {"GW1", later.PathName()}});
    display_.lines.clear();
    LogSite site;
    EXPECT_EQ(RunCheck("GW1"), STATUS_FAILED);
    EXPECT_FALSE(QueueExists(later));
    EXPECT_EQ(display_.lines,
              (std::vector<std::string>{
                  "OpenQueue fails for '" + entry.path + "' - '" + entry.path + "'",
                  "CreateQueue fails for '" + entry.local + "' - '" + entry.local +
                      "', error = 0xc00e0014. Error String -:  0xC00E0014L   Illegal queue path "
                      "name."}));
    EXPECT_EQ(WithoutTimes(site.LogLines()),
              (std::vector<std::string>{
                  HandlerLine("CheckRecoveryQueues", "High Severity",
                              "Open Queue failed for " + entry.path + "."),
                  HandlerLine("CreateRecoveryQ", "High Severity",
                              "Open Queue failed for " + entry.local + ".")}));
    handler_.CloseDatabaseConnection();
  }
}

// A path that names no queue, or is longer than the queue buffers, fails with its
// own line; nothing is created, not even the queue a cut-down name would give.
TEST_F(SqliteRecoveryTest, UnusableQueuePathsFailAndCreateNothing) {
  struct Case {
    const char* name;
    std::string path;
    const char* line;
  };
  TestQueue target("target");
  const std::vector<Case> cases = {
      {"unmappable", target.PathName() + "/x", "is not a valid queue name."},
      // Longer than one read of the column, too.
      {"over-long machine", "HOST" + std::string(600, 'h') + "\\private$\\" + target.Name(),
       "Recovery queue path is longer than 255 characters: 'HOST"},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    fs::remove(databaseFile_);
    MakeDatabase({{"GW1", entry.path}});
    display_.lines.clear();
    LogSite site;
    EXPECT_EQ(RunCheck("GW1"), STATUS_FAILED);
    EXPECT_FALSE(QueueExists(target));
    ASSERT_EQ(display_.lines.size(), 1u) << testing::PrintToString(display_.lines);
    EXPECT_NE(display_.lines[0].find(entry.line), std::string::npos) << display_.lines[0];
    // The same text is logged, once.
    EXPECT_EQ(WithoutTimes(site.LogLines()),
              std::vector<std::string>{
                  HandlerLine("CheckRecoveryQueues", "High Severity", display_.lines[0])});
    handler_.CloseDatabaseConnection();
  }
}

TEST_F(SqliteRecoveryTest, MissingTableIsAFailureWithTheDriversText) {
  MakeDatabase({}, /*withTable=*/false);
  EXPECT_EQ(RunCheck("GW1"), STATUS_FAILED);
  const auto messages = Messages(site_.LogLines());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Reading tbl_FIXRecoveryInstanceDetails failed: ", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find("tbl_FIXRecoveryInstanceDetails", 40), std::string::npos) << messages[0];
}

// A closed connection passes without a look; a missing moderator fails without a
// line; a gateway id never set fails with "FIXGWId null." and reads no row.
TEST_F(SqliteRecoveryTest, ClosedConnectionMissingModeratorAndMissingGatewayId) {
  TestQueue queue("closed");
  MakeDatabase({{"GW1", queue.PathName()}, {"", queue.PathName()}});
  handler_.SetFIXGWId("GW1");
  EXPECT_EQ(handler_.CheckRecoveryQueues(), STATUS_OK);
  EXPECT_FALSE(QueueExists(queue));

  const DatabaseInformation logon = Logon(dsn_, "sa", "unused");
  {
    LogSite site;
    CDBHandler alone;
    ASSERT_EQ(alone.InitializeDBHandler(&logon), STATUS_OK);
    ASSERT_EQ(alone.OpenDatabaseConnection(), STATUS_OK);
    alone.SetFIXGWId("GW1");
    EXPECT_EQ(alone.CheckRecoveryQueues(), STATUS_FAILED);
    EXPECT_FALSE(QueueExists(queue));
    EXPECT_TRUE(site.LogLines().empty());
  }
  {
    LogSite site;
    CDBHandler unnamed(&display_);
    ASSERT_EQ(unnamed.InitializeDBHandler(&logon), STATUS_OK);
    ASSERT_EQ(unnamed.OpenDatabaseConnection(), STATUS_OK);
    EXPECT_EQ(unnamed.CheckRecoveryQueues(), STATUS_FAILED);
    EXPECT_FALSE(QueueExists(queue));
    EXPECT_TRUE(display_.lines.empty()) << testing::PrintToString(display_.lines);
    EXPECT_EQ(WithoutTimes(site.LogLines()),
              std::vector<std::string>{
                  HandlerLine("CheckRecoveryQueues", "Low Severity", "FIXGWId null.")});
  }
}

// An open connection is kept: a second open does not reconnect, which would fail now
// that the file is gone.
TEST_F(SqliteRecoveryTest, OpeningAnOpenConnectionKeepsIt) {
  MakeDatabase({});
  const DatabaseInformation logon = Logon(dsn_, "sa", "unused");
  ASSERT_EQ(handler_.InitializeDBHandler(&logon), STATUS_OK);
  ASSERT_EQ(handler_.OpenDatabaseConnection(), STATUS_OK);
  fs::remove(databaseFile_);
  EXPECT_EQ(handler_.OpenDatabaseConnection(), STATUS_OK);
  EXPECT_EQ(handler_.IsDatabaseOpen(), 1);
  EXPECT_TRUE(display_.lines.empty());
}

// NoCreat=1: a DSN whose file is missing refuses the logon and makes no file.
TEST_F(SqliteRecoveryTest, MissingDatabaseFileIsRefused) {
  const DatabaseInformation logon = Logon(dsn_, "sa", "unused");
  ASSERT_EQ(handler_.InitializeDBHandler(&logon), STATUS_OK);
  EXPECT_EQ(handler_.OpenDatabaseConnection(), STATUS_FAILED);
  EXPECT_EQ(handler_.CheckIfDatabaseExistNAuthenticateDatabaseUser(), STATUS_FAILED);
  EXPECT_EQ(handler_.IsDatabaseOpen(), 0);
  EXPECT_FALSE(fs::exists(databaseFile_));
  EXPECT_EQ(display_.lines, std::vector<std::string>{"Failed To Open Database connection..."});
  // The refused open logs the driver's text (-10000, -499), the trial logon its own.
  EXPECT_EQ(WithoutTimes(site_.LogLines()),
            (std::vector<std::string>{
                HandlerLine("OpenDatabaseConnection", "Very High Severity",
                            "[unixODBC][SQLite]connect failed"),
                HandlerLine("CheckIfDatabaseExistNAuthenticateDatabaseUser", "High Severity",
                            "Failed To open the Database connection.")}));
}

// A refused logon: the driver's text goes to the log unless it holds the password
// (in any case), which a masked copy would still tell by where the mask stands.
TEST_F(SqliteRecoveryTest, RefusedLogonTextHoldingThePasswordIsWithheld) {
  struct Case {
    const char* password;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"SQLite", "Open DB Failed. SQLSTATE HY000, native error 14."},
      {"sqlite", "Open DB Failed. SQLSTATE HY000, native error 14."},
      {"unused", "[unixODBC][SQLite]connect failed"},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.password);
    LogSite site;
    const DatabaseInformation logon = Logon(dsn_, "sa", entry.password);
    CDBHandler handler(&display_);
    ASSERT_EQ(handler.InitializeDBHandler(&logon), STATUS_OK);
    EXPECT_EQ(handler.OpenDatabaseConnection(), STATUS_FAILED);
    EXPECT_EQ(WithoutTimes(site.LogLines()),
              std::vector<std::string>{
                  HandlerLine("OpenDatabaseConnection", "Very High Severity", entry.line)});
  }
}

TEST(CDBHandler, NullRecordsAreRefused) {
  LogSite site;
  CDBHandler handler;
  EXPECT_EQ(handler.InitializeDBHandler(nullptr), STATUS_FAILED);
  EXPECT_EQ(handler.GetDatabaseInfo(nullptr), STATUS_FAILED);
  EXPECT_EQ(Messages(site.LogLines()),
            (std::vector<std::string>{"Parameter null.", "Database Information Parameter null."}));
}

// --- PostgreSQL ------------------------------------------------------------------

class PostgresTest : public testing::Test {
 protected:
  void SetUp() override {
    if (PostgresServer::BinariesMissing()) GTEST_SKIP() << "PostgreSQL 15 is not installed";
    ASSERT_TRUE(server().Running()) << server().Problem();
    OdbcDataSources& sources = OdbcDataSources::Shared();
    dsn_ = sources.AddPostgres("tarven_pg", server().Host(), server().Port(), server().Database());
    noDatabaseDsn_ =
        sources.AddPostgres("tarven_pg_nodb", server().Host(), server().Port(), "no_such_database");
    downDsn_ = sources.AddPostgres("tarven_pg_down", server().Host(),
                                   PostgresServer::FreeLoopbackPort(), server().Database());
  }
  static PostgresServer& server() { return PostgresServer::Shared(); }

  LogSite site_;
  RecordingDisplay display_;
  std::string dsn_;
  std::string noDatabaseDsn_;
  std::string downDsn_;
};

TEST_F(PostgresTest, Logons) {
  struct Case {
    const char* name;
    std::string dsn;
    std::string password;
    StatusWord expected;
  };
  const std::vector<Case> cases = {
      {"right password", dsn_, server().Password(), STATUS_OK},
      {"wrong password", dsn_, "wrong;pw", STATUS_FAILED},
      {"unknown database", noDatabaseDsn_, server().Password(), STATUS_FAILED},
      {"server down", downDsn_, server().Password(), STATUS_FAILED},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    display_.lines.clear();
    CDBHandler handler(&display_);
    const DatabaseInformation logon = Logon(entry.dsn, server().User(), entry.password);
    ASSERT_EQ(handler.InitializeDBHandler(&logon), STATUS_OK);
    EXPECT_EQ(handler.OpenDatabaseConnection(), entry.expected);
    EXPECT_EQ(handler.IsDatabaseOpen(), entry.expected == STATUS_OK ? 1 : 0);
    EXPECT_EQ(handler.CheckIfDatabaseExistNAuthenticateDatabaseUser(), entry.expected);
    // The trial logon leaves the handler's own connection as it was.
    EXPECT_EQ(handler.IsDatabaseOpen(), entry.expected == STATUS_OK ? 1 : 0);
    EXPECT_EQ(handler.OpenDatabaseConnection(), entry.expected);
    if (entry.expected == STATUS_FAILED) {
      EXPECT_EQ(display_.lines, std::vector<std::string>(2, "Failed To Open Database connection..."));
    } else {
      EXPECT_TRUE(display_.lines.empty());
    }
    EXPECT_EQ(handler.CloseDatabaseConnection(), STATUS_OK);
    EXPECT_EQ(handler.IsDatabaseOpen(), 0);
  }
  const auto lines = site_.LogLines();
  EXPECT_TRUE(AnyContains(lines, "Failed To open the Database connection."));
  EXPECT_TRUE(AnyContains(lines, "password authentication failed"));
  EXPECT_FALSE(AnyContains(lines, server().Password()));
  EXPECT_FALSE(AnyContains(lines, "wrong;pw"));
}

// The same on PostgreSQL, whose refusal quotes the user and says "password". A kept
// text is the driver's, with the port it tried, without the white space it ends with.
TEST_F(PostgresTest, RefusedLogonTextHoldingThePasswordIsWithheld) {
  const std::string kWithheld = "Open DB Failed. SQLSTATE 08001, native error 101.";
  const std::string kKept = "[unixODBC]connection to server at \"127.0.0.1\", port " +
                            std::to_string(server().Port()) +
                            " failed: FATAL:  password authentication failed for user \"" +
                            server().User() + "\"";
  struct Case {
    std::string password;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"password", kWithheld},
      {"PassWord", kWithheld},
      {server().User(), kWithheld},
      {"wrong;pw", kKept},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.password);
    LogSite site;
    const DatabaseInformation logon = Logon(dsn_, server().User(), entry.password);
    CDBHandler handler(&display_);
    ASSERT_EQ(handler.InitializeDBHandler(&logon), STATUS_OK);
    EXPECT_EQ(handler.OpenDatabaseConnection(), STATUS_FAILED);
    const auto lines = WithoutTimes(site.LogLines());
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    // The driver ends its text with a line feed: the log leaves it out.
    EXPECT_EQ(lines[0], HandlerLine("OpenDatabaseConnection", "Very High Severity", entry.line));
    EXPECT_EQ(lines[0].find("***"), std::string::npos) << lines[0];
  }
}

TEST_F(PostgresTest, RecoveryRowsOfAGatewayIdWithAQuote) {
  TestQueue mine("pg");
  TestQueue other("pg");
  ASSERT_TRUE(server().RunSql(std::string(kCreateTable) +
                              ";\nGRANT SELECT ON tbl_FIXRecoveryInstanceDetails TO " +
                              server().User() + ";\n"
                              "INSERT INTO tbl_FIXRecoveryInstanceDetails VALUES (1, 'GW''1', ' " +
                              mine.PathName() + " ', 1), (2, 'GW1', '" + other.PathName() +
                              "', 1);\n"));
  CDBHandler handler(&display_);
  const DatabaseInformation logon = Logon(dsn_, server().User(), server().Password());
  ASSERT_EQ(handler.InitializeDBHandler(&logon), STATUS_OK);
  handler.SetQueryTimeOut(5);
  ASSERT_EQ(handler.OpenDatabaseConnection(), STATUS_OK);
  handler.SetFIXGWId("GW'1");
  EXPECT_EQ(handler.CheckRecoveryQueues(), STATUS_OK);
  EXPECT_TRUE(QueueExists(mine));
  EXPECT_FALSE(QueueExists(other));
  EXPECT_TRUE(server().RunSql("DROP TABLE tbl_FIXRecoveryInstanceDetails;"));
}

// The session layer applies the query time-out to every statement of the connection.
TEST_F(PostgresTest, QueryTimeOutEndsALongQuery) {
  OdbcConnection connection;
  ASSERT_TRUE(connection.ConnectDataSource(dsn_, server().User(), server().Password(), {}))
      << connection.Diagnostic().message;
  connection.SetQueryTimeout(1);
  OdbcStatement statement(connection);
  EXPECT_FALSE(statement.Execute("SELECT pg_sleep(5)", {}));
  EXPECT_NE(statement.Diagnostic().message.find("cancel"), std::string::npos)
      << statement.Diagnostic().sqlState << " " << statement.Diagnostic().message;

  connection.SetQueryTimeout(0);
  ASSERT_TRUE(statement.Execute("SELECT ?, NULL", {"it's"})) << statement.Diagnostic().message;
  OdbcRow row;
  ASSERT_EQ(statement.Fetch(row), OdbcStatement::FetchResult::Row);
  EXPECT_EQ(row, (OdbcRow{std::string("it's"), std::nullopt}));
  EXPECT_EQ(statement.Fetch(row), OdbcStatement::FetchResult::End);
}

}  // namespace
