// CRegistry and CRegistryFetcher over a real store file in a temporary folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "config/AgentLinkSettings.h"
#include "config/CRegistry.h"
#include "config/CRegistryFetcher.h"
#include "foundation/BoundedText.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/BulkRegistry.h"
#include "tests/support/LogSite.h"
#include "tests/support/TestSite.h"

namespace {

// The path below HKEY_LOCAL_MACHINE that ReadAgentLinkSettings reads. The tests seed this key and
// then run start-up, so the text must stay the same as the one used there, apart from upper and
// lower case.
const std::string kAgentKey = "SOFTWARE\\ZOR-Urezaro\\INTEGRATED\\BravikSettings";

// Time bounds are generous, and ten times that where the build is slow by design.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(NDEBUG)
constexpr double kSlowdown = 10;
#else
// Factor for the time limits: a limit of 2.0 seconds stays 2 in an optimised build and becomes 20
// in a debug or sanitizer build.
constexpr double kSlowdown = 1;
#endif

// Uses the steady clock, so a change of the system time during the work cannot distort the result.
double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class CRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the path is set here. Neither the file nor its folder exists yet, which lets tests
    // check that reading creates nothing; a test that writes the file by hand must make the folder
    // first.
    storePath_ = directory_.Path() / "store" / "registry";
    setenv("TARVEN_REGISTRY_FILE", storePath_.c_str(), 1);
  }
  void TearDown() override { unsetenv("TARVEN_REGISTRY_FILE"); }

  // An open agent-link key, created first.
  void OpenAgentKey(CRegistry& registry) {
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with a key
    // that is not open and fails at its own checks.
    ASSERT_EQ(CRegistry().CreateKey(HKEY_LOCAL_MACHINE, kAgentKey), 0);
    ASSERT_EQ(registry.OpenKey(HKEY_LOCAL_MACHINE, kAgentKey), 0);
  }

  ScopedWorkingDirectory directory_;
  std::filesystem::path storePath_;
};

TEST_F(CRegistryTest, AMissingKeyFailsEveryOperationAndLeavesMinusOne) {
  CRegistry registry;
  // CRegistry calls answer 0 for success and 1 for failure, the reverse of a bool. All checks in
  // these tests follow that.
  EXPECT_EQ(registry.OpenKey(HKEY_LOCAL_MACHINE, kAgentKey), 1);
  char buffer[256];
  // Text is put in first so that the "-1" below is proved to be written by the failed read.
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
  // Key paths and value names are matched without regard to case: this spelling differs from
  // kAgentKey in every part and must reach the same key.
  ASSERT_EQ(other.OpenKey(HKEY_LOCAL_MACHINE, "software\\zor-urezaro\\integrated\\BRAVIKSETTINGS"), 0);
  char buffer[256];
  ASSERT_EQ(other.GetStringValue("hostip", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "10.2.3.4");
  ASSERT_EQ(other.SetStringValue("HOSTIP", "10.9.9.9"), 0);  // replaces, keeps one value
  ASSERT_EQ(other.QueryInfoKey(), 0);
  EXPECT_EQ(other.ValueCount(), 1u);

  struct stat info {};
  ASSERT_EQ(stat(storePath_.c_str(), &info), 0);
  // Masks off the file type and leaves the permission bits: reading and writing for the owner,
  // nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(CRegistryTest, TextReadsStopAtTheBufferSize) {
  CRegistry registry;
  OpenAgentKey(registry);
  char buffer[256];
  // The terminator counts. 255 characters and their zero fill the 256 bytes exactly, while the 256
  // characters of "TooLong" would need 257 and are refused as a whole, not cut.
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
  // The stored byte has no zero, so the read must add one; otherwise the rest of the earlier text
  // would follow the digit.
  ASSERT_EQ(registry.GetStringValue("Bare", buffer, 256), 0);
  EXPECT_STREQ(buffer, "0");

  // "0" is stored as two bytes: the digit and its zero.
  registry.SetStringValue("Zero", "0");
  char bytes[8];
  // Goes in as the room in the buffer, 8, and comes back as the stored length, 2.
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
  // A failed number read leaves a marker: all bits set here, -99 for GetIntValue. Both are also
  // possible stored values, so the return code is what decides.
  EXPECT_EQ(word, 0xFFFFFFFFu);
  EXPECT_EQ(registry.GetIntValue("Int", number), 0);
  EXPECT_EQ(number, -42);
  EXPECT_EQ(registry.GetIntValue("Missing", number), 1);
  EXPECT_EQ(number, -99);
  // Text without digits counts as a successful read of 0, unlike a missing value. The caller
  // cannot tell it from a stored zero.
  EXPECT_EQ(registry.GetIntValue("NotANumber", number), 0);
  EXPECT_EQ(number, 0);

  // Positions start at 0 and follow the order of writing: Word, Int, NotANumber. Position 3 is the
  // first one past the end.
  ASSERT_EQ(registry.EnumValue(0), 0);
  EXPECT_STREQ(registry.ValueName(), "Word");
  EXPECT_EQ(registry.ValueType(), REG_DWORD);
  EXPECT_EQ(registry.EnumValue(3), 1);

  CRegistry parent;
  ASSERT_EQ(parent.OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZOR-Urezaro\\INTEGRATED"), 0);
  // Creates FIX on the way to ODBC. The parent then has two direct subkeys, BravikSettings and
  // FIX; ODBC is one level lower and is not counted.
  ASSERT_EQ(CRegistry().CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZOR-Urezaro\\INTEGRATED\\FIX\\ODBC"), 0);
  ASSERT_EQ(parent.QueryInfoKey(), 0);
  EXPECT_EQ(parent.SubkeyCount(), 2u);
  ASSERT_EQ(parent.EnumKey(1), 0);
  EXPECT_STREQ(parent.SubkeyName(), "FIX");
  // Deleting is not recursive: a key goes only after its subkeys have gone, so the order here is
  // ODBC first and then FIX.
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
    // The child reports by exit status, because a failed gtest check in it would not reach the
    // parent. _exit also keeps it from running the exit handlers and flushing the buffers it
    // inherited.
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

// Returns -1 when the child cannot be started or waited for, or dies from a signal. The number
// from check travels as an exit status, so it must lie between 0 and 255 and must not be 77.
int RunUnprivileged(const std::filesystem::path& folder, const std::function<int()>& check) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      // The order matters. The folder's owner, the extra groups and the group id can be changed
      // only while still root, so setuid comes after them. setuid(0) must then fail, which proves
      // the way back is closed, and access confirms that the new user can still reach and write
      // the folder.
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
    // The store is created inside the child, after the change of user, so its folder belongs to
    // the user whose writes are to be refused.
    if (CRegistry().CreateKey(HKEY_LOCAL_MACHINE, kAgentKey) != 0) return 1;
    if (registry.OpenKey(HKEY_LOCAL_MACHINE, kAgentKey) != 0) return 2;
    // Without write permission on the folder no file can be created in it or renamed within it,
    // even by its owner.
    if (chmod(folder.c_str(), 0500) != 0) return 3;
    const int written = registry.SetStringValue("HostIP", "1");
    char buffer[16];
    const int read = registry.GetStringValue("HostIP", buffer, sizeof buffer);
    // Put back before any result is judged, so that the temporary folder can be removed whichever
    // step fails.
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
    // The number is read from the front: the blank is skipped and reading stops at the x, which
    // gives 9000. "letters" below has no digits and gives 0, and "-1" wraps round to 0xFFFFFFFF in
    // the unsigned setting.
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
  // Five values were seeded and three were missing: Buffer_1024, Buffer_128 and AutoReconnectTime.
  // The write-back adds those three.
  EXPECT_EQ(check.ValueCount(), 8u);
  char buffer[256];
  ASSERT_EQ(check.GetStringValue("AutoReconnectTime", buffer, sizeof buffer), 0);
  // The stored text is "0" although the setting in memory stayed at 60000. The initial value
  // therefore serves for one start only.
  EXPECT_STREQ(buffer, "0");
  ASSERT_EQ(check.GetStringValue("HostIP", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "10.0.0.9");

  // On an empty key a missing HostIP is written back too: the next start reads "0".
  CRegistry parent;
  ASSERT_EQ(parent.OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZOR-Urezaro\\INTEGRATED"), 0);
  ASSERT_EQ(parent.DeleteKey("BravikSettings"), 0);
  ASSERT_EQ(CRegistry().CreateKey(HKEY_LOCAL_MACHINE, kAgentKey), 0);
  AgentLinkSettings second;
  // This start finds no values, keeps its initial settings in memory and stores "0" for each
  // missing one. The third start reads those zeros, which is why its Buffer_1024 is 0 and not
  // 1024.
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
  // The write-back happens only on a key that opened; without the key not even the file appears.
  EXPECT_FALSE(std::filesystem::exists(storePath_));
}

TEST_F(CRegistryTest, ALargeStoreIsReadInLinearTime) {
  struct Case {
    const char* name;
    int keys;
    int perKey;
    bool sectionPerValue;
  };
  // The same kind of bulk in three shapes: many values in one key, many keys, and one key whose
  // section header is repeated for every value. A search through all earlier entries for each new
  // one would show as far too long a time in at least one of them.
  const Case cases[] = {{"one key of 200000 values", 1, 200000, false},
                        {"50000 keys of 4 values", 50000, 4, false},
                        {"one key's section 100000 times, a value in each", 1, 100000, true}};
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    WriteBulkRegistry(storePath_, entry.keys, entry.perKey, kAgentKey, false, entry.sectionPerValue);
    char name[32];
    // The last value of the last key is asked for, so a reader that stopped early would miss it.
    // With 200000 values the name is value0199999.
    std::snprintf(name, sizeof name, "value%07d", entry.perKey - 1);  // any case will do
    CRegistry registry;
    char buffer[256] = {};
    int opened = 1;
    int read = 1;
    // Only the opening and the read are timed; writing the big file is left out.
    const double seconds = SecondsOf([&] {
      opened = registry.OpenKey(HKEY_LOCAL_MACHINE,
                                "SOFTWARE\\Bulk\\Key" + std::to_string(entry.keys - 1));
      read = registry.GetStringValue(name, buffer, sizeof buffer);
    });
    ASSERT_EQ(opened, 0);
    ASSERT_EQ(read, 0);
    char expected[64];
    std::snprintf(expected, sizeof expected, "text of the value %07d", entry.perKey - 1);
    EXPECT_STREQ(buffer, expected);
    EXPECT_LT(seconds, 2.0 * kSlowdown);
  }
}

// Start-up reads its eight values and writes each one back: with a large store that
// is one read of the file, not one for each value.
TEST_F(CRegistryTest, StartUpWithALargeStoreTakesLittleLongerThanWithAnEmptyOne) {
  WriteBulkRegistry(storePath_, 1, 0, kAgentKey, false);
  AgentLinkSettings settings;
  // Measures the fixed cost of start-up, write-backs included. Subtracting it below leaves the
  // cost of the 200000 extra values.
  const double empty = SecondsOf([&] { ReadAgentLinkSettings(settings); });

  WriteBulkRegistry(storePath_, 100, 2000, kAgentKey, false);  // 200000 values
  const double large = SecondsOf([&] { ReadAgentLinkSettings(settings); });
  EXPECT_LT(large - empty, 3.0 * kSlowdown) << "empty " << empty << " s, large " << large << " s";

  CRegistry check;
  ASSERT_EQ(check.OpenKey(HKEY_LOCAL_MACHINE, kAgentKey), 0);
  ASSERT_EQ(check.QueryInfoKey(), 0);
  EXPECT_EQ(check.ValueCount(), 8u);
  // The write-back rewrites the store, so a key that start-up never touched must still have all
  // its values.
  ASSERT_EQ(check.OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Bulk\\Key99"), 0);
  ASSERT_EQ(check.QueryInfoKey(), 0);
  EXPECT_EQ(check.ValueCount(), 2000u);
}

// The store keeps what it read only while the file is the same one, unchanged.
TEST_F(CRegistryTest, AChangedFileIsReadAgain) {
  CRegistry registry;
  OpenAgentKey(registry);
  ASSERT_EQ(registry.SetStringValue("HostIP", "10.0.0.1"), 0);
  char buffer[256];
  ASSERT_EQ(registry.GetStringValue("HostIP", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "10.0.0.1");

  // Another process replaces the file with one of the same size.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CRegistry other;
    _exit(other.OpenKey(HKEY_LOCAL_MACHINE, kAgentKey) == 0 &&
                  other.SetStringValue("HostIP", "10.0.0.2") == 0
              ? 0
              : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The same open object sees the new text without being opened again. Both addresses have eight
  // characters, so the file size alone could not have shown the change.
  ASSERT_EQ(registry.GetStringValue("HostIP", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "10.0.0.2");

  // Changed in place, same size, its modification time put back.
  struct stat before {};
  ASSERT_EQ(stat(storePath_.c_str(), &before), 0);
  std::string text = ReadFile(storePath_);
  const std::size_t at = text.find("10.0.0.2");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 8, "10.0.0.3");
  {
    // Opening for both reading and writing does not truncate, so the file stays the same one with
    // the same size.
    std::fstream file(storePath_, std::ios::in | std::ios::out | std::ios::binary);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  const timespec times[2] = {before.st_atim, before.st_mtim};
  // Puts both times back. The change time of the file cannot be set this way and still moves, so a
  // check on size and modification time alone would return the old address.
  ASSERT_EQ(utimensat(AT_FDCWD, storePath_.c_str(), times, 0), 0);
  ASSERT_EQ(registry.GetStringValue("HostIP", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "10.0.0.3");
}

// A pid that no process has: a child that has ended and been reaped.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  // Without the wait the ended child would remain as a zombie, and its pid would still count as
  // existing.
  waitpid(child, nullptr, 0);
  return child;
}

// Links planted under the names beside the store never lead a write outside it.
TEST_F(CRegistryTest, PlantedLinksBesideTheStoreAreNeverFollowed) {
  namespace fs = std::filesystem;
  const fs::path outside = directory_.Path() / "outside";
  fs::create_directories(outside);
  struct Case {
    const char* name;
    std::string planted;  // the name beside the store
    bool victimExists;
    bool writes;  // whether the store may still be written
  };
  const std::string store = storePath_.string();
  // The first link stands where a temporary file might be written and must not hinder the write.
  // The other two stand at the lock file, where the write is refused; the last would create a new
  // file outside if the link were followed.
  const Case cases[] = {
      {"the temporary file's name of old", store + ".tmp." + std::to_string(getpid()), true, true},
      {"the lock file, at a file outside", store + ".lock", true, false},
      {"the lock file, at no file yet", store + ".lock", false, false},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    fs::remove_all(storePath_.parent_path());
    {
      CRegistry seed;
      OpenAgentKey(seed);
      ASSERT_EQ(seed.SetStringValue("HostIP", "10.0.0.1"), 0);
    }
    const fs::path victim = outside / "victim";
    fs::remove(victim);
    if (entry.victimExists) WriteText(victim, "the victim's own text\n");
    // A link cannot be made over an existing name. Removing takes away the name itself and never
    // what a link points to.
    fs::remove(entry.planted);  // the lock file the seeding made
    fs::create_symlink(victim, entry.planted);

    CRegistry registry;
    ASSERT_EQ(registry.OpenKey(HKEY_LOCAL_MACHINE, kAgentKey), 0);
    EXPECT_EQ(registry.SetStringValue("HostIP", "10.6.6.6"), entry.writes ? 0 : 1);
    char buffer[256];
    ASSERT_EQ(registry.GetStringValue("HostIP", buffer, sizeof buffer), 0);  // reads go on
    EXPECT_STREQ(buffer, entry.writes ? "10.6.6.6" : "10.0.0.1");
    if (entry.victimExists) {
      EXPECT_EQ(ReadFile(victim), "the victim's own text\n");
    } else {
      // symlink_status does not follow links, so this sees whatever stands at the name itself.
      EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
    }
    EXPECT_TRUE(fs::is_symlink(entry.planted));
  }
}

TEST_F(CRegistryTest, ALockFileThatIsNotARegularFileOfThisUserIsRefused) {
  namespace fs = std::filesystem;
  const fs::path lock = storePath_.string() + ".lock";
  struct Case {
    const char* name;
    std::function<bool()> plant;  // false when it cannot be planted here
  };
  // Each plant runs after the lock file of the seeding is removed, so the name is free. The last
  // needs root to give the file away; otherwise it returns false and the round is left out.
  const Case cases[] = {
      {"a folder", [&] { return fs::create_directory(lock); }},
      {"a FIFO", [&] { return mkfifo(lock.c_str(), 0600) == 0; }},
      {"another user's file",
       [&] {
         WriteText(lock, "");
         return geteuid() == 0 && chown(lock.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    fs::remove_all(storePath_.parent_path());
    LogSite site;
    setenv("TARVEN_REGISTRY_FILE", storePath_.c_str(), 1);
    CRegistry registry;
    OpenAgentKey(registry);
    ASSERT_EQ(registry.SetStringValue("HostIP", "10.0.0.1"), 0);
    fs::remove(lock);
    if (!entry.plant()) continue;  // another user's file needs root
    EXPECT_EQ(registry.SetStringValue("HostIP", "10.6.6.6"), 1);
    char buffer[256];
    ASSERT_EQ(registry.GetStringValue("HostIP", buffer, sizeof buffer), 0);  // reads go on
    EXPECT_STREQ(buffer, "10.0.0.1");
    // The site is made anew in each round, so the log holds the messages of this round only.
    EXPECT_EQ(Messages(site.LogLines()),
              std::vector<std::string>{"The registry lock file " + lock.string() +
                                       " is not a regular file of this user; the registry is "
                                       "not changed while it is there."});
  }
}

TEST_F(CRegistryTest, AWriteRemovesTheTemporariesOfEndedWriters) {
  namespace fs = std::filesystem;
  CRegistry registry;
  OpenAgentKey(registry);
  const std::string store = storePath_.string();
  const pid_t ended = EndedProcess();
  const pid_t running = fork();  // alive until the test ends it
  ASSERT_GE(running, 0);
  if (running == 0) {
    pause();
    _exit(0);
  }
  // Both forms of the name are cleared: the pid alone, and the pid followed by a suffix. Only the
  // name and the ended pid decide, not the contents.
  const std::vector<std::string> stale = {store + ".tmp." + std::to_string(ended),
                                          store + ".tmp." + std::to_string(ended) + ".Ab12Cd"};
  // Each of these breaks one condition: the writer is alive, the middle part is not ".tmp.", or
  // the name does not begin with that of the store.
  const std::vector<std::string> kept = {
      store + ".tmp." + std::to_string(running) + ".Ab12Cd",  // its writer still runs
      store + ".tmpx." + std::to_string(ended),
      storePath_.parent_path() / ("other.tmp." + std::to_string(ended)),
  };
  for (const std::string& name : stale) WriteText(name, "half a store");
  for (const std::string& name : kept) WriteText(name, "something");
  const fs::path victim = directory_.Path() / "victim";
  WriteText(victim, "outside");
  const std::string link = store + ".tmp." + std::to_string(ended) + ".link00";
  fs::create_symlink(victim, link);

  // With the mask at 0 nothing is taken from the mode the store asks for, so the 0600 checked
  // below is its own doing. The old mask is put back at once, as it holds for the whole process.
  const mode_t before = umask(0);
  const int written = registry.SetStringValue("HostIP", "10.0.0.1");
  umask(before);
  // Ends and reaps the helper before the ASSERT, which could otherwise leave it waiting after the
  // test.
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
  ASSERT_EQ(written, 0);

  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(name)) << name;
  EXPECT_TRUE(fs::is_symlink(link));  // not a file this store wrote: left alone
  EXPECT_EQ(ReadFile(victim), "outside");
  // Nothing of this write is left beside the store, which is 0600 whatever the umask.
  std::size_t temporaries = 0;
  for (const auto& item : fs::directory_iterator(storePath_.parent_path())) {
    const std::string name = item.path().filename().string();
    if (name.rfind("registry.tmp." + std::to_string(getpid()), 0) == 0) ++temporaries;
  }
  EXPECT_EQ(temporaries, 0u);
  struct stat info {};
  ASSERT_EQ(stat(storePath_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// What is wrong with the store's file is logged once, naming the file, however
// often start-up touches the store.
TEST_F(CRegistryTest, EachProblemWithTheStoreIsLoggedOnce) {
  namespace fs = std::filesystem;
  const std::string good = "TarvenGateway registry 1\n[HKEY_LOCAL_MACHINE\\" + kAgentKey +
                           "]\nHostIP=1:10.0.0.7%00\n";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string problem;  // after the file's name; empty: no line
    const char* hostIp;   // what start-up reads
    std::string after;    // the file's text afterwards; empty: not looked at
  };
  const std::vector<Case> cases = {
      {"garbage", [](const fs::path& path) { WriteText(path, "something else entirely\n"); },
       " is not in the registry's format (line 1); it is neither read nor replaced.", "",
       "something else entirely\n"},
      {"a bad fourth line",
       [&](const fs::path& path) { WriteText(path, good + "HostPort=x:1\n"); },
       " is not in the registry's format (line 4); it is neither read nor replaced.", "",
       good + "HostPort=x:1\n"},
      {"a link",
       [&](const fs::path& path) {
         WriteText(path.parent_path() / "elsewhere", good);
         fs::create_symlink(path.parent_path() / "elsewhere", path);
       },
       " is a symbolic link; it is neither followed nor replaced.", "", ""},
      {"a FIFO", [](const fs::path& path) { mkfifo(path.c_str(), 0600); },
       " is not a regular file; it is neither read nor replaced.", "", ""},
      {"mode 0666",
       [&](const fs::path& path) {
         WriteText(path, good);
         chmod(path.c_str(), 0666);
       },
       " has mode 0666, writable by other users; it is written with mode 0600 when next "
       "changed.",
       "10.0.0.7", ""},
      {"mode 0644",
       [&](const fs::path& path) {
         WriteText(path, good);
         chmod(path.c_str(), 0644);
       },
       "", "10.0.0.7", ""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& entry = cases[i];
    SCOPED_TRACE(entry.name);
    // Each case has its own folder, named by its position in the list. The checks after the loop
    // rely on that: case2 is the link and case4 is mode 0666, so adding a case before them shifts
    // the names.
    const fs::path path = directory_.Path() / ("case" + std::to_string(i)) / "registry";
    fs::create_directories(path.parent_path());
    entry.make(path);
    setenv("TARVEN_REGISTRY_FILE", path.c_str(), 1);
    std::vector<std::string> lines;
    {
      LogSite site;
      AgentLinkSettings settings;
      ReadAgentLinkSettings(settings);
      // The second start meets the same problem again and must add no line.
      ReadAgentLinkSettings(settings);
      EXPECT_EQ(settings.HostIP, entry.hostIp);
      lines = site.LogLines();
    }
    if (entry.problem.empty()) {
      EXPECT_EQ(lines, std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(MessageOf(lines[0]), "The registry file " + path.string() + entry.problem);
    // The line names the class and the method, so the problem is reported when the key is opened,
    // before any value is read.
    EXPECT_NE(lines[0].find(" | CRegistry | OpenKey | "), std::string::npos) << lines[0];
    if (!entry.after.empty()) {
      EXPECT_EQ(ReadFile(path), entry.after);
    }
  }
  // The file open to others was written back (its missing values) with mode 0600.
  struct stat info {};
  ASSERT_EQ(stat((directory_.Path() / "case4" / "registry").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(fs::is_symlink(directory_.Path() / "case2" / "registry"));
  EXPECT_EQ(ReadFile(directory_.Path() / "case2" / "elsewhere"), good);
}

TEST_F(CRegistryTest, APlantedLockLinkIsLogged) {
  LogSite site;
  setenv("TARVEN_REGISTRY_FILE", storePath_.c_str(), 1);
  CRegistry registry;
  OpenAgentKey(registry);
  const std::string lock = storePath_.string() + ".lock";
  std::filesystem::remove(lock);
  std::filesystem::create_symlink(directory_.Path() / "elsewhere", lock);
  EXPECT_EQ(registry.SetStringValue("HostIP", "1"), 1);
  // A second refused write for the same reason: it fails like the first but adds no line to the
  // log.
  EXPECT_EQ(registry.SetStringValue("HostPort", "1"), 1);
  const auto lines = site.LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(MessageOf(lines[0]), "The registry lock file " + lock +
                                     " is a symbolic link; the registry is not changed while it "
                                     "is there.");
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
  // Reading a missing value also created its key, although the caller asked only for a read with a
  // fallback.
  EXPECT_EQ(CRegistry().OpenKey(HKEY_LOCAL_MACHINE, base + "\\New"), 0);

  const unsigned char binary[] = {1, 2, 3};
  ASSERT_EQ(fetcher.SetBinaryValueFromRegistry(base + "\\ODBC_11", "Database-Type", binary, 3), STATUS_OK);
  char type[101];
  // Finds the value under the ODBC_11 subkey of the base, where the line above stored it. Its type
  // is wrong for text, so the call succeeds with the default.
  ASSERT_EQ(fetcher.GetDatabaseType(base, type, sizeof type), STATUS_OK);
  EXPECT_STREQ(type, "LIVE");  // a binary value is not text

  char dsn[49];
  // Nothing is stored for TEST, and the answer is the default "LIVE". For LIVE a missing name
  // gives an empty text until LiveDSN-Name is written below. Both count as success.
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
  // An empty base key is refused; it is not replaced by a default as a missing value is.
  EXPECT_EQ(fetcher.GetDatabaseUserName("", user, sizeof user), STATUS_FAILED);

  std::uint32_t color = 0;
  // The colour has no default: until it has been set, the read fails and is logged.
  EXPECT_EQ(fetcher.GetFontColorDetailsFromRegistry(color), STATUS_FAILED);
  ASSERT_EQ(fetcher.SetFontColorDetailsInRegistry(0x00FF00), STATUS_OK);
  ASSERT_EQ(fetcher.GetFontColorDetailsFromRegistry(color), STATUS_OK);
  EXPECT_EQ(color, 0x00FF00u);

  const auto lines = site.LogLines();
  // Only the two failures are logged, in the order they happened: the empty base key, then the
  // missing colour. The fallbacks to defaults above leave no line.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("CRegistryFetcher | GetDatabaseUserName"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Base key error."), std::string::npos);
  EXPECT_NE(lines[1].find("GetBinaryValueFromRegistry failed."), std::string::npos) << lines[1];
}

}  // namespace
