// The moderator's edges: construction without usable configuration, the status-line
// hub's log line, the engine callbacks as they hand reports to the interface, which
// states take a Start, and the end of the worker before what it works on is deleted.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/CAncillaryDrainer.h"
#include "core/CFIXModerator.h"
#include "core/CStatusLineHub.h"
#include "foundation/CUtilityManager.h"
#include "engine/EngineSimulator.h"
#include "tests/core/RecordingOperatorInterface.h"
#include "tests/support/LogSite.h"
#include "tests/support/TestSite.h"

namespace {

// The messages of the error lines, without the worker's thread-state lines.
std::vector<std::string> ErrorMessagesOf(const std::vector<std::string>& lines) {
  std::vector<std::string> messages;
  for (const std::string& message : Messages(lines)) {
    if (!message.ends_with("|")) messages.push_back(message);
  }
  return messages;
}

// A start-up file that names the database file and "App.xml".
std::string StartupNaming(const std::string& databaseFile) {
  return "<Startup><StartupAppConfig>"
         "<Entry name=\"CONFIGFILENAME\" data=\"" + databaseFile + "\"/>"
         "<Entry name=\"MESSAGESFILENAMEKRV\" data=\"App.xml\"/>"
         "</StartupAppConfig></Startup>";
}

// A database file the reader takes, with the gateway's password and the name of the
// OMS DSN's attribute as given.
std::string DatabaseFileWith(const std::string& password, const std::string& omsDsnName = "DSNOMS") {
  return "<Gateway><ArrayOfApplication><Application><AppMapperDescriptor DSNVX=\"gw\" " +
         omsDsnName + "=\"oms\" SERVER=\"s\" DATABASE=\"d\" UID=\"u\" PWD=\"" + password +
         "\" OMSSERVER=\"s\" OMSDATABASE=\"d\" OMSUID=\"u\" OMSPWD=\"p\" IsBackendDownload=\"NO\"/>"
         "<AppDriver Name=\"Broadcast\"/></Application></ArrayOfApplication></Gateway>";
}

}  // namespace

TEST(CFIXModerator, MissingStartupFileEndsStartUpWithItsLines) {
  LogSite site;
  RecordingOperatorInterface ui;
  {
    CFIXModerator moderator(ui.Seams());
    EXPECT_EQ(moderator.InitializeFIXGatewayModerator(), STATUS_FAILED);
    EXPECT_EQ(moderator.OnStartFIXGateway(), STATUS_FAILED);  // the worker never started
  }
  const auto messages = Messages(site.LogLines());
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Configuration failed: StartupConfig.xml: Could not parse data dictionary file: the file "
      "does not exist",
                          "Failed to allocate menory for Config Files.",
                          "InitialiseDataMembers failed.", "Database config handle NULL.",
                          "FetchInformationFromXML failed.", "AddToStore Failed."}));
}

// A configuration the readers refuse: the error's own text, which names the file and
// what is wrong with it, comes in one line just before the moderator's lines.
TEST(CFIXModerator, ARefusedConfigurationLogsTheErrorBeforeItsLines) {
  const std::string startup = StartupNaming("Db.xml");
  using File = std::optional<std::string>;  // none written when empty
  struct Case {
    const char* title;
    File startupFile;
    File databaseFile;
    File applicationFile;
    std::string line;
  };
  const std::string unparsed = "Configuration failed: StartupConfig.xml: Could not parse data dictionary file: ";
  const std::string dbUnparsed = "Configuration failed: Db.xml: Could not parse data dictionary file: ";
  const std::string loop = "an entity loop or an entity past the parser's limits, line 1: Detected "
                           "an entity reference loop";
  const Case cases[] = {
      {"no start-up file", {}, {}, {}, unparsed + "the file does not exist"},
      {"an empty start-up file", " ", {}, {}, unparsed + "the file is empty"},
      {"a truncated start-up file", startup.substr(0, 40), {}, {},
       unparsed + "not well-formed XML, line 1: AttValue: ' expected"},
      {"garbage", "\x01\x02 not xml at all", {}, {},
       unparsed + "not well-formed XML, line 1: Start tag expected, '<' not found"},
      {"an entity loop",
       "<!DOCTYPE Startup [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><Startup>&a;</Startup>", {}, {},
       unparsed + loop},
      {"an entry without data",
       "<Startup><StartupAppConfig><Entry name=\"CONFIGFILENAME\"/></StartupAppConfig></Startup>",
       {}, {},
       "Configuration failed: StartupConfig.xml: <value> does not have enum attribute in field "
       "CONFIGFILENAME"},
      {"no database file", startup, {}, {}, dbUnparsed + "the file does not exist"},
      {"an empty database file", startup, "", {}, dbUnparsed + "the file is empty"},
      {"a broken database file", startup, "<Gateway>\n<ArrayOfApplication>\n</Gateway>", {},
       dbUnparsed + "not well-formed XML, line 3: Opening and ending tag mismatch: "
                    "ArrayOfApplication line 2 and Gateway"},
      {"a missing attribute", startup, DatabaseFileWith("x", "DSNXX"), {},
       "Configuration failed: Db.xml: DSN attribute not found in Database Config file"},
      {"a password over 13 characters", startup, DatabaseFileWith("fourteen-chars"), {},
       "Configuration failed: Db.xml: PWD password is longer than its field"},
      {"an entity loop in the application file", startup, DatabaseFileWith("x"),
       "<!DOCTYPE H [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><H>&a;</H>",
       "Configuration failed: App.xml: Could not parse data dictionary file: " + loop},
      {"no message in the application file", startup, DatabaseFileWith("x"), "<Hovanta/>",
       "Configuration failed: App.xml: <fields> section not found in data dictionary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    LogSite site;
    if (c.startupFile) WriteFile("StartupConfig.xml", *c.startupFile);
    if (c.databaseFile) WriteFile("Db.xml", *c.databaseFile);
    if (c.applicationFile) WriteFile("App.xml", *c.applicationFile);
    { CFIXModerator moderator; }
    EXPECT_EQ(Messages(site.LogLines()),
              (std::vector<std::string>{c.line, "Failed to allocate menory for Config Files.",
                                        "InitialiseDataMembers failed."}));
  }
}

// A database file name that does not fit its field is refused: the file that its
// first 25 characters would name is never read.
TEST(CFIXModerator, AConfigFileNameThatDoesNotFitIsNeverCutToAnotherFile) {
  LogSite site;
  const std::string named = "outside/DatabaseConfigOutside.xml";
  std::filesystem::create_directory("outside");
  WriteFile(named.substr(0, 25), DatabaseFileWith("x"));  // outside/DatabaseConfigOut
  WriteFile("App.xml",
            "<Hovanta><OMS><ClientMessages><Message Name=\"GatewayBasicConfig\">"
            "<F Name=\"TypeOfMode\" DefaultValue=\"1\"/></Message></ClientMessages></OMS></Hovanta>");
  WriteFile("StartupConfig.xml", StartupNaming(named));
  {
    CFIXModerator moderator;
    EXPECT_EQ(moderator.FetchDBInformationFromXML(), STATUS_FAILED);
  }
  EXPECT_EQ(Messages(site.LogLines()),
            (std::vector<std::string>{
                "Configuration failed: StartupConfig.xml: CONFIGFILENAME is longer than 25 "
                "characters",
                "Failed to allocate menory for Config Files.", "InitialiseDataMembers failed.",
                "Database config handle NULL."}));
}

TEST(CFIXModerator, XmlEncryptionIsRefusedBeforeTheReaders) {
  LogSite site;
  std::ofstream("StartupConfig.xml")
      << "<Startup><StartupAppConfig><Entry name=\"XMLENCRYPTION\" data=\"YES\"/>"
         "<Entry name=\"CONFIGFILENAME\" data=\"missing.xml\"/></StartupAppConfig></Startup>";
  {
    CFIXModerator moderator;
    EXPECT_EQ(moderator.FetchDBInformationFromXML(), STATUS_FAILED);
  }
  EXPECT_EQ(Messages(site.LogLines()),
            (std::vector<std::string>{"XMLEncryption is on. Please turn-off.",
                                      "InitialiseDataMembers failed.",
                                      "Database config handle NULL."}));
}

// The hub: the view first, then the log line behind the time; log flag 0 logs
// nothing; a failed view is reported after the line is logged.
TEST(CStatusLineHub, LogsBehindTheTimeAndReportsAFailedView) {
  LogSite site;
  FixedClock clock(2024, 3, 15, 9, 5, 3);
  RecordingStatusView view;
  CStatusLineHub hub(&view, nullptr);
  EXPECT_EQ(hub.DisplayStatusStringInListView("Checking the Database connection for OMS...", 1, -1),
            STATUS_OK);
  EXPECT_EQ(hub.DisplayStatusStringInListView("engine text", 0, 2), STATUS_OK);
  view.SetResult(STATUS_FAILED);
  EXPECT_EQ(hub.DisplayStatusStringInListView("lost", 1, -1), STATUS_FAILED);
  CStatusLineHub blind(nullptr, nullptr);
  EXPECT_EQ(blind.DisplayStatusStringInListView("nowhere", 1, -1), STATUS_FAILED);

  EXPECT_EQ(view.Lines(), (std::vector<std::string>{"Checking the Database connection for OMS...",
                                                    "engine text", "lost"}));
  const auto lines = site.LogLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "09 : 05 : 03 | Checking the Database connection for OMS...");
  EXPECT_EQ(lines[1], "09 : 05 : 03 | lost");
  EXPECT_EQ(MessageOf(lines[2]), "DisplayStatusInformation failed");
  EXPECT_EQ(MessageOf(lines[3]), "Status view pointer null.");
}

// The callbacks, once registered: error texts reach the view unlogged, events are
// copied and posted, the session marker switches the mode; after the moderator is
// gone, reports reach nothing.
TEST(CFIXModerator, CallbacksHandReportsToTheInterface) {
  LogSite site;
  EngineSimulator::Reset();
  RecordingOperatorInterface ui;
  auto moderator = std::make_unique<CFIXModerator>(ui.Seams());
  m_pcFIXModerator.store(moderator.get());
  ASSERT_EQ(moderator->InitialiseFIXEngineCallBack(), STATUS_OK);

  EngineSimulator::ReportError(2, std::string(300, 'e'));
  EngineSimulator::ReportError(4, "not shown");
  EngineSimulator::ReportSessionMode(true, DealerEvent{.dealerId = "D1", .type = 7});
  EngineSimulator::ReportLinkEvent(EngineLink::Broadcast, 1);
  EngineSimulator::ReportEngineStopped();
  EngineSimulator::ReportVersion("1.2.3");
  EngineSimulator::ReportRecoveryCode(0);
  ASSERT_TRUE(EngineSimulator::WaitUntilDelivered());

  EXPECT_EQ(ui.view.Lines(), std::vector<std::string>{std::string(256, 'e')});
  EXPECT_EQ(moderator->GetEngineInfoFlag(), 1);
  const auto posted = ui.mainWindow.Messages();
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].message, WM_CONNECT_EVENT_INFO);
  EXPECT_EQ(+posted[0].record->connection.flag, 1u);
  EXPECT_EQ(posted[0].sessionMode, 1);
  EXPECT_EQ(posted[1].message, WM_BCAST_CONNECT_INFO);
  EXPECT_EQ(posted[2].message, WM_FIX_ENGINE_STOPPED);
  EXPECT_EQ(posted[2].record, nullptr);
  EXPECT_EQ(ui.mainFrame.Calls(),
            (std::vector<std::string>{"SetApplicationTitle(1.2.3)",
                                      "DisableNonTransactionalRecoveryMenu(0)"}));

  moderator.reset();
  EXPECT_EQ(m_pcFIXModerator.load(), nullptr);
  EngineSimulator::ReportLinkEvent(EngineLink::Oms, 1);
  EngineSimulator::ReportError(2, "after");
  ASSERT_TRUE(EngineSimulator::WaitUntilDelivered());
  EXPECT_EQ(ui.mainWindow.Messages().size(), 3u);
  EXPECT_EQ(ui.view.Lines().size(), 1u);
  EngineSimulator::Reset();
}

// A Start is taken only from idle; in any other state it is refused, stores nothing
// and leaves the state as it was (Stopped above all: nothing may leave it).
TEST(CFIXModerator, AStartIsTakenOnlyFromIdle) {
  struct Case {
    const char* name;
    std::uint32_t state;
    bool workerStopped;  // Stop ended the worker before
    StatusWord answer;
    std::uint32_t stateAfter;
  };
  const Case cases[] = {
      {"idle", GATEWAY_STATE_IDLE, false, STATUS_OK, GATEWAY_STATE_STARTING},
      {"starting", GATEWAY_STATE_STARTING, false, STATUS_FAILED, GATEWAY_STATE_STARTING},
      {"running", GATEWAY_STATE_RUNNING, false, STATUS_FAILED, GATEWAY_STATE_RUNNING},
      {"stopped", GATEWAY_STATE_STOPPED, true, STATUS_FAILED, GATEWAY_STATE_STOPPED},
  };
  const std::vector<std::string> constructionLines = {
      "Configuration failed: StartupConfig.xml: Could not parse data dictionary file: the file "
      "does not exist",
      "Failed to allocate menory for Config Files.", "InitialiseDataMembers failed."};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogSite site;
    RecordingOperatorInterface ui;
    auto moderator = std::make_unique<CFIXModerator>(ui.Seams());
    m_pcFIXModerator.store(moderator.get());
    ASSERT_EQ(moderator->CreateNStartAncillaryDrainerFramework(), STATUS_OK);
    if (c.workerStopped) {
      ASSERT_EQ(moderator->ResetAncillaryDrainerFramework(), STATUS_OK);
    }
    moderator->SetGatewayState(c.state);

    EXPECT_EQ(moderator->OnStartFIXGateway(), c.answer);
    EXPECT_EQ(moderator->GetGatewayState(), c.stateAfter);
    if (c.answer == STATUS_OK) {
      // The start went to the worker, which shows its first line.
      EXPECT_TRUE(ui.view.WaitForAnyOf({"Starting the TARVEN Gateway..."}));
      moderator.reset();
      continue;
    }
    EXPECT_EQ(moderator->GetAncillaryDrainer()->GetStoreSize(), 0u);
    moderator.reset();
    EXPECT_TRUE(ui.view.Lines().empty());
    EXPECT_EQ(ErrorMessagesOf(site.LogLines()), constructionLines);
  }
}

// The clean-up ends the worker before it deletes the database handler, also when the
// logging front end has already gone: a start held in the status view meanwhile
// still finds its handler, and nothing is used after it is freed.
TEST(CFIXModerator, CleanUpEndsTheWorkerWithoutAFrontEnd) {
  LogSite site;
  RecordingOperatorInterface ui;
  ui.view.HoldOn("Starting the TARVEN Gateway...");
  auto moderator = std::make_unique<CFIXModerator>(ui.Seams());
  m_pcFIXModerator.store(moderator.get());
  ASSERT_EQ(moderator->CreateNStartAncillaryDrainerFramework(), STATUS_OK);
  ASSERT_EQ(moderator->OnStartFIXGateway(), STATUS_OK);
  ASSERT_TRUE(ui.view.WaitUntilHeld());
  ASSERT_NE(moderator->GetDBHandler(), nullptr);

  // The front end is withdrawn, not deleted: the held line still holds its pointer.
  CUtilityManager* const frontEnd = m_pcUtilityManager.exchange(nullptr);
  CFIXModerator* const raw = moderator.release();
  std::thread deleter([raw] { delete raw; });
  // Time for a clean-up that does not wait for the worker to reach the handler.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const bool handlerKept = raw->GetDBHandler() != nullptr;
  ui.view.Release();
  deleter.join();
  m_pcUtilityManager.store(frontEnd);

  EXPECT_TRUE(handlerKept) << "the handler was deleted under a running start";
  EXPECT_EQ(m_pcFIXModerator.load(), nullptr);
}
