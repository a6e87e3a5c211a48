// The database handler's look-ups over real ODBC: the machine-address procedure on
// PostgreSQL (SQLite has no procedures), the port of a gateway address on SQLite,
// and the recovery-queue probe through the queue handler on real POSIX queues.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/CDBHandler.h"
#include "core/CFIXConfigRS.h"
#include "foundation/BoundedText.h"
#include "platform/OdbcSession.h"
#include "platform/PosixQueue.h"
#include "tests/support/LogSite.h"
#include "tests/support/OdbcDataSources.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestQueue.h"

namespace fs = std::filesystem;

namespace {

class RecordingDisplay : public CDBHandlerDisplay {
 public:
  void DisplayStatusString(const std::string& text, std::int32_t statusType) override {
    EXPECT_EQ(statusType, -1);
    lines.push_back(text);
  }
  void DisplayStatusStringInListView(const std::string& text, std::int32_t,
                                     std::int32_t) override {
    lines.push_back(text);
  }
  std::vector<std::string> lines;
};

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

// A handler line without its time: code text, no system error, class, function,
// severity and message.
std::string HandlerLine(const std::string& code, const std::string& function,
                        const std::string& severity, const std::string& message) {
  return code + " |  | CDBHandler | " + function + " | " + severity + " | " + AsLogged(message);
}

std::vector<std::string> WithoutTimes(const std::vector<std::string>& lines) {
  std::vector<std::string> rest;
  for (const std::string& line : lines) rest.push_back(line.substr(line.find(" | ") + 3));
  return rest;
}

const std::string kValidateFailed = "Failed to open the Recordset to validate IP for ULMA-TARVEN.";
const std::string kValidateException =
    "Exception while opening Recordset to validate IP for ULMA-TARVEN.";

// A gateway database in SQLite, written through a connection of the test's own.
class SqliteLookupTest : public testing::Test {
 protected:
  void Run(const std::string& sql, const std::vector<std::string>& parameters = {}) {
    OdbcConnection writer;
    ASSERT_TRUE(writer.Connect(std::string("Driver=") + kSqliteOdbcDriver +
                                   ";Database=" + databaseFile_.string(),
                               {.readOnly = false}))
        << writer.Diagnostic().message;
    OdbcStatement statement(writer);
    ASSERT_TRUE(statement.Execute(sql, parameters)) << statement.Diagnostic().message;
  }
  void Open() {
    const DatabaseInformation logon = Logon(dsn_, "sa", "unused");
    ASSERT_EQ(handler_.InitializeDBHandler(&logon), STATUS_OK);
    ASSERT_EQ(handler_.OpenDatabaseConnection(), STATUS_OK);
  }

  LogSite site_;
  fs::path databaseFile_ = site_.Directory() / "gateway.db";
  std::string dsn_ = OdbcDataSources::Shared().AddSqlite("tarven_lookup", databaseFile_);
  RecordingDisplay display_;
  CDBHandler handler_{&display_};
};

// The port of the rows whose address equals the one asked for, bound as a parameter:
// the last row's wins; no row leaves the port; a value that is no port fails.
TEST_F(SqliteLookupTest, PortByAddress) {
  Run("CREATE TABLE tbl_FIXConfiguration (FIXGWId VARCHAR(22), FIXGWIP VARCHAR(33), "
      "PortNumber VARCHAR(10))");
  const std::vector<std::vector<std::string>> rows = {
      {"1", "10.0.0.1", "9001"},  {"2", "10.0.0.2", " 9002 "}, {"3", "10.0.0.2", "9003"},
      {"4", "10.0.0.3", "70000"}, {"5", "10.0.0.4", "90x"},    {"6", "10.0.0.5", "0"},
      {"7", "x' OR '1'='1", "9007"},
  };
  for (const auto& row : rows) Run("INSERT INTO tbl_FIXConfiguration VALUES (?, ?, ?)", row);
  Run("INSERT INTO tbl_FIXConfiguration VALUES ('8', '10.0.0.6', NULL)");
  ASSERT_NO_FATAL_FAILURE(Open());

  struct Case {
    const char* address;
    StatusWord expected;
    std::uint16_t port;  // starts at 1234
  };
  const std::vector<Case> cases = {
      {"10.0.0.1", STATUS_OK, 9001},
      {"10.0.0.2", STATUS_OK, 9003},
      {"10.0.0.5", STATUS_OK, 0},
      {"10.0.0.9", STATUS_OK, 1234},
      {"x' OR '1'='1", STATUS_OK, 9007},
      {"10.0.0.1' OR '1'='1", STATUS_OK, 1234},
      {"10.0.0.3", STATUS_FAILED, 1234},
      {"10.0.0.4", STATUS_FAILED, 1234},
      {"10.0.0.6", STATUS_FAILED, 1234},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.address);
    LogSite site;
    std::uint16_t port = 1234;
    const char* address = entry.address;
    EXPECT_EQ(handler_.FetchPortByIPFromDB(&address, &port), entry.expected);
    EXPECT_EQ(port, entry.port);
    std::vector<std::string> log;
    if (entry.expected == STATUS_FAILED) {
      log.push_back(HandlerLine("Error occured.", "FetchPortByIPFromDB", "Very High Severity",
                                std::string("PortNumber of ") + entry.address +
                                    " is not a port number."));
    }
    EXPECT_EQ(WithoutTimes(site.LogLines()), log);
  }
}

TEST_F(SqliteLookupTest, PortByAddressFailures) {
  Run("CREATE TABLE other (x INTEGER)");
  std::uint16_t port = 1234;
  const char* address = "10.0.0.1";
  const char* none = nullptr;
  // No connection: the query cannot run.
  EXPECT_EQ(handler_.FetchPortByIPFromDB(&address, &port), STATUS_FAILED);
  ASSERT_NO_FATAL_FAILURE(Open());
  // No table: the driver's text follows the line.
  EXPECT_EQ(handler_.FetchPortByIPFromDB(&address, &port), STATUS_FAILED);
  EXPECT_EQ(handler_.FetchPortByIPFromDB(nullptr, &port), STATUS_FAILED);
  EXPECT_EQ(handler_.FetchPortByIPFromDB(&none, &port), STATUS_FAILED);
  EXPECT_EQ(handler_.FetchPortByIPFromDB(&address, nullptr), STATUS_FAILED);
  EXPECT_EQ(port, 1234);
  const auto lines = WithoutTimes(site_.LogLines());
  ASSERT_EQ(lines.size(), 5u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0], HandlerLine("Error occured.", "FetchPortByIPFromDB", "Very High Severity",
                                  "Failed to open recordset. The connection is not open."));
  const std::string lead = HandlerLine("Error occured.", "FetchPortByIPFromDB",
                                       "Very High Severity", "Failed to open recordset. ");
  EXPECT_EQ(lines[1].rfind(lead, 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("tbl_FIXConfiguration"), std::string::npos) << lines[1];
  for (std::size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(lines[i], HandlerLine("Error code pending.", "FetchPortByIPFromDB", "Low Severity",
                                    "Parameter null."));
  }
}

// SQLite has no stored procedures: the call is refused by the driver, as a
// database exception; a closed connection cannot open the recordset at all.
TEST_F(SqliteLookupTest, MachineAddressCheckWithoutProcedures) {
  Run("CREATE TABLE other (x INTEGER)");
  EXPECT_EQ(handler_.IsCurrentMachineIPValid("10.0.0.1"), STATUS_FAILED);
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(handler_.IsCurrentMachineIPValid("10.0.0.1"), STATUS_FAILED);
  EXPECT_EQ(WithoutTimes(site_.LogLines()),
            (std::vector<std::string>{
                HandlerLine("Error code pending.", "IsCurrentMachineIPValid", "Low Severity",
                            kValidateFailed),
                HandlerLine("Error code pending.", "IsCurrentMachineIPValid", "Low Severity",
                            kValidateException)}));
  EXPECT_TRUE(display_.lines.empty());
}

// --- The probe through the queue handler -----------------------------------------

class QueueProbeTest : public testing::Test {
 protected:
  static void CreateQueue(const TestQueue& queue, int messages) {
    PosixQueue created;
    ASSERT_EQ(created.Create(queue.PosixName(), PosixQueue::Access::Send), 0);
    for (int i = 0; i < messages; ++i) ASSERT_EQ(created.Send("recovery message"), 0);
  }

  LogSite site_;
  RecordingDisplay display_;
  CDBHandler handler_{&display_};
};

// An empty queue passes; a waiting message fails the probe and stays where it was;
// a queue that is missing cannot be opened. Each failure shows one line and logs it.
TEST_F(QueueProbeTest, ProbeTable) {
  struct Case {
    const char* name;
    int messages;  // -1: no queue
    bool asFormatName;
    StatusWord expected;
    std::vector<std::string> lines;  // "{0}" stands for the queue's name as asked
  };
  const std::vector<Case> cases = {
      {"empty queue", 0, false, STATUS_OK, {}},
      {"empty queue by format name", 0, true, STATUS_OK, {}},
      {"one message", 1, false, STATUS_FAILED, {"There are messages pending in '{0}' - '{0}'"}},
      {"three messages", 3, true, STATUS_FAILED, {"There are messages pending in '{0}' - '{0}'"}},
      {"missing queue", -1, false, STATUS_FAILED, {"OpenQueue fails for '{0}' - '{0}'"}},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    TestQueue queue("probe");
    if (entry.messages >= 0) CreateQueue(queue, entry.messages);
    const std::string name = entry.asFormatName
                                 ? "DIRECT=TCP:10.1.1.1\\private$\\" + queue.Name()
                                 : queue.PathName();
    std::vector<std::string> lines;
    for (std::string line : entry.lines) {
      for (auto at = line.find("{0}"); at != std::string::npos; at = line.find("{0}")) {
        line.replace(at, 3, name);
      }
      lines.push_back(line);
    }
    std::vector<std::string> log;
    for (const std::string& line : lines) {
      const bool openFailed = line.rfind("OpenQueue", 0) == 0;
      log.push_back(HandlerLine("Error code pending.", "CheckRecoveryQueuesMSMQ", "High Severity",
                                openFailed ? "Open Queue failed for " + name + "." : line));
    }
    display_.lines.clear();
    LogSite site;
    EXPECT_EQ(handler_.CheckRecoveryQueuesMSMQ(name.c_str()), entry.expected);
    EXPECT_EQ(queue.MessagesIn(), entry.messages);
    EXPECT_EQ(display_.lines, lines);
    EXPECT_EQ(WithoutTimes(site.LogLines()), log);
  }
}

// Without the moderator's display or the logging front end the probe looks at
// nothing; a path that names no queue fails with its own line.
TEST_F(QueueProbeTest, ProbeRefusals) {
  TestQueue queue("refused");
  CreateQueue(queue, 1);
  CDBHandler alone;
  EXPECT_EQ(alone.CheckRecoveryQueuesMSMQ(queue.PathName().c_str()), STATUS_FAILED);
  EXPECT_EQ(handler_.CheckRecoveryQueuesMSMQ(nullptr), STATUS_FAILED);
  EXPECT_TRUE(display_.lines.empty());
  EXPECT_EQ(handler_.CheckRecoveryQueuesMSMQ((queue.PathName() + "/x").c_str()), STATUS_FAILED);
  ASSERT_EQ(display_.lines.size(), 1u);
  EXPECT_NE(display_.lines[0].find("is not a valid queue name."), std::string::npos);
  EXPECT_EQ(queue.MessagesIn(), 1);
  EXPECT_EQ(Messages(site_.LogLines()), std::vector<std::string>{AsLogged(display_.lines[0])});

  site_.ShutDown();
  EXPECT_EQ(handler_.CheckRecoveryQueuesMSMQ(queue.PathName().c_str()), STATUS_FAILED);
  EXPECT_EQ(display_.lines.size(), 1u);
}

// --- PostgreSQL: the procedure -----------------------------------------------------

class PostgresLookupTest : public testing::Test {
 protected:
  void SetUp() override {
    if (PostgresServer::BinariesMissing()) GTEST_SKIP() << "PostgreSQL 15 is not installed";
    ASSERT_TRUE(server().Running()) << server().Problem();
    dsn_ = OdbcDataSources::Shared().AddPostgres("tarven_pg_lookup", server().Host(),
                                                 server().Port(), server().Database());
  }
  static PostgresServer& server() { return PostgresServer::Shared(); }

  LogSite site_;
  RecordingDisplay display_;
  std::string dsn_;
};

// The procedure's return value decides, the address reaching it as a bound value
// of at most 255 characters; a database without the procedure is a database error.
TEST_F(PostgresLookupTest, MachineAddressProcedure) {
  const std::string longAddress(255, 'a');
  ASSERT_TRUE(server().RunSql(
      "CREATE TABLE tbl_machine_answers (address VARCHAR(400), answer INTEGER);\n"
      "INSERT INTO tbl_machine_answers VALUES ('10.0.0.1', 1), ('10.0.0.2', 2), "
      "('10.0.0.3', 0), ('10.0.0.4', -1), ('" + longAddress + "', 1);\n"
      "GRANT SELECT ON tbl_machine_answers TO " + server().User() + ";\n"
      "CREATE FUNCTION stp_FIXIsMachineIPValid(machine VARCHAR) RETURNS INTEGER AS $$\n"
      "  SELECT coalesce((SELECT answer FROM tbl_machine_answers WHERE address = machine), 0)\n"
      "$$ LANGUAGE sql;\n"));
  CDBHandler handler(&display_);
  const DatabaseInformation logon = Logon(dsn_, server().User(), server().Password());
  ASSERT_EQ(handler.InitializeDBHandler(&logon), STATUS_OK);
  ASSERT_EQ(handler.OpenDatabaseConnection(), STATUS_OK);

  struct Case {
    std::string address;
    StatusWord expected;
  };
  const std::vector<Case> cases = {
      {"10.0.0.1", STATUS_OK},
      {"10.0.0.2", STATUS_OK},
      {"10.0.0.3", STATUS_FAILED},
      {"10.0.0.4", STATUS_FAILED},
      {"10.0.0.9", STATUS_FAILED},
      {"10.0.0.3') OR ('1'='1", STATUS_FAILED},
      {"", STATUS_FAILED},
      {longAddress + "bbb", STATUS_OK},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.address);
    EXPECT_EQ(handler.IsCurrentMachineIPValid(entry.address), entry.expected);
  }
  // A wrong answer is no failure of the check itself: nothing is logged.
  EXPECT_TRUE(site_.LinesNow().empty());

  // The recordset stands at both ends once the call has run, with the answer.
  OdbcConnection connection;
  ASSERT_TRUE(connection.ConnectDataSource(dsn_, server().User(), server().Password(), {}));
  CFIXConfigRS recordset(connection);
  EXPECT_EQ(recordset.m_nRETURN_VALUE, 0);
  recordset.SetPurgeFlag("10.0.0.2");
  ASSERT_EQ(recordset.Open(), CFIXConfigRS::OpenResult::Opened) << recordset.Diagnostic().message;
  EXPECT_EQ(recordset.m_nRETURN_VALUE, 2);
  EXPECT_TRUE(recordset.IsBOF());
  EXPECT_TRUE(recordset.IsEOF());
  recordset.Close();

  ASSERT_TRUE(server().RunSql("DROP FUNCTION stp_FIXIsMachineIPValid(VARCHAR);\n"
                              "DROP TABLE tbl_machine_answers;\n"));
  EXPECT_EQ(handler.IsCurrentMachineIPValid("10.0.0.1"), STATUS_FAILED);
  EXPECT_EQ(WithoutTimes(site_.LogLines()),
            std::vector<std::string>{HandlerLine("Error code pending.", "IsCurrentMachineIPValid",
                                                 "Low Severity", kValidateException)});
  EXPECT_TRUE(display_.lines.empty());
}

}  // namespace
