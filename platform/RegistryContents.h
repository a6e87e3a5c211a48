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
#include <vector>

struct RegistryValue {
  std::string name;
  std::uint32_t type = 0;
  std::string data;  // raw bytes; text values carry their terminating zero
};

// ASCII case-insensitive equality of two names.
bool SameRegistryName(std::string_view left, std::string_view right);

// Places of named elements in a vector, found by name without regard to case: an
// open-addressed table of {place + 1, hash of the name}. It holds no pointer, so
// its owner copies and moves it as it is.
class RegistryNameIndex {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The place of the element named `name` (nameOf(place) gives an element's name),
  // or kNone.
  template <typename NameOf>
  std::size_t Find(std::string_view name, const NameOf& nameOf) const {
    if (slots_.empty()) return kNone;
    const std::uint32_t hash = Hash(name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.place == 0) return kNone;
      if (slot.hash == hash && SameRegistryName(nameOf(slot.place - 1), name)) {
        return slot.place - 1;
      }
    }
  }
  // Records an element that is not in the index yet.
  void Add(std::string_view name, std::size_t place);
  // Room for `count` elements in all.
  void Reserve(std::size_t count);
  void Clear();

 private:
  struct Slot {
    std::uint32_t place = 0;  // place + 1; 0 for an empty slot
    std::uint32_t hash = 0;
  };
  static std::uint32_t Hash(std::string_view name);
  void Resize(std::size_t size);

  std::vector<Slot> slots_;  // a power of two long, at most half used
  std::size_t used_ = 0;
};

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
  std::size_t PlaceOf(std::string_view name) const;

  RegistryNameIndex index_;  // of values_ by name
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
  std::size_t PlaceOf(std::string_view path) const;

  RegistryNameIndex index_;  // of keys_ by path
};
