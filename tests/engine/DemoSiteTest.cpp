// The demo site as demo/make-site.sh makes it: the files read by the gateway's own
// readers, both data sources logged on to through unixODBC with the logons the site
// names, this gateway's recovery rows, every queue the site names (mode 0600), the
// registry key; a second run on the same folder. And the demo's engine script
// parses whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mqueue.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "config/ApplicationConfig.h"
#include "config/ApplicationConstants.h"
#include "config/AgentLinkSettings.h"
#include "config/CRegistry.h"
#include "config/DatabaseConfig.h"
#include "config/DatabaseInformation.h"
#include "config/StartupConfig.h"
#include "engine/EngineScript.h"
#include "foundation/BoundedText.h"
#include "platform/OdbcSession.h"
#include "platform/QueueName.h"
#include "tests/support/TestSite.h"

namespace fs = std::filesystem;

namespace {

// Runs make-site.sh on the folder; its output in `output`.
int MakeSite(const fs::path& folder, std::string& output) {
  const fs::path log = folder.string() + ".log";
  const std::string command = std::string("bash '") + TARVEN_SOURCE_DIR + "/demo/make-site.sh' '" +
                              folder.string() + "' '" + TARVEN_QUEUE_TOOL + "' > '" + log.string() +
                              "' 2>&1";
  const int status = std::system(command.c_str());
  output = ReadFile(log);
  return status;
}

// The queue names of demo/queues.txt.
std::vector<std::string> SiteQueues() {
  std::vector<std::string> names;
  std::istringstream lines(ReadFile(fs::path(TARVEN_SOURCE_DIR) / "demo/queues.txt"));
  for (std::string line; std::getline(lines, line);) {
    line = line.substr(0, line.find('#'));
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    names.push_back(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
  }
  return names;
}

// The mode bits of an existing queue, or -1.
int QueueMode(const std::string& posixName) {
  const mqd_t queue = mq_open(posixName.c_str(), O_RDONLY | O_NONBLOCK);
  if (queue == static_cast<mqd_t>(-1)) return -1;
  struct stat status {};
  const int result = fstat(queue, &status);
  mq_close(queue);
  return result == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

class DemoSite : public ::testing::Test {
 protected:
  TemporaryFolder folder_{"demo"};
  const fs::path root_ = folder_.Path();
  const fs::path site_ = root_ / "site";
};

TEST_F(DemoSite, MakeSiteGivesASiteOnWhichEveryStartCheckHasWhatItNeeds) {
  std::string output;
  ASSERT_EQ(MakeSite(site_, output), 0) << output;
  // Twice is fine; the registry file made the first time is kept.
  std::ofstream(site_ / "registry", std::ios::app) << "";
  const std::string registryBefore = ReadFile(site_ / "registry");
  ASSERT_EQ(MakeSite(site_, output), 0) << output;
  EXPECT_EQ(ReadFile(site_ / "registry"), registryBefore);

  // The files, through the gateway's own readers.
  ApplicationConstants constants;
  const StartupConfig startup((site_ / "StartupConfig.xml").string());
  ASSERT_EQ(startup.GetStartupAppConfig(&constants), STATUS_OK);
  EXPECT_EQ(constants.XMLENCRYPTION, 0u);
  const DatabaseConfig databases((site_ / FieldText(constants.CONFIGFILENAME)).string());
  const ApplicationConfig application((site_ / FieldText(constants.MESSAGESFILENAMEKRV)).string());
  ASSERT_EQ(databases.GetAppInformationFromXML(&constants), STATUS_OK);
  ASSERT_EQ(application.GetApplicationConstantsFromXML(&constants), STATUS_OK);

  // Both logons, as the site names them, through unixODBC and the site's odbc.ini.
  setenv("ODBCINI", (site_ / "odbc.ini").c_str(), 1);
  setenv("ODBCSYSINI", site_.c_str(), 1);
  OdbcConnection gateway;
  for (const std::uint32_t kind : {DATABASE_KIND_OMS, DATABASE_KIND_GATEWAY}) {
    SCOPED_TRACE(kind);
    DatabaseInformation logon;
    ASSERT_EQ(databases.GetDatabaseValuesFromXML(&logon, kind), STATUS_OK);
    OdbcConnection connection;
    EXPECT_TRUE(connection.ConnectDataSource(std::string(FieldText(logon.dsn)),
                                             std::string(FieldText(logon.userId)),
                                             std::string(FieldText(logon.password)), {}))
        << connection.Diagnostic().message;
    if (kind == DATABASE_KIND_GATEWAY) {
      ASSERT_TRUE(gateway.ConnectDataSource(std::string(FieldText(logon.dsn)),
                                            std::string(FieldText(logon.userId)),
                                            std::string(FieldText(logon.password)), {}));
    }
  }
  // This gateway's recovery rows, by its terminal id; each names a queue of the site.
  std::set<std::string> queues;
  for (const std::string& name : SiteQueues()) {
    const auto posixName = MapQueueName(name);
    ASSERT_TRUE(posixName.has_value()) << name;
    queues.insert(*posixName);
  }
  OdbcStatement rows(gateway);
  ASSERT_TRUE(rows.Execute("SELECT RecoveryInstanceId, FIXGWId, RecoveryQueuePath, StatusFlag "
                           "FROM tbl_FIXRecoveryInstanceDetails WHERE FIXGWId = ?",
                           {std::string(FieldText(constants.ServerUser.SERVER_UserId))}))
      << rows.Diagnostic().message;
  int recoveryRows = 0;
  OdbcRow row;
  while (rows.Fetch(row) == OdbcStatement::FetchResult::Row) {
    ++recoveryRows;
    ASSERT_EQ(row.size(), 4u);
    ASSERT_TRUE(row[2].has_value());
    const auto posixName = MapQueueName(*row[2]);
    ASSERT_TRUE(posixName.has_value()) << *row[2];
    EXPECT_TRUE(queues.count(*posixName)) << *row[2] << " is not in queues.txt";
  }
  EXPECT_GE(recoveryRows, 1);
  // And the two queues the start checks open.
  for (const std::string_view path :
       {FieldText(constants.RefreshModeQueuePath), FieldText(constants.NewsQueuePath)}) {
    const auto posixName = MapQueueName(path);
    ASSERT_TRUE(posixName.has_value()) << path;
    EXPECT_TRUE(queues.count(*posixName)) << path << " is not in queues.txt";
  }
  // Every queue of the site is there, the user's alone.
  for (const std::string& name : queues) EXPECT_EQ(QueueMode(name), 0600) << name;

  // The monitoring agent is switched off.
  setenv("TARVEN_REGISTRY_FILE", (site_ / "registry").c_str(), 1);
  CRegistry key;
  ASSERT_EQ(key.OpenKey(HKEY_LOCAL_MACHINE, kAgentLinkKey), 0);
  char value[257] = {};
  ASSERT_EQ(key.GetStringValue("ConnectToHost", value, 256), 0);
  EXPECT_STREQ(value, "0");
  EXPECT_EQ(fs::status(site_ / "registry").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// A folder whose name holds the characters a shell replacement treats specially.
TEST_F(DemoSite, TheDataSourcesNameTheFolderAsItIsWritten) {
  const fs::path site = root_ / "a&b \\c";
  std::string output;
  ASSERT_EQ(MakeSite(site, output), 0) << output;
  const std::string ini = ReadFile(site / "odbc.ini");
  EXPECT_NE(ini.find("Database=" + (site / "gateway.db").string() + "\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Database=" + (site / "oms.db").string() + "\n"), std::string::npos) << ini;
}

TEST_F(DemoSite, MakeSiteRefusesAMissingQueueTool) {
  const std::string command = std::string("bash '") + TARVEN_SOURCE_DIR + "/demo/make-site.sh' '" +
                              site_.string() + "' /nonexistent/TarvenDemoQueues > /dev/null 2>&1";
  EXPECT_NE(std::system(command.c_str()), 0);
}

// The demo's script: every line a step; dealers of two groups logging in and out,
// every one with the news flag (so the news menu item can be used), the three links
// up, both tables filled; about a minute of waits.
TEST(DemoScript, EveryLineIsAStepAndItCoversWhatTheViewsShow) {
  const fs::path file = fs::path(TARVEN_SOURCE_DIR) / "demo/engine-script.txt";
  const EngineScript::Script script = EngineScript::Parse(ReadFile(file), file.string());
  EXPECT_TRUE(script.skipped.empty()) << testing::PrintToString(script.skipped);

  std::set<std::string> groups, loggedIn, loggedOut, sequenced, throttled;
  std::set<EngineLink> linksUp;
  std::chrono::milliseconds waits{0};
  std::uint32_t newsMIS = 0;
  std::size_t dealersWithoutNews = 0;
  for (const EngineScript::Step& step : script.steps) {
    if (const auto* mis = std::get_if<EngineScript::NewsMisStep>(&step)) {
      newsMIS = mis->flag;
    } else if (const auto* dealer = std::get_if<EngineScript::DealerStep>(&step)) {
      if (newsMIS != 1) ++dealersWithoutNews;
      groups.insert(dealer->groupId);
      (dealer->login ? loggedIn : loggedOut).insert(dealer->dealerId);
    } else if (const auto* link = std::get_if<EngineScript::LinkStep>(&step)) {
      if (link->up) linksUp.insert(link->link);
    } else if (const auto* seq = std::get_if<EngineScript::SequenceStep>(&step)) {
      sequenced.insert(seq->dealerId);
    } else if (const auto* throttle = std::get_if<EngineScript::ThrottleStep>(&step)) {
      throttled.insert(throttle->dealerId);
    } else if (const auto* wait = std::get_if<EngineScript::WaitStep>(&step)) {
      waits += wait->duration;
    }
  }
  EXPECT_EQ(groups.size(), 2u);
  EXPECT_EQ(dealersWithoutNews, 0u);
  EXPECT_GE(loggedIn.size(), 3u);
  EXPECT_FALSE(loggedOut.empty());
  EXPECT_EQ(linksUp, (std::set<EngineLink>{EngineLink::Oms, EngineLink::Broadcast, EngineLink::NewsBroadcast}));
  EXPECT_FALSE(sequenced.empty());
  EXPECT_FALSE(throttled.empty());
  EXPECT_GE(waits, std::chrono::seconds(30));
  EXPECT_LE(waits, std::chrono::seconds(90));
}

}  // namespace
