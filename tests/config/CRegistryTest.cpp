// CRegistry and CRegistryFetcher over a real store file in a temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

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

TEST_F(CRegistryTest, AReadOnlyFolderRefusesWrites) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores a read-only folder";
  std::filesystem::remove(storePath_);
  CRegistry registry;
  OpenAgentKey(registry);
  chmod(storePath_.parent_path().c_str(), 0500);
  EXPECT_EQ(registry.SetStringValue("HostIP", "1"), 1);
  char buffer[16];
  EXPECT_EQ(registry.GetStringValue("HostIP", buffer, sizeof buffer), 1);
  chmod(storePath_.parent_path().c_str(), 0700);
}

TEST_F(CRegistryTest, StartUpReplacesEveryUnreadableValueByZero) {
  CRegistry seed;
  OpenAgentKey(seed);
  seed.SetStringValue("HostIP", "10.0.0.9");
  const char* names[] = {"Buffer_256", "Buffer_1024", "Buffer_128", "HostIP", "HostPort",
                         "ConnectToHost", "TCPConnectApiMsgIntializeRequest", "AutoReconnectTime"};
  CRegistry registry;
  registry.OpenKey(HKEY_LOCAL_MACHINE, kAgentKey);
  for (const char* name : names) {
    char buffer[256];
    if (registry.GetStringValue(name, buffer, 256) == 1) {
      CopyBoundedText(buffer, "0");
      registry.SetStringValue(name, "0");
    }
  }
  registry.CloseKey();
  CRegistry check;
  check.OpenKey(HKEY_LOCAL_MACHINE, kAgentKey);
  char buffer[256];
  check.GetStringValue("HostIP", buffer, 256);
  EXPECT_STREQ(buffer, "10.0.0.9");
  check.GetStringValue("AutoReconnectTime", buffer, 256);
  EXPECT_STREQ(buffer, "0");
  ASSERT_EQ(check.QueryInfoKey(), 0);
  EXPECT_EQ(check.ValueCount(), 8u);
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
