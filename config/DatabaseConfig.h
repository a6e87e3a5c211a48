// DatabaseConfig: the reader of the database and socket configuration file. Its
// constructor keeps the AppMapperDescriptor logon attributes (passwords decoded)
// and the items of the four socket drivers under fixed keys; the getters turn them
// into the two DatabaseInformation logons, the three SocketInformation records and
// the ServerUserInformation bytes of ApplicationConstants. Ports and passwords are
// checked while the file is read, so a bad file fails at construction; a password
// never appears in an error text. Built and read on the UI thread at start-up.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "config/ApplicationConstants.h"
#include "config/DatabaseInformation.h"
#include "config/XMLConfig.h"
#include "foundation/StatusWord.h"

// DecodePassword results besides 0 (decoded) and -1 (no text or no buffer).
inline constexpr std::int32_t kPasswordDoesNotFit = -2;
inline constexpr std::int32_t kPasswordNotHexadecimal = -3;

class DatabaseConfig : public XMLConfig {
 public:
  // Raises ConfigError when the file cannot be parsed or is rejected.
  explicit DatabaseConfig(const std::string& path);
  explicit DatabaseConfig(std::istream& stream);
  ~DatabaseConfig() override;
  DatabaseConfig(const DatabaseConfig& other) = default;
  DatabaseConfig& operator=(const DatabaseConfig& other) = default;

  // Fills one logon of a zero-filled record; any other kind sets only the fixed fields.
  StatusWord GetDatabaseValuesFromXML(DatabaseInformation* record, std::uint32_t kind) const;
  // Fills bytes 0-75 of the record: terminal id, passwords, backend-download flag.
  StatusWord GetAppInformationFromXML(ApplicationConstants* record) const;
  // Fills one socket role's record; STATUS_FAILED, record untouched, for kinds other than 1-3.
  StatusWord GetSocketInformationFromXML(SocketInformation* record, std::uint32_t kind) const;

  // Decodes a stored password into a zero-filled buffer, keeping its last byte
  // zero: a text of three or more characters not starting "0x" is copied as it is;
  // "0x" + four characters + hexadecimal (either case) + four characters is decoded.
  // 0 when done, -1 without text or buffer, kPasswordDoesNotFit when the result would
  // not fit (nothing written), kPasswordNotHexadecimal for a bad digit.
  static std::int32_t DecodePassword(const char* text, std::int32_t length, char* buffer,
                                     std::int32_t capacity);

 protected:
  void ReadDocument(std::unique_ptr<DOMDocument> document) override;

 private:
  void ReadLogon(DOMNode& descriptor);
  void ReadDriver(DOMNode& driver);
  void CheckStoredValues() const;
};
