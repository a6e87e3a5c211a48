// A database logon read from the registry store with its passwords opened by the
// password kit, and the logon opening a real database: SQLite through unixODBC, and
// PostgreSQL, where the password decides. The failures of each step, with the record
// left as it was and no secret in the log.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/CRegistryFetcher.h"
#include "config/DatabaseInformation.h"
#include "foundation/BoundedText.h"
#include "platform/OdbcSession.h"
#include "tests/config/PasswordTestSupport.h"
#include "tests/support/LogSite.h"
#include "tests/support/OdbcDataSources.h"
#include "tests/support/PostgresServer.h"

namespace fs = std::filesystem;

namespace {

// Writes a sealed logon to a registry file, reads it back through CRegistryFetcher into a
// DatabaseInformation record, and judges the read by the record's bytes, by the log and by logging
// on with the result. The key choice passed to a read must equal the sealedWith used when writing;
// some tests break that agreement deliberately. The base fixture holds the store, the keys and the
// log, and the PostgreSQL fixture adds a server and its marker table. Log lines gather for a whole
// test, so a test with several reads has to separate them.
constexpr const char* kPassword = "Gw#Pass-2024!";  // 13 characters
constexpr const char* kClientPassword = "Cl;ent}Pw";

// The registry store in the site's folder, the site's key settings in force.
class RegistryLogonTest : public testing::Test {
 protected:
  // storePath_ is initialised before this body runs, so the variable already points into the
  // site's folder.
  RegistryLogonTest() { setenv("TARVEN_REGISTRY_FILE", storePath_.c_str(), 1); }
  ~RegistryLogonTest() override { unsetenv("TARVEN_REGISTRY_FILE"); }

  // The fields not set here keep the defaults of RegistryLogon, among them sealedWith 0, so a read
  // with key choice 0 opens these passwords.
  RegistryLogon Logon(const std::string& dsn) const {
    RegistryLogon logon;
    logon.dsn = dsn;
    logon.password = kPassword;
    logon.clientPassword = kClientPassword;
    return logon;
  }

  // A record whose every byte is 0x5A, to see a failed read leave it alone.
  static DatabaseInformation Stained() {
    // The fill value is not zero, so a read that merely cleared the record before failing would be
    // noticed as well as one that wrote text into it.
    DatabaseInformation record;
    std::memset(static_cast<void*>(&record), 0x5A, sizeof record);
    return record;
  }

  // Every log line, checked to hold neither password.
  std::vector<std::string> CheckedLogLines() {
    // The checks are not fatal, so the caller still receives the lines to compare.
    const std::vector<std::string> lines = site_.LogLines();
    EXPECT_TRUE(NoLineHolds(lines, kPassword));
    EXPECT_TRUE(NoLineHolds(lines, kClientPassword));
    return lines;
  }

  // The order of these members matters. badKey_ is destroyed before keys_, so it first puts back
  // the site key it had saved, and then keys_ restores what was there before the test. The other
  // way round, the test's site key would stay behind in the environment.
  SitePasswordKeys keys_;
  std::optional<ScopedSetting> badKey_;
  LogSite site_;
  // Must follow site_, whose folder it is built from.
  fs::path storePath_ = site_.Directory() / "registry";
  CRegistryFetcher fetcher_;
};

// A SQLite database with one marker row, behind a fresh DSN.
std::string MakeSqliteDatabase(const fs::path& file) {
  // The function returns a value, so it can use only non-fatal assertions; a failed step is
  // reported and the DSN is still handed back. The connection must be writable for the table and
  // its row to be made.
  OdbcConnection writer;
  EXPECT_TRUE(writer.Connect(std::string("Driver=") + kSqliteOdbcDriver + ";Database=" +
                                 file.string(),
                             {.readOnly = false}))
      << writer.Diagnostic().message;
  OdbcStatement create(writer);
  EXPECT_TRUE(create.Execute("CREATE TABLE marker (name TEXT)", {}));
  OdbcStatement insert(writer);
  EXPECT_TRUE(insert.Execute("INSERT INTO marker VALUES ('registry logon')", {}));
  return OdbcDataSources::Shared().AddSqlite("regsqlite", file);
}

// Logs on with the record's DSN, user and password and reads the marker row.
void ExpectLogonReadsMarker(const DatabaseInformation& record) {
  // The fatal assertions leave this helper only; the calling test carries on after a failure here.
  // The DSN, user and password come from the record alone, so a successful logon depends on what
  // the registry read put there.
  OdbcConnection connection;
  ASSERT_TRUE(connection.ConnectDataSource(std::string(FieldText(record.dsn)),
                                           std::string(FieldText(record.userId)),
                                           std::string(FieldText(record.password)), {}))
      << "SQLSTATE " << connection.Diagnostic().sqlState;
  OdbcStatement select(connection);
  ASSERT_TRUE(select.Execute("SELECT name FROM marker", {}));
  OdbcRow row;
  ASSERT_EQ(select.Fetch(row), OdbcStatement::FetchResult::Row);
  // Fatal, since the next line reads the first column.
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0], std::optional<std::string>("registry logon"));
}

TEST_F(RegistryLogonTest, ALogonWrittenWithTheKitOpensASqliteDatabase) {
  const RegistryLogon logon = Logon(MakeSqliteDatabase(site_.Directory() / "gateway.db"));
  WriteRegistryLogon(logon);

  // Starting from a stained record gives the padding checks below their force: a zero at dsn[48]
  // or server[32] can only have been written by the read, because both bytes held 0x5A before it.
  DatabaseInformation record = Stained();
  ASSERT_EQ(fetcher_.GetDatabaseValuesFromRegistry(&record, kFixBaseKey, 0), STATUS_OK);
  // The registry holds the text "1" for this setting; the read turns it into a number here and
  // also keeps the text in retainPassword.
  EXPECT_EQ(record.retainPasswordState, 1u);
  EXPECT_EQ(FieldText(record.databaseType), "LIVE");
  EXPECT_EQ(FieldText(record.dsn), logon.dsn);
  EXPECT_EQ(FieldText(record.database), "tarven_gw");
  EXPECT_EQ(FieldText(record.userId), "gwuser");
  EXPECT_EQ(FieldText(record.retainPassword), "1");
  EXPECT_TRUE(SameSecret(kPassword, FieldText(record.password)));
  EXPECT_EQ(FieldText(record.server), "10.9.8.7");
  // Each field is padded with zeros to its end.
  EXPECT_EQ(record.dsn[48], 0);
  EXPECT_EQ(record.server[32], 0);
  ExpectLogonReadsMarker(record);
  // A read that succeeds logs nothing at all, and neither does writing the logon.
  EXPECT_EQ(CheckedLogLines(), std::vector<std::string>{});
}

// The server password has 20 characters and comes back as its first 13, "Twenty-charac"; the
// client password has 5 and comes back whole.
TEST_F(RegistryLogonTest, PasswordsAreCutToThirteenCharactersAndBothAreOpened) {
  RegistryLogon logon = Logon("AnyDsn");
  logon.password = "Twenty-characters-pw";
  logon.clientPassword = "short";
  logon.sealedWith = 1;
  WriteRegistryLogon(logon);
  // Room for 13 characters and the closing zero.
  char server[14];
  char client[14];
  // With the buffers full of 'z', a missing terminator would show up as extra text. The last byte
  // of the client buffer lies well past the 5 characters of "short", so finding zero there proves
  // the padding reaches the end.
  std::memset(server, 'z', sizeof server);
  std::memset(client, 'z', sizeof client);
  ASSERT_EQ(fetcher_.GetDecryptionPassword(server, sizeof server, client, sizeof client,
                                           kFixBaseKey, 1),
            STATUS_OK);
  EXPECT_TRUE(SameSecret("Twenty-charac", FieldText(server)));
  EXPECT_TRUE(SameSecret("short", FieldText(client)));
  EXPECT_EQ(client[13], 0);
  const std::vector<std::string> lines = site_.LogLines();
  // Searching for the cut form covers the full password too, since the full one begins with it.
  EXPECT_TRUE(NoLineHolds(lines, "Twenty-charac"));
  EXPECT_EQ(lines, std::vector<std::string>{});
}

// One way a logon read fails: the change made to a good registry, and the messages.
struct FailureCase {
  // The change runs after a good logon has been written, and the messages are listed in the order
  // they are logged, innermost step first. Only the case without a base key replaces the default.
  const char* name;
  std::function<void()> change;
  std::vector<std::string> messages;
  std::string baseKey = kFixBaseKey;
};

// Runs each fault against a freshly written good logon and expects three things: the read fails,
// the record keeps its stain, and exactly the listed messages are added to the log.
TEST_F(RegistryLogonTest, EachFailingStepIsLoggedAndLeavesTheRecord) {
  // Edits the store directly, in the ODBC_11 subkey where WriteRegistryLogon puts both passwords.
  const auto removeValue = [](const char* name) {
    RegistryStore().Update([&](RegistryContents& contents) {
      RegistryKey* found = contents.FindKey(CRegistry::KeyPath(HKEY_LOCAL_MACHINE,
                                                               kFixBaseKey + "\\ODBC_11"));
      if (found == nullptr) return false;
      return found->RemoveValue(name);
    });
  };
  // Seals the client password under key 0, the key the read uses, so the changed byte is the only
  // thing wrong. Flipping one bit with XOR guarantees that the byte differs, whatever value it
  // had.
  const auto changedByte = [](const char* name, std::size_t at) {
    std::vector<unsigned char> sealed = Sealed(kClientPassword, 0);
    sealed[at] ^= 0x20;
    WriteSealedPassword(name, sealed);
  };
  // A wrong key and a changed byte give the same two messages, so the log does not tell these
  // causes apart.
  const std::vector<std::string> undecrypted = {"UnCompressData failed.",
                                                "GetDecryptionPassword failed."};
  // The messages show how far each read got. An empty value passes the binary read and is refused
  // by the length check, while 257 bytes, one over the limit, already fail in the binary read. An
  // unreadable store stops the read at its first value, the database type, and an empty base key
  // stops it before that with a single message.
  const std::vector<FailureCase> cases = {
      {"no server password", [&] { removeValue("Server PWD"); },
       {"GetBinaryValueFromRegistry failed.", "GetDecryptionPassword failed."}},
      {"an empty server password", [] { WriteSealedPassword("Server PWD", {}); },
       {"Invalid DBPwd length.", "GetDecryptionPassword failed."}},
      {"an empty client password", [] { WriteSealedPassword("Client PWD", {}); },
       {"Invalid client DBPwd length.", "GetDecryptionPassword failed."}},
      {"a server password longer than 256 bytes",
       [] { WriteSealedPassword("Server PWD", std::vector<unsigned char>(257, 1)); },
       {"GetBinaryValueFromRegistry failed.", "GetDecryptionPassword failed."}},
      {"the server password sealed under the other key",
       [] { WriteSealedPassword("Server PWD", Sealed(kPassword, 1)); }, undecrypted},
      {"a changed nonce byte in the client password",
       [&] { changedByte("Client PWD", 5); }, undecrypted},
      {"a changed last byte in the client password",
       [&] { changedByte("Client PWD", Sealed(kClientPassword, 0).size() - 1); },
       undecrypted},
      // A kit without its key names the setting to make.
      {"a key setting that is not 30 characters",
       [this] { badKey_.emplace(CPasswordEncrypt::kKeySetting, "too short"); },
       {"The key setting TARVEN_PASS_ENCRYPT_KEY is not 30 characters long.",
        "UnCompressData failed.", "GetDecryptionPassword failed."}},
      {"no key setting",
       [this] { badKey_.emplace(CPasswordEncrypt::kKeySetting, std::nullopt); },
       {"The key setting TARVEN_PASS_ENCRYPT_KEY is not set; set it to the site's "
        "30-character key.",
        "UnCompressData failed.", "GetDecryptionPassword failed."}},
      {"a store that cannot be read",
       [this] { std::ofstream(storePath_) << "not a store\n"; },
       {"The registry file " + storePath_.string() +
            " is not in the registry's format (line 1); it is neither read nor replaced.",
        "GetStringValueFromRegistry failed.", "GetDatabaseType failed."}},
      {"no base key", [] {}, {"Base key error."}, ""},
  };
  for (const FailureCase& entry : cases) {
    SCOPED_TRACE(entry.name);
    // The store must go first because a file in the wrong format is not replaced. The key setting
    // must be good again before the logon is written, since sealing its passwords uses the same
    // setting.
    fs::remove(storePath_);
    badKey_.reset();
    WriteRegistryLogon(Logon("AnyDsn"));
    entry.change();
    // Counted after the change, so anything logged while preparing the case is not taken for
    // output of the read.
    const std::size_t before = site_.WaitForLines(0).size();
    DatabaseInformation record = Stained();
    const DatabaseInformation stained = Stained();
    EXPECT_EQ(fetcher_.GetDatabaseValuesFromRegistry(&record, entry.baseKey, 0), STATUS_FAILED);
    // Compares the whole record, so a field filled in before the failing step would be caught.
    EXPECT_EQ(std::memcmp(&record, &stained, sizeof record), 0);
    std::vector<std::string> lines;
    // Waits until the expected number of new lines is there, then drops the old ones. The first
    // two cases log two lines each, so the third starts with before = 4, waits for 6 and keeps the
    // last 2.
    for (const std::string& line : site_.WaitForLines(before + entry.messages.size())) {
      lines.push_back(line);
    }
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(Messages(lines), entry.messages);
    EXPECT_TRUE(NoLineHolds(lines, kPassword));
    EXPECT_TRUE(NoLineHolds(lines, kClientPassword));
  }
  badKey_.reset();
  // Every line names the fetcher (the registry wrapper only for what is wrong with
  // the store's file), and the last one the whole-logon read.
  const std::vector<std::string> lines = CheckedLogLines();
  // Fatal, because lines.back() below needs at least one line.
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    const bool fetcher = line.find(" | CRegistryFetcher | ") != std::string::npos;
    // A damaged store is reported by CRegistry itself from CreateKey. The message must also begin
    // with "The registry file ", so no other line from that class is let through.
    const bool storeFile = line.find(" | CRegistry | CreateKey | ") != std::string::npos &&
                           MessageOf(line).rfind("The registry file ", 0) == 0;
    EXPECT_TRUE(fetcher || storeFile) << line;
  }
  // The case without a base key runs last, so the final line is its "Base key error.", logged by
  // the whole-logon read directly.
  EXPECT_NE(lines.back().find("CRegistryFetcher | GetDatabaseValuesFromRegistry | "),
            std::string::npos)
      << lines.back();
}

// PostgreSQL refuses a wrong password, so the logon opening it shows the password
// the kit gave back is the one written.
class RegistryLogonPostgresTest : public RegistryLogonTest {
 protected:
  // These checks belong in SetUp rather than a constructor: a skip or a fatal failure here keeps
  // the test body from running.
  void SetUp() override {
    if (PostgresServer::BinariesMissing()) GTEST_SKIP() << "PostgreSQL is not installed";
    PostgresServer& server = PostgresServer::Shared();
    ASSERT_TRUE(server.Running()) << server.Problem();
    // The server is shared, so the table may exist from an earlier run; emptying it before the
    // insert leaves exactly one row. The grant lets the account named in the logon read the table.
    ASSERT_TRUE(server.RunSql("CREATE TABLE IF NOT EXISTS marker (name TEXT);"
                              "DELETE FROM marker;"
                              "INSERT INTO marker VALUES ('registry logon');"
                              "GRANT SELECT ON marker TO " + server.User() + ";"));
  }
};

TEST_F(RegistryLogonPostgresTest, TheDecryptedPasswordLogsOnAndAWrongKeyReadsNothing) {
  PostgresServer& server = PostgresServer::Shared();
  RegistryLogon logon = Logon(
      OdbcDataSources::Shared().AddPostgres("regpg", server.Host(), server.Port(),
                                            server.Database()));
  // The account has to be one the server knows, so the fixture's default user and password are
  // replaced. The client password stays, as the read opens both.
  logon.user = server.User();
  logon.password = server.Password();
  logon.sealedWith = 1;
  WriteRegistryLogon(logon);

  DatabaseInformation record;
  ASSERT_EQ(fetcher_.GetDatabaseValuesFromRegistry(&record, kFixBaseKey, 1), STATUS_OK);
  ExpectLogonReadsMarker(record);

  // The server does check: another password is refused.
  OdbcConnection refused;
  // Without this refusal, the logon above could also have succeeded on a server that ignores
  // passwords, and would say nothing about the decrypted one.
  EXPECT_FALSE(refused.ConnectDataSource(std::string(FieldText(record.dsn)),
                                         std::string(FieldText(record.userId)), "wrong", {}));

  // The same store is read again with key choice 0 although it was sealed under 1. The DSN in the
  // registry is readable, yet it must not appear in the record once the passwords fail.
  DatabaseInformation untouched;
  EXPECT_EQ(fetcher_.GetDatabaseValuesFromRegistry(&untouched, kFixBaseKey, 0), STATUS_FAILED);
  EXPECT_EQ(FieldText(untouched.dsn), "");
  const std::vector<std::string> lines = site_.LogLines();
  EXPECT_TRUE(NoLineHolds(lines, server.Password()));
  // Both lines come from the second read; the successful one before it adds none.
  EXPECT_EQ(Messages(lines), (std::vector<std::string>{"UnCompressData failed.",
                                                       "GetDecryptionPassword failed."}));
}

}  // namespace
