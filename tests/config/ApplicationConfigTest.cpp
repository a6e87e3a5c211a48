// The application file and the whole ApplicationConstants record: conversions,
// defaults, the golden image of the three fixture files, and rejected files.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "config/ApplicationConfig.h"
#include "config/DatabaseConfig.h"
#include "config/StartupConfig.h"
#include "foundation/BoundedText.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/TestSite.h"

namespace {

// Wraps messages in the elements the reader expects around them. Like the two helpers below it
// pastes text in unescaped, so callers can pass whole elements, comments included.
std::string ApplicationFile(const std::string& messages) {
  return "<Hovanta><OMS><ClientMessages>" + messages + "</ClientMessages></OMS></Hovanta>";
}

std::string Basic(const std::string& fields) {
  return "<Message Name=\"GatewayBasicConfig\">" + fields + "</Message>";
}

// The value goes into a quoted attribute as it is, so it must not hold a quote, '&' or '<'.
std::string Field(const std::string& name, const std::string& value) {
  return "<F Name=\"" + name + "\" DefaultValue=\"" + value + "\"/>";
}

class ApplicationConfigTest : public ::testing::Test {
 protected:
  // Writes app.xml anew and converts it into a freshly constructed record, so calls in a loop do
  // not affect each other. The status is checked with EXPECT, not ASSERT, because ASSERT cannot be
  // used in a function that returns a value.
  ApplicationConstants Read(const std::string& fields) {
    WriteText("app.xml", ApplicationFile(Basic(fields)));
    ApplicationConfig config("app.xml");
    ApplicationConstants record;
    EXPECT_EQ(config.GetApplicationConstantsFromXML(&record), STATUS_OK);
    return record;
  }
  // Only constructs the ApplicationConfig and never asks for a record, so each fault a test sees
  // through this helper, range and length faults included, is raised while the file is loaded.
  std::string ErrorOf(const std::string& messages) {
    WriteText("app.xml", ApplicationFile(messages));
    return ConfigErrorOf([] { ApplicationConfig config("app.xml"); });
  }

  // A fixture member lives from before the test body until after it, which covers each use of the
  // relative name app.xml.
  ScopedWorkingDirectory directory_;
};

TEST_F(ApplicationConfigTest, TheThreeFixturesGiveTheGoldenRecord) {
  ApplicationConstants record;
  // Clears the non-zero defaults set by the constructor, and any padding, so that the bytes
  // compared below come from the three readers or are zero. The cast tells the compiler that
  // writing over a class object is meant.
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  DatabaseConfig database(FixturePath("DatabaseConfig.xml").string());
  StartupConfig startup(FixturePath("StartupConfig.xml").string());
  ApplicationConfig application(FixturePath("ApplicationConfig.xml").string());
  ASSERT_EQ(database.GetAppInformationFromXML(&record), STATUS_OK);
  ASSERT_EQ(startup.GetStartupAppConfig(&record), STATUS_OK);
  ASSERT_EQ(application.GetApplicationConstantsFromXML(&record), STATUS_OK);

  const std::string golden = ReadFile(FixturePath("ApplicationConstants.golden"));
  // Must hold before the loop, which uses offsets of the record to index the golden text.
  ASSERT_EQ(golden.size(), sizeof record);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  // Name the first differing offset only: bytes 22 to 71 hold passwords.
  std::size_t firstDifference = sizeof record;
  // sizeof record stands for "no difference", so the loop ends at the first mismatch and the check
  // after it fails with that offset.
  for (std::size_t i = 0; i < sizeof record && firstDifference == sizeof record; ++i) {
    if (bytes[i] != static_cast<unsigned char>(golden[i])) firstDifference = i;
  }
  EXPECT_EQ(firstDifference, sizeof record) << "first differing byte";
}

TEST_F(ApplicationConfigTest, FlagsAreSetOnlyByACapitalY) {
  // The whole value has to be "Y": "Yes" is not cut to its first letter, and the blank in " Y" or
  // "Y " is not trimmed. The unary + hands EXPECT_EQ a promoted copy of the field instead of a
  // reference to it.
  for (const char* value : {"y", "Yes", "YES", " Y", "Y ", "1", ""}) {
    EXPECT_EQ(+Read(Field("DisplayLog", value)).DisplayLog, 0u) << "'" << value << "'";
  }
  const ApplicationConstants record =
      Read(Field("DisplayLog", "Y") + Field("ReConnectionAttempt", "Y") +
           Field("EnableEncryptionForTokenSSO", "Y"));
  EXPECT_EQ(+record.DisplayLog, 1u);
  EXPECT_EQ(+record.ReConnectionAttempt, 1u);
  // The file has no key for this field: ReConnectionAttempt sets both.
  EXPECT_EQ(+record.ReConnectionAttemptCopy, 1u);
  EXPECT_EQ(+record.EnableEncryptionForTokenSSO, 1);
}

// Blanks and a sign may come before the digits, and what follows them is dropped, so "30abc" is
// 30. Text without digits is 0, not a fault. The accepted range is that of the field: -32768 to
// 32767 for the 16-bit one, up to 2147483647 for RESTTimeOut.
TEST_F(ApplicationConfigTest, NumbersReadTheirLeadingDigitsAndFailOutsideTheirField) {
  struct Case {
    const char* value;
    int expected;
  } cases[] = {{"30", 30}, {"  30", 30}, {"30abc", 30}, {"-1", -1}, {"abc", 0}, {"+7", 7},
               {"32767", 32767}, {"-32768", -32768}};
  for (const Case& c : cases) {
    EXPECT_EQ(+Read(Field("MaxInteractiveMsgToSendAtATime", c.value)).MaxInteractiveMsgToSendAtATime,
              c.expected)
        << c.value;
  }
  // One past each end of the range, and a number too long for a 64-bit integer, all give the same
  // fault instead of wrapping.
  for (const char* value : {"70000", "32768", "-32769", "99999999999999999999999"}) {
    EXPECT_EQ(ErrorOf(Basic(Field("MaxInteractiveMsgToSendAtATime", value))),
              Failed("MaxInteractiveMsgToSendAtATime value out of range"))
        << value;
  }
  EXPECT_EQ(+Read(Field("RESTTimeOut", "2147483647")).RESTTimeOut, 2147483647);
  EXPECT_EQ(ErrorOf(Basic(Field("RESTTimeOut", "2147483648"))), Failed("RESTTimeOut value out of range"));
  // An out-of-range value replaced by a later good one is fine.
  EXPECT_EQ(+Read(Field("TypeOfMode", "70000") + Field("TypeOfMode", "3")).TypeOfMode, 3);
}

// Only 1 to 100 is taken as given. Unlike the numbers above, a value outside that range is no
// fault, however long it is, but becomes 100. "letters" ends there too, while "  42abc" still
// reads as 42.
TEST_F(ApplicationConfigTest, DrainerFileSizeFallsBackToOneHundred) {
  struct Case {
    const char* value;
    int expected;
  } cases[] = {{"0", 100}, {"101", 100}, {"letters", 100}, {"1", 1}, {"100", 100},
               {"-5", 100}, {"70000", 100}, {"2147483648", 100}, {"-5000000000", 100},
               {"99999999999999999999", 100}, {"  42abc", 42}};
  for (const Case& c : cases) {
    EXPECT_EQ(+Read(Field("ErrorLogDrainerFileSize", c.value)).ErrorLogDrainerFileSize, c.expected)
        << c.value;
  }
  // An absent key gives 100 as well. The unrelated field is needed because a message without
  // fields is refused.
  EXPECT_EQ(+Read(Field("Other", "1")).ErrorLogDrainerFileSize, 100);
}

TEST_F(ApplicationConfigTest, AbsentKeysTakeTheirDefaultsAndUnknownNamesAreIgnored) {
  // Names are matched with their case: "isprimary" does not set IsPrimary, which keeps its default
  // of 1 although the file says 0.
  const ApplicationConstants absent = Read(Field("isprimary", "0") + Field("Unknown", "Y"));
  EXPECT_EQ(+absent.IsPrimary, 1);
  EXPECT_EQ(+absent.ForceSockDisconnect, 1);
  EXPECT_EQ(+absent.IsProcessDietMessages, 1u);
  EXPECT_EQ(+absent.ErrorLogDrainer, 1);
  EXPECT_EQ(+absent.HAKeepAliveIntervalinSec, 30);
  EXPECT_EQ(+absent.ENKEY, 24681);
  EXPECT_EQ(+absent.RESTTimeOut, 60000);
  // A default of 1 must give way to an explicit 0, so a reader that takes 0 for "absent" fails
  // here. BCastEnable is different: it stays 0 whether the file says "1" or "Y".
  const ApplicationConstants zero =
      Read(Field("IsPrimary", "0") + Field("ForceSockDisconnect", "0") +
           Field("IsProcessDietMessages", "0") + Field("ErrorLogDrainer", "0") +
           Field("BCastEnable", "1"));
  EXPECT_EQ(+zero.IsPrimary, 0);
  EXPECT_EQ(+zero.ForceSockDisconnect, 0);
  EXPECT_EQ(+zero.IsProcessDietMessages, 0u);
  EXPECT_EQ(+zero.ErrorLogDrainer, 0);
  EXPECT_EQ(+zero.BCastEnable, 0);
  EXPECT_EQ(+Read(Field("BCastEnable", "Y")).BCastEnable, 0);
}

TEST_F(ApplicationConfigTest, TextsKeepTheirZeroAndReservedBytesStayZero) {
  // The first three texts are exactly as long as their fields allow, so a bound that is one too
  // small would show. The date has 16 characters, of which the first 10 are kept.
  ApplicationConstants record = Read(Field("RecoveryAppName", std::string(30, 'r')) +
                                     Field("IndexSegmentId", std::string(150, 'i')) +
                                     Field("OrderQPath", std::string(256, 'q')) +
                                     Field("XmlModifiedDate", "2024-03-15 09:05"));
  EXPECT_EQ(FieldText(record.RecoveryAppName), std::string(30, 'r'));
  EXPECT_EQ(FieldText(record.IndexSegmentId), std::string(150, 'i'));
  // The byte just before ErrorLogDrainer, which starts at 3460, must still be zero after the 150
  // characters were stored.
  EXPECT_EQ(reinterpret_cast<const char*>(&record)[3459], '\0');
  EXPECT_EQ(FieldText(record.OrderQPath), std::string(256, 'q'));
  EXPECT_EQ(FieldText(record.XmlModifiedDate), "2024-03-15");  // a date shown, cut

  // The conversion leaves bytes 0-264, the reserved ranges and SessionModeFlag alone.
  std::memset(static_cast<void*>(&record), 0xAB, sizeof record);
  WriteText("app.xml", ApplicationFile(Basic(Field("DisplayLog", "Y"))));
  ApplicationConfig("app.xml").GetApplicationConstantsFromXML(&record);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  // The 0xAB pattern tells a byte left alone from one that was set to zero. The ends are
  // exclusive, so the three loops cover bytes 0-264, 2758-3015 and 3880-3887, and the first byte
  // that changed ends the test.
  for (std::size_t i = 0; i < 265; ++i) ASSERT_EQ(bytes[i], 0xAB) << i;
  for (std::size_t i = 2758; i < 3016; ++i) ASSERT_EQ(bytes[i], 0xAB) << i;
  for (std::size_t i = 3880; i < 3888; ++i) ASSERT_EQ(bytes[i], 0xAB) << i;
}

// A queue path, URL, application name or id cut to its field would name another
// one: a value that does not fit is refused, named by its key.
TEST_F(ApplicationConfigTest, NamesThatDoNotFitAreRefusedNotCut) {
  // Each key with the longest text it accepts, in characters without the ending zero.
  const std::pair<const char*, std::size_t> names[] = {
      {"RecoveryAppName", 30},    {"TradeMessageQRegulatory", 256}, {"OrderQPath", 256},
      {"TradeQPath", 256},        {"OrderRequestQPath", 256},       {"EXPLQPath", 256},
      {"EXPLRequestQPath", 256},  {"RetailLoginQPath", 256},        {"BcastExcgMsgQPath", 256},
      {"RefreshModeQueuePath", 256}, {"NewsQueuePath", 256},        {"IndexSegmentId", 150},
      {"RESTServerURL", 200},     {"IBTServiceURL", 200},           {"TenentId", 50},
      {"ManagerInstanceID", 50}};
  for (const auto& [key, bound] : names) {
    SCOPED_TRACE(key);
    // One character too many: 31 for RecoveryAppName gives "RecoveryAppName is longer than 30
    // characters".
    EXPECT_EQ(ErrorOf(Basic(Field(key, std::string(bound + 1, 'x')))),
              Failed(std::string(key) + " is longer than " + std::to_string(bound) + " characters"));
    // As with numbers, a long value does no harm when a later entry of the same key fits. The next
    // check shows that the bound itself is still accepted.
    EXPECT_EQ(ErrorOf(Basic(Field(key, std::string(bound + 1, 'x')) + Field(key, "x"))), "no error");
    EXPECT_EQ(ErrorOf(Basic(Field(key, std::string(bound, 'x')))), "no error");
  }
}

TEST_F(ApplicationConfigTest, LaterEntriesWinAcrossMessagesAndOtherMessagesAreSkipped) {
  // Two messages of the right name are read as one list, in file order: 1, then 2 and 3, so 3
  // stays. The comment inside "Other" would be a fault in a GatewayBasicConfig message, so loading
  // without an error shows that the content of other messages is not checked.
  WriteText("app.xml",
            ApplicationFile(Basic(Field("TypeOfMode", "1")) +
                            "<Message Name=\"Other\">" + Field("TypeOfMode", "9") + "<!-- x --></Message>" +
                            Basic(Field("TypeOfMode", "2") + Field("TypeOfMode", "3"))));
  ApplicationConstants record;
  ApplicationConfig("app.xml").GetApplicationConstantsFromXML(&record);
  EXPECT_EQ(+record.TypeOfMode, 3);
}

// A comment counts as an entry without a name, both between messages and between fields. A field
// that has a Name but no DefaultValue gives the same text, so that message does not always mean
// that the name is absent.
TEST_F(ApplicationConfigTest, RejectedFilesNameTheirFirstFault) {
  const std::string noName = "<field> does not have a name attribute";
  struct Case {
    std::string messages;
    std::string detail;
  } cases[] = {
      {"", "<fields> section not found in data dictionary"},
      {"<Message/>", noName},
      {Basic(Field("TypeOfMode", "1")) + "<!-- after -->", noName},
      {"<Message Name=\"GatewayBasicConfig\"/>", "No fields defined"},
      {Basic(Field("TypeOfMode", "1") + "<!-- between -->" + Field("IsPrimary", "1")), noName},
      {Basic("<F Name=\"TypeOfMode\"/>"), noName},
      {Basic("<F DefaultValue=\"1\"/>"), noName},
  };
  // The failing messages are printed, since several cases share one detail text.
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.messages), Failed(c.detail)) << c.messages;
}

TEST(ApplicationConstants, TheConstructorZeroesAllButItsTwoNonZeroDefaults) {
  // Built over bytes that are not zero, so a byte the constructor misses shows.
  alignas(ApplicationConstants) unsigned char storage[sizeof(ApplicationConstants)];
  // The pattern makes a byte that was never written differ from a zero.
  std::memset(storage, 0xAB, sizeof storage);
  // Without parentheses after the type, a member that the constructor leaves out keeps its 0xAB.
  // With them, the language could zero the storage first and hide the gap.
  const auto* record = new (storage) ApplicationConstants;
  // The object starts where the storage does, so an index into the storage is an offset in the
  // record.
  ASSERT_EQ(static_cast<const void*>(record), static_cast<const void*>(storage));
  for (std::size_t i = 0; i < sizeof storage; ++i) {
    // ErrorLogDrainer (i16 at 3460) is 1 and ErrorLogDrainerFileSize (i16 at 3462) 100.
    const unsigned char expected = i == 3460 ? 1 : i == 3462 ? 100 : 0;
    // Both defaults fit in the low byte, which comes first on a little-endian machine, so bytes
    // 3461 and 3463 are expected to be zero.
    ASSERT_EQ(storage[i], expected) << "byte " << i;
  }
  // The record built in the storage is never destroyed, which is fine only while its destructor
  // does nothing.
  static_assert(std::is_trivially_destructible_v<ApplicationConstants>);
}

}  // namespace
