// The start-up file: accepted keys, flags and modes, cut display texts, refused file
// names, and the errors a rejected file raises under the file's name.
#include <gtest/gtest.h>

#include <cstring>

#include "config/StartupConfig.h"
#include "foundation/BoundedText.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/TestSite.h"

namespace {

// Feeds short start-up files to StartupConfig and checks either the ApplicationConstants record it
// fills or the error it raises. StartupFile and Entry build the text, and the fixture writes it
// under one fixed name in a scratch working directory. Read goes on to fetch the record, while
// ErrorOf only constructs the reader, because a bad file is refused there, before a record is
// asked for.
std::string StartupFile(const std::string& entries) {
  return "<Startup><StartupAppConfig>" + entries + "</StartupAppConfig></Startup>";
}

// The data goes in unescaped, so callers must pass text that is valid inside an XML attribute. The
// element name E carries no meaning: the reader goes by the two attributes.
std::string Entry(const std::string& name, const std::string& data) {
  return "<E name=\"" + name + "\" data=\"" + data + "\"/>";
}

class StartupConfigTest : public ::testing::Test {
 protected:
  // Reads the file and returns the record it fills.
  ApplicationConstants Read(const std::string& text) {
    // A new record is used for each call, so a field that no entry sets reads as zero or empty
    // text.
    WriteText("StartupConfig.xml", text);
    StartupConfig config("StartupConfig.xml");
    ApplicationConstants record;
    EXPECT_EQ(config.GetStartupAppConfig(&record), STATUS_OK);
    return record;
  }
  std::string ErrorOf(const std::string& text) {
    WriteText("StartupConfig.xml", text);
    return ConfigErrorOf([] { StartupConfig config("StartupConfig.xml"); });
  }

  // The tests use relative file names, which resolve inside this directory.
  ScopedWorkingDirectory directory_;
};

TEST_F(StartupConfigTest, TheFixtureFillsItsBytesOnly) {
  StartupConfig config(FixturePath("StartupConfig.xml").string());
  ApplicationConstants record;
  ASSERT_EQ(config.GetStartupAppConfig(&record), STATUS_OK);
  EXPECT_EQ(FieldText(record.MESSAGESFILENAMEKRV), "ApplicationConfig.xml");
  EXPECT_EQ(FieldText(record.CONFIGFILENAME), "DatabaseConfig.xml");
  EXPECT_EQ(FieldText(record.VERSION), "4.2.17-bui");
  // The unary plus hands the assertion a promoted copy of the value instead of a reference to the
  // field.
  EXPECT_EQ(+record.CLIENTDATACOMPRESSION, 1u);
  EXPECT_EQ(+record.CONFIGLOGINMODE, 3u);
  EXPECT_EQ(FieldText(record.VXNAME), "TARVEN Gateway North");
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  // Checks the record's raw layout. The two gaps in the ranges, bytes 76 to 79 and 84 to 264, take
  // in the values the fixture sets; the rest, up to byte 3459, must still be zero. Moving or
  // resizing a field, or setting another one in the fixture, means changing these bounds.
  for (int i = 0; i < 76; ++i) ASSERT_EQ(bytes[i], 0) << i;
  for (int i = 80; i < 84; ++i) ASSERT_EQ(bytes[i], 0) << i;
  for (int i = 265; i < 3460; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

// XMLENCRYPTION accepts three spellings of yes, CLIENTDATACOMPRESSION only "YES". "YES " with a
// trailing space gives 0, so values are not trimmed. "IL" gives 3 but "LI" gives 0: the mode is
// matched as a whole word, not added up from its letters.
TEST_F(StartupConfigTest, FlagsAndModesTakeOnlyTheirExactWords) {
  struct Case {
    const char* key;
    const char* value;
    std::uint32_t expected;
  } cases[] = {
      {"XMLENCRYPTION", "YES", 1},         {"XMLENCRYPTION", "Yes", 1},
      {"XMLENCRYPTION", "yes", 1},         {"XMLENCRYPTION", "YES ", 0},
      {"XMLENCRYPTION", "Y", 0},           {"CLIENTDATACOMPRESSION", "YES", 1},
      {"CLIENTDATACOMPRESSION", "Yes", 0}, {"CONFIGLOGINMODE", "IL", 3},
      {"CONFIGLOGINMODE", "I", 1},         {"CONFIGLOGINMODE", "L", 2},
      {"CONFIGLOGINMODE", "LI", 0},        {"CONFIGLOGINMODE", "il", 0},
  };
  for (const Case& c : cases) {
    const ApplicationConstants record = Read(StartupFile(Entry(c.key, c.value)));
    // Any key other than the first two is read from CONFIGLOGINMODE, so a row for a new flag needs
    // its own branch here.
    const std::uint32_t actual = std::strcmp(c.key, "XMLENCRYPTION") == 0 ? record.XMLENCRYPTION
                                 : std::strcmp(c.key, "CLIENTDATACOMPRESSION") == 0
                                     ? record.CLIENTDATACOMPRESSION
                                     : record.CONFIGLOGINMODE;
    EXPECT_EQ(actual, c.expected) << c.key << "=" << c.value;
  }
}

TEST_F(StartupConfigTest, DisplayTextsAreCutToTheirFieldsAndTheLaterEntryWins) {
  // The 25 characters of CONFIGFILENAME just fit, the 13 of VXVERSION are cut to 10, and the
  // second VXNAME replaces "first" before it is cut from 25 to 20. VERSION stays empty because
  // VXVERSION is a separate key.
  const ApplicationConstants record = Read(StartupFile(
      Entry("CONFIGFILENAME", std::string(25, 'c')) + Entry("VXVERSION", "1234567890123") +
      Entry("VXNAME", "first") + Entry("VXNAME", std::string(25, 'n')) +
      Entry("configfilename", "ignored.xml") + Entry("OTHER", "skipped")));
  EXPECT_EQ(FieldText(record.CONFIGFILENAME), std::string(25, 'c'));
  EXPECT_EQ(+record.CONFIGFILENAME[25], '\0');
  EXPECT_EQ(FieldText(record.VERSION), "");
  EXPECT_EQ(FieldText(record.VXVERSION), "1234567890");
  EXPECT_EQ(+record.VXVERSION[10], '\0');
  EXPECT_EQ(FieldText(record.VXNAME), std::string(20, 'n'));
  EXPECT_EQ(+record.VXNAME[20], '\0');

  // With no upper-case entry beside it, the lower-case key still fills nothing, so keys are
  // matched by case.
  const ApplicationConstants lowerOnly = Read(StartupFile(Entry("configfilename", "x.xml")));
  EXPECT_EQ(FieldText(lowerOnly.CONFIGFILENAME), "");
}

// A file name cut to its field would name another file: one that does not fit is
// refused, named by its entry. The final value counts, after later entries.
TEST_F(StartupConfigTest, FileNamesThatDoNotFitAreRefusedNotCut) {
  const char* const fileNames[] = {"MESSAGESFILENAMEKRV", "CONFIGFILENAME", "ERRORFILENAME",
                                   "CONFIGADMINFILENAME", "RECOVERYCONFIGFILENAME"};
  for (const char* key : fileNames) {
    SCOPED_TRACE(key);
    // 26 characters is one more than the field holds.
    EXPECT_EQ(ErrorOf(StartupFile(Entry(key, std::string(26, 'f')))),
              Failed("StartupConfig.xml: " + std::string(key) + " is longer than 25 characters"));
    EXPECT_EQ(ErrorOf(StartupFile(Entry(key, "short.xml") + Entry(key, std::string(26, 'f')))),
              Failed("StartupConfig.xml: " + std::string(key) + " is longer than 25 characters"));
    // The overlong first value is forgiven because a short one replaces it; a check made entry by
    // entry would throw here.
    EXPECT_NO_THROW(Read(StartupFile(Entry(key, std::string(40, 'f')) + Entry(key, "short.xml"))));
  }
  const ApplicationConstants record =
      Read(StartupFile(Entry("CONFIGFILENAME", "/srv/site/DatabaseCfg.xml")));
  EXPECT_EQ(FieldText(record.CONFIGFILENAME), "/srv/site/DatabaseCfg.xml");  // 25 fit
}

// These files are well-formed XML but have the wrong content. A comment among the entries is
// treated as an entry without attributes, so it is refused even with a good VXNAME after it. The
// message ends with the entry's name when there is one and with nothing when there is not.
TEST_F(StartupConfigTest, RejectedFilesRaiseTheReadersErrorUnderTheFileName) {
  const std::string prefix = Failed("StartupConfig.xml: ");
  const std::string missingEnum = "<value> does not have enum attribute in field ";
  struct Case {
    std::string file;
    std::string detail;
  } cases[] = {
      {"<Startup><Other/></Startup>",
       "Could not parse Database config file, or no <Database> node found at root"},
      {StartupFile(""), "No fields defined"},
      {StartupFile("<!-- first --><E name=\"VXNAME\" data=\"x\"/>"), missingEnum},
      {StartupFile("<E name=\"CONFIGFILENAME\"/>"), missingEnum + "CONFIGFILENAME"},
      {StartupFile("<E data=\"x\"/>"), missingEnum},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(c.file), prefix + c.detail) << c.file;
  }
  // A comment outside the entries does no harm.
  EXPECT_NO_THROW(Read("<!-- top --><Startup><!-- a --><StartupAppConfig>" +
                       Entry("VXNAME", "x") + "</StartupAppConfig></Startup>"));
  // A file that cannot be parsed keeps the base's error.
  WriteText("StartupConfig.xml", "<Startup>");
  EXPECT_EQ(ConfigErrorOf([] { StartupConfig config("StartupConfig.xml"); }),
            Failed("StartupConfig.xml: Could not parse data dictionary file: not well-formed XML, "
                   "line 1: Premature end of data in tag Startup line 1"));
}

}  // namespace
