/*
 * Offers registry-style calls on keys and values kept in a store. The object remembers its current
 * key as a path, not a pointer, and looks it up again inside each Read or Update, so a key deleted
 * meanwhile shows up as a failure. Callbacks copy what they need out of the contents, and the rest
 * of the method works on the copy. Value and enumeration calls return kFailure until OpenKey or
 * CreateKey has set a current key, and store problems are logged after each access.
 */
#include "config/CRegistry.h"

#include <algorithm>
#include <cstring>

#include "config/Exception.h"
#include "config/NumericField.h"
#include "config/RegistryProblems.h"
#include "foundation/BoundedText.h"

namespace {

constexpr char kClass[] = "CRegistry";
constexpr int kSuccess = 0;
constexpr int kFailure = 1;

// Leaves the text "-1" for callers that look at the buffer and not at the result; a buffer under
// three bytes cannot hold all of it.
void WriteFailureText(char* buffer, std::uint32_t size) {
  if (buffer != nullptr && size > 0) CopyBoundedText(buffer, size, "-1");
}

// Any root other than HKEY_CURRENT_USER is named as the local machine.
const char* RootName(RegistryRoot root) {
  return root == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

}  // namespace

CRegistry::CRegistry() = default;

// The result of CreateKey is dropped, so a failure shows when the first later call returns
// kFailure.
CRegistry::CRegistry(RegistryRoot root, const std::string& subkey) { CreateKey(root, subkey); }

CRegistry::~CRegistry() { CloseKey(); }

std::string CRegistry::KeyPath(RegistryRoot root, const std::string& subkey) {
  std::string path = RootName(root);
  // An empty subkey means the root itself, without a trailing backslash.
  if (!subkey.empty()) path += "\\" + subkey;
  return path;
}

int CRegistry::OpenKey(RegistryRoot root, const std::string& subkey) {
  // Reset first, so a failed open leaves no current key, not the previous one.
  key_.reset();
  store_.Read([&](const RegistryContents& contents) {
    if (const RegistryKey* key = contents.FindKey(KeyPath(root, subkey))) key_ = key->Path();
  });
  LogRegistryProblems(store_, kClass, "OpenKey");
  return key_ ? kSuccess : kFailure;
}

int CRegistry::CreateKey(RegistryRoot root, const std::string& subkey) {
  key_.reset();
  const std::string path = KeyPath(root, subkey);
  // Looks before updating, so opening an existing key does not touch the store's contents.
  store_.Read([&](const RegistryContents& contents) {
    if (const RegistryKey* key = contents.FindKey(path)) key_ = key->Path();
  });
  if (key_) {
    LogRegistryProblems(store_, kClass, "CreateKey");
    return kSuccess;
  }
  std::string created;
  const bool done = store_.Update([&](RegistryContents& current) {
    created = current.AddKey(path).Path();
    return true;
  });
  LogRegistryProblems(store_, kClass, "CreateKey");
  // The new path becomes current only after Update has reported success.
  if (!done) return kFailure;
  key_ = created;
  return kSuccess;
}

int CRegistry::CloseKey() {
  if (!key_) return kFailure;
  key_.reset();
  return kSuccess;
}

// Returns a copy, empty when there is no current key, the key is gone or the value does not exist;
// callers cannot tell these apart. The function name is used for the log alone.
std::optional<RegistryValue> CRegistry::ReadValue(const std::string& name,
                                                  const char* function) const {
  if (!key_) return std::nullopt;
  std::optional<RegistryValue> found;
  store_.Read([&](const RegistryContents& contents) {
    const RegistryKey* key = contents.FindKey(*key_);
    const RegistryValue* value = key == nullptr ? nullptr : key->FindValue(name);
    if (value != nullptr) found = *value;
  });
  LogRegistryProblems(store_, kClass, function);
  return found;
}

int CRegistry::GetStringValue(const std::string& name, char* buffer, std::uint32_t bufferSize) {
  if (buffer == nullptr || bufferSize == 0) return kFailure;
  const std::optional<RegistryValue> value = ReadValue(name, "GetStringValue");
  if (!value) {
    WriteFailureText(buffer, bufferSize);
    return kFailure;
  }
  std::string_view text = value->data;
  // Removes one terminating zero, the one SetValue stores, so "abc" saved as 4 bytes is measured
  // as 3 and fits a 4-byte buffer.
  if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  // The value's bytes and one terminating zero must fit.
  if (text.size() + 1 > bufferSize) {
    WriteFailureText(buffer, bufferSize);
    return kFailure;
  }
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return kSuccess;
}

// Common end of the setters, logged as SetValue for all of them. The type is stored as given and
// not compared with the data.
int CRegistry::SetBytes(const std::string& name, const void* data, std::uint32_t size,
                        std::uint32_t type) {
  if (!key_ || (data == nullptr && size > 0)) return kFailure;
  const std::string keyPath = *key_;
  const bool done = store_.Update([&](RegistryContents& contents) {
    RegistryKey* key = contents.FindKey(keyPath);
    if (key == nullptr) return false;  // deleted meanwhile
    key->SetValue(name, type, std::string(static_cast<const char*>(data), size));
    return true;
  });
  LogRegistryProblems(store_, kClass, "SetValue");
  return done ? kSuccess : kFailure;
}

int CRegistry::SetStringValue(const std::string& name, const std::string& text) {
  return SetValue(name, text, REG_SZ);
}

int CRegistry::SetValue(const std::string& name, const std::string& text, std::uint32_t type) {
  // The terminating zero is stored with the text, hence the + 1.
  return SetBytes(name, text.c_str(), static_cast<std::uint32_t>(text.size() + 1), type);
}

// size is the buffer's capacity on entry and the value's length on success; on failure it keeps
// the capacity and the buffer holds "-1".
int CRegistry::GetBinaryValue(const std::string& name, char* buffer, std::uint32_t& size) {
  if (buffer == nullptr) return kFailure;
  const std::optional<RegistryValue> value = ReadValue(name, "GetBinaryValue");
  if (!value || value->data.size() > size) {
    WriteFailureText(buffer, size);
    return kFailure;
  }
  std::memcpy(buffer, value->data.data(), value->data.size());
  size = static_cast<std::uint32_t>(value->data.size());
  return kSuccess;
}

int CRegistry::GetDWORDValue(const std::string& name, std::uint32_t& out) {
  // The same number can be a stored value, so the result must be checked, not the output.
  out = 0xFFFFFFFFu;
  const std::optional<RegistryValue> value = ReadValue(name, "GetDWORDValue");
  if (!value || value->data.size() > sizeof out) return kFailure;
  std::uint32_t number = 0;
  // Shorter data fills the first bytes and the rest stay zero: on a little-endian machine the
  // bytes 05 01 read as 261.
  std::memcpy(&number, value->data.data(), value->data.size());
  out = number;
  return kSuccess;
}

int CRegistry::GetIntValue(const std::string& name, std::int32_t& out) {
  out = -99;
  // Limits the number's text to 255 characters, leading zeros included.
  char text[256];
  if (GetStringValue(name, text, sizeof text) != kSuccess) return kFailure;
  try {
    out = ParseInt32Field(name, text);
  } catch (const ConfigError&) {
    out = -99;
    return kFailure;
  }
  return kSuccess;
}

int CRegistry::SetDWORDValue(const std::string& name, std::uint32_t value) {
  return SetBytes(name, &value, sizeof value, REG_DWORD);
}

// Stores decimal text, to be read back with GetIntValue. GetDWORDValue would take the three bytes
// of "42" as a raw number, 12852 on a little-endian machine.
int CRegistry::SetIntValue(const std::string& name, std::int32_t value) {
  return SetStringValue(name, std::to_string(value));
}

int CRegistry::QueryInfoKey() {
  // Cleared first, so a failed query leaves zeros and not the counts of an earlier key.
  subkeyCount_ = maxSubkeyLength_ = valueCount_ = 0;
  if (!key_) return kFailure;
  bool found = false;
  store_.Read([&](const RegistryContents& contents) {
    const RegistryKey* key = contents.FindKey(*key_);
    if (key == nullptr) return;
    found = true;
    const auto subkeys = contents.SubkeysOf(key->Path());
    subkeyCount_ = static_cast<std::uint32_t>(subkeys.size());
    for (const RegistryKey* subkey : subkeys) {
      // The child's path less the parent's and the backslash: 25 - 21 - 1 = 3 for "Net" under
      // HKEY_CURRENT_USER\App.
      const std::size_t nameLength = subkey->Path().size() - key->Path().size() - 1;
      maxSubkeyLength_ = std::max(maxSubkeyLength_, static_cast<std::uint32_t>(nameLength));
    }
    valueCount_ = static_cast<std::uint32_t>(key->Values().size());
  });
  LogRegistryProblems(store_, kClass, "QueryInfoKey");
  return found ? kSuccess : kFailure;
}

// The index starts at 0 and each call reads the store anew, so adding or deleting subkeys during a
// walk can shift the positions. A name too long for subkeyName_ also returns kFailure, so that
// result does not prove the end was reached.
int CRegistry::EnumKey(std::uint32_t index) {
  std::memset(subkeyName_, 0, sizeof subkeyName_);
  if (!key_) return kFailure;
  std::optional<std::string> found;
  store_.Read([&](const RegistryContents& contents) {
    const RegistryKey* key = contents.FindKey(*key_);
    if (key == nullptr) return;
    const auto subkeys = contents.SubkeysOf(key->Path());
    if (index < subkeys.size()) found = subkeys[index]->Path().substr(key->Path().size() + 1);
  });
  LogRegistryProblems(store_, kClass, "EnumKey");
  if (!found) return kFailure;
  const std::string& name = *found;
  if (name.size() + 1 > sizeof subkeyName_) return kFailure;
  CopyBoundedText(subkeyName_, name);
  return kSuccess;
}

int CRegistry::EnumValue(std::uint32_t index) {
  std::memset(valueName_, 0, sizeof valueName_);
  std::memset(valueData_, 0, sizeof valueData_);
  if (!key_) return kFailure;
  std::optional<RegistryValue> found;
  store_.Read([&](const RegistryContents& contents) {
    const RegistryKey* key = contents.FindKey(*key_);
    if (key != nullptr && index < key->Values().size()) found = key->Values()[index];
  });
  LogRegistryProblems(store_, kClass, "EnumValue");
  if (!found) return kFailure;
  const RegistryValue& value = *found;
  // The name needs room for a terminating zero but the data does not, so data that fills
  // valueData_ exactly has no zero behind it.
  if (value.name.size() + 1 > sizeof valueName_ || value.data.size() > sizeof valueData_) {
    return kFailure;
  }
  CopyBoundedText(valueName_, value.name);
  std::memcpy(valueData_, value.data.data(), value.data.size());
  // Set on success alone; after a failure it still holds the previous type.
  valueType_ = value.type;
  return kSuccess;
}

int CRegistry::DeleteKey(const std::string& subkey) {
  // An empty subkey is refused, so the current key cannot be named for deletion this way.
  if (!key_ || subkey.empty()) return kFailure;
  const std::string path = *key_ + "\\" + subkey;
  const bool done = store_.Update([&](RegistryContents& contents) {
    const RegistryKey* key = contents.FindKey(path);
    // A key with subkeys is refused, so a tree has to be deleted from its leaves upwards. The test
    // runs in the same callback as the removal and sees the same contents.
    if (key == nullptr || !contents.SubkeysOf(key->Path()).empty()) return false;
    return contents.RemoveKey(path);
  });
  LogRegistryProblems(store_, kClass, "DeleteKey");
  return done ? kSuccess : kFailure;
}
