/*
 * Reads a gateway's XML configuration into texts stored under fixed keys, then answers the getters
 * from those texts alone. Construction does the reading: logon attributes come first, then the
 * items of the socket drivers, and the checks run last, over what was finally stored. A rejected
 * file raises ConfigError, so no half-read object is left behind. Logon passwords are stored
 * decoded, while the server socket's are stored as written and decoded again when read. The tables
 * tie file names, keys and field widths together, so a change to one may need its counterpart
 * changed.
 */
#include "config/DatabaseConfig.h"

#include <cstring>

#include "config/Exception.h"
#include "config/NameField.h"
#include "config/NumericField.h"
#include "foundation/BoundedText.h"

namespace {

// Used bare when there is no item name to report, and with the name appended when an item lacks
// its data.
const std::string kMissingEnum = "<value> does not have enum attribute in field ";

struct LogonAttribute {
  const char* name;
  const char* missing;  // the detail when the attribute is absent
};

// In the order they are read; the first absent one is reported.
const LogonAttribute kLogonAttributes[] = {
    {"DSNVX", "DSN attribute not found in Database Config file"},
    {"DSNOMS", "DSN attribute not found in Database Config file"},
    {"SERVER", "Server attribute not found in Database Config file"},
    {"DATABASE", "Database attribute not found on <fix>"},
    {"UID", "Uid attribute not found on <fix>"},
    {"PWD", "Pwd attribute not found on <fix>"},
    {"OMSSERVER", "OmsServer attribute not found on <fix>"},
    {"OMSDATABASE", "OmsDatabase attribute not found on <fix>"},
    {"OMSUID", "OmsUid attribute not found on <fix>"},
    {"OMSPWD", "OmsPwd attribute not found on <fix>"},
    {"IsBackendDownload", "IsBackendDownload attribute not found on <fix>"},
};

struct DriverItem {
  const char* driver;
  const char* item;
  const char* key;
};

// Item names repeat between drivers, so both parts pick the key: Port gives CLIENT_PortNumber
// under ClientSocket but SERVER_PortNumber under ServerSocket. The getters spell these keys out,
// or join a prefix and an ending, so a renamed key must change there too.
const DriverItem kDriverItems[] = {
    {"Broadcast", "IP", "Broadcast_UDPIPAddress"},
    {"Broadcast", "TCPIP", "Broadcast_TCPIPAddress"},
    {"Broadcast", "Port", "Broadcast_UDPPortNumber"},
    {"Broadcast", "TCPPort", "Broadcast_TCPPortNumber"},
    {"Broadcast", "Type", "Broadcast_Type"},
    {"Broadcast", "Protocol", "Broadcast_Protocol"},
    {"NewsBroadcast", "IP", "NewsBroadcast_UDPIPAddress"},
    {"NewsBroadcast", "TCPIP", "NewsBroadcast_TCPIPAddress"},
    {"NewsBroadcast", "Port", "NewsBroadcast_UDPPortNumber"},
    {"NewsBroadcast", "TCPPort", "NewsBroadcast_TCPPortNumber"},
    {"NewsBroadcast", "Type", "NewsBroadcast_Type"},
    {"NewsBroadcast", "Protocol", "NewsBroadcast_Protocol"},
    {"ClientSocket", "IP", "CLIENT_IPAddress"},
    {"ClientSocket", "Port", "CLIENT_PortNumber"},
    {"ClientSocket", "InteractivePort2", "CLIENT_PortNumberWSS"},
    {"ClientSocket", "WhiteListedIPs", "WhiteListedIPs"},
    {"ClientSocket", "Type", "CLIENT_Type"},
    {"ClientSocket", "Protocol", "CLIENT_Protocol"},
    {"ServerSocket", "IP", "SERVER_IPAddress"},
    {"ServerSocket", "Port", "SERVER_PortNumber"},
    {"ServerSocket", "Password", "SERVER_UserPwd"},
    {"ServerSocket", "NewPassword", "SERVER_UserNewPwd"},
    {"ServerSocket", "Type", "SERVER_Type"},
    {"ServerSocket", "Protocol", "SERVER_Protocol"},
};

// The stored texts that name something, with the entry that gave them and the
// characters their fields hold.
struct NameKey {
  const char* key;
  const char* entry;
  // Counted without the terminator: 48 for the 49 bytes of DatabaseInformation::dsn, for example.
  std::size_t maxLength;
};

// Passwords are not listed because DecodedPassword checks their width after decoding; the stored
// form of an encoded one is longer than its field needs.
const NameKey kNameKeys[] = {
    {"DSNVX", "DSNVX", 48},
    {"DSNOMS", "DSNOMS", 48},
    {"DATABASE", "DATABASE", 48},
    {"OMSDATABASE", "OMSDATABASE", 48},
    {"UID", "UID", 13},
    {"OMSUID", "OMSUID", 13},
    {"SERVER", "SERVER", 32},
    {"OMSSERVER", "OMSSERVER", 32},
    {"SERVER_UserId", "TerminalId of ServerSocket", 15},
    {"SERVER_IPAddress", "IP of ServerSocket", 32},
    {"CLIENT_IPAddress", "IP of ClientSocket", 32},
    {"WhiteListedIPs", "WhiteListedIPs of ClientSocket", 100},
    {"Broadcast_UDPIPAddress", "IP of Broadcast", 32},
    {"Broadcast_TCPIPAddress", "TCPIP of Broadcast", 32},
    {"NewsBroadcast_UDPIPAddress", "IP of NewsBroadcast", 32},
    {"NewsBroadcast_TCPIPAddress", "TCPIP of NewsBroadcast", 32},
};

// CheckStoredValues parses these for the error alone; GetSocketInformationFromXML parses the
// stored text again to get the number.
const char* const kPortKeys[] = {
    "SERVER_PortNumber",       "CLIENT_PortNumber",           "CLIENT_PortNumberWSS",
    "Broadcast_UDPPortNumber", "Broadcast_TCPPortNumber",     "NewsBroadcast_UDPPortNumber",
    "NewsBroadcast_TCPPortNumber",
};

bool IsDriverName(const std::string& name) {
  return name == "Broadcast" || name == "NewsBroadcast" || name == "ClientSocket" ||
         name == "ServerSocket";
}

// Null means the pair is not kept, and ReadDriver then ignores the item.
const char* KeyOf(const std::string& driver, const std::string& item) {
  for (const DriverItem& entry : kDriverItems) {
    if (driver == entry.driver && item == entry.item) return entry.key;
  }
  return nullptr;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The decoded password, or a ConfigError naming the field (never the value) when it
// cannot be decoded or would not fit `width` characters.
std::string DecodedPassword(const char* field, const std::string& stored, std::size_t capacity,
                            std::size_t width) {
  // Zero-filled because DecodePassword writes no terminator and, for an empty text, writes
  // nothing.
  std::string buffer(capacity, '\0');
  const std::int32_t result = DatabaseConfig::DecodePassword(
      stored.data(), static_cast<std::int32_t>(stored.size()), buffer.data(),
      static_cast<std::int32_t>(capacity));
  if (result == kPasswordNotHexadecimal) {
    throw ConfigError(std::string(field) + " password is not valid hexadecimal");
  }
  // A decoded zero byte ends the password here, and an untouched buffer gives an empty one.
  const std::size_t length = strnlen(buffer.data(), capacity);
  // Two limits apply. With capacity 24 and width 13, a result of 14 to 23 characters fits the
  // buffer and is refused by the width; a longer one is already refused by DecodePassword.
  if (result == kPasswordDoesNotFit || length > width) {
    throw ConfigError(std::string(field) + " password is longer than its field");
  }
  return buffer.substr(0, length);
}

// The comparison is exact, so "client" gives 0. The caller chooses the word for type 1: "News" for
// the news broadcast, "Client" for the other roles.
std::uint32_t SocketTypeOf(const std::string& text, const char* clientWord) {
  if (text == clientWord) return 1;
  if (text == "Server") return 2;
  return 0;
}

}  // namespace

std::int32_t DatabaseConfig::DecodePassword(const char* text, std::int32_t length, char* buffer,
                                            std::int32_t capacity) {
  if (text == nullptr || buffer == nullptr) return -1;
  // An empty text counts as decoded and leaves the buffer untouched.
  if (length < 1 || capacity < 1) return 0;
  // One byte is held back so that the last one keeps the caller's zero as terminator.
  const std::size_t room = static_cast<std::size_t>(capacity) - 1;
  // Only a lower-case x marks the encoded form; a text starting "0X" is taken as plain.
  const bool framedHex = length >= 2 && text[0] == '0' && text[1] == 'x';
  if (!framedHex) {
    // Plain text, however short: a password is never dropped or cut.
    if (static_cast<std::size_t>(length) > room) return kPasswordDoesNotFit;
    std::memcpy(buffer, text, static_cast<std::size_t>(length));
    return 0;
  }
  // "0x", four framing characters, the digits, four framing characters.
  const std::int32_t digits = length - 10;
  // A framed text of ten characters or fewer has no digits between its frames and leaves the
  // buffer untouched.
  if (digits <= 0) return 0;
  // Rounded up for an odd count. "0x", "0000", "4142", "0000" is 14 characters long, so digits is
  // 4 and two bytes come out, 0x41 and 0x42. With the digits "414" it is still two bytes, 0x41 and
  // 0x40.
  const std::size_t bytes = (static_cast<std::size_t>(digits) + 1) / 2;
  if (bytes > room) return kPasswordDoesNotFit;
  // All digits are checked before the first byte is written, so a bad one leaves no partial
  // password in the buffer, and the loop below can use HexValue without testing for -1.
  for (std::int32_t at = 0; at < digits; ++at) {
    if (HexValue(text[6 + at]) < 0) return kPasswordNotHexadecimal;
  }
  for (std::size_t byte = 0; byte < bytes; ++byte) {
    const int high = HexValue(text[6 + 2 * byte]);
    // A last digit without a partner gives a byte whose low half is zero.
    const int low = 2 * byte + 1 < static_cast<std::size_t>(digits) ? HexValue(text[7 + 2 * byte]) : 0;
    buffer[byte] = static_cast<char>(high * 16 + low);
  }
  return 0;
}

// The document is read in this body because a virtual call made from the XMLConfig constructor
// would not reach this class's ReadDocument.
DatabaseConfig::DatabaseConfig(const std::string& path) : XMLConfig(path) {
  ReadDocument(TakeDocument());
}

DatabaseConfig::DatabaseConfig(std::istream& stream) : XMLConfig(stream) {
  ReadDocument(TakeDocument());
}

DatabaseConfig::~DatabaseConfig() = default;

// A missing document and a missing descriptor raise the same error. Past that test the document is
// known to exist, so the second SelectNode needs no check of its own.
void DatabaseConfig::ReadDocument(std::unique_ptr<DOMDocument> document) {
  std::unique_ptr<DOMNode> descriptor =
      document ? document->SelectNode("/Gateway/ArrayOfApplication/Application/AppMapperDescriptor")
               : nullptr;
  if (!descriptor) {
    throw ConfigError("Could not parse Database config file, or no <Database> node found at root");
  }
  ReadLogon(*descriptor);

  std::unique_ptr<DOMNode> driver =
      document->SelectNode("/Gateway/ArrayOfApplication/Application/AppDriver");
  if (!driver) throw ConfigError("<fields> section not found in data dictionary");
  // SelectNode gives the first AppDriver and the walk stays among its siblings. Nodes of other
  // kinds are visited too, and ReadDriver raises an error for one without a Name, a comment
  // included.
  for (; driver; driver = driver->NextSibling()) ReadDriver(*driver);
  CheckStoredValues();
}

void DatabaseConfig::ReadLogon(DOMNode& descriptor) {
  auto attributes = descriptor.Attributes();
  for (const LogonAttribute& attribute : kLogonAttributes) {
    // Declared inside the loop so that no attribute starts with the text of the one before.
    std::string value;
    if (!attributes->GetAttribute(attribute.name, value)) throw ConfigError(attribute.missing);
    // Logon passwords are decoded once, before storing. Decoding again in a getter would misread a
    // password whose plain text begins with "0x".
    const bool isPassword = std::strcmp(attribute.name, "PWD") == 0 ||
                            std::strcmp(attribute.name, "OMSPWD") == 0;
    // The logon's password field holds 13 characters.
    if (isPassword) value = DecodedPassword(attribute.name, value, 24, 13);
    StoreValue(attribute.name, value);
  }
}

void DatabaseConfig::ReadDriver(DOMNode& driver) {
  auto attributes = driver.Attributes();
  std::string driverName;
  if (!attributes->GetAttribute("Name", driverName)) {
    throw ConfigError("<field> does not have a name attribute");
  }
  // Other drivers are skipped before their items are read, so those items need neither name nor
  // data.
  if (!IsDriverName(driverName)) return;
  if (driverName == "ServerSocket") {
    std::string terminalId;
    if (!attributes->GetAttribute("TerminalId", terminalId)) throw ConfigError(kMissingEnum);
    StoreValue("SERVER_UserId", terminalId);
  }
  std::unique_ptr<DOMNode> config = driver.FirstChild();
  // Only the first child is considered; when it is something else, the driver adds no items and
  // raises no error.
  if (!config || config->NodeName() != "AppDriverConfig") return;
  for (std::unique_ptr<DOMNode> item = config->FirstChild(); item; item = item->NextSibling()) {
    auto itemAttributes = item->Attributes();
    std::string name;
    std::string data;
    // Both attributes are demanded before the key is looked up, so even an item that would be
    // ignored must carry them.
    if (!itemAttributes->GetAttribute("name", name)) throw ConfigError(kMissingEnum);
    if (!itemAttributes->GetAttribute("data", data)) throw ConfigError(kMissingEnum + name);
    if (const char* key = KeyOf(driverName, name)) StoreValue(key, data);
  }
}

// Ports, names and the server socket's passwords must fit their fields; checked on
// the final values, after later entries have replaced earlier ones.
void DatabaseConfig::CheckStoredValues() const {
  std::string text;
  for (const NameKey& name : kNameKeys) {
    // An absent key is no error here; only the logon attributes and TerminalId are compulsory, and
    // those are enforced while reading.
    if (LookupValue(name.key, text)) CheckNameFits(name.entry, text, name.maxLength);
  }
  for (const char* key : kPortKeys) {
    if (LookupValue(key, text)) ParsePortField(key, text);
  }
  // The decoded text is dropped: the call is made for its ConfigError, with the same limits the
  // getter uses later.
  if (LookupValue("SERVER_UserPwd", text)) DecodedPassword("SERVER_UserPwd", text, 48, 24);
  if (LookupValue("SERVER_UserNewPwd", text)) DecodedPassword("SERVER_UserNewPwd", text, 48, 24);
}

// The fixed fields are written before the kind is examined, so an unknown kind still gets them and
// STATUS_OK.
StatusWord DatabaseConfig::GetDatabaseValuesFromXML(DatabaseInformation* record,
                                                    std::uint32_t kind) const {
  if (record == nullptr) return STATUS_FAILED;
  CopyBoundedText(record->databaseType, "LIVE");
  CopyBoundedText(record->retainPassword, "1");
  record->retainPasswordState = 1;
  // Both lists follow the order in which the values are copied below: DSN, database, user,
  // password, server.
  const char* const omsKeys[] = {"DSNOMS", "OMSDATABASE", "OMSUID", "OMSPWD", "OMSSERVER"};
  const char* const gatewayKeys[] = {"DSNVX", "DATABASE", "UID", "PWD", "SERVER"};
  const char* const* keys = nullptr;
  if (kind == DATABASE_KIND_OMS) keys = omsKeys;
  if (kind == DATABASE_KIND_GATEWAY) keys = gatewayKeys;
  if (keys == nullptr) return STATUS_OK;

  std::string value[5];
  // The results are not tested because ReadLogon refuses a file that lacks one of these
  // attributes.
  for (int i = 0; i < 5; ++i) LookupValue(keys[i], value[i]);
  CopyBoundedText(record->dsn, value[0]);
  CopyBoundedText(record->database, value[1]);
  CopyBoundedText(record->userId, value[2]);
  CopyBoundedText(record->password, value[3]);
  CopyBoundedText(record->server, value[4]);
  return STATUS_OK;
}

StatusWord DatabaseConfig::GetAppInformationFromXML(ApplicationConstants* record) const {
  if (record == nullptr) return STATUS_FAILED;
  ServerUserInformation& user = record->ServerUser;
  std::string text;
  // The terminal id keeps 15 characters; bytes 16 to 21 are left as they are.
  if (LookupValue("SERVER_UserId", text)) {
    CopyBoundedText(user.SERVER_UserId, 16, text);
  } else {
    user.SERVER_UserId[0] = '\0';
  }
  if (LookupValue("SERVER_UserPwd", text)) {
    // Stored as written in the file, so it is decoded here; CheckStoredValues has already accepted
    // the same text with the same limits.
    CopyBoundedText(user.SERVER_UserPwd, DecodedPassword("SERVER_UserPwd", text, 48, 24));
  } else {
    user.SERVER_UserPwd[0] = '\0';
  }
  if (LookupValue("SERVER_UserNewPwd", text)) {
    CopyBoundedText(user.SERVER_UserNewPwd, DecodedPassword("SERVER_UserNewPwd", text, 48, 24));
  } else {
    user.SERVER_UserNewPwd[0] = '\0';
  }
  // Still holds an earlier lookup, which must not be taken for the flag. Only the exact text "YES"
  // sets it.
  text.clear();
  LookupValue("IsBackendDownload", text);
  user.IsBackendDownload = text == "YES";
  return STATUS_OK;
}

StatusWord DatabaseConfig::GetSocketInformationFromXML(SocketInformation* record,
                                                       std::uint32_t kind) const {
  if (record == nullptr) return STATUS_FAILED;
  // Tested before the first write, which keeps the record untouched for a refused kind.
  if (kind != SOCKET_KIND_SERVER && kind != SOCKET_KIND_CLIENT && kind != SOCKET_KIND_NEWS_BROADCAST) {
    return STATUS_FAILED;
  }
  std::string text;
  // An absent text leaves its field alone, whereas an absent port or type is written as 0. The
  // record should therefore start zeroed, as its constructor makes it.
  const auto copyText = [&](const char* key, char (&field)[33]) {
    if (LookupValue(key, text)) CopyBoundedText(field, text);
  };
  const auto port = [&](const char* key) -> std::uint16_t {
    return LookupValue(key, text) ? ParsePortField(key, text) : 0;
  };
  const auto typeOf = [&](const char* key, const char* clientWord) -> std::uint32_t {
    return LookupValue(key, text) ? SocketTypeOf(text, clientWord) : 0;
  };

  const bool news = kind == SOCKET_KIND_NEWS_BROADCAST;
  // The server and client roles share the Broadcast settings. The prefix is joined to an ending to
  // form a key from kDriverItems, such as "NewsBroadcast_" and "UDPPortNumber".
  const char* broadcast = news ? "NewsBroadcast_" : "Broadcast_";
  const std::string prefix(broadcast);
  if (kind == SOCKET_KIND_SERVER) {
    copyText("SERVER_IPAddress", record->ipAddress);
    record->port = port("SERVER_PortNumber");
    record->type = typeOf("SERVER_Type", "Client");
  } else if (kind == SOCKET_KIND_CLIENT) {
    copyText("CLIENT_IPAddress", record->ipAddress);
    record->port = port("CLIENT_PortNumber");
    record->securePort = port("CLIENT_PortNumberWSS");
    record->type = typeOf("CLIENT_Type", "Client");
    if (LookupValue("WhiteListedIPs", text)) CopyBoundedText(record->whiteListedIPs, text);
  } else {
    // The news role has no address, port or secure port of its own, so those fields stay as they
    // were.
    record->type = typeOf("NewsBroadcast_Type", "News");
  }
  copyText((prefix + "UDPIPAddress").c_str(), record->udpIpAddress);
  record->udpPort = port((prefix + "UDPPortNumber").c_str());
  copyText((prefix + "TCPIPAddress").c_str(), record->tcpIpAddress);
  record->tcpPort = port((prefix + "TCPPortNumber").c_str());
  return STATUS_OK;
}
