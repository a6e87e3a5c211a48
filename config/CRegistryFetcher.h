// CRegistryFetcher: reads a database logon's parts and the display defaults from
// the registry store, with a built-in default for each text. The gateway creates
// one at start-up and deletes it at the end; it takes its logons from the database
// configuration file instead, so none of the getters runs there. The stored
// passwords are opened with CPasswordEncrypt; no password, encrypted or plain,
// reaches a log line. Every getter logs its own failure (class "CRegistryFetcher")
// and returns STATUS_FAILED. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/StatusWord.h"

class CPasswordEncrypt;
struct DatabaseInformation;

class CRegistryFetcher {
 public:
  CRegistryFetcher();
  virtual ~CRegistryFetcher();
  CRegistryFetcher(const CRegistryFetcher&) = delete;
  CRegistryFetcher& operator=(const CRegistryFetcher&) = delete;

  // A REG_SZ value under HKEY_LOCAL_MACHINE\keyPath (the key is created when
  // missing), else the default; at most 256 characters into the output.
  StatusWord GetStringValueFromRegistry(const std::string& keyPath, const std::string& valueName,
                                        const std::string& defaultText, char* output,
                                        std::size_t outputSize);
  // A REG_BINARY value's bytes (at most `size`) and its stored size back in `size`.
  StatusWord GetBinaryValueFromRegistry(const std::string& keyPath, const std::string& valueName,
                                        void* output, std::uint32_t& size);
  // Writes a REG_BINARY value, creating the key when needed.
  StatusWord SetBinaryValueFromRegistry(const std::string& keyPath, const std::string& valueName,
                                        const void* data, std::uint32_t size);

  // Logon parts under baseKey\ODBC_11 and baseKey\ODBC; outputs are zero-padded.
  StatusWord GetDatabaseType(const std::string& baseKey, char* output, std::size_t outputSize);
  StatusWord GetDSNName(const std::string& baseKey, char* output, std::size_t outputSize,
                        const std::string& databaseType);
  StatusWord GetDatabaseName(const std::string& baseKey, char* output, std::size_t outputSize,
                             const std::string& databaseType);
  StatusWord GetDatabaseUserName(const std::string& baseKey, char* output, std::size_t outputSize);
  StatusWord GetClientDatabaseUserName(const std::string& baseKey, char* output,
                                       std::size_t outputSize);
  StatusWord GetRetainPassword(const std::string& baseKey, char* output, std::size_t outputSize);
  // Always 1.
  std::uint32_t GetRetainPasswordState() const { return 1; }
  StatusWord GetDatabaseServerIPAddress(const std::string& baseKey, char* output,
                                        std::size_t outputSize);
  // The stored (encrypted) bytes, at most 256; never logged.
  StatusWord GetEncryptedDatabasePassword(const std::string& baseKey, void* output,
                                          std::uint32_t& size);
  StatusWord GetEncryptedClientDatabasePassword(const std::string& baseKey, void* output,
                                                std::uint32_t& size);
  // Both stored passwords, decrypted with the key constant isNewPassEncryptKey
  // chooses, at most 13 characters each into the zero-padded outputs. The outputs
  // are written only when both passwords open.
  StatusWord GetDecryptionPassword(char* serverOutput, std::size_t serverSize, char* clientOutput,
                                   std::size_t clientSize, const std::string& baseKey,
                                   std::int16_t isNewPassEncryptKey);
  // One encrypted value through the kit's uncompress call into output as text (at
  // most outputSize - 1 bytes and a zero); the kit's ErrorText() tells why it failed.
  StatusWord UnCompressData(CPasswordEncrypt& kit, const unsigned char* data, std::uint32_t size,
                            char* output, std::size_t outputSize);
  // A whole logon: the parts above in order, the first failure logged as "<getter>
  // failed." and returned with the record untouched; else the record filled.
  StatusWord GetDatabaseValuesFromRegistry(DatabaseInformation* record, const std::string& baseKey,
                                           std::int16_t isNewPassEncryptKey);

  // Display defaults under SOFTWARE\ZOR-Urezaro\INTEGRATED\OMS\DEFAULTS.
  StatusWord GetFontDetailsFromRegistry(unsigned char (&font)[60]);
  StatusWord SetFontDetailsInRegistry(const unsigned char (&font)[60]);
  StatusWord GetFontColorDetailsFromRegistry(std::uint32_t& color);
  StatusWord SetFontColorDetailsInRegistry(std::uint32_t color);
  StatusWord GetFirstBkColorDetailsFromRegistry(std::uint32_t& color);
  StatusWord SetFirstBkColorDetailsInRegistry(std::uint32_t color);
  StatusWord GetSecondBkColorDetailsFromRegistry(std::uint32_t& color);
  StatusWord SetSecondBkColorDetailsInRegistry(std::uint32_t color);

 private:
  StatusWord ReadText(const char* function, const std::string& baseKey, const char* subkey,
                      const char* valueName, const char* defaultText, std::size_t bound,
                      char* output, std::size_t outputSize);
  StatusWord ReadBytes(const char* function, const std::string& keyPath, const char* valueName,
                       void* output, std::uint32_t& size);
  StatusWord WriteBytes(const char* function, const std::string& keyPath, const char* valueName,
                        const void* data, std::uint32_t size);
};
