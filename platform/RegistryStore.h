// RegistryStore: the file that stands in for the system registry. One text file
// holds every key and its values; key and value names compare without regard to
// case (ASCII). The file's path is $TARVEN_REGISTRY_FILE, or else
// $XDG_CONFIG_HOME/TarvenGateway/registry (~/.config/... without XDG_CONFIG_HOME).
// Every change rewrites the file atomically (a temporary file, then rename) with
// mode 0600, under an advisory lock that serialises writers across processes. A
// file that cannot be read as a store is never overwritten. Any thread may call;
// each call is one whole transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct RegistryValue {
  std::string name;
  std::uint32_t type = 0;
  std::string data;  // raw bytes; text values carry their terminating zero
};

struct RegistryKey {
  std::string path;  // "HKEY_LOCAL_MACHINE\\SOFTWARE\\..."
  std::vector<RegistryValue> values;
};

// The whole store, keys in file order.
struct RegistryContents {
  std::vector<RegistryKey> keys;

  RegistryKey* FindKey(std::string_view path);
  const RegistryKey* FindKey(std::string_view path) const;
  // The key, created with its parents when missing.
  RegistryKey& AddKey(std::string_view path);
  // The keys one level below `path`, in file order.
  std::vector<const RegistryKey*> SubkeysOf(std::string_view path) const;
  static RegistryValue* FindValue(RegistryKey& key, std::string_view name);
  static const RegistryValue* FindValue(const RegistryKey& key, std::string_view name);
};

// ASCII case-insensitive equality of two names.
bool SameRegistryName(std::string_view left, std::string_view right);

class RegistryStore {
 public:
  // The path named by the environment, or the default under the user's configuration.
  static std::string DefaultPath();

  explicit RegistryStore(std::string path = DefaultPath());

  // Reads the whole store; a missing file is an empty store. False when unreadable.
  bool Read(RegistryContents& contents) const;
  // Reads, applies `change` and writes the result when `change` returns true.
  // False when the store cannot be read or written, or the change declines.
  bool Update(const std::function<bool(RegistryContents&)>& change) const;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
