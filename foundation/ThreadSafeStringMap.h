// ThreadSafeStringMap: a string-keyed map shared between threads, the common body
// of CThreadSafeHash and its siblings. Each operation holds the map's re-entrant
// section for exactly one step; a caller that needs a whole walk to be atomic holds
// lock() around it. The map keeps its own copy of each key and never owns values.
//
// Entries are linked in the order they were added, beside the hash index, and a walk
// follows those links: a growing table moves no entry, so a walk that runs while
// others add visits every entry present at its start exactly once (entries added
// meanwhile come after them). A position is an entry; it stays valid only while no
// other thread removes that entry. Removing the entry a step has just returned is
// safe, because the position already names the one after it; RemoveAll ends every
// position.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "foundation/CCriticalSectionGuard.h"
#include "foundation/Position.h"
#include "platform/CriticalSection.h"

template <class Value>
class ThreadSafeStringMap {
 public:
  explicit ThreadSafeStringMap(std::int64_t blockSize = 10) { (void)blockSize; }
  ThreadSafeStringMap(const ThreadSafeStringMap&) = delete;
  ThreadSafeStringMap& operator=(const ThreadSafeStringMap&) = delete;

  std::int64_t GetCount() {
    CCriticalSectionGuard guard(&section_);
    return static_cast<std::int64_t>(map_.size());
  }

  // Copies the value stored under `key`; false when there is none.
  bool Lookup(const char* key, Value& value) {
    CCriticalSectionGuard guard(&section_);
    auto found = map_.find(std::string_view(key));
    if (found == map_.end()) return false;
    value = found->second.value;
    return true;
  }

  // Points `storedKey` at the map's own copy of `key`; false when there is none.
  bool LookupKey(const char* key, const char*& storedKey) {
    CCriticalSectionGuard guard(&section_);
    auto found = map_.find(std::string_view(key));
    if (found == map_.end()) return false;
    storedKey = found->first.c_str();
    return true;
  }

  // The value slot of `key`, created when missing; used after the section is left.
  Value& operator[](const char* key) {
    CCriticalSectionGuard guard(&section_);
    return SlotOf(key);
  }

  // Stores a value under `key`, replacing (never freeing) an earlier one.
  void SetAt(const char* key, Value value) {
    CCriticalSectionGuard guard(&section_);
    SlotOf(key) = std::move(value);
  }

  // Removes the entry of `key` (its value is not freed); false when there is none.
  bool RemoveKey(const char* key) {
    CCriticalSectionGuard guard(&section_);
    auto found = map_.find(std::string_view(key));
    if (found == map_.end()) return false;
    Unlink(*found);
    map_.erase(found);
    return true;
  }

  void RemoveAll() {
    CCriticalSectionGuard guard(&section_);
    map_.clear();
    first_ = nullptr;
    last_ = nullptr;
  }

  // Null when the map is empty, else the position before the first entry.
  POSITION GetStartPosition() {
    CCriticalSectionGuard guard(&section_);
    return map_.empty() ? nullptr : BeforeStart();
  }

  // The entry at `position` and the position after it (null after the last);
  // a null position throws std::invalid_argument.
  void GetNextAssoc(POSITION& position, std::string& key, Value& value) {
    CCriticalSectionGuard guard(&section_);
    if (position == nullptr) throw std::invalid_argument("GetNextAssoc: null position");
    Entry* entry = position == BeforeStart() ? first_ : reinterpret_cast<Entry*>(position);
    // Only a map emptied since the walk began leaves the start with no entry.
    if (entry == nullptr) throw std::invalid_argument("GetNextAssoc: stale position");
    key = entry->first;
    value = entry->second.value;
    position = reinterpret_cast<POSITION>(entry->second.next);
  }

  std::uint32_t GetHashTableSize() {
    CCriticalSectionGuard guard(&section_);
    return static_cast<std::uint32_t>(map_.bucket_count());
  }

  void InitHashTable(std::uint32_t size, bool allocateNow = true) {
    (void)allocateNow;
    CCriticalSectionGuard guard(&section_);
    map_.rehash(size);
  }

  void lock() ACQUIRE(section_) { section_.lock(); }
  void unlock() RELEASE(section_) { section_.unlock(); }

 protected:
  CCriticalSection section_;

 private:
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  // The value and the links of the order of adding. The table's nodes never move
  // (a rehash relinks its buckets only), so entries may point at each other.
  struct Slot;
  using Entry = std::pair<const std::string, Slot>;
  struct Slot {
    Value value{};
    Entry* previous = nullptr;
    Entry* next = nullptr;
  };
  using Map = std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>>;

  static POSITION BeforeStart() { return reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(-1)); }

  // The value slot of `key`; a new entry goes last in the order of adding.
  Value& SlotOf(const char* key) REQUIRES(section_) {
    auto [found, added] = map_.try_emplace(std::string(key));
    Entry& entry = *found;
    if (added) {
      entry.second.previous = last_;
      if (last_ != nullptr) {
        last_->second.next = &entry;
      } else {
        first_ = &entry;
      }
      last_ = &entry;
    }
    return entry.second.value;
  }

  void Unlink(Entry& entry) REQUIRES(section_) {
    Slot& slot = entry.second;
    (slot.previous != nullptr ? slot.previous->second.next : first_) = slot.next;
    (slot.next != nullptr ? slot.next->second.previous : last_) = slot.previous;
  }

  Map map_ GUARDED_BY(section_);
  Entry* first_ GUARDED_BY(section_) = nullptr;
  Entry* last_ GUARDED_BY(section_) = nullptr;
};
