// The registry's keys and values in memory: keys in file order, each with its
// values in the order they were first stored. Key paths and value names compare
// without regard to case (ASCII) and are found through an index, so building the
// contents of a file and looking a name up cost time linear in their size. Plain
// data: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct RegistryValue {
  std::string name;
  std::uint32_t type = 0;
  std::string data;  // raw bytes; text values carry their terminating zero
};

// ASCII case-insensitive equality of two names.
bool SameRegistryName(std::string_view left, std::string_view right);

// Hash and equality of names without regard to case, for lookups by string_view.
struct RegistryNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const;
};
struct RegistryNameEqual {
  using is_transparent = void;
  bool operator()(std::string_view left, std::string_view right) const {
    return SameRegistryName(left, right);
  }
};
template <typename T>
using RegistryNameMap = std::unordered_map<std::string, T, RegistryNameHash, RegistryNameEqual>;

// One key: its full path ("HKEY_LOCAL_MACHINE\\SOFTWARE\\...") and its values in
// the order they were first stored.
class RegistryKey {
 public:
  explicit RegistryKey(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }
  const std::vector<RegistryValue>& Values() const { return values_; }
  // The value of that name, or null.
  const RegistryValue* FindValue(std::string_view name) const;
  // Stores the value; one of the same name is replaced in its place, name kept.
  void SetValue(std::string_view name, std::uint32_t type, std::string data);
  // False when there is no value of that name.
  bool RemoveValue(std::string_view name);
  // Room for `more` values beyond those held.
  void Reserve(std::size_t more);

 private:
  std::string path_;
  std::vector<RegistryValue> values_;
  RegistryNameMap<std::size_t> index_;  // name -> place in values_
};

// The whole store, keys in file order.
class RegistryContents {
 public:
  const std::vector<RegistryKey>& Keys() const { return keys_; }
  RegistryKey* FindKey(std::string_view path);
  const RegistryKey* FindKey(std::string_view path) const;
  // The key, created with its parents when missing. The reference holds until the
  // next key is added or removed.
  RegistryKey& AddKey(std::string_view path);
  // Removes one key (not its subkeys); false when there is none.
  bool RemoveKey(std::string_view path);
  // The keys one level below `path`, in file order.
  std::vector<const RegistryKey*> SubkeysOf(std::string_view path) const;

 private:
  std::vector<RegistryKey> keys_;
  RegistryNameMap<std::size_t> index_;  // path -> place in keys_
};
