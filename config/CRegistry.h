// CRegistry: a thin wrapper over one open registry key, kept in the file-backed
// RegistryStore (see platform/RegistryStore.h for where the file lives). Every
// operation but the constructors and the destructor returns 0 for success and 1
// for failure, the reverse of the gateway's status word. It logs nothing but what is
// wrong with the store's files (a file not in the store's format, a link, a file
// writable by others), once for each problem. One object handles one key at a
// time and belongs to one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/RegistryStore.h"

enum RegistryRoot : std::uint32_t {
  HKEY_CURRENT_USER = 0x80000001u,
  HKEY_LOCAL_MACHINE = 0x80000002u,
};

inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

class CRegistry {
 public:
  // Every field zeroed, no key open.
  CRegistry();
  // Opens or creates root\subkey; the outcome is not reported.
  CRegistry(RegistryRoot root, const std::string& subkey);
  virtual ~CRegistry();
  CRegistry(const CRegistry&) = delete;
  CRegistry& operator=(const CRegistry&) = delete;

  // Opens an existing key (never creates one); a key open before is let go first.
  int OpenKey(RegistryRoot root, const std::string& subkey);
  // Opens root\subkey, creating it (and its parents) when missing.
  int CreateKey(RegistryRoot root, const std::string& subkey);
  // 0 and the key let go; 1 when no key is open.
  int CloseKey();

  // The value's bytes and a terminating zero into the buffer; a value that leaves no
  // room for the zero fails. On failure the buffer holds "-1".
  int GetStringValue(const std::string& name, char* buffer, std::uint32_t bufferSize);
  // Stores the text and its terminating zero as a REG_SZ value.
  int SetStringValue(const std::string& name, const std::string& text);
  // The value's bytes (at most `size`) and their count back in `size`; "-1" on failure.
  int GetBinaryValue(const std::string& name, char* buffer, std::uint32_t& size);
  // A value of at most 4 bytes; 0xFFFFFFFF on failure.
  int GetDWORDValue(const std::string& name, std::uint32_t& value);
  // The leading decimal number of at most 256 bytes of text; -99 on failure.
  int GetIntValue(const std::string& name, std::int32_t& value);
  int SetDWORDValue(const std::string& name, std::uint32_t value);
  // Stores the number as decimal text (REG_SZ).
  int SetIntValue(const std::string& name, std::int32_t value);
  // Stores the text and its zero under the given type.
  int SetValue(const std::string& name, const std::string& text, std::uint32_t type);
  // Stores raw bytes under the given type.
  int SetBytes(const std::string& name, const void* data, std::uint32_t size, std::uint32_t type);
  // Fills SubkeyCount, MaxSubkeyLength and ValueCount.
  int QueryInfoKey();
  // The index-th subkey's name into SubkeyName().
  int EnumKey(std::uint32_t index);
  // The index-th value's name, type and data into ValueName(), ValueType(), ValueData().
  int EnumValue(std::uint32_t index);
  // Deletes a subkey without subkeys of its own, and its values.
  int DeleteKey(const std::string& subkey);

  std::uint32_t SubkeyCount() const { return subkeyCount_; }
  std::uint32_t MaxSubkeyLength() const { return maxSubkeyLength_; }
  std::uint32_t ValueCount() const { return valueCount_; }
  std::uint32_t ValueType() const { return valueType_; }
  const char* ValueData() const { return valueData_; }
  const char* ValueName() const { return valueName_; }
  const char* SubkeyName() const { return subkeyName_; }
  bool IsOpen() const { return key_.has_value(); }

  // The full path of root\subkey as the store keeps it.
  static std::string KeyPath(RegistryRoot root, const std::string& subkey);

 private:
  // The open key's value, or nullopt when no key is open or no such value.
  std::optional<RegistryValue> ReadValue(const std::string& name, const char* function) const;

  std::uint32_t subkeyCount_ = 0;
  std::uint32_t maxSubkeyLength_ = 0;
  std::uint32_t valueCount_ = 0;
  std::uint32_t valueType_ = 0;
  char valueData_[1024] = {};
  char valueName_[1024] = {};
  char subkeyName_[255] = {};
  std::optional<std::string> key_;  // the open key's path
  RegistryStore store_;
};
