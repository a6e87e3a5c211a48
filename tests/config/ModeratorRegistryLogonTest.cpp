// The moderator's registry fetch: the gateway's logon read from the registry store,
// its password opened under the key that IsNewPassEncryptKey of the application
// configuration chooses, and then used by the start checks to open the database,
// where the logon from the configuration file could not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CFIXModerator.h"
#include "engine/EngineConfiguration.h"
#include "engine/EngineSimulator.h"
#include "foundation/BoundedText.h"
#include "platform/OdbcSession.h"
#include "tests/config/PasswordTestSupport.h"
#include "tests/core/RecordingOperatorInterface.h"
#include "tests/support/LogSite.h"
#include "tests/support/OdbcDataSources.h"
#include "tests/support/TestSite.h"

namespace fs = std::filesystem;

namespace {

// Runs a CFIXModerator in a scratch site and checks what three observers see: the simulated
// engine, the recording operator interface and the log. The fixture's constructor plants the
// configuration files, the databases and a prepared logon; a test then writes that logon to the
// registry store and creates its moderator. FetchDBInformationFromXML has to come before
// FetchDBInformationFromRegistry, because the key choice the registry read needs arrives with the
// XML files. Both tests end the moderator's scope before they read the log.
constexpr const char* kPassword = "Gw#Pass-2024!";
// The semicolon and the closing brace are characters that ODBC connection strings treat as syntax.
constexpr const char* kClientPassword = "Cl;ent}Pw";

// Fatal assertions need a function returning void, so the constructor leaves this work to a
// helper; a failure here ends the helper, not the constructor. SQLite writes its file only once
// there is something to store, so the CREATE TABLE is what puts a real database on disk.
void MakeSqliteFile(const fs::path& file) {
  OdbcConnection writer;
  ASSERT_TRUE(writer.Connect(std::string("Driver=") + kSqliteOdbcDriver + ";Database=" +
                                 file.string(),
                             {.readOnly = false}))
      << writer.Diagnostic().message;
  OdbcStatement create(writer);
  ASSERT_TRUE(create.Execute("CREATE TABLE marker (name TEXT)", {}));
}

// Matches a whole line exactly, unlike NoLineHolds, which searches inside the lines.
bool Holds(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// A site whose configuration file names a gateway database that does not exist,
// with the OMS database on SQLite and IsNewPassEncryptKey 1; the registry holds a
// gateway logon on a SQLite database that does.
class ModeratorRegistryLogonTest : public testing::Test {
 protected:
  // The members are built before this body runs, so the two key settings and the site folder
  // already exist here. The registry path must be set before a test writes its logon or creates a
  // moderator, or they would not use this site's store.
  ModeratorRegistryLogonTest() {
    setenv("TARVEN_REGISTRY_FILE", (site_.Directory() / "registry").c_str(), 1);
    // The simulator's record of calls is static; clearing it keeps GatewayPartSent from reading a
    // call made by an earlier test.
    EngineSimulator::Reset();
    MakeSqliteFile(site_.Directory() / "oms.db");
    MakeSqliteFile(site_.Directory() / "gateway.db");
    const std::string omsDsn = OdbcDataSources::Shared().AddSqlite("modoms", site_.Directory() / "oms.db");
    // This data source is registered, but nothing creates missing.db behind it, so the file logon
    // names a valid DSN that leads to no database.
    const std::string missingDsn =
        OdbcDataSources::Shared().AddSqlite("modmissing", site_.Directory() / "missing.db");
    registryDsn_ = OdbcDataSources::Shared().AddSqlite("modreg", site_.Directory() / "gateway.db");
    // This file leads to the other two: its entries give the names under which
    // ApplicationConfig.xml and DatabaseConfig.xml are then written.
    WriteFile("StartupConfig.xml",
              "<Startup><StartupAppConfig>"
              "<Entry name=\"MESSAGESFILENAMEKRV\" data=\"ApplicationConfig.xml\"/>"
              "<Entry name=\"CONFIGFILENAME\" data=\"DatabaseConfig.xml\"/>"
              "</StartupAppConfig></Startup>");
    // The OMS data source works, which leaves the gateway's as the one that can fail the start
    // check. The gateway values begin with "xml", so a value that reaches the engine shows which
    // source it came from.
    WriteFile("DatabaseConfig.xml",
              "<Gateway><ArrayOfApplication><Application>"
              "<AppMapperDescriptor DSNVX=\"" + missingDsn + "\" DSNOMS=\"" + omsDsn +
                  "\" SERVER=\"xmlserver\" DATABASE=\"xmldb\" UID=\"xmluser\" PWD=\"xmlpwd\""
                  " OMSSERVER=\"omsserver\" OMSDATABASE=\"omsdb\" OMSUID=\"omsuser\""
                  " OMSPWD=\"omspwd\" IsBackendDownload=\"NO\"/>"
                  "<AppDriver Name=\"ClientSocket\"><AppDriverConfig>"
                  "<Item name=\"Port\" data=\"8080\"/></AppDriverConfig></AppDriver>"
                  "</Application></ArrayOfApplication></Gateway>");
    // The key choice 1 here has to agree with logon_.sealedWith for the registry passwords to
    // open.
    WriteFile("ApplicationConfig.xml",
              "<Hovanta><OMS><ClientMessages><Message Name=\"GatewayBasicConfig\">"
              "<Field Name=\"IsNewPassEncryptKey\" DefaultValue=\"1\"/>"
              "<Field Name=\"QueryTimeOutSec\" DefaultValue=\"5\"/>"
              "</Message></ClientMessages></OMS></Hovanta>");
    // These values differ from those in DatabaseConfig.xml, so a field left over from the file
    // cannot pass for one read from the registry.
    logon_.dsn = registryDsn_;
    logon_.database = "gateway_from_registry";
    logon_.user = "reguser";
    logon_.server = "10.20.30.40";
    logon_.password = kPassword;
    logon_.clientPassword = kClientPassword;
    logon_.sealedWith = 1;
  }
  // The body runs before the members go, so the variable is cleared while the site folder still
  // stands.
  ~ModeratorRegistryLogonTest() override {
    EngineSimulator::Reset();
    unsetenv("TARVEN_REGISTRY_FILE");
  }

  // The gateway database part of the record the engine was last initialised with.
  static EngineDatabasePart GatewayPartSent(CFIXModerator& moderator) {
    // Sending the details makes the moderator initialise the engine, and the simulator keeps the
    // record passed in that call. If no call was recorded, the check fails without stopping the
    // test and an empty part is returned, so the missing optional is never dereferenced.
    moderator.SendDBDetailsToFIXEngine();
    const auto call = EngineSimulator::LastCall(EngineFunction::InitialiseFIXEngine);
    EXPECT_TRUE(call.has_value());
    return call ? call->As<EngineConfiguration>().gatewayDatabase : EngineDatabasePart{};
  }

  // Declared first and so destroyed last: the key settings stay in force until the other members
  // are gone.
  SitePasswordKeys keys_;
  LogSite site_;
  RecordingOperatorInterface ui_;
  std::string registryDsn_;
  RegistryLogon logon_;
};

TEST_F(ModeratorRegistryLogonTest, TheRegistryLogonReplacesTheFileLogonAndOpensTheDatabase) {
  WriteRegistryLogon(logon_);
  {
    // The scope ends the moderator before the log is read below, so lines written during its
    // destruction are checked too.
    CFIXModerator moderator(ui_.Seams());
    ASSERT_EQ(moderator.FetchDBInformationFromXML(), STATUS_OK);
    ASSERT_EQ(moderator.GetApplicationConstants().IsNewPassEncryptKey, 1);
    // The start has to fail on the file logon first; otherwise the success after the registry
    // fetch would not show that the fetch made the difference.
    EXPECT_EQ(moderator.ProcessStartFIXGateway(), STATUS_FAILED);
    EXPECT_TRUE(Holds(ui_.view.Lines(), "Failed checking the Database for ULMA-TARVEN..."));
    // Without this, the failure line of the first start would still be there and break the
    // EXPECT_FALSE below.
    ui_.view.Clear();

    ASSERT_EQ(moderator.FetchDBInformationFromRegistry(), STATUS_OK);
    const EngineDatabasePart sent = GatewayPartSent(moderator);
    EXPECT_EQ(FieldText(sent.dsn), registryDsn_);
    EXPECT_EQ(FieldText(sent.databaseName), "gateway_from_registry");
    EXPECT_EQ(FieldText(sent.userId), "reguser");
    EXPECT_EQ(FieldText(sent.server), "10.20.30.40");
    EXPECT_EQ(FieldText(sent.databaseKind), "LIVE");
    // The journal masks the password: one '*' for each character it had.
    EXPECT_EQ(FieldText(sent.password), std::string(13, '*'));

    // The result is left unchecked on purpose of scope: only the database check is judged here, by
    // its lines, not the rest of the start.
    moderator.ProcessStartFIXGateway();
    const std::vector<std::string> lines = ui_.view.Lines();
    EXPECT_TRUE(Holds(lines, "Database connection check completed for ULMA-TARVEN..."));
    EXPECT_FALSE(Holds(lines, "Failed checking the Database for ULMA-TARVEN..."));
    EXPECT_TRUE(NoLineHolds(lines, kPassword));
  }
  const std::vector<std::string> logLines = site_.LogLines();
  EXPECT_TRUE(NoLineHolds(logLines, kPassword));
  EXPECT_TRUE(NoLineHolds(logLines, kClientPassword));
  EXPECT_FALSE(Holds(Messages(logLines), "GetDatabaseValuesFromRegistry for ULMA-TARVEN failed."));
}

// The passwords are sealed under key 0 while the configuration still says 1, so decryption fails.
// The file's database and user must then still reach the engine.
TEST_F(ModeratorRegistryLogonTest, PasswordsSealedUnderTheOtherKeyLeaveTheFileLogon) {
  logon_.sealedWith = 0;
  WriteRegistryLogon(logon_);
  {
    CFIXModerator moderator(ui_.Seams());
    ASSERT_EQ(moderator.FetchDBInformationFromXML(), STATUS_OK);
    EXPECT_EQ(moderator.FetchDBInformationFromRegistry(), STATUS_FAILED);
    const EngineDatabasePart sent = GatewayPartSent(moderator);
    EXPECT_EQ(FieldText(sent.databaseName), "xmldb");
    EXPECT_EQ(FieldText(sent.userId), "xmluser");
  }
  const std::vector<std::string> logLines = site_.LogLines();
  EXPECT_TRUE(NoLineHolds(logLines, kPassword));
  // The messages run from the innermost step outwards: the kit's decryption, the password read,
  // then the moderator's own line. Comparing the whole list also shows that the XML fetch and the
  // send logged nothing.
  EXPECT_EQ(Messages(logLines),
            (std::vector<std::string>{"UnCompressData failed.", "GetDecryptionPassword failed.",
                                      "GetDatabaseValuesFromRegistry for ULMA-TARVEN failed."}));
  // Fatal, because the next check indexes the third line.
  ASSERT_EQ(logLines.size(), 3u);
  EXPECT_NE(logLines[2].find("CFIXModerator | FetchDBInformationFromRegistry | "),
            std::string::npos)
      << logLines[2];
}

}  // namespace
