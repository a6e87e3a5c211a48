// The database and socket file: logons, socket records, the server user part,
// DecodePassword, and the errors of rejected files. Passwords are compared without
// printing them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "config/DatabaseConfig.h"
#include "foundation/BoundedText.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/TestSite.h"

namespace {

// A complete descriptor whose values all differ, so a reader that mixes up two attributes shows in
// the result. The tests edit this text by searching for a space, the attribute name and an opening
// quote, so keep exactly that layout when changing it.
const std::string kLogon =
    "<AppMapperDescriptor DSNVX=\"dsnvx\" DSNOMS=\"dsnoms\" SERVER=\"srv\" DATABASE=\"db\" "
    "UID=\"uid\" PWD=\"pwd\" OMSSERVER=\"omssrv\" OMSDATABASE=\"omsdb\" OMSUID=\"omsuid\" "
    "OMSPWD=\"omspwd\" IsBackendDownload=\"YES\"/>";

// Wraps the given elements in the path the reader expects. The descriptor and the drivers are
// siblings inside Application, so tests build a file by concatenating them in order.
std::string DatabaseFile(const std::string& application) {
  return "<Gateway><ArrayOfApplication><Application>" + application +
         "</Application></ArrayOfApplication></Gateway>";
}

// The attributes are pasted in as written, so a caller can leave out Name or TerminalId to build a
// faulty driver.
std::string Driver(const std::string& attributes, const std::string& items) {
  return "<AppDriver " + attributes + "><AppDriverConfig>" + items + "</AppDriverConfig></AppDriver>";
}

// Nothing is escaped here: a name or value holding a quote, an ampersand or an angle bracket would
// break the XML instead of testing the reader.
std::string Item(const std::string& name, const std::string& data) {
  return "<I name=\"" + name + "\" data=\"" + data + "\"/>";
}

// Runs DecodePassword into a buffer of exactly `capacity` bytes, which must be at least 1 because
// the last byte is inspected. That byte has to be zero after a refusal as well as after a success.
// The returned text stops at the first zero byte.
std::string Decode(const std::string& text, std::int32_t capacity, std::int32_t* result = nullptr) {
  std::string buffer(static_cast<std::size_t>(capacity), '\0');
  const std::int32_t r = DatabaseConfig::DecodePassword(
      text.data(), static_cast<std::int32_t>(text.size()), buffer.data(), capacity);
  if (result != nullptr) *result = r;
  EXPECT_EQ(buffer.back(), '\0');
  return buffer.substr(0, strnlen(buffer.data(), buffer.size()));
}

// Each test writes its own db.xml and builds a DatabaseConfig from it. Parsing and checking happen
// in the constructor, so a rejected file shows up as a ConfigError there, while the getters report
// through their status.
class DatabaseConfigTest : public ::testing::Test {
 protected:
  // For files that should be accepted: a ConfigError is not caught here and fails the calling
  // test. A second call overwrites db.xml.
  std::unique_ptr<DatabaseConfig> Read(const std::string& application) {
    WriteText("db.xml", DatabaseFile(application));
    return std::make_unique<DatabaseConfig>("db.xml");
  }
  // Returns the message of the constructor's ConfigError, or "no error" when the file is accepted,
  // so the same helper serves both outcomes.
  std::string ErrorOf(const std::string& application) {
    WriteText("db.xml", DatabaseFile(application));
    return ConfigErrorOf([] { DatabaseConfig config("db.xml"); });
  }

  // The relative name db.xml resolves inside this directory. GoogleTest creates a new fixture
  // object for each test, so no file carries over from one test to the next.
  ScopedWorkingDirectory directory_;
};

// Text starting with "0x" loses that prefix and four framing digits at each end, and the rest is
// read as hexadecimal pairs. "0xFFFF414FFFF" leaves 414, which gives the bytes 41 and 40, or "A@".
// The framing digits need not be F, as 0x12345678 shows. Other text is copied unchanged.
TEST(DecodePassword, FramedHexPlainTextAndRefusals) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"plain", "plain"},
      {"0Xplain", "0Xplain"},  // the prefix is lower-case "0x" only
      {"ab", "ab"},            // short passwords are kept, not dropped
      {"0x", ""},
      {"0x12345678", ""},                 // framing without digits
      {"0xFFFF414243FFFF", "ABC"},
      {"0xffff616263ffff", "abc"},        // lower-case digits decode alike
      {"0xFFFF41a2FFFF", "A\xA2"},
      {"0xFFFF414FFFF", "A@"},            // a lone last digit fills the high half
      {"0xFFFF41424300FFFF", "ABC"},      // trailing zero bytes end the text
  };
  for (const Case& c : cases) {
    // Starts at a value that is not a success, so the check for 0 below proves that the call
    // returned it.
    std::int32_t result = 99;
    // A failure is identified by the case's index, which is its distance from the start of the
    // array.
    EXPECT_TRUE(Decode(c.text, 24, &result) == c.expected) << "case " << &c - cases;
    EXPECT_EQ(result, 0) << "case " << &c - cases;
  }
  std::int32_t result = 0;
  // The capacity includes the terminating zero: 24 characters do not fit in 24 bytes, while 23 do.
  Decode(std::string(24, 'p'), 24, &result);
  EXPECT_EQ(result, kPasswordDoesNotFit);
  EXPECT_TRUE(Decode(std::string(23, 'p'), 24, &result) == std::string(23, 'p'));
  EXPECT_EQ(result, 0);
  // The limit applies to decoded bytes: 48 digits between the framing make 24 bytes, which again
  // leaves no room for the terminator.
  Decode("0xFFFF" + std::string(48, 'A') + "FFFF", 24, &result);
  EXPECT_EQ(result, kPasswordDoesNotFit);
  // The pair 41 is valid and ZZ is not, so one bad pair is enough to refuse the whole password.
  Decode("0xFFFF41ZZFFFF", 24, &result);
  EXPECT_EQ(result, kPasswordNotHexadecimal);
  char buffer[4] = {};
  // A null text or a null buffer gives -1 even though the lengths passed with it are plausible.
  EXPECT_EQ(DatabaseConfig::DecodePassword(nullptr, 3, buffer, 4), -1);
  EXPECT_EQ(DatabaseConfig::DecodePassword("abc", 3, nullptr, 4), -1);
}

TEST_F(DatabaseConfigTest, TheFixtureGivesBothLogonsAndAllThreeSockets) {
  DatabaseConfig config(FixturePath("DatabaseConfig.xml").string());
  DatabaseInformation gateway;
  ASSERT_EQ(config.GetDatabaseValuesFromXML(&gateway, DATABASE_KIND_GATEWAY), STATUS_OK);
  // EXPECT_EQ takes its arguments by reference. The unary plus hands it a temporary holding the
  // promoted value instead of the record's own field.
  EXPECT_EQ(+gateway.retainPasswordState, 1u);
  EXPECT_EQ(FieldText(gateway.databaseType), "LIVE");
  EXPECT_EQ(FieldText(gateway.retainPassword), "1");
  EXPECT_EQ(FieldText(gateway.dsn), "GatewayDSN");
  EXPECT_EQ(FieldText(gateway.database), "GatewayDb");
  EXPECT_EQ(FieldText(gateway.userId), "gwuser");
  EXPECT_TRUE(FieldText(gateway.password) == "OpenSesame");
  EXPECT_EQ(FieldText(gateway.server), "db.gateway.local");

  DatabaseInformation oms;
  ASSERT_EQ(config.GetDatabaseValuesFromXML(&oms, DATABASE_KIND_OMS), STATUS_OK);
  EXPECT_EQ(FieldText(oms.dsn), "OmsDSN");
  EXPECT_TRUE(FieldText(oms.password) == "plainOmsPwd");
  DatabaseInformation copy;
  copy.CopyFrom(oms);
  // Compares the whole record byte by byte, so CopyFrom has to carry over every field, including
  // those not checked by name above.
  EXPECT_EQ(std::memcmp(&copy, &oms, sizeof oms), 0);

  SocketInformation server, client, news;
  ASSERT_EQ(config.GetSocketInformationFromXML(&server, SOCKET_KIND_SERVER), STATUS_OK);
  ASSERT_EQ(config.GetSocketInformationFromXML(&client, SOCKET_KIND_CLIENT), STATUS_OK);
  ASSERT_EQ(config.GetSocketInformationFromXML(&news, SOCKET_KIND_NEWS_BROADCAST), STATUS_OK);
  EXPECT_EQ(FieldText(server.ipAddress), "10.1.1.1");
  EXPECT_EQ(+server.port, 7000);
  EXPECT_EQ(+server.securePort, 0);
  EXPECT_EQ(+server.type, 2u);
  EXPECT_EQ(FieldText(server.udpIpAddress), "239.1.1.1");  // both share the broadcast driver
  EXPECT_EQ(FieldText(client.udpIpAddress), "239.1.1.1");
  EXPECT_EQ(+client.udpPort, 9100);
  EXPECT_EQ(FieldText(client.tcpIpAddress), "10.0.0.5");
  EXPECT_EQ(+client.tcpPort, 9101);
  EXPECT_EQ(+client.port, 8080);
  EXPECT_EQ(+client.securePort, 8443);
  EXPECT_EQ(+client.type, 1u);
  EXPECT_EQ(FieldText(client.whiteListedIPs), "10.0.0.1,10.0.0.2");
  // A broadcast record takes its UDP and TCP parts from its driver, while the plain address stays
  // empty and the plain port 0.
  EXPECT_EQ(FieldText(news.ipAddress), "");
  EXPECT_EQ(+news.port, 0);
  EXPECT_EQ(FieldText(news.udpIpAddress), "239.1.1.2");
  EXPECT_EQ(+news.tcpPort, 9201);
  EXPECT_EQ(+news.type, 1u);
  EXPECT_EQ(FieldText(server.whiteListedIPs), "");

  ApplicationConstants record;
  ASSERT_EQ(config.GetAppInformationFromXML(&record), STATUS_OK);
  EXPECT_EQ(FieldText(record.ServerUser.SERVER_UserId), "TERM0042");
  EXPECT_TRUE(FieldText(record.ServerUser.SERVER_UserPwd) == "ServerPwd");
  EXPECT_TRUE(FieldText(record.ServerUser.SERVER_UserNewPwd) == "NextServerPwd");
  EXPECT_EQ(+record.ServerUser.IsBackendDownload, 1u);
}

TEST_F(DatabaseConfigTest, KindsOutsideTheirRangeFillNothingOrOnlyTheFixedFields) {
  auto config = Read(kLogon + Driver("Name=\"ClientSocket\"", Item("Port", "1")));
  SocketInformation socket;
  // The pattern is neither zero nor likely data, so any write by the refused call, even one that
  // clears the record, shows in the comparison below.
  std::memset(static_cast<void*>(&socket), 0x5A, sizeof socket);
  SocketInformation before = socket;
  EXPECT_EQ(config->GetSocketInformationFromXML(&socket, 4), STATUS_FAILED);
  EXPECT_EQ(std::memcmp(&socket, &before, sizeof socket), 0);
  DatabaseInformation logon;
  // Unlike the socket getter, this one accepts an unknown kind: it reports success, sets the fixed
  // fields such as the type LIVE, and leaves the DSN empty.
  EXPECT_EQ(config->GetDatabaseValuesFromXML(&logon, 3), STATUS_OK);
  EXPECT_EQ(FieldText(logon.databaseType), "LIVE");
  EXPECT_EQ(FieldText(logon.dsn), "");
}

TEST_F(DatabaseConfigTest, PortsTypesAndTextsConvertOrFailNamingTheField) {
  struct PortCase {
    const char* data;
    int port;  // -1: the file is rejected
  } ports[] = {{"8080", 8080}, {"8080x", 8080}, {"  42", 42}, {"abc", 0},
               {"65535", 65535}, {"70000", -1}, {"-1", -1}};
  // Leading blanks are skipped and reading stops at the first non-digit, so "8080x" gives 8080 and
  // "abc" gives 0. A number outside 0 to 65535 is not wrapped or cut: 70000 and -1 make the
  // constructor reject the file.
  for (const PortCase& c : ports) {
    const std::string application = kLogon + Driver("Name=\"ClientSocket\"", Item("Port", c.data));
    if (c.port < 0) {
      EXPECT_EQ(ErrorOf(application), Failed("CLIENT_PortNumber value out of range")) << c.data;
      continue;
    }
    SocketInformation socket;
    Read(application)->GetSocketInformationFromXML(&socket, SOCKET_KIND_CLIENT);
    EXPECT_EQ(+socket.port, c.port) << c.data;
  }
  struct TypeCase {
    const char* data;
    std::uint32_t type;
  } types[] = {{"Client", 1}, {"Server", 2}, {"client", 0}, {"server", 0}, {"News", 0}};
  // The type is matched with regard to case: "Client" gives 1, "Server" gives 2, and other text
  // gives 0 without an error.
  for (const TypeCase& c : types) {
    SocketInformation socket;
    Read(kLogon + Driver("Name=\"ClientSocket\"", Item("Type", c.data)))
        ->GetSocketInformationFromXML(&socket, SOCKET_KIND_CLIENT);
    EXPECT_EQ(+socket.type, c.type) << c.data;
  }
  SocketInformation socket;
  Read(kLogon + Driver("Name=\"ClientSocket\"", Item("IP", std::string(32, '9'))))
      ->GetSocketInformationFromXML(&socket, SOCKET_KIND_CLIENT);
  EXPECT_EQ(FieldText(socket.ipAddress), std::string(32, '9'));
  // An address of 32 characters fills the field up to its terminator, which sits at index 32.
  EXPECT_EQ(+socket.ipAddress[32], '\0');
}

// A DSN, database, user, server or address cut to its field would name another one:
// a value that does not fit is refused, named by its entry; one that fits is whole.
TEST_F(DatabaseConfigTest, NamesThatDoNotFitAreRefusedNotCut) {
  // Replaces one attribute's value in a copy of the logon. The leading space in the search keeps
  // UID from matching inside OMSUID. The 3 counts that space, the equals sign and the opening
  // quote, so `at` points to the first character of the value.
  const auto logonWith = [](const std::string& attribute, const std::string& value) {
    std::string logon = kLogon;
    const std::size_t at = logon.find(" " + attribute + "=\"") + attribute.size() + 3;
    return logon.replace(at, logon.find('"', at) - at, value);
  };
  const std::string driver = Driver("Name=\"ClientSocket\"", Item("Port", "1"));
  struct Case {
    std::string application;  // with a value one character too long
    std::string fitting;      // the same with a value that just fits
    std::string detail;
  };
  std::vector<Case> cases;
  const std::pair<const char*, std::size_t> attributes[] = {
      {"DSNVX", 48}, {"DSNOMS", 48}, {"DATABASE", 48}, {"OMSDATABASE", 48},
      {"UID", 13},   {"OMSUID", 13}, {"SERVER", 32},   {"OMSSERVER", 32}};
  // Each attribute is tried at its bound and one past it. For UID, 13 characters are accepted and
  // 14 refused, and the message states the bound of 13.
  for (const auto& [name, bound] : attributes) {
    cases.push_back({logonWith(name, std::string(bound + 1, 'n')) + driver,
                     logonWith(name, std::string(bound, 'n')) + driver,
                     std::string(name) + " is longer than " + std::to_string(bound) + " characters"});
  }
  const std::pair<const char*, const char*> items[] = {
      {"ClientSocket", "IP"},     {"ServerSocket", "IP"},       {"Broadcast", "IP"},
      {"Broadcast", "TCPIP"},     {"NewsBroadcast", "IP"},      {"NewsBroadcast", "TCPIP"}};
  for (const auto& [driverName, item] : items) {
    // A ServerSocket without a TerminalId is rejected for that reason alone, so all drivers here
    // carry one and the length stays the only fault.
    const std::string attributes = "Name=\"" + std::string(driverName) + "\" TerminalId=\"T\"";
    cases.push_back({kLogon + Driver(attributes, Item(item, std::string(33, '1'))),
                     kLogon + Driver(attributes, Item(item, std::string(32, '1'))),
                     std::string(item) + " of " + driverName + " is longer than 32 characters"});
  }
  cases.push_back({kLogon + Driver("Name=\"ClientSocket\"", Item("WhiteListedIPs", std::string(101, '1'))),
                   kLogon + Driver("Name=\"ClientSocket\"", Item("WhiteListedIPs", std::string(100, '1'))),
                   "WhiteListedIPs of ClientSocket is longer than 100 characters"});
  cases.push_back({kLogon + Driver("Name=\"ServerSocket\" TerminalId=\"" + std::string(16, 't') + "\"", ""),
                   kLogon + Driver("Name=\"ServerSocket\" TerminalId=\"" + std::string(15, 't') + "\"", ""),
                   "TerminalId of ServerSocket is longer than 15 characters"});
  // The fitting twin shows that the refusal comes from the one extra character and not from
  // another fault in the file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    EXPECT_EQ(ErrorOf(c.application), Failed(c.detail));
    EXPECT_EQ(ErrorOf(c.fitting), "no error");
  }
  // The final value counts: a later item that fits replaces a long one.
  EXPECT_EQ(ErrorOf(kLogon + Driver("Name=\"ClientSocket\"", Item("IP", std::string(40, '9'))) +
                    Driver("Name=\"ClientSocket\"", Item("IP", "10.2.2.2"))),
            "no error");
  DatabaseInformation logon;
  Read(logonWith("DSNVX", std::string(48, 'd')) + driver)
      ->GetDatabaseValuesFromXML(&logon, DATABASE_KIND_GATEWAY);
  EXPECT_EQ(FieldText(logon.dsn), std::string(48, 'd'));
}

TEST_F(DatabaseConfigTest, LaterDriversReplaceEarlierItemsKeyByKey) {
  // Items are merged by driver name and key. The second ClientSocket changes Port from 1 to 2 and
  // says nothing about IP, which keeps 1.1.1.1. The unknown driver's Port and the unknown key
  // Bogus have no effect and raise no error.
  auto config = Read(kLogon + Driver("Name=\"ClientSocket\"", Item("IP", "1.1.1.1") + Item("Port", "1")) +
                     Driver("Name=\"Unknown\"", Item("Port", "5")) +
                     Driver("Name=\"ClientSocket\"", Item("Port", "2") + Item("Bogus", "3")));
  SocketInformation socket;
  config->GetSocketInformationFromXML(&socket, SOCKET_KIND_CLIENT);
  EXPECT_EQ(FieldText(socket.ipAddress), "1.1.1.1");
  EXPECT_EQ(+socket.port, 2);
}

TEST_F(DatabaseConfigTest, ServerUserPartAndItsBounds) {
  // Both values just fit: 15 characters of id, and 48 digits that decode to 24 bytes of 0x55, the
  // letter U.
  auto config = Read(kLogon + Driver("Name=\"ServerSocket\" TerminalId=\"" + std::string(15, 't') + "\"",
                                     Item("Password", "0xFFFF" + std::string(48, '5') + "FFFF")));
  ApplicationConstants record;
  // Marks the id field beforehand so that bytes the getter does not write can be recognised
  // afterwards.
  std::memset(record.ServerUser.SERVER_UserId, 0x7E, sizeof record.ServerUser.SERVER_UserId);
  config->GetAppInformationFromXML(&record);
  EXPECT_EQ(FieldText(record.ServerUser.SERVER_UserId), std::string(15, 't'));
  EXPECT_EQ(+record.ServerUser.SERVER_UserId[16], 0x7E);  // bytes 16 to 21 are left alone
  EXPECT_TRUE(FieldText(record.ServerUser.SERVER_UserPwd) == std::string(24, 'U'));
  // No NewPassword item was given, and its absence yields an empty text, not an error.
  EXPECT_EQ(+record.ServerUser.SERVER_UserNewPwd[0], '\0');

  // A lower-case flag and a driver without AppDriverConfig that still gives its id.
  auto other = Read(
      "<AppMapperDescriptor DSNVX=\"\" DSNOMS=\"\" SERVER=\"\" DATABASE=\"\" UID=\"\" PWD=\"\" "
      "OMSSERVER=\"\" OMSDATABASE=\"\" OMSUID=\"\" OMSPWD=\"\" IsBackendDownload=\"yes\"/>"
      "<AppDriver Name=\"ServerSocket\" TerminalId=\"T1\"><Other/></AppDriver>");
  ApplicationConstants second;
  other->GetAppInformationFromXML(&second);
  EXPECT_EQ(FieldText(second.ServerUser.SERVER_UserId), "T1");
  EXPECT_EQ(+second.ServerUser.IsBackendDownload, 0u);
  DatabaseInformation logon;
  other->GetDatabaseValuesFromXML(&logon, DATABASE_KIND_GATEWAY);
  // An attribute that is present but empty is accepted; only a missing one rejects the file.
  EXPECT_EQ(FieldText(logon.dsn), "");
}

TEST_F(DatabaseConfigTest, PasswordsThatCannotFitAreRejectedWithoutTheirText) {
  const std::string longPassword = "SecretPass1234";  // 14 characters: one too many
  std::string logon = kLogon;
  // The search includes the value, so it finds PWD and not OMSPWD. The 9 is the length of the text
  // being replaced.
  logon.replace(logon.find("PWD=\"pwd\""), 9, "PWD=\"" + longPassword + "\"");
  const std::string error = ErrorOf(logon + Driver("Name=\"ClientSocket\"", ""));
  EXPECT_TRUE(error == Failed("PWD password is longer than its field"));
  EXPECT_EQ(error.find(longPassword), std::string::npos);

  // One character more than the 24 that the server password field holds.
  const std::string serverPassword(25, 'S');
  const std::string serverError =
      ErrorOf(kLogon + Driver("Name=\"ServerSocket\" TerminalId=\"T\"", Item("Password", serverPassword)));
  EXPECT_TRUE(serverError == Failed("SERVER_UserPwd password is longer than its field"));
  // The framing is correct but G is not a hexadecimal digit. The error names the field and leaves
  // out the text.
  EXPECT_TRUE(ErrorOf(kLogon + Driver("Name=\"ServerSocket\" TerminalId=\"T\"",
                                      Item("NewPassword", "0xFFFF4GFFFF"))) ==
              Failed("SERVER_UserNewPwd password is not valid hexadecimal"));
}

TEST_F(DatabaseConfigTest, RejectedFilesNameTheirFirstFault) {
  const std::string missingEnum = "<value> does not have enum attribute in field ";
  // Removes one attribute from a copy of the logon, from the space before its name through its
  // closing quote. The inner search finds the opening quote and the outer one the closing quote.
  // For UID this erases 10 characters.
  const auto without = [](const std::string& attribute) {
    std::string logon = kLogon;
    const std::size_t at = logon.find(" " + attribute + "=\"");
    logon.erase(at, logon.find('"', logon.find('"', at) + 1) + 1 - at);
    return logon;
  };
  // A valid driver completes the file, because a logon without any driver is an error of its own
  // and would hide the fault under test.
  const std::string driver = Driver("Name=\"ClientSocket\"", Item("Port", "1"));
  struct Case {
    std::string application;
    std::string detail;
  } cases[] = {
      {driver, "Could not parse Database config file, or no <Database> node found at root"},
      {without("DSNVX") + driver, "DSN attribute not found in Database Config file"},
      {without("DSNOMS") + driver, "DSN attribute not found in Database Config file"},
      {without("SERVER") + driver, "Server attribute not found in Database Config file"},
      {without("DATABASE") + driver, "Database attribute not found on <fix>"},
      {without("UID") + driver, "Uid attribute not found on <fix>"},
      {without("PWD") + driver, "Pwd attribute not found on <fix>"},
      {without("OMSSERVER") + driver, "OmsServer attribute not found on <fix>"},
      {without("OMSDATABASE") + driver, "OmsDatabase attribute not found on <fix>"},
      {without("OMSUID") + driver, "OmsUid attribute not found on <fix>"},
      {without("OMSPWD") + driver, "OmsPwd attribute not found on <fix>"},
      {without("IsBackendDownload") + driver, "IsBackendDownload attribute not found on <fix>"},
      {kLogon, "<fields> section not found in data dictionary"},
      {kLogon + driver + "<!-- trailing -->", "<field> does not have a name attribute"},
      {kLogon + driver + kLogon, "<field> does not have a name attribute"},
      {kLogon + "<AppDriver/>", "<field> does not have a name attribute"},
      {kLogon + Driver("Name=\"ServerSocket\"", ""), missingEnum},
      {kLogon + "<AppDriver Name=\"ServerSocket\"/>", missingEnum},
      {kLogon + Driver("Name=\"ClientSocket\"", "<I data=\"1\"/>"), missingEnum},
      {kLogon + Driver("Name=\"ClientSocket\"", "<I name=\"Port\"/>"), missingEnum + "Port"},
      {kLogon + Driver("Name=\"ClientSocket\"", "<!-- c -->"), missingEnum},
  };
  // Once the first driver has been read, every following node counts as a driver, so a comment or
  // another descriptor fails for lacking a name. Inside AppDriverConfig a comment likewise counts
  // as an item without a name. When an item has a name but no data, the message ends with that
  // name, as for Port.
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.application), Failed(c.detail)) << c.application;
  // Before the first driver, a comment or a second descriptor is harmless.
  EXPECT_NO_THROW(Read("<!-- c -->" + kLogon + kLogon + driver));
}

}  // namespace
