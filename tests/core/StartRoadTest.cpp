// The start road without the operator interface: a whole site in a temporary folder
// (the three XML files, SQLite databases over unixODBC, real POSIX queues), the
// stand-in engine and recording seams. Start, its failing steps, Stop, and one run
// with the gateway database on PostgreSQL.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/CAncillaryDrainer.h"
#include "core/CFIXModerator.h"
#include "engine/EngineSimulator.h"
#include "platform/HostAddress.h"
#include "platform/OdbcSession.h"
#include "platform/PosixQueue.h"
#include "tests/core/RecordingOperatorInterface.h"
#include "tests/support/LogSite.h"
#include "tests/support/OdbcDataSources.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestQueue.h"
#include "tests/support/TestSite.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kTerminalId = "TERM0042";
// 32 characters: the whole field, which the engine gets with its zero.
constexpr const char* kOmsServer = "db-oms-primary-0001.north.tarven";
constexpr const char* kSuccessLine = "Successfully Started the ULMA-TARVEN Gateway.";
const std::vector<std::string> kFinalLines = {
    kSuccessLine, "Failed to start the TARVEN Gateway...",
    "Failed to initialise the ULMA-TARVEN Engine...", "Failed to Start the ULMA-TARVEN Engine..."};

// One database logon as the site's files name it.
struct Logon {
  std::string dsn;
  std::string database;
  std::string user;
  std::string password;  // compared, never printed
  std::string server;
};

// What the site's files say; a row of the failure table changes some of it.
struct SiteSettings {
  Logon oms;
  Logon gateway;
  std::string clientPort = "8080";
  std::string refreshPath;
  std::string newsPath;
};

void WriteSiteFiles(const SiteSettings& site) {
  WriteStartupConfig();
  WriteFile("DatabaseConfig.xml",
            "<?xml version=\"1.0\"?>\n<Gateway><ArrayOfApplication><Application>\n"
            "<AppMapperDescriptor DSNVX=\"" + site.gateway.dsn + "\" DSNOMS=\"" + site.oms.dsn +
                "\" SERVER=\"" + site.gateway.server + "\" DATABASE=\"" + site.gateway.database +
                "\" UID=\"" + site.gateway.user + "\" PWD=\"" + site.gateway.password +
                "\" OMSSERVER=\"" + site.oms.server + "\" OMSDATABASE=\"" + site.oms.database +
                "\" OMSUID=\"" + site.oms.user + "\" OMSPWD=\"" + site.oms.password +
                "\" IsBackendDownload=\"YES\"/>\n"
                "<AppDriver Name=\"Broadcast\"><AppDriverConfig>\n"
                "<Item name=\"IP\" data=\"239.1.1.1\"/><Item name=\"TCPIP\" data=\"10.0.0.5\"/>\n"
                "<Item name=\"Port\" data=\"9100\"/><Item name=\"TCPPort\" data=\"9101\"/>\n"
                "<Item name=\"Type\" data=\"Server\"/></AppDriverConfig></AppDriver>\n"
                "<AppDriver Name=\"NewsBroadcast\"><AppDriverConfig>\n"
                "<Item name=\"IP\" data=\"239.1.1.2\"/><Item name=\"TCPIP\" data=\"10.0.0.6\"/>\n"
                "<Item name=\"Port\" data=\"9200\"/><Item name=\"TCPPort\" data=\"9201\"/>\n"
                "<Item name=\"Type\" data=\"News\"/></AppDriverConfig></AppDriver>\n"
                "<AppDriver Name=\"ClientSocket\"><AppDriverConfig>\n"
                "<Item name=\"IP\" data=\"10.2.2.2\"/><Item name=\"Port\" data=\"" +
                site.clientPort +
                "\"/>\n<Item name=\"InteractivePort2\" data=\"8443\"/>\n"
                "<Item name=\"Type\" data=\"Client\"/></AppDriverConfig></AppDriver>\n"
                "<AppDriver Name=\"ServerSocket\" TerminalId=\"" + kTerminalId +
                "\"><AppDriverConfig>\n"
                "<Item name=\"IP\" data=\"10.1.1.1\"/><Item name=\"Port\" data=\"7000\"/>\n"
                "<Item name=\"Password\" data=\"ServerPwd1\"/>\n"
                "<Item name=\"NewPassword\" data=\"NextServerPwd\"/>\n"
                "<Item name=\"Type\" data=\"Server\"/></AppDriverConfig></AppDriver>\n"
                "</Application></ArrayOfApplication></Gateway>\n");
  WriteFile("ApplicationConfig.xml",
            "<?xml version=\"1.0\"?>\n<Hovanta><OMS><ClientMessages>\n"
            "<Message Name=\"GatewayBasicConfig\">\n"
            "<Field Name=\"RefreshModeQueuePath\" DefaultValue=\"" + site.refreshPath + "\"/>\n"
            "<Field Name=\"NewsQueuePath\" DefaultValue=\" " + site.newsPath + " \"/>\n"
            "<Field Name=\"QueryTimeOutSec\" DefaultValue=\"5\"/>\n"
            "<Field Name=\"VX-OMSLog\" DefaultValue=\"1\"/>\n"
            "<Field Name=\"VX-TARVENLog\" DefaultValue=\"2\"/>\n"
            "<Field Name=\"VX-LOGINLOGOFFLog\" DefaultValue=\"3\"/>\n"
            "<Field Name=\"BCastEnable\" DefaultValue=\"1\"/>\n"
            "<Field Name=\"ErrorLogDrainer\" DefaultValue=\"0\"/>\n"
            "<Field Name=\"ErrorLogDrainerFileSize\" DefaultValue=\"250\"/>\n"
            "<Field Name=\"TenentId\" DefaultValue=\"tenant-0001\"/>\n"
            "<Field Name=\"ManagerInstanceID\" DefaultValue=\"manager-A\"/>\n"
            "</Message></ClientMessages></OMS></Hovanta>\n");
}

constexpr const char* kCreateRecoveryTable =
    "CREATE TABLE tbl_FIXRecoveryInstanceDetails (RecoveryInstanceId INTEGER, "
    "FIXGWId VARCHAR(22), RecoveryQueuePath VARCHAR(400), StatusFlag INTEGER)";

constexpr const char* kCreateConfigurationTable =
    "CREATE TABLE tbl_FIXConfiguration (FIXGWId INTEGER, FIXGWIP VARCHAR(33), PortNumber INTEGER)";
// A machine that is not this one.
constexpr const char* kOtherMachine = "10.255.255.1";

// This machine's address as the gateway finds it: the first interface address off the
// loopback network, else the resolver's answer for the host name.
std::string ThisMachineAddress() {
  char host[33] = {};
  if (!ReadHostName(host, sizeof host)) return {};
  std::optional<std::string> found = FirstInterfaceIPv4Address();
  if (!found) found = ResolveIPv4Address(host);
  return found.value_or("");
}

// The gateway configuration table with one row per address; none at all without
// addresses.
std::string ConfigurationTableSql(const std::optional<std::vector<std::string>>& addresses) {
  if (!addresses) return {};
  std::string sql = std::string(kCreateConfigurationTable) + ";\n";
  for (const std::string& address : *addresses) {
    sql += "INSERT INTO tbl_FIXConfiguration VALUES (1001, '" + address + "', 9400);\n";
  }
  return sql;
}

// A SQLite file holding the recovery-instance table with one row per queue path, and
// the configuration table when given its addresses.
void MakeSqliteDatabase(const fs::path& file, const std::vector<std::string>& queuePaths,
                        const std::optional<std::vector<std::string>>& mappedAddresses = {}) {
  OdbcConnection writer;
  ASSERT_TRUE(writer.Connect(std::string("Driver=") + kSqliteOdbcDriver + ";Database=" +
                                 file.string(),
                             {.readOnly = false}))
      << writer.Diagnostic().message;
  OdbcStatement create(writer);
  ASSERT_TRUE(create.Execute(kCreateRecoveryTable, {})) << create.Diagnostic().message;
  if (mappedAddresses) {
    OdbcStatement table(writer);
    ASSERT_TRUE(table.Execute(kCreateConfigurationTable, {})) << table.Diagnostic().message;
    for (const std::string& address : *mappedAddresses) {
      OdbcStatement insert(writer);
      ASSERT_TRUE(insert.Execute("INSERT INTO tbl_FIXConfiguration VALUES (1001, ?, 9400)", {address}))
          << insert.Diagnostic().message;
    }
  }
  int id = 1;
  for (const std::string& path : queuePaths) {
    OdbcStatement insert(writer);
    ASSERT_TRUE(insert.Execute("INSERT INTO tbl_FIXRecoveryInstanceDetails VALUES (" +
                                   std::to_string(id++) + ", ?, ?, 1)",
                               {kTerminalId, path}))
        << insert.Diagnostic().message;
  }
}

void CreateQueue(const TestQueue& queue, int messages = 0) {
  PosixQueue created;
  ASSERT_EQ(created.Create(queue.PosixName(), PosixQueue::Access::Send), 0);
  for (int i = 0; i < messages; ++i) ASSERT_EQ(created.Send("pending"), 0);
}

template <class Predicate>
bool WaitFor(Predicate predicate, std::chrono::milliseconds timeout = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t at; (at = line.find(" | ", start)) != std::string::npos; start = at + 3) {
    fields.push_back(line.substr(start, at - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

// The messages of the error lines, leaving out the database handler's own (its
// driver texts are checked with the handler).
std::vector<std::string> ErrorMessages(const std::vector<std::string>& lines) {
  std::vector<std::string> messages;
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = Split(line);
    if (fields.size() < 7 || fields[3] == "CDBHandler") continue;
    if (fields[1] != "Error occured." && fields[1] != "Error code pending.") continue;
    messages.push_back(fields[6]);
  }
  return messages;
}

// Names of the engine calls after the start-up fetch of the recovery configuration.
std::vector<std::string> CallsOfTheStart() {
  std::vector<std::string> names = EngineSimulator::CallNames();
  std::vector<std::string> after;
  bool seen = false;
  for (const std::string& name : names) {
    if (seen) after.push_back(name);
    if (name == "FetchNonTransRecoverySysConfigurationDLL") seen = true;
  }
  return after;
}

// An expected record typed byte by byte from the layout tables: every offset and
// value is written out here, bytes not named stay zero.
class ExpectedBytes {
 public:
  explicit ExpectedBytes(std::size_t size) : bytes_(size, 0) {}
  void Text(std::size_t offset, const std::string& text) {
    ASSERT_LE(offset + text.size(), bytes_.size());
    std::memcpy(bytes_.data() + offset, text.data(), text.size());
  }
  void U16(std::size_t offset, std::uint16_t value) { Number(offset, value, 2); }
  void U32(std::size_t offset, std::uint32_t value) { Number(offset, value, 4); }
  const std::vector<unsigned char>& Bytes() const { return bytes_; }

 private:
  void Number(std::size_t offset, std::uint32_t value, std::size_t width) {
    ASSERT_LE(offset + width, bytes_.size());
    for (std::size_t i = 0; i < width; ++i) bytes_[offset + i] = (value >> (8 * i)) & 0xFF;  // little-endian
  }
  std::vector<unsigned char> bytes_;
};

// The first byte at which two records differ, or -1; the bytes themselves are never shown.
long FirstDifference(const std::vector<unsigned char>& actual,
                     const std::vector<unsigned char>& expected) {
  if (actual.size() != expected.size()) return static_cast<long>(std::min(actual.size(), expected.size()));
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i]) return static_cast<long>(i);
  }
  return -1;
}

// The texts of one 260-byte database part as the engine must get them: database name
// at 0, DSN at 49, user id at 98, password at 112 (the journal keeps only its length,
// as '*'), database kind at 126, server at 227.
struct DatabasePart {
  std::string database;
  std::string dsn;
  std::string user;
  std::string maskedPassword;
  std::string server;
};

void WritePart(ExpectedBytes& bytes, std::size_t at, const DatabasePart& part) {
  bytes.Text(at + 0, part.database);
  bytes.Text(at + 49, part.dsn);
  bytes.Text(at + 98, part.user);
  bytes.Text(at + 112, part.maskedPassword);
  bytes.Text(at + 126, "LIVE");
  bytes.Text(at + 227, part.server);
}

// A site, the engine and the moderator of one start road.
class StartRoad {
 public:
  explicit StartRoad(std::function<void(SiteSettings&, StartRoad&)> change = {}) {
    EngineSimulator::Reset();
    settings_.oms = {OdbcDataSources::Shared().AddSqlite("oms", site_.Directory() / "oms.db"),
                     "OmsDb", "omsuser", "omspass1", kOmsServer};
    settings_.gateway = {OdbcDataSources::Shared().AddSqlite("gw", site_.Directory() / "gw.db"),
                         "GatewayDb", "gwuser", "gwpass12", "db.gateway.local"};
    settings_.refreshPath = refresh_.PathName();
    settings_.newsPath = news_.PathName();
    gatewayRecoveryQueues_ = {recoveryA_.PathName(), recoveryB_.PathName()};
    CreateQueue(refresh_);
    CreateQueue(news_);
    CreateQueue(recoveryA_);
    CreateQueue(recoveryB_);
    MakeSqliteDatabase(site_.Directory() / "oms.db", {});
    if (change) change(settings_, *this);
    if (makeGatewayDatabase_) {
      MakeSqliteDatabase(site_.Directory() / "gw.db", gatewayRecoveryQueues_, mappedAddresses_);
    }
    WriteSiteFiles(settings_);
  }
  ~StartRoad() {
    moderator_.reset();
    EngineSimulator::Reset();
    site_.ShutDown();
    if (zoneChanged_) {
      setenv("TZ", "UTC", 1);
      tzset();
    }
  }

  // Creates the moderator and runs the start-up as the application does.
  void StartUp() {
    moderator_ = std::make_unique<CFIXModerator>(ui_.Seams());
    m_pcFIXModerator.store(moderator_.get());
    ASSERT_EQ(moderator_->InitializeFIXGatewayModerator(), STATUS_OK);
    ASSERT_EQ(moderator_->OnFetchNonTransRecoverySysConfiguration(), STATUS_OK);
  }
  // Start, and the wait for its last status line.
  void Start() {
    ui_.view.Clear();
    ASSERT_EQ(moderator_->OnStartFIXGateway(), STATUS_OK);
    ASSERT_TRUE(ui_.view.WaitForAnyOf(kFinalLines)) << testing::PrintToString(ui_.view.Lines());
  }
  // The Stop command of the main frame.
  void Stop() {
    moderator_->StopFIXEngine();
    moderator_->ResetAncillaryDrainerFramework();
    moderator_->SetGatewayState(GATEWAY_STATE_STOPPED);
  }
  // Every log line; ends the moderator and the front end first.
  std::vector<std::string> FinishAndReadLog() {
    moderator_.reset();
    return site_.LogLines();
  }

  // Runs the road at a moment (seconds since 1970, UTC) in a time zone; before StartUp.
  void UseZoneAt(const char* zone, std::int64_t utcSeconds) {
    clock_.Advance(utcSeconds - clock_.Seconds());
    setenv("TZ", zone, 1);
    tzset();
    zoneChanged_ = true;
  }

  // The 5162-byte record the engine must be handed by the start (with the OMS part)
  // or by a recovery call (without), for the site's files as WriteSiteFiles writes
  // them. Offsets: the OMS part at 0, the gateway part at 260, the constants at 520,
  // the server, client and news-broadcast sockets at 4520, 4732 and 4944, the local
  // standard time at 5156 and the news-queue flag at 5160.
  std::vector<unsigned char> ExpectedRecord(const DatabasePart* oms, const DatabasePart& gateway,
                                            std::uint32_t localStandardTime,
                                            std::uint16_t newsQueueFlag) const {
    ExpectedBytes bytes(5162);
    if (oms != nullptr) WritePart(bytes, 0, *oms);
    WritePart(bytes, 260, gateway);

    constexpr std::size_t c = 520;  // the constants, by their own offsets
    bytes.Text(c + 0, kTerminalId);
    bytes.Text(c + 22, "**********");     // "ServerPwd1"
    bytes.Text(c + 47, "*************");  // "NextServerPwd"
    bytes.U32(c + 72, 1);                 // IsBackendDownload "YES"
    bytes.U32(c + 76, 0);                 // XMLENCRYPTION "No"
    bytes.Text(c + 84, "ApplicationConfig.xml");
    bytes.Text(c + 110, "DatabaseConfig.xml");
    bytes.Text(c + 162, "4.2.17");
    bytes.Text(c + 244, "TARVEN Gateway North");
    bytes.Text(c + 2443, settings_.refreshPath);
    bytes.Text(c + 3050, " " + settings_.newsPath + " ");  // as the file gives it
    bytes.U16(c + 3016, 5);       // QueryTimeOutSec
    bytes.U32(c + 3024, 1);       // IsProcessDietMessages, absent
    bytes.U16(c + 3030, 1);       // VX-OMSLog
    bytes.U16(c + 3032, 2);       // VX-TARVENLog
    bytes.U16(c + 3034, 3);       // VX-LOGINLOGOFFLog
    bytes.U16(c + 3036, 0);       // BCastEnable "1" is never used
    bytes.U16(c + 3040, 1);       // IsPrimary, absent
    bytes.U16(c + 3042, 30);      // HAKeepAliveIntervalinSec, absent
    bytes.U16(c + 3048, 24681);   // ENKEY, absent
    bytes.U16(c + 3460, 0);       // ErrorLogDrainer "0"
    bytes.U16(c + 3462, 100);     // ErrorLogDrainerFileSize "250", outside 1..100
    bytes.U16(c + 3464, 1);       // ForceSockDisconnect, absent
    bytes.U32(c + 3671, 60000);   // RESTTimeOut, absent
    bytes.U32(c + 3884, 0);       // SessionModeFlag
    bytes.Text(c + 3894, "tenant-0001");
    bytes.Text(c + 3945, "manager-A");

    // Sockets: address 0, port 33, secure port 35, UDP address 37, UDP port 70, TCP
    // address 72, TCP port 105, type 107 (1 client or news, 2 server).
    constexpr std::size_t server = 4520, client = 4732, news = 4944;
    bytes.Text(server + 0, "10.1.1.1");
    bytes.U16(server + 33, 7000);
    bytes.Text(server + 37, "239.1.1.1");
    bytes.U16(server + 70, 9100);
    bytes.Text(server + 72, "10.0.0.5");
    bytes.U16(server + 105, 9101);
    bytes.U32(server + 107, 2);
    bytes.Text(client + 0, "10.2.2.2");
    bytes.U16(client + 33, static_cast<std::uint16_t>(std::stoi(settings_.clientPort)));
    bytes.U16(client + 35, 8443);
    bytes.Text(client + 37, "239.1.1.1");
    bytes.U16(client + 70, 9100);
    bytes.Text(client + 72, "10.0.0.5");
    bytes.U16(client + 105, 9101);
    bytes.U32(client + 107, 1);
    bytes.Text(news + 0, "10.2.2.2");  // the client's address
    bytes.Text(news + 37, "239.1.1.2");
    bytes.U16(news + 70, 9200);
    bytes.Text(news + 72, "10.0.0.6");
    bytes.U16(news + 105, 9201);
    bytes.U32(news + 107, 1);

    bytes.U32(5156, localStandardTime);
    bytes.U16(5160, newsQueueFlag);
    return bytes.Bytes();
  }

  LogSite site_;
  FixedClock clock_{2024, 3, 15, 9, 5, 3};
  TestQueue refresh_{"refresh"};
  TestQueue news_{"news"};
  TestQueue recoveryA_{"recovery"};
  TestQueue recoveryB_{"recovery"};
  SiteSettings settings_;
  std::vector<std::string> gatewayRecoveryQueues_;
  // The addresses the gateway database maps; no configuration table without them.
  std::optional<std::vector<std::string>> mappedAddresses_ =
      std::vector<std::string>{kOtherMachine, ThisMachineAddress()};
  bool makeGatewayDatabase_ = true;
  bool zoneChanged_ = false;
  RecordingOperatorInterface ui_;
  std::unique_ptr<CFIXModerator> moderator_;
};

const std::vector<std::string> kChecksToTheQueues = {
    "Starting the TARVEN Gateway...",
    "Checking the Database connection for OMS...",
    "Database connection check completed for OMS...",
    "Checking the Database connection for TARVEN...",
    "Database connection check completed for ULMA-TARVEN...",
    "Checking the MSMQ path for TARVEN...",
};
const std::vector<std::string> kEngineLines = {
    "Initialising the ULMA-TARVEN Engine...",
    "Succesfully completed initialising the ULMA-TARVEN Engine.",
    "Starting the ULMA-TARVEN Engine...",
    "Succesfully started the ULMA-TARVEN Engine.",
    kSuccessLine,
};

std::vector<std::string> Join(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::vector<std::string> FirstOf(const std::vector<std::string>& lines, std::size_t count) {
  return std::vector<std::string>(lines.begin(), lines.begin() + count);
}

}  // namespace

// A whole start in zones with an offset and daylight saving, in winter and in
// summer. The time field is the local standard time: the UTC seconds minus the
// zone's standard offset west of UTC (Berlin -3600, New York 18000), daylight saving
// left out; the log's times are the local time of the day, daylight saving included.
TEST(StartRoadTest, StartRunsToRunningAndHandsTheEngineTheWholeRecord) {
  struct Zone {
    const char* name;
    const char* zone;
    std::int64_t utc;
    std::uint32_t localStandardTime;
    const char* logTime;
  };
  const std::vector<Zone> zones = {
      {"Berlin in winter", "Europe/Berlin", 1705320000 /* 2024-01-15 12:00:00 UTC */,
       1705323600, "13 : 00 : 00"},
      {"Berlin in summer", "Europe/Berlin", 1721044800 /* 2024-07-15 12:00:00 UTC */,
       1721048400, "14 : 00 : 00"},
      {"New York in winter", "America/New_York", 1705406400 /* 2024-01-16 12:00:00 UTC */,
       1705388400, "07 : 00 : 00"},
      {"New York in summer", "America/New_York", 1721131200 /* 2024-07-16 12:00:00 UTC */,
       1721113200, "08 : 00 : 00"},
  };
  for (const Zone& zone : zones) {
    SCOPED_TRACE(zone.name);
    StartRoad road;
    road.UseZoneAt(zone.zone, zone.utc);
    road.StartUp();
    road.Start();
    ASSERT_TRUE(WaitFor([&] { return road.moderator_->GetGatewayState() == GATEWAY_STATE_RUNNING; }));

    EXPECT_EQ(road.ui_.view.Lines(), Join(kChecksToTheQueues, kEngineLines));
    EXPECT_TRUE(road.ui_.boxes.Boxes().empty());
    EXPECT_EQ(EngineSimulator::CallNames(),
              (std::vector<std::string>{
                  "SetLogGenerateConfig", "SetVXBcastEnable", "SetIsNewPassEncryptKey",
                  "SetErrorCallbackFunction", "SetInformationCallbackFunction",
                  "SetVerInformationCallbackFunction",
                  "SetNonTransRecoveryInformationCallbackFunction",
                  "FetchNonTransRecoverySysConfigurationDLL", "SetLocalIPAddrToEngineDLL",
                  "InitialiseFIXEngine", "StartFIXEngineDLL"}));
    EXPECT_EQ(EngineSimulator::RunState(), EngineRunState::Running);

    const SiteSettings& site = road.settings_;
    const DatabasePart oms{"OmsDb", site.oms.dsn, "omsuser", "********", kOmsServer};
    const DatabasePart gateway{"GatewayDb", site.gateway.dsn, "gwuser", "********",
                               "db.gateway.local"};
    const std::optional<EngineCall> initialise =
        EngineSimulator::LastCall(EngineFunction::InitialiseFIXEngine);
    ASSERT_TRUE(initialise);
    EXPECT_EQ(initialise->numbers, std::vector<std::int64_t>{5162});
    EXPECT_EQ(FirstDifference(initialise->buffer,
                              road.ExpectedRecord(&oms, gateway, zone.localStandardTime, 1)),
              -1)
        << "the records differ from this byte on";
    // The recovery configuration's record, at start-up: no OMS part, no news queue yet.
    const auto fetch = EngineSimulator::LastCall(EngineFunction::FetchNonTransRecoverySysConfigurationDLL);
    ASSERT_TRUE(fetch);
    EXPECT_EQ(fetch->numbers, std::vector<std::int64_t>{5162});
    EXPECT_EQ(FirstDifference(fetch->buffer,
                              road.ExpectedRecord(nullptr, gateway, zone.localStandardTime, 0)),
              -1)
        << "the records differ from this byte on";

    std::string address;
    road.moderator_->GetLocalIpAddressString(address);
    EXPECT_FALSE(address.empty());
    EXPECT_EQ(EngineSimulator::Settings().localAddress, address);
    std::uint16_t port = 0, securePort = 0;
    road.moderator_->GetClientPort(&port);
    road.moderator_->GetClientSecurePort(&securePort);
    EXPECT_EQ(port, 8080);
    EXPECT_EQ(securePort, 8443);
    EXPECT_EQ(EngineSimulator::Settings().log.tenantId, "tenant-0001");
    EXPECT_EQ(EngineSimulator::Settings().log.tarvenLog, 2);
    EXPECT_TRUE(EngineSimulator::HasCallback(EngineCallbackKind::Information));

    const std::vector<std::string> log = road.FinishAndReadLog();
    EXPECT_TRUE(ErrorMessages(log).empty()) << testing::PrintToString(ErrorMessages(log));
    // Every status line is in the error log behind the local time of the day.
    for (const std::string& line : Join(kChecksToTheQueues, kEngineLines)) {
      EXPECT_NE(std::find(log.begin(), log.end(), std::string(zone.logTime) + " | " + line),
                log.end())
          << line;
    }
  }
}

// One table of failing steps: what the operator saw, what was logged, where the
// state stayed and what the engine was asked.
TEST(StartRoadTest, FailingSteps) {
  struct Case {
    const char* name;
    std::function<void(SiteSettings&, StartRoad&)> change;
    std::function<std::vector<std::string>(StartRoad&)> lines;
    std::vector<std::string> log;
    std::uint32_t state;
    std::vector<std::string> calls;
  };
  const std::string failedStart = "Failed to start the TARVEN Gateway...";
  const std::string kNotFound =
      "c00e0003. Error String -: 0xC00E0003L The queue is not registered in the DS.";
  const std::vector<Case> cases = {
      {"OMS database cannot be opened",
       [](SiteSettings&, StartRoad& road) { fs::remove(road.site_.Directory() / "oms.db"); },
       [&](StartRoad&) {
         return std::vector<std::string>{
             "Starting the TARVEN Gateway...", "Checking the Database connection for OMS...",
             "Failed To Open Database connection...", "Failed to checking the Database for OMS...",
             failedStart};
       },
       {"OpenDatabaseConnection failed.", "ProcessStartFIXGateway failed.",
        "Starting the FIXGateway failed."},
       GATEWAY_STATE_STARTING,
       {}},
      {"gateway database cannot be opened",
       [](SiteSettings&, StartRoad& road) { road.makeGatewayDatabase_ = false; },
       [&](StartRoad&) {
         return Join(FirstOf(kChecksToTheQueues, 4),
                     {"Failed To Open Database connection...",
                      "Failed checking the Database for ULMA-TARVEN...", failedStart});
       },
       {"OpenDatabaseConnection failed.", "ProcessStartFIXGateway failed.",
        "Starting the FIXGateway failed."},
       GATEWAY_STATE_STARTING,
       {}},
      {"client port 0", [](SiteSettings& site, StartRoad&) { site.clientPort = "0"; },
       [&](StartRoad&) { return Join(FirstOf(kChecksToTheQueues, 5), {failedStart}); },
       {"Failed to fetch Port number from DB .", "Port value fetching from DB failed.",
        "ProcessStartFIXGateway failed.", "Starting the FIXGateway failed."},
       GATEWAY_STATE_STARTING,
       {"SetLocalIPAddrToEngineDLL"}},
      {"a recovery queue holding a message",
       [](SiteSettings&, StartRoad& road) {
         PosixQueue queue;
         ASSERT_EQ(queue.Open(road.recoveryB_.PosixName(), PosixQueue::Access::Send), 0);
         ASSERT_EQ(queue.Send("pending"), 0);
       },
       [&](StartRoad& road) {
         const std::string path = road.recoveryB_.PathName();
         return Join(FirstOf(kChecksToTheQueues, 5),
                     {"There are messages pending in '" + path + "' - '" + path + "'",
                      "CreateQueue fails for '" + path + "' - '" + path +
                          "', error = 0xc00e0005. Error String -: 0xC00E0005L  A queue with the "
                          "same pathname is already registered.",
                      failedStart});
       },
       {"ProcessStartFIXGateway failed.", "Starting the FIXGateway failed."},
       GATEWAY_STATE_IDLE,
       {"SetLocalIPAddrToEngineDLL"}},
      // A queue that does not exist: MQ_ERROR_QUEUE_NOT_FOUND and its text.
      {"the refresh-mode queue missing",
       [](SiteSettings&, StartRoad& road) { PosixQueue::Unlink(road.refresh_.PosixName()); },
       [&](StartRoad& road) {
         const std::string path = road.refresh_.PathName();
         return Join(kChecksToTheQueues,
                     {"OpenQueue fails for '" + path + "' - '" + path + "', error = 0x" +
                          kNotFound,
                      "VX MSMQ Reading Failed...", failedStart});
       },
       {"Open Queue failed for {refresh}.", "CheckVXMSMQ failed.",
        "ProcessStartFIXGateway failed.", "Starting the FIXGateway failed."},
       GATEWAY_STATE_STARTING,
       {"SetLocalIPAddrToEngineDLL"}},
      {"the news queue missing",
       [](SiteSettings&, StartRoad& road) { PosixQueue::Unlink(road.news_.PosixName()); },
       [&](StartRoad&) { return Join(kChecksToTheQueues, kEngineLines); },
       {"OpenQueue Read fails for '{news}' - '{news}', error = 0x" + kNotFound,
        "CheckNEWSMSMQ failed."},
       GATEWAY_STATE_RUNNING,
       {"SetLocalIPAddrToEngineDLL", "InitialiseFIXEngine", "StartFIXEngineDLL"}},
      {"the engine's initialisation answering -1",
       [](SiteSettings&, StartRoad&) {
         EngineSimulator::SetResult(EngineFunction::InitialiseFIXEngine, STATUS_FAILED);
       },
       [&](StartRoad&) {
         return Join(kChecksToTheQueues, {"Initialising the ULMA-TARVEN Engine...",
                                          "Failed to initialise the ULMA-TARVEN Engine..."});
       },
       {"Sending DB details to FIX Engine failed.", "InitialiseFIXEngine failed.",
        "Init FIX Engine failed."},
       GATEWAY_STATE_STARTING,
       {"SetLocalIPAddrToEngineDLL", "InitialiseFIXEngine"}},
      {"the engine's start answering -1",
       [](SiteSettings&, StartRoad&) {
         EngineSimulator::SetResult(EngineFunction::StartFIXEngineDLL, STATUS_FAILED);
       },
       [&](StartRoad&) {
         return Join(kChecksToTheQueues,
                     {"Initialising the ULMA-TARVEN Engine...",
                      "Succesfully completed initialising the ULMA-TARVEN Engine.",
                      "Starting the ULMA-TARVEN Engine...", "Failed to Start the ULMA-TARVEN Engine..."});
       },
       {"StartFIXEngineDLL failed.", "StartFIXEngine failed.", "Start FIX Engine failed."},
       GATEWAY_STATE_STARTING,
       {"SetLocalIPAddrToEngineDLL", "InitialiseFIXEngine", "StartFIXEngineDLL"}},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    StartRoad road(entry.change);
    road.StartUp();
    road.Start();
    if (entry.state != GATEWAY_STATE_STARTING) {
      EXPECT_TRUE(WaitFor([&] { return road.moderator_->GetGatewayState() == entry.state; }));
    }
    EXPECT_EQ(road.moderator_->GetGatewayState(), entry.state);
    EXPECT_EQ(road.ui_.view.Lines(), entry.lines(road));
    EXPECT_EQ(CallsOfTheStart(), entry.calls);
    // "{refresh}" and "{news}" stand for the queues' paths (the news path trimmed).
    std::vector<std::string> expectedLog;
    for (std::string line : entry.log) {
      for (const auto& [marker, path] :
           {std::pair<std::string, std::string>{"{refresh}", road.refresh_.PathName()},
            {"{news}", road.news_.PathName()}}) {
        for (auto at = line.find(marker); at != std::string::npos; at = line.find(marker)) {
          line.replace(at, marker.size(), path);
        }
      }
      expectedLog.push_back(AsLogged(line));
    }
    EXPECT_EQ(ErrorMessages(road.FinishAndReadLog()), expectedLog);
  }
}

// The machine check: this machine's address must have a row in the gateway
// database's configuration table. Without one, or when the table cannot be read, the
// start ends with the box, the log and status lines and the request to close.
TEST(StartRoadTest, AStartRunsOnlyOnAMachineTheGatewayDatabaseMaps) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> mapped;
    std::vector<std::string> firstLines;  // logged before the start's own failure lines
  };
  const std::vector<Case> cases = {
      {"this machine mapped", std::vector<std::string>{ThisMachineAddress()}, {}},
      {"only another machine mapped", std::vector<std::string>{kOtherMachine},
       {"No matching IP Address found in recordset. "}},
      {"no configuration table", std::nullopt,
       {"Failed to open recordset. SQLSTATE HY000, native error 1."}},
  };
  ASSERT_FALSE(ThisMachineAddress().empty());
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    StartRoad road([&](SiteSettings&, StartRoad& self) { self.mappedAddresses_ = entry.mapped; });
    road.StartUp();
    road.Start();
    if (entry.firstLines.empty()) {
      EXPECT_TRUE(WaitFor([&] { return road.moderator_->GetGatewayState() == GATEWAY_STATE_RUNNING; }));
      EXPECT_EQ(road.ui_.view.Lines(), Join(kChecksToTheQueues, kEngineLines));
      EXPECT_TRUE(road.ui_.boxes.Boxes().empty());
      EXPECT_TRUE(ErrorMessages(road.FinishAndReadLog()).empty());
      continue;
    }
    EXPECT_EQ(road.ui_.view.Lines(),
              Join(FirstOf(kChecksToTheQueues, 5),
                   {"Machine not mapped to the TARVEN Gateway...", "Failed to start the TARVEN Gateway..."}));
    EXPECT_EQ(road.ui_.boxes.Boxes(),
              (std::vector<RecordingMessageBoxes::Box>{
                  {"Current machine is not mapped to the TARVEN Gateway.", MessageBoxIcon::None}}));
    const auto posted = road.ui_.mainWindow.Messages();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, static_cast<std::uint32_t>(WM_CLOSE));
    EXPECT_EQ(CallsOfTheStart(), std::vector<std::string>{"SetLocalIPAddrToEngineDLL"});
    EXPECT_EQ(road.moderator_->GetDBHandler()->IsDatabaseOpen(), 0);
    EXPECT_EQ(ErrorMessages(road.FinishAndReadLog()),
              Join(entry.firstLines,
                   {"FetchCurrentFIXGWId failed for " + ThisMachineAddress() + ".",
                    "Current machine is not mapped to the TARVEN Gateway (IsFIXMachineIPValid failed).",
                    "ProcessStartFIXGateway failed.", "Starting the FIXGateway failed."}));
  }
}

// A recovery queue holding a message: the box is posted (the worker does not wait),
// the state is idle again, and the next Start checks both databases afresh.
TEST(StartRoadTest, RecoveryQueueFailureAllowsAFullSecondStart) {
  StartRoad road([](SiteSettings&, StartRoad& road) {
    PosixQueue queue;
    ASSERT_EQ(queue.Open(road.recoveryA_.PosixName(), PosixQueue::Access::Send), 0);
    ASSERT_EQ(queue.Send("pending"), 0);
  });
  road.StartUp();
  road.Start();
  ASSERT_TRUE(WaitFor([&] { return road.moderator_->GetGatewayState() == GATEWAY_STATE_IDLE; }));
  EXPECT_EQ(road.ui_.boxes.Boxes(),
            (std::vector<RecordingMessageBoxes::Box>{
                {"Please check the Recovery Queues. There could be pending messages or problem "
                 "in reading Recovery Queues.",
                 MessageBoxIcon::Exclamation}}));
  EXPECT_EQ(road.moderator_->GetDBHandler()->IsDatabaseOpen(), 0);

  // Empty the queue; the second start runs every check again and reaches the engine.
  PosixQueue::Unlink(road.recoveryA_.PosixName());
  CreateQueue(road.recoveryA_);
  road.Start();
  ASSERT_TRUE(WaitFor([&] { return road.moderator_->GetGatewayState() == GATEWAY_STATE_RUNNING; }));
  EXPECT_EQ(road.ui_.view.Lines(), Join(kChecksToTheQueues, kEngineLines));
}

// Stop from running, while a slow recovery call is in the engine: the worker's reset
// waits for the call; a recovery asked for afterwards is refused.
TEST(StartRoadTest, StopWaitsForASlowRecoveryCall) {
  StartRoad road;
  road.StartUp();
  road.Start();
  ASSERT_TRUE(WaitFor([&] { return road.moderator_->GetGatewayState() == GATEWAY_STATE_RUNNING; }));

  ASSERT_TRUE(EngineSimulator::SetCallDelay(EngineFunction::StartTransRecoveryManuallyDLL, 500ms));
  road.ui_.view.Clear();
  ASSERT_EQ(road.moderator_->OnStartTransRecovery(), STATUS_OK);
  // Taken from the store: the worker is on its way into the slow call.
  ASSERT_TRUE(WaitFor([&] { return road.moderator_->GetAncillaryDrainer()->GetStoreSize() == 0; }));
  road.Stop();
  // The reset returned only after the call had finished.
  EXPECT_EQ(EngineSimulator::CallCount(EngineFunction::StartTransRecoveryManuallyDLL), 1u);
  const std::vector<std::string> calls = CallsOfTheStart();
  EXPECT_EQ(calls, (std::vector<std::string>{"SetLocalIPAddrToEngineDLL", "InitialiseFIXEngine",
                                             "StartFIXEngineDLL", "StopFIXEngine",
                                             "StartTransRecoveryManuallyDLL"}));
  EXPECT_EQ(road.moderator_->GetGatewayState(), GATEWAY_STATE_STOPPED);
  EXPECT_EQ(EngineSimulator::RunState(), EngineRunState::Stopped);
  EXPECT_EQ(road.ui_.view.Lines(),
            (std::vector<std::string>{"Stopping the ULMA-TARVEN Engine.Please Wait...",
                                      "Succesfully stopped the ULMA-TARVEN Engine."}));

  EXPECT_EQ(road.moderator_->OnStartNonTransRecovery(), STATUS_FAILED);
  EXPECT_EQ(EngineSimulator::CallCount(EngineFunction::StartNonTransRecoveryManuallyDLL), 0u);
  const std::vector<std::string> log = ErrorMessages(road.FinishAndReadLog());
  EXPECT_EQ(log, std::vector<std::string>{"AddToStore Failed."});
}

// The recovery calls' failures: each level's line, the status line, no state change.
TEST(StartRoadTest, FailedRecoveryRequestsLeaveTheirLines) {
  StartRoad road([](SiteSettings&, StartRoad&) {
    EngineSimulator::SetResult(EngineFunction::FetchNonTransRecoverySysConfigurationDLL, STATUS_FAILED);
    EngineSimulator::SetResult(EngineFunction::StartNonTransRecoveryManuallyDLL, STATUS_FAILED);
  });
  road.StartUp();
  ASSERT_EQ(road.moderator_->OnStartNonTransRecovery(), STATUS_OK);
  ASSERT_TRUE(road.ui_.view.WaitForAnyOf({"Failed NonTrans Manually Failed "}));
  EXPECT_EQ(road.ui_.view.Lines(),
            (std::vector<std::string>{"Failed to FetchNonTransRecoverySysConfiguration ",
                                      "Failed NonTrans Manually Failed "}));
  EXPECT_EQ(road.moderator_->GetGatewayState(), GATEWAY_STATE_IDLE);
  EXPECT_EQ(ErrorMessages(road.FinishAndReadLog()),
            (std::vector<std::string>{
                "FetchNonTransRecoverySysConfigurationDLL failed.",
                "FetchNonTransRecoverySysConfiguration failed.",
                "AncillaryDrainer:FetchNonTransRecoverySysConfiguration",
                "StartNonTransRecoveryManuallyDLL failed.", "StartNonTransRecoveryManually failed.",
                "AncillaryDrainer:StartNonTransRecoveryManually"}));
}

// --- PostgreSQL for the gateway database ---------------------------------------

class StartRoadPostgresTest : public testing::Test {
 protected:
  void SetUp() override {
    if (PostgresServer::BinariesMissing()) GTEST_SKIP() << "PostgreSQL 15 is not installed";
    ASSERT_TRUE(server().Running()) << server().Problem();
    // A login allowed one connection at a time: the handler's own connection opens,
    // the trial logon beside it is refused.
    // One login per case, so no case waits for another's connection to go.
    for (const char* role : {"tarven_oms1", "tarven_gw1"}) {
      ASSERT_TRUE(server().RunSql(
          std::string("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '") +
          role + "') THEN CREATE ROLE " + role +
          " LOGIN PASSWORD 'onepass1' CONNECTION LIMIT 1; END IF; END $$;"));
    }
  }
  static PostgresServer& server() { return PostgresServer::Shared(); }

  Logon PostgresLogon(const std::string& user, const std::string& password) {
    return {OdbcDataSources::Shared().AddPostgres("pg", server().Host(), server().Port(),
                                                  server().Database()),
            server().Database(), user, password, server().Host()};
  }
};

TEST_F(StartRoadPostgresTest, StartRunsWithTheGatewayDatabaseOnPostgres) {
  const Logon gateway = PostgresLogon(server().User(), server().Password());
  StartRoad road([&](SiteSettings& site, StartRoad& self) {
    site.gateway = gateway;
    self.makeGatewayDatabase_ = false;
    ASSERT_TRUE(server().RunSql(
        std::string(kCreateRecoveryTable) + ";\nGRANT SELECT ON tbl_FIXRecoveryInstanceDetails TO " +
        server().User() + ";\nINSERT INTO tbl_FIXRecoveryInstanceDetails VALUES (1, '" +
        kTerminalId + "', '" + self.recoveryA_.PathName() + "', 1), (2, '" + kTerminalId + "', '" +
        self.recoveryB_.PathName() + "', 1);\n" + ConfigurationTableSql(self.mappedAddresses_) +
        "GRANT SELECT ON tbl_FIXConfiguration TO " + server().User() + ";"));
  });
  road.StartUp();
  road.Start();
  EXPECT_TRUE(WaitFor([&] { return road.moderator_->GetGatewayState() == GATEWAY_STATE_RUNNING; }));
  EXPECT_EQ(road.ui_.view.Lines(), Join(kChecksToTheQueues, kEngineLines));
  const auto initialise = EngineSimulator::LastCall(EngineFunction::InitialiseFIXEngine);
  ASSERT_TRUE(initialise);
  // The gateway part from the PostgreSQL logon, its password as one '*' a character.
  const DatabasePart oms{"OmsDb", road.settings_.oms.dsn, "omsuser", "********", kOmsServer};
  const DatabasePart pgGateway{server().Database(), gateway.dsn, server().User(),
                               std::string(server().Password().size(), '*'), server().Host()};
  // In UTC the local standard time is the clock's own time.
  EXPECT_EQ(FirstDifference(initialise->buffer,
                            road.ExpectedRecord(&oms, pgGateway, 1710493503 /* 2024-03-15 09:05:03 */, 1)),
            -1);
  const std::vector<std::string> log = road.FinishAndReadLog();
  EXPECT_TRUE(ErrorMessages(log).empty()) << testing::PrintToString(ErrorMessages(log));
  for (const std::string& line : log) {
    EXPECT_EQ(line.find(server().Password()), std::string::npos);
  }
  EXPECT_TRUE(server().RunSql("DROP TABLE tbl_FIXRecoveryInstanceDetails, tbl_FIXConfiguration;"));
}

// The machine check on PostgreSQL: a configuration table without this machine's row,
// and one the gateway's login may not read, both end the start on the failure path.
TEST_F(StartRoadPostgresTest, AStartEndsOnAMachineTheGatewayDatabaseDoesNotMap) {
  const Logon gateway = PostgresLogon(server().User(), server().Password());
  struct Case {
    const char* name;
    const char* grant;
    std::string firstLine;
  };
  const Case cases[] = {
      {"only another machine mapped", "GRANT SELECT ON tbl_FIXConfiguration TO ",
       "No matching IP Address found in recordset. "},
      {"the table not readable", "REVOKE ALL ON tbl_FIXConfiguration FROM ",
       "Failed to open recordset. SQLSTATE 42501, native error 1."},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    StartRoad road([&](SiteSettings& site, StartRoad& self) {
      site.gateway = gateway;
      self.makeGatewayDatabase_ = false;
      self.mappedAddresses_ = std::vector<std::string>{kOtherMachine};
      ASSERT_TRUE(server().RunSql(
          "DROP TABLE IF EXISTS tbl_FIXRecoveryInstanceDetails, tbl_FIXConfiguration;\n" +
          std::string(kCreateRecoveryTable) + ";\nGRANT SELECT ON tbl_FIXRecoveryInstanceDetails TO " +
          server().User() + ";\n" + ConfigurationTableSql(self.mappedAddresses_) + entry.grant +
          server().User() + ";"));
    });
    road.StartUp();
    road.Start();
    EXPECT_EQ(road.ui_.boxes.Boxes(),
              (std::vector<RecordingMessageBoxes::Box>{
                  {"Current machine is not mapped to the TARVEN Gateway.", MessageBoxIcon::None}}));
    EXPECT_EQ(road.ui_.view.Lines().back(), "Failed to start the TARVEN Gateway...");
    EXPECT_EQ(ErrorMessages(road.FinishAndReadLog()),
              (std::vector<std::string>{
                  entry.firstLine, "FetchCurrentFIXGWId failed for " + ThisMachineAddress() + ".",
                  "Current machine is not mapped to the TARVEN Gateway (IsFIXMachineIPValid failed).",
                  "ProcessStartFIXGateway failed.", "Starting the FIXGateway failed."}));
  }
  EXPECT_TRUE(server().RunSql("DROP TABLE tbl_FIXRecoveryInstanceDetails, tbl_FIXConfiguration;"));
}

// The logon check of each database, refused after its connection opened.
TEST_F(StartRoadPostgresTest, RefusedLogons) {
  struct Case {
    const char* name;
    bool oms;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"OMS", true,
       {"Starting the TARVEN Gateway...", "Checking the Database connection for OMS...",
        "Failed to checking the Database for OMS...", "Failed to start the TARVEN Gateway..."}},
      {"gateway", false,
       Join(FirstOf(kChecksToTheQueues, 4), {"Failed checking the Database for ULMA-TARVEN...",
                                             "Failed to start the TARVEN Gateway..."})},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    const Logon limited = PostgresLogon(entry.oms ? "tarven_oms1" : "tarven_gw1", "onepass1");
    StartRoad road([&](SiteSettings& site, StartRoad&) {
      (entry.oms ? site.oms : site.gateway) = limited;
    });
    road.StartUp();
    road.Start();
    EXPECT_EQ(road.ui_.view.Lines(), entry.lines);
    EXPECT_EQ(road.moderator_->GetGatewayState(), GATEWAY_STATE_STARTING);
    EXPECT_TRUE(CallsOfTheStart().empty());
    // The failed start closed what it opened.
    EXPECT_EQ(road.moderator_->GetDBHandler()->IsDatabaseOpen(), 0);
    const std::vector<std::string> log = road.FinishAndReadLog();
    EXPECT_EQ(ErrorMessages(log),
              (std::vector<std::string>{"CheckIfDatabaseExistNAuthenticateDatabaseUser failed.",
                                        "ProcessStartFIXGateway failed.",
                                        "Starting the FIXGateway failed."}));
  }
}
