// The moderator's gateway-id look-up over SQLite, with the local address the start
// checks find, and the bookkeeping's counters block.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CFIXConnectionInfoManager.h"
#include "core/CFIXModerator.h"
#include "engine/EngineSimulator.h"
#include "platform/OdbcSession.h"
#include "tests/support/LogSite.h"
#include "tests/support/OdbcDataSources.h"
#include "tests/support/TestSite.h"

namespace fs = std::filesystem;

namespace {

// The three files of a site; the databases they name are never opened.
void WriteSiteFiles() {
  // The two file names given as data here must match the files written below; renaming one means
  // changing both places.
  WriteFile("StartupConfig.xml",
            "<?xml version=\"1.0\"?>\n<Startup><StartupAppConfig>\n"
            "<Entry name=\"XMLENCRYPTION\" data=\"No\"/>\n"
            "<Entry name=\"MESSAGESFILENAMEKRV\" data=\"ApplicationConfig.xml\"/>\n"
            "<Entry name=\"CONFIGFILENAME\" data=\"DatabaseConfig.xml\"/>\n"
            "</StartupAppConfig></Startup>\n");
  // One application entry with four drivers, where each driver has its own addresses and ports so
  // that a value read from the wrong driver can be told apart.
  WriteFile("DatabaseConfig.xml",
            "<?xml version=\"1.0\"?>\n<Gateway><ArrayOfApplication><Application>\n"
            "<AppMapperDescriptor DSNVX=\"gw\" DSNOMS=\"oms\" SERVER=\"s\" DATABASE=\"d\" "
            "UID=\"u\" PWD=\"p\" OMSSERVER=\"s\" OMSDATABASE=\"d\" OMSUID=\"u\" OMSPWD=\"p\" "
            "IsBackendDownload=\"YES\"/>\n"
            "<AppDriver Name=\"Broadcast\"><AppDriverConfig>\n"
            "<Item name=\"IP\" data=\"239.1.1.1\"/><Item name=\"TCPIP\" data=\"10.0.0.5\"/>\n"
            "<Item name=\"Port\" data=\"9100\"/><Item name=\"TCPPort\" data=\"9101\"/>\n"
            "<Item name=\"Type\" data=\"Server\"/></AppDriverConfig></AppDriver>\n"
            "<AppDriver Name=\"NewsBroadcast\"><AppDriverConfig>\n"
            "<Item name=\"IP\" data=\"239.1.1.2\"/><Item name=\"TCPIP\" data=\"10.0.0.6\"/>\n"
            "<Item name=\"Port\" data=\"9200\"/><Item name=\"TCPPort\" data=\"9201\"/>\n"
            "<Item name=\"Type\" data=\"News\"/></AppDriverConfig></AppDriver>\n"
            "<AppDriver Name=\"ClientSocket\"><AppDriverConfig>\n"
            "<Item name=\"IP\" data=\"10.2.2.2\"/><Item name=\"Port\" data=\"8080\"/>\n"
            "<Item name=\"InteractivePort2\" data=\"8443\"/>\n"
            "<Item name=\"Type\" data=\"Client\"/></AppDriverConfig></AppDriver>\n"
            "<AppDriver Name=\"ServerSocket\" TerminalId=\"TERM1\"><AppDriverConfig>\n"
            "<Item name=\"IP\" data=\"10.1.1.1\"/><Item name=\"Port\" data=\"7000\"/>\n"
            "<Item name=\"Password\" data=\"pw\"/><Item name=\"NewPassword\" data=\"pw2\"/>\n"
            "<Item name=\"Type\" data=\"Server\"/></AppDriverConfig></AppDriver>\n"
            "</Application></ArrayOfApplication></Gateway>\n");
  WriteFile("ApplicationConfig.xml",
            "<?xml version=\"1.0\"?>\n<Hovanta><OMS><ClientMessages>\n"
            "<Message Name=\"GatewayBasicConfig\">\n"
            "<Field Name=\"QueryTimeOutSec\" DefaultValue=\"5\"/>\n"
            "</Message></ClientMessages></OMS></Hovanta>\n");
}

// The moderator's lines without their times: code text, no system error, class,
// function, severity and message.
std::string ModeratorLine(const std::string& code, const std::string& severity,
                          const std::string& message) {
  // The two blanks between the first bars are the empty system-error field. The text must equal
  // what WithoutTimes leaves of a logged line, since the tests compare whole strings.
  return code + " |  | CFIXModerator | FetchCurrentFIXGWId | " + severity + " | " + message;
}

// Cuts through the first " | " of a line, the 3 being that separator's length, so the bars further
// on stay. It expects lines that hold a separator.
std::vector<std::string> WithoutTimes(const std::vector<std::string>& lines) {
  std::vector<std::string> rest;
  for (const std::string& line : lines) rest.push_back(line.substr(line.find(" | ") + 3));
  return rest;
}

// Pairs a configured moderator with a writable connection to gateway.db. The tests fill the table
// through Run and hand the moderator a connection of their own for the look-up.
class GatewayIdTest : public testing::Test {
 protected:
  // The files are written before the moderator fetches from them, and the local address is asked
  // for only after both fetches. A failed ASSERT here makes gtest skip the test body, while
  // TearDown still runs.
  void SetUp() override {
    EngineSimulator::Reset();
    WriteSiteFiles();
    moderator_ = std::make_unique<CFIXModerator>();
    ASSERT_EQ(moderator_->FetchDBInformationFromXML(), STATUS_OK);
    ASSERT_EQ(moderator_->FetchPortNIPFromDB(), STATUS_OK);
    moderator_->GetLocalIpAddressString(address_);
    ASSERT_FALSE(address_.empty());
    ASSERT_TRUE(writer_.Connect(std::string("Driver=") + kSqliteOdbcDriver + ";Database=" +
                                    (site_.Directory() / "gateway.db").string(),
                                {.readOnly = false}))
        << writer_.Diagnostic().message;
    // FIXGWId is a text column, so SQLite keeps values such as "GW1" or a number with blanks
    // around it exactly as inserted, and the look-up has to do the parsing.
    Run("CREATE TABLE tbl_FIXConfiguration (FIXGWId VARCHAR(22), FIXGWIP VARCHAR(33), "
        "PortNumber INTEGER)");
  }
  // Destroys the moderator while the other members still exist. Left to the destructor, it would
  // go after writer_ and address_, which are declared later.
  void TearDown() override { moderator_.reset(); }

  // Binds the parameters to the question marks in order. A failed ASSERT leaves only this helper:
  // the calling test is marked as failed but runs on.
  void Run(const std::string& sql, const std::vector<std::string>& parameters = {}) {
    OdbcStatement statement(writer_);
    ASSERT_TRUE(statement.Execute(sql, parameters)) << statement.Diagnostic().message;
  }

  // Declared first, so it is destroyed last: the file behind writer_ lies in this site's
  // directory.
  LogSite site_;
  std::unique_ptr<CFIXModerator> moderator_;
  std::string address_;
  OdbcConnection writer_;
};

// The id of the rows whose FIXGWIP is the local address (bound, so a quote in a row
// matches nothing else); the last row's wins; text that is no number fails.
TEST_F(GatewayIdTest, IdOfTheLocalAddress) {
  struct Row {
    std::string id;
    std::string address;  // "{local}" stands for the local address
  };
  struct Case {
    const char* name;
    std::vector<Row> rows;
    StatusWord expected;
    std::uint32_t id;  // starts at 77
    std::vector<std::string> log;
  };
  // The blank at the end of the message is part of the comparison.
  const std::string kNoMatch = ModeratorLine("Error occured.", "Low Severity",
                                             "No matching IP Address found in recordset. ");
  // 4000000000 is above the signed 32-bit limit of 2147483647 but fits an unsigned id, and its
  // blanks must be ignored. 4294967296 is one more than the largest unsigned value, 4294967295. In
  // the "GW1" case a good row with 12 comes along too, yet the id must stay 77: a failure leaves
  // no half-way result.
  const std::vector<Case> cases = {
      {"one row", {{"12", "{local}"}, {"13", "10.9.9.9"}}, STATUS_OK, 12, {}},
      {"the last row wins", {{"12", "{local}"}, {" 4000000000 ", "{local}"}}, STATUS_OK,
       4000000000u, {}},
      {"no row for the address", {{"13", "10.9.9.9"}, {"14", "{local}' OR '1'='1"}},
       STATUS_FAILED, 77, {kNoMatch}},
      {"no rows at all", {}, STATUS_FAILED, 77, {kNoMatch}},
      {"text that is no number", {{"12", "{local}"}, {"GW1", "{local}"}}, STATUS_FAILED, 77,
       {ModeratorLine("Error occured.", "Very High Severity",
                      "FIXGWId of " + address_ + " is not a number.")}},
      {"beyond 32 bits", {{"4294967296", "{local}"}}, STATUS_FAILED, 77,
       {ModeratorLine("Error occured.", "Very High Severity",
                      "FIXGWId of " + address_ + " is not a number.")}},
  };
  // Opens the same file as writer_ and serves all the cases, so the look-up sees rows written
  // after it connected.
  OdbcConnection database;
  ASSERT_TRUE(database.Connect(std::string("Driver=") + kSqliteOdbcDriver + ";Database=" +
                                   (site_.Directory() / "gateway.db").string(),
                               {}));
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    // Without this, the rows of the second case would still match in the third, which would then
    // find an id instead of failing.
    Run("DELETE FROM tbl_FIXConfiguration");
    for (const Row& row : entry.rows) {
      std::string address = row.address;
      // Replaces the 7 characters of the marker and keeps what follows, so the row with the quote
      // becomes the real address plus the OR text.
      if (const auto at = address.find("{local}"); at != std::string::npos) {
        address.replace(at, 7, address_);
      }
      Run("INSERT INTO tbl_FIXConfiguration VALUES (?, ?, 1)", {row.id, address});
    }
    // A new site after the inserts, so the lines compared below belong to this case's look-up.
    LogSite site;
    std::uint32_t id = 77;
    EXPECT_EQ(moderator_->FetchCurrentFIXGWId(&id, &database), entry.expected);
    EXPECT_EQ(id, entry.id);
    EXPECT_EQ(WithoutTimes(site.LogLines()), entry.log);
  }
}

// No database, or one that is not open, or no table: each fails, the first and the
// last with their lines.
TEST_F(GatewayIdTest, DatabaseFailures) {
  std::uint32_t id = 77;
  OdbcConnection closed;
  OdbcConnection other;
  // This database opens but has no tbl_FIXConfiguration, so here the query itself fails.
  ASSERT_TRUE(other.Connect(std::string("Driver=") + kSqliteOdbcDriver + ";Database=" +
                                (site_.Directory() / "other.db").string(),
                            {.readOnly = false}));
  LogSite site;
  EXPECT_EQ(moderator_->FetchCurrentFIXGWId(&id, nullptr), STATUS_FAILED);
  EXPECT_EQ(moderator_->FetchCurrentFIXGWId(&id, &closed), STATUS_FAILED);
  EXPECT_EQ(moderator_->FetchCurrentFIXGWId(&id, &other), STATUS_FAILED);
  EXPECT_EQ(id, 77u);
  // Three calls but two lines, in call order: the closed connection adds none. HY000 is ODBC's
  // general error and 1 is SQLite's, which a missing table gives.
  EXPECT_EQ(WithoutTimes(site.LogLines()),
            (std::vector<std::string>{
                ModeratorLine("Error occured.", "Very High Severity", "DB pointer null"),
                ModeratorLine("Error occured.", "Very High Severity",
                              "Failed to open recordset. SQLSTATE HY000, native error 1.")}));
}

// The counters block is what the users pane's kind 2 reads: its last counter.
TEST(CFIXConnectionInfoManagerCounters, KindTwoReadsTheLastCounterSet) {
  LogSite site;
  CFIXConnectionInfoManager manager;
  EXPECT_EQ(manager.GetConnectionCount(2), 0);
  ConnectionCounters counters;
  // Twelve different values, 100 to 111, so reading a wrong position would show: the last is 100 +
  // 11 = 111.
  for (std::uint32_t i = 0; i < 12; ++i) counters.counters[i] = 100 + i;
  EXPECT_EQ(manager.SetConnectionCounters(counters), STATUS_OK);
  EXPECT_EQ(manager.GetConnectionCount(2), 111);
  EXPECT_EQ(manager.GetLastConnectionCounter(), 111u);
  // Kind 1 does not come from this block and stays 0 after it is set.
  EXPECT_EQ(manager.GetConnectionCount(1), 0);
}

}  // namespace
