/*
 * Turns registry values into database logon parts and display settings, held under
 * HKEY_LOCAL_MACHINE. Text settings pass through ReadText, which joins a base key and subkey and
 * lets a built-in default stand in for a missing value; binary settings pass through ReadBytes and
 * WriteBytes and have no default. Passwords take a longer path: stored bytes are fetched, opened
 * with CPasswordEncrypt in buffers that wipe themselves, then copied out as short text.
 * GetDatabaseValuesFromRegistry runs the logon getters in a fixed order, because the database type
 * read first picks the later value names. The fetcher keeps no state between calls.
 */
#include "config/CRegistryFetcher.h"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <string>

#include "config/CPasswordEncrypt.h"
#include "config/CRegistry.h"
#include "config/DatabaseInformation.h"
#include "config/RegistryProblems.h"
#include "foundation/BoundedText.h"
#include "foundation/ErrorReport.h"
#include "platform/RegistryStore.h"

namespace {

constexpr const char* kClass = "CRegistryFetcher";
// The getters and setters for the font and colours share this path, so what a setter stores is
// what the matching getter looks for. It is used whole, without going through SubkeyPath.
constexpr const char* kDisplayKey = "SOFTWARE\\ZOR-Urezaro\\INTEGRATED\\OMS\\DEFAULTS";
// Counts the base key, the backslash and the subkey, but not the root that CRegistry::KeyPath adds
// later.
constexpr std::size_t kMaxKeyPath = 128;
constexpr std::int32_t kErrorCode = -1;
// The stored password values are read into buffers of this size.
constexpr std::uint32_t kEncryptedPasswordBound = 256;
// Counts characters without the terminating zero, so a buffer that is to hold a full password
// needs 14 bytes.
constexpr std::size_t kPasswordBound = 13;

// A buffer for password bytes, encrypted or plain, wiped when its scope ends.
template <std::size_t N>
struct WipedBuffer {
  WipedBuffer() = default;
  // An ordinary memset before the end of a lifetime may be optimised away; sodium_memzero is made
  // to stay. Because this runs in the destructor, every early return wipes the bytes too.
  ~WipedBuffer() { sodium_memzero(bytes, N); }
  // A copy would put the password bytes in a second place, so the buffer can only be passed by
  // pointer or view.
  WipedBuffer(const WipedBuffer&) = delete;
  WipedBuffer& operator=(const WipedBuffer&) = delete;
  char* text() { return reinterpret_cast<char*>(bytes); }
  // The search for the zero stops at N, so a buffer filled to its last byte still gives a bounded
  // view. The view points into the buffer and must not outlive it.
  std::string_view Text() const {
    return std::string_view(reinterpret_cast<const char*>(bytes),
                            strnlen(reinterpret_cast<const char*>(bytes), N));
  }
  // Zeroed at the start, so Text() on a buffer nobody has filled is empty.
  unsigned char bytes[N] = {};
};

void Log(const char* function, const char* message) {
  ErrorReport report(kClass, function);
  report.Report(kErrorCode, SEVERITY_HIGH, message);
}

// baseKey\subkey, or nothing when the base is missing or the path too long.
std::optional<std::string> SubkeyPath(const char* function, const std::string& baseKey,
                                      const char* subkey) {
  // With the 7 characters of "ODBC_11" a base key of 120 gives 120 + 1 + 7 = 128 and passes, while
  // 121 is refused. The shorter "ODBC" leaves room for a base key of 123.
  const std::string path = baseKey + "\\" + subkey;
  if (baseKey.empty() || path.size() > kMaxKeyPath) {
    Log(function, "Base key error.");
    return std::nullopt;
  }
  return path;
}

// Despite the name, no type is checked here: the value comes back with whatever type it was stored
// under, and the callers compare it. A missing key and a missing value both give nullopt and are
// not told apart.
std::optional<RegistryValue> ReadTyped(const char* function, const std::string& keyPath,
                                       const std::string& name) {
  const RegistryStore store;
  std::optional<RegistryValue> found;
  store.Read([&](const RegistryContents& contents) {
    const RegistryKey* key = contents.FindKey(CRegistry::KeyPath(HKEY_LOCAL_MACHINE, keyPath));
    const RegistryValue* value = key == nullptr ? nullptr : key->FindValue(name);
    // Copies the value out while the contents are at hand, so the result does not depend on
    // pointers into the store once the callback has returned.
    if (value != nullptr) found = *value;
  });
  LogRegistryProblems(store, kClass, function);
  return found;
}

}  // namespace

CRegistryFetcher::CRegistryFetcher() = default;

CRegistryFetcher::~CRegistryFetcher() = default;

StatusWord CRegistryFetcher::GetStringValueFromRegistry(const std::string& keyPath,
                                                        const std::string& valueName,
                                                        const std::string& defaultText,
                                                        char* output, std::size_t outputSize) {
  std::string text = defaultText;
  CRegistry key;
  // Reading a text therefore has a side effect: the key exists afterwards even if only the default
  // was returned. When the key can't be opened or created the call fails and the default is not
  // used.
  if (key.CreateKey(HKEY_LOCAL_MACHINE, keyPath) != 0) return STATUS_FAILED;
  // A value of another type counts as missing and leaves the default in place. A REG_SZ value that
  // is present but empty replaces the default with an empty text.
  if (const auto value = ReadTyped("GetStringValueFromRegistry", keyPath, valueName);
      value && value->type == REG_SZ) {
    // The stored data normally includes its terminating zero, so the five bytes of "LIVE" and its
    // zero become the four characters. Without a zero, find gives npos and substr takes the whole
    // data.
    text = value->data.substr(0, value->data.find('\0'));
  }
  key.CloseKey();
  CopyBoundedText(output, outputSize, text, 256);
  return STATUS_OK;
}

StatusWord CRegistryFetcher::GetBinaryValueFromRegistry(const std::string& keyPath,
                                                        const std::string& valueName,
                                                        void* output, std::uint32_t& size) {
  const auto value = ReadTyped("GetBinaryValueFromRegistry", keyPath, valueName);
  // On entry size is the room in output. A longer value is refused, not cut: 120 stored bytes
  // against a size of 100 fail, with output and size unchanged. An empty REG_BINARY value succeeds
  // with size 0, so callers that need bytes must check for that.
  if (output == nullptr || !value || value->type != REG_BINARY || value->data.size() > size) {
    return STATUS_FAILED;
  }
  std::memcpy(output, value->data.data(), value->data.size());
  size = static_cast<std::uint32_t>(value->data.size());
  return STATUS_OK;
}

StatusWord CRegistryFetcher::SetBinaryValueFromRegistry(const std::string& keyPath,
                                                        const std::string& valueName,
                                                        const void* data, std::uint32_t size) {
  CRegistry key;
  // Only the writing side creates the key; GetBinaryValueFromRegistry looks a value up and leaves
  // a missing key missing.
  if (key.CreateKey(HKEY_LOCAL_MACHINE, keyPath) != 0) return STATUS_FAILED;
  return key.SetBytes(valueName, data, size, REG_BINARY) == 0 ? STATUS_OK : STATUS_FAILED;
}

StatusWord CRegistryFetcher::ReadText(const char* function, const std::string& baseKey,
                                      const char* subkey, const char* valueName,
                                      const char* defaultText, std::size_t bound, char* output,
                                      std::size_t outputSize) {
  // These refusals are silent; the failures further down write a log line under the getter's name,
  // passed in as function.
  if (!ErrorReport::HasFrontEnd() || output == nullptr || outputSize == 0) return STATUS_FAILED;
  const auto path = SubkeyPath(function, baseKey, subkey);
  if (!path) return STATUS_FAILED;
  // Room for the 256 characters GetStringValueFromRegistry may deliver and a zero. The getter's
  // own, smaller bound is applied only in the copy to output.
  char text[257] = {};
  if (GetStringValueFromRegistry(*path, valueName, defaultText, text, sizeof text) == STATUS_FAILED) {
    Log(function, "GetStringValueFromRegistry failed.");
    return STATUS_FAILED;
  }
  CopyBoundedText(output, outputSize, FieldText(text), bound);
  return STATUS_OK;
}

StatusWord CRegistryFetcher::ReadBytes(const char* function, const std::string& keyPath,
                                       const char* valueName, void* output, std::uint32_t& size) {
  // Without a front end nothing is read or logged, and output and size keep what the caller put
  // there.
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (GetBinaryValueFromRegistry(keyPath, valueName, output, size) == STATUS_FAILED) {
    Log(function, "GetBinaryValueFromRegistry failed.");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

StatusWord CRegistryFetcher::WriteBytes(const char* function, const std::string& keyPath,
                                        const char* valueName, const void* data,
                                        std::uint32_t size) {
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (SetBinaryValueFromRegistry(keyPath, valueName, data, size) == STATUS_FAILED) {
    Log(function, "SetBinaryValueFromRegistry failed.");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

// The result steers GetDSNName and GetDatabaseName. An installation with no Database-Type value is
// treated as "LIVE".
StatusWord CRegistryFetcher::GetDatabaseType(const std::string& baseKey, char* output,
                                             std::size_t outputSize) {
  return ReadText("GetDatabaseType", baseKey, "ODBC_11", "Database-Type", "LIVE", 100, output,
                  outputSize);
}

StatusWord CRegistryFetcher::GetDSNName(const std::string& baseKey, char* output,
                                        std::size_t outputSize, const std::string& databaseType) {
  // The comparison is exact and case-sensitive, so "live" matches neither branch. A type that is
  // neither LIVE nor TEST is not an error: the output becomes an empty text and the status is
  // STATUS_OK.
  if (databaseType == "LIVE") {
    return ReadText("GetDSNName", baseKey, "ODBC_11", "LiveDSN-Name", "", 48, output, outputSize);
  }
  if (databaseType == "TEST") {
    return ReadText("GetDSNName", baseKey, "ODBC_11", "TestDSN-Name", "LIVE", 48, output, outputSize);
  }
  if (output != nullptr && outputSize > 0) CopyBoundedText(output, outputSize, "");
  return STATUS_OK;
}

// Chooses by type in the same way as GetDSNName, but its values lie under the ODBC subkey, not
// ODBC_11.
StatusWord CRegistryFetcher::GetDatabaseName(const std::string& baseKey, char* output,
                                             std::size_t outputSize,
                                             const std::string& databaseType) {
  if (databaseType == "LIVE") {
    return ReadText("GetDatabaseName", baseKey, "ODBC", "LiveDataBase-Name", "", 48, output,
                    outputSize);
  }
  if (databaseType == "TEST") {
    return ReadText("GetDatabaseName", baseKey, "ODBC", "TestDataBase-Name", "LIVE", 48, output,
                    outputSize);
  }
  if (output != nullptr && outputSize > 0) CopyBoundedText(output, outputSize, "");
  return STATUS_OK;
}

StatusWord CRegistryFetcher::GetDatabaseUserName(const std::string& baseKey, char* output,
                                                 std::size_t outputSize) {
  return ReadText("GetDatabaseUserName", baseKey, "ODBC", "Server UserID", "ulma", 13, output,
                  outputSize);
}

StatusWord CRegistryFetcher::GetClientDatabaseUserName(const std::string& baseKey, char* output,
                                                       std::size_t outputSize) {
  return ReadText("GetClientDatabaseUserName", baseKey, "ODBC", "Client UserID", "ulma", 13, output,
                  outputSize);
}

StatusWord CRegistryFetcher::GetRetainPassword(const std::string& baseKey, char* output,
                                               std::size_t outputSize) {
  return ReadText("GetRetainPassword", baseKey, "ODBC", "Retain Password", "0", 13, output,
                  outputSize);
}

StatusWord CRegistryFetcher::GetDatabaseServerIPAddress(const std::string& baseKey, char* output,
                                                        std::size_t outputSize) {
  return ReadText("GetDatabaseServerIPAddress", baseKey, "ODBC", "DataBase-IPAddress", "127.0.0.1",
                  32, output, outputSize);
}

StatusWord CRegistryFetcher::GetEncryptedDatabasePassword(const std::string& baseKey, void* output,
                                                          std::uint32_t& size) {
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  const auto path = SubkeyPath("GetEncryptedDatabasePassword", baseKey, "ODBC_11");
  if (!path) return STATUS_FAILED;
  // Lowers the room the caller offers, never raises it: 300 becomes 256, 100 stays 100. A stored
  // value above the resulting limit then fails in GetBinaryValueFromRegistry.
  if (size > 256) size = 256;
  return ReadBytes("GetEncryptedDatabasePassword", *path, "Server PWD", output, size);
}

StatusWord CRegistryFetcher::GetEncryptedClientDatabasePassword(const std::string& baseKey,
                                                                void* output, std::uint32_t& size) {
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  const auto path = SubkeyPath("GetEncryptedClientDatabasePassword", baseKey, "ODBC_11");
  if (!path) return STATUS_FAILED;
  if (size > 256) size = 256;
  return ReadBytes("GetEncryptedClientDatabasePassword", *path, "Client PWD", output, size);
}

StatusWord CRegistryFetcher::UnCompressData(CPasswordEncrypt& kit, const unsigned char* data,
                                             std::uint32_t size, char* output,
                                             std::size_t outputSize) {
  if (output == nullptr || outputSize == 0) return STATUS_FAILED;
  std::size_t written = 0;
  // One byte is held back from the kit for the terminating zero. The memset below relies on
  // written staying within the outputSize - 1 given here; a larger count would make its length
  // wrap around.
  const StatusWord status = kit.UnCompressData(data, size, reinterpret_cast<unsigned char*>(output),
                                               outputSize - 1, written);
  // The kit leaves a failed output zero; a good one ends in zeros as a text.
  std::memset(output + written, 0, outputSize - written);
  return status;
}

StatusWord CRegistryFetcher::GetDecryptionPassword(char* serverOutput, std::size_t serverSize,
                                                   char* clientOutput, std::size_t clientSize,
                                                   const std::string& baseKey,
                                                   std::int16_t isNewPassEncryptKey) {
  constexpr const char* kFunction = "GetDecryptionPassword";
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (serverOutput == nullptr || serverSize == 0 || clientOutput == nullptr || clientSize == 0) {
    return STATUS_FAILED;
  }
  // The four buffers in this method are local WipedBuffers, so both the encrypted bytes and the
  // opened text are erased on whichever return is taken.
  WipedBuffer<kEncryptedPasswordBound> serverValue;
  std::uint32_t serverLength = kEncryptedPasswordBound;
  if (GetEncryptedDatabasePassword(baseKey, serverValue.bytes, serverLength) == STATUS_FAILED) {
    return STATUS_FAILED;
  }
  // A stored value of no bytes is read successfully, so it has to be caught here before it reaches
  // the kit.
  if (serverLength == 0) {
    Log(kFunction, "Invalid DBPwd length.");
    return STATUS_FAILED;
  }
  WipedBuffer<kEncryptedPasswordBound> clientValue;
  std::uint32_t clientLength = kEncryptedPasswordBound;
  if (GetEncryptedClientDatabasePassword(baseKey, clientValue.bytes, clientLength) ==
      STATUS_FAILED) {
    return STATUS_FAILED;
  }
  if (clientLength == 0) {
    Log(kFunction, "Invalid client DBPwd length.");
    return STATUS_FAILED;
  }

  // Built only after both stored values have been read, so a missing password is reported before
  // any key trouble. One kit opens both values, which means both must have been encrypted under
  // the key that isNewPassEncryptKey selects.
  CPasswordEncrypt kit(isNewPassEncryptKey);
  if (!kit.IsReady()) {
    // Names the key setting a site has to make; it holds no secret.
    Log(kFunction, kit.ErrorText().c_str());
    Log(kFunction, "UnCompressData failed.");
    return STATUS_FAILED;
  }
  // The extra byte matches the one UnCompressData holds back, so the kit is offered exactly
  // kWorkBufferSize bytes.
  WipedBuffer<CPasswordEncrypt::kWorkBufferSize + 1> server;
  WipedBuffer<CPasswordEncrypt::kWorkBufferSize + 1> client;
  if (UnCompressData(kit, serverValue.bytes, serverLength, server.text(), sizeof server.bytes) ==
          STATUS_FAILED ||
      UnCompressData(kit, clientValue.bytes, clientLength, client.text(), sizeof client.bytes) ==
          STATUS_FAILED) {
    Log(kFunction, "UnCompressData failed.");
    return STATUS_FAILED;
  }
  // Both copies come after both values have opened. Moving the first one up would let a failing
  // client password leave the caller with half a result.
  CopyBoundedText(serverOutput, serverSize, server.Text(), kPasswordBound);
  CopyBoundedText(clientOutput, clientSize, client.Text(), kPasswordBound);
  return STATUS_OK;
}

StatusWord CRegistryFetcher::GetDatabaseValuesFromRegistry(DatabaseInformation* record,
                                                           const std::string& baseKey,
                                                           std::int16_t isNewPassEncryptKey) {
  constexpr const char* kFunction = "GetDatabaseValuesFromRegistry";
  if (!ErrorReport::HasFrontEnd() || record == nullptr) return STATUS_FAILED;
  if (baseKey.empty()) {
    Log(kFunction, "Base key error.");
    return STATUS_FAILED;
  }
  // Each buffer is its getter's bound plus a zero: 100 + 1, 48 + 1, 13 + 1 and 32 + 1. Change a
  // bound in a getter and the size here and the copy into the record have to follow.
  char type[101] = {};
  char dsn[49] = {};
  char database[49] = {};
  char user[14] = {};
  char clientUser[14] = {};
  char retainPassword[14] = {};
  char server[33] = {};
  WipedBuffer<14> password;
  WipedBuffer<14> clientPassword;
  // The first getter that fails is named in the line, and its status returned.
  StatusWord status = STATUS_OK;
  // The getter has already run when this is called, as its status is an argument. A failure
  // usually leaves two or more lines in the log: the detail from the getter, then its name from
  // here.
  const auto failed = [&](const char* getter, StatusWord result) {
    if (result != STATUS_FAILED) return false;
    Log(kFunction, (std::string(getter) + " failed.").c_str());
    status = result;
    return true;
  };
  // The || chain stops at the first failure, so later getters are not called. GetDatabaseType must
  // stay ahead of GetDSNName and GetDatabaseName, which take the type it fills in: with "TEST"
  // they read TestDSN-Name and TestDataBase-Name.
  if (failed("GetDatabaseType", GetDatabaseType(baseKey, type, sizeof type)) ||
      failed("GetDSNName", GetDSNName(baseKey, dsn, sizeof dsn, type)) ||
      failed("GetDatabaseName", GetDatabaseName(baseKey, database, sizeof database, type)) ||
      failed("GetDatabaseUserName", GetDatabaseUserName(baseKey, user, sizeof user)) ||
      failed("GetClientDatabaseUserName",
             GetClientDatabaseUserName(baseKey, clientUser, sizeof clientUser)) ||
      failed("GetRetainPassword", GetRetainPassword(baseKey, retainPassword, sizeof retainPassword))) {
    return status;
  }
  const std::uint32_t retainPasswordState = GetRetainPasswordState();
  // A client password that is missing or does not open fails the whole logon, just as the server's
  // does.
  if (failed("GetDecryptionPassword",
             GetDecryptionPassword(password.text(), sizeof password.bytes, clientPassword.text(),
                                   sizeof clientPassword.bytes, baseKey, isNewPassEncryptKey)) ||
      failed("GetDatabaseServerIPAddress",
             GetDatabaseServerIPAddress(baseKey, server, sizeof server))) {
    return status;
  }

  // Nothing is written to the record before this point, so a caller whose call failed still has
  // its earlier contents.
  record->retainPasswordState = retainPasswordState;
  CopyBoundedText(record->databaseType, FieldText(type), 100);
  CopyBoundedText(record->dsn, FieldText(dsn), 48);
  CopyBoundedText(record->database, FieldText(database), 48);
  CopyBoundedText(record->userId, FieldText(user), 13);
  CopyBoundedText(record->retainPassword, FieldText(retainPassword), 13);
  CopyBoundedText(record->password, password.Text(), 13);
  CopyBoundedText(record->server, FieldText(server), 32);
  return STATUS_OK;
}

// Taking the array by reference fixes its length at compile time, so sizeof gives 60 and not the
// size of a pointer. A stored value of more than 60 bytes fails and leaves font as it was.
StatusWord CRegistryFetcher::GetFontDetailsFromRegistry(unsigned char (&font)[60]) {
  std::uint32_t size = sizeof font;
  return ReadBytes("GetFontDetailsFromRegistry", kDisplayKey, "Font", font, size);
}

StatusWord CRegistryFetcher::SetFontDetailsInRegistry(const unsigned char (&font)[60]) {
  return WriteBytes("SetFontDetailsInRegistry", kDisplayKey, "Font", font, sizeof font);
}

// There is no built-in default: when the value is missing the call fails and color keeps its
// earlier contents, so a caller can set its own default beforehand.
StatusWord CRegistryFetcher::GetFontColorDetailsFromRegistry(std::uint32_t& color) {
  std::uint32_t size = sizeof color;
  return ReadBytes("GetFontColorDetailsFromRegistry", kDisplayKey, "TextColor", &color, size);
}

// Stores the number's four bytes as they lie in memory. On a little-endian machine 0x00FF8000
// becomes 00 80 FF 00, and the getter needs the same byte order to get the number back.
StatusWord CRegistryFetcher::SetFontColorDetailsInRegistry(std::uint32_t color) {
  return WriteBytes("SetFontColorDetailsInRegistry", kDisplayKey, "TextColor", &color, sizeof color);
}

StatusWord CRegistryFetcher::GetFirstBkColorDetailsFromRegistry(std::uint32_t& color) {
  std::uint32_t size = sizeof color;
  return ReadBytes("GetFirstBkColorDetailsFromRegistry", kDisplayKey, "BkColor1", &color, size);
}

StatusWord CRegistryFetcher::SetFirstBkColorDetailsInRegistry(std::uint32_t color) {
  return WriteBytes("SetFirstBkColorDetailsInRegistry", kDisplayKey, "BkColor1", &color, sizeof color);
}

// BkColor1 and BkColor2 are separate values, each read and written alone; setting one does not
// touch the other.
StatusWord CRegistryFetcher::GetSecondBkColorDetailsFromRegistry(std::uint32_t& color) {
  std::uint32_t size = sizeof color;
  return ReadBytes("GetSecondBkColorDetailsFromRegistry", kDisplayKey, "BkColor2", &color, size);
}

StatusWord CRegistryFetcher::SetSecondBkColorDetailsInRegistry(std::uint32_t color) {
  return WriteBytes("SetSecondBkColorDetailsInRegistry", kDisplayKey, "BkColor2", &color,
                    sizeof color);
}
