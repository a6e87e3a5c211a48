// CRegistry and CRegistryFetcher over a real store file in a temporary folder.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "config/AgentLinkSettings.h"
#include "config/CRegistry.h"
#include "config/CRegistryFetcher.h"
#include "foundation/BoundedText.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/LogSite.h"
#include "tests/support/TestSite.h"

namespace {

const std::string kAgentKey = "SOFTWARE\\ZOR-Urezaro\\INTEGRATED\\BravikSettings";

class CRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    storePath_ = directory_.Path() / "store" / "registry";
    setenv("TARVEN_REGISTRY_FILE", storePath_.c_str(), 1);
  }
  void TearDown() override { unsetenv("TARVEN_REGISTRY_FILE"); }

  // An open agent-link key, created first.
  void OpenAgentKey(CRegistry& registry) {
    ASSERT_EQ(CRegistry().CreateKey(HKEY_LOCAL_MACHINE, kAgentKey), 0);
    ASSERT_EQ(registry.OpenKey(HKEY_LOCAL_MACHINE, kAgentKey), 0);
  }

  ScopedWorkingDirectory directory_;
  std::filesystem::path storePath_;
};

TEST_F(CRegistryTest, AMissingKeyFailsEveryOperationAndLeavesMinusOne) {
  CRegistry registry;
  EXPECT_EQ(registry.OpenKey(HKEY_LOCAL_MACHINE, kAgentKey), 1);
  char buffer[256];
  CopyBoundedText(buffer, "earlier text");
  EXPECT_EQ(registry.GetStringValue("HostIP", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "-1");
  EXPECT_EQ(registry.SetStringValue("HostIP", "0"), 1);
  EXPECT_EQ(registry.CloseKey(), 1);
  EXPECT_FALSE(std::filesystem::exists(storePath_));  // opening never creates
}

TEST_F(CRegistryTest, ValuesReadBackWhateverTheCaseOfTheirNames) {
  CRegistry registry;
  OpenAgentKey(registry);
  ASSERT_EQ(registry.SetStringValue("HostIP", "10.2.3.4"), 0);
  EXPECT_EQ(registry.CloseKey(), 0);
  EXPECT_EQ(registry.CloseKey(), 1);

  CRegistry other;
  ASSERT_EQ(other.OpenKey(HKEY_LOCAL_MACHINE, "software\\zor-urezaro\\integrated\\BRAVIKSETTINGS"), 0);
  char buffer[256];
  ASSERT_EQ(other.GetStringValue("hostip", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "10.2.3.4");
  ASSERT_EQ(other.SetStringValue("HOSTIP", "10.9.9.9"), 0);  // replaces, keeps one value
  ASSERT_EQ(other.QueryInfoKey(), 0);
  EXPECT_EQ(other.ValueCount(), 1u);

  struct stat info {};
  ASSERT_EQ(stat(storePath_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(CRegistryTest, TextReadsStopAtTheBufferSize) {
  CRegistry registry;
  OpenAgentKey(registry);
  char buffer[256];
  registry.SetStringValue("Fits", std::string(255, 'a'));
  ASSERT_EQ(registry.GetStringValue("Fits", buffer, 256), 0);
  EXPECT_EQ(std::strlen(buffer), 255u);
  registry.SetStringValue("TooLong", std::string(256, 'b'));
  EXPECT_EQ(registry.GetStringValue("TooLong", buffer, 256), 1);
  EXPECT_STREQ(buffer, "-1");
  // 256 bytes stored without a terminator leave no room for one either.
  const std::string raw(256, 'c');
  registry.SetBytes("Raw", raw.data(), 256, REG_SZ);
  EXPECT_EQ(registry.GetStringValue("Raw", buffer, 256), 1);

  // A single "0" without its zero, read over a longer earlier text.
  registry.SetBytes("Bare", "0", 1, REG_SZ);
  CopyBoundedText(buffer, "a much longer earlier text");
  ASSERT_EQ(registry.GetStringValue("Bare", buffer, 256), 0);
  EXPECT_STREQ(buffer, "0");

  // "0" is stored as two bytes: the digit and its zero.
  registry.SetStringValue("Zero", "0");
  char bytes[8];
  std::uint32_t size = sizeof bytes;
  ASSERT_EQ(registry.GetBinaryValue("Zero", bytes, size), 0);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(std::memcmp(bytes, "0", 2), 0);
}

TEST_F(CRegistryTest, NumbersKeysAndEnumeration) {
  CRegistry registry;
  OpenAgentKey(registry);
  registry.SetDWORDValue("Word", 0xDEADBEEF);
  registry.SetIntValue("Int", -42);
  registry.SetStringValue("NotANumber", "x");
  std::uint32_t word = 0;
  std::int32_t number = 0;
  EXPECT_EQ(registry.GetDWORDValue("Word", word), 0);
  EXPECT_EQ(word, 0xDEADBEEFu);
  EXPECT_EQ(registry.GetDWORDValue("Missing", word), 1);
  EXPECT_EQ(word, 0xFFFFFFFFu);
  EXPECT_EQ(registry.GetIntValue("Int", number), 0);
  EXPECT_EQ(number, -42);
  EXPECT_EQ(registry.GetIntValue("Missing", number), 1);
  EXPECT_EQ(number, -99);
  EXPECT_EQ(registry.GetIntValue("NotANumber", number), 0);
  EXPECT_EQ(number, 0);

  ASSERT_EQ(registry.EnumValue(0), 0);
  EXPECT_STREQ(registry.ValueName(), "Word");
  EXPECT_EQ(registry.ValueType(), REG_DWORD);
  EXPECT_EQ(registry.EnumValue(3), 1);

  CRegistry parent;
  ASSERT_EQ(parent.OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZOR-Urezaro\\INTEGRATED"), 0);
  ASSERT_EQ(CRegistry().CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZOR-Urezaro\\INTEGRATED\\FIX\\ODBC"), 0);
  ASSERT_EQ(parent.QueryInfoKey(), 0);
  EXPECT_EQ(parent.SubkeyCount(), 2u);
  ASSERT_EQ(parent.EnumKey(1), 0);
  EXPECT_STREQ(parent.SubkeyName(), "FIX");
  EXPECT_EQ(parent.DeleteKey("FIX"), 1);  // it still has a subkey
  CRegistry fix;
  ASSERT_EQ(fix.OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZOR-Urezaro\\INTEGRATED\\FIX"), 0);
  EXPECT_EQ(fix.DeleteKey("odbc"), 0);
  EXPECT_EQ(parent.DeleteKey("FIX"), 0);
  EXPECT_EQ(CRegistry().OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZOR-Urezaro\\INTEGRATED\\FIX"), 1);
}

TEST_F(CRegistryTest, AValueWrittenIsReadByAnotherProcess) {
  {
    CRegistry registry;
    OpenAgentKey(registry);
    ASSERT_EQ(registry.SetStringValue("HostPort", "9\t=%[x]\n"), 0);  // bytes the file escapes
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CRegistry registry;
    char buffer[256];
    const bool ok = registry.OpenKey(HKEY_LOCAL_MACHINE, kAgentKey) == 0 &&
                    registry.GetStringValue("HostPort", buffer, sizeof buffer) == 0 &&
                    std::strcmp(buffer, "9\t=%[x]\n") == 0;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(CRegistryTest, AStoreThatCannotBeWrittenOrReadFailsWithoutDamage) {
  // A store below a regular file cannot be written, whoever runs the test.
  WriteText(directory_.Path() / "plainfile", "x");
  setenv("TARVEN_REGISTRY_FILE", (directory_.Path() / "plainfile" / "registry").c_str(), 1);
  EXPECT_EQ(CRegistry().CreateKey(HKEY_LOCAL_MACHINE, kAgentKey), 1);

  // A file that is not a store is neither read nor overwritten.
  std::filesystem::create_directories(storePath_.parent_path());
  WriteText(storePath_, "something else entirely\n");
  setenv("TARVEN_REGISTRY_FILE", storePath_.c_str(), 1);
  EXPECT_EQ(CRegistry().CreateKey(HKEY_LOCAL_MACHINE, kAgentKey), 1);
  EXPECT_EQ(ReadFile(storePath_), "something else entirely\n");
}

// Runs `check` in a child process as a user without privileges (nobody, when the test
// runs as root, owning the test folder), since root writes into read-only folders.
// The child's exit status is the answer: 0 passed, kCannotDrop when no unprivileged
// user can be had, any other value the number of the failed step.
constexpr int kCannotDrop = 77;

int RunUnprivileged(const std::filesystem::path& folder, const std::function<int()>& check) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      if (chown(folder.c_str(), kNobody, kNobody) != 0 || setgroups(0, nullptr) != 0 ||
          setgid(kNobody) != 0 || setuid(kNobody) != 0 || setuid(0) == 0 ||
          access(folder.c_str(), W_OK | X_OK) != 0) {
        _exit(kCannotDrop);
      }
    }
    _exit(check());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(CRegistryTest, AReadOnlyFolderRefusesWrites) {
  const std::string store = storePath_.string();
  const int result = RunUnprivileged(directory_.Path(), [&store] {
    const std::filesystem::path folder = std::filesystem::path(store).parent_path();
    CRegistry registry;
    if (CRegistry().CreateKey(HKEY_LOCAL_MACHINE, kAgentKey) != 0) return 1;
    if (registry.OpenKey(HKEY_LOCAL_MACHINE, kAgentKey) != 0) return 2;
    if (chmod(folder.c_str(), 0500) != 0) return 3;
    const int written = registry.SetStringValue("HostIP", "1");
    char buffer[16];
    const int read = registry.GetStringValue("HostIP", buffer, sizeof buffer);
    chmod(folder.c_str(), 0700);
    if (written != 1) return 4;
    if (read != 1 || std::strcmp(buffer, "-1") != 0) return 5;
    return 0;
  });
  if (result == kCannotDrop) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(result, 0) << "the failed step";
}

TEST_F(CRegistryTest, StartUpReadsTheAgentLinkSettingsAndWritesBackZeroForTheMissing) {
  {
    CRegistry seed;
    OpenAgentKey(seed);
    seed.SetStringValue("HostIP", "10.0.0.9");
    seed.SetStringValue("HostPort", " 9000x");
    seed.SetStringValue("ConnectToHost", "1");
    seed.SetStringValue("Buffer_256", "letters");
    seed.SetStringValue("TCPConnectApiMsgIntializeRequest", "-1");
  }
  AgentLinkSettings first;
  ReadAgentLinkSettings(first);
  EXPECT_EQ(first.HostIP, "10.0.0.9");
  EXPECT_EQ(first.HostPort, 9000u);
  EXPECT_EQ(first.ConnectToHost, 1u);
  EXPECT_EQ(first.Buffer_256, 0u);
  EXPECT_EQ(first.TCPConnectApiMsgIntializeRequest, 0xFFFFFFFFu);
  EXPECT_EQ(first.Buffer_1024, 1024u);  // missing: the initial value stays
  EXPECT_EQ(first.Buffer_128, 128u);
  EXPECT_EQ(first.AutoReconnectTime, 60000u);

  CRegistry check;
  ASSERT_EQ(check.OpenKey(HKEY_LOCAL_MACHINE, kAgentKey), 0);
  ASSERT_EQ(check.QueryInfoKey(), 0);
  EXPECT_EQ(check.ValueCount(), 8u);
  char buffer[256];
  ASSERT_EQ(check.GetStringValue("AutoReconnectTime", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "0");
  ASSERT_EQ(check.GetStringValue("HostIP", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "10.0.0.9");

  // On an empty key a missing HostIP is written back too: the next start reads "0".
  CRegistry parent;
  ASSERT_EQ(parent.OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZOR-Urezaro\\INTEGRATED"), 0);
  ASSERT_EQ(parent.DeleteKey("BravikSettings"), 0);
  ASSERT_EQ(CRegistry().CreateKey(HKEY_LOCAL_MACHINE, kAgentKey), 0);
  AgentLinkSettings second;
  ReadAgentLinkSettings(second);
  EXPECT_EQ(second.HostIP, "");
  AgentLinkSettings third;
  ReadAgentLinkSettings(third);
  EXPECT_EQ(third.HostIP, "0");
  EXPECT_EQ(third.Buffer_1024, 0u);
  EXPECT_EQ(third.AutoReconnectTime, 0u);
}

TEST_F(CRegistryTest, StartUpWithoutTheKeyKeepsEveryInitialSettingAndWritesNothing) {
  AgentLinkSettings settings;
  ReadAgentLinkSettings(settings);
  EXPECT_EQ(settings.ConnectToHost, 0u);
  EXPECT_EQ(settings.HostIP, "");
  EXPECT_EQ(settings.HostPort, 0u);
  EXPECT_EQ(settings.Buffer_1024, 1024u);
  EXPECT_EQ(settings.TCPConnectApiMsgIntializeRequest, 10000u);
  EXPECT_FALSE(std::filesystem::exists(storePath_));
}

TEST_F(CRegistryTest, TheFetcherCreatesKeysAndFallsBackToItsDefaults) {
  LogSite site;
  setenv("TARVEN_REGISTRY_FILE", storePath_.c_str(), 1);
  const std::string base = "Software\\ZOR-Urezaro\\INTEGRATED\\FIX";
  CRegistryFetcher fetcher;
  char text[257];
  ASSERT_EQ(fetcher.GetStringValueFromRegistry(base + "\\New", "Value", "fallback", text, sizeof text),
            STATUS_OK);
  EXPECT_STREQ(text, "fallback");
  EXPECT_EQ(CRegistry().OpenKey(HKEY_LOCAL_MACHINE, base + "\\New"), 0);

  const unsigned char binary[] = {1, 2, 3};
  ASSERT_EQ(fetcher.SetBinaryValueFromRegistry(base + "\\ODBC_11", "Database-Type", binary, 3), STATUS_OK);
  char type[101];
  ASSERT_EQ(fetcher.GetDatabaseType(base, type, sizeof type), STATUS_OK);
  EXPECT_STREQ(type, "LIVE");  // a binary value is not text

  char dsn[49];
  ASSERT_EQ(fetcher.GetDSNName(base, dsn, sizeof dsn, "TEST"), STATUS_OK);
  EXPECT_STREQ(dsn, "LIVE");
  ASSERT_EQ(fetcher.GetDSNName(base, dsn, sizeof dsn, "LIVE"), STATUS_OK);
  EXPECT_STREQ(dsn, "");
  CRegistry odbc;
  odbc.OpenKey(HKEY_LOCAL_MACHINE, base + "\\ODBC_11");
  odbc.SetStringValue("LiveDSN-Name", "LiveDsn");
  ASSERT_EQ(fetcher.GetDSNName(base, dsn, sizeof dsn, "LIVE"), STATUS_OK);
  EXPECT_STREQ(dsn, "LiveDsn");

  char user[14];
  ASSERT_EQ(fetcher.GetDatabaseUserName(base, user, sizeof user), STATUS_OK);
  EXPECT_STREQ(user, "ulma");
  EXPECT_EQ(fetcher.GetDatabaseUserName("", user, sizeof user), STATUS_FAILED);

  std::uint32_t color = 0;
  EXPECT_EQ(fetcher.GetFontColorDetailsFromRegistry(color), STATUS_FAILED);
  ASSERT_EQ(fetcher.SetFontColorDetailsInRegistry(0x00FF00), STATUS_OK);
  ASSERT_EQ(fetcher.GetFontColorDetailsFromRegistry(color), STATUS_OK);
  EXPECT_EQ(color, 0x00FF00u);

  const auto lines = site.LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("CRegistryFetcher | GetDatabaseUserName"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Base key error."), std::string::npos);
  EXPECT_NE(lines[1].find("GetBinaryValueFromRegistry failed."), std::string::npos) << lines[1];
}

}  // namespace
