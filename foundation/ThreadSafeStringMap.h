// ThreadSafeStringMap: a string-keyed map shared between threads, the common body
// of CThreadSafeHash and its siblings. Each operation holds the map's re-entrant
// section for exactly one step; a caller that needs a whole walk to be atomic holds
// lock() around it. The map keeps its own copy of each key and never owns values.
// A position stays valid only while no other thread removes its entry.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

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
    value = found->second;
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
    return map_[std::string(key)];
  }

  // Stores a value under `key`, replacing (never freeing) an earlier one.
  void SetAt(const char* key, Value value) {
    CCriticalSectionGuard guard(&section_);
    map_.insert_or_assign(std::string(key), std::move(value));
  }

  // Removes the entry of `key` (its value is not freed); false when there is none.
  bool RemoveKey(const char* key) {
    CCriticalSectionGuard guard(&section_);
    auto found = map_.find(std::string_view(key));
    if (found == map_.end()) return false;
    map_.erase(found);
    return true;
  }

  void RemoveAll() {
    CCriticalSectionGuard guard(&section_);
    map_.clear();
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
    auto entry = position == BeforeStart()
                     ? map_.begin()
                     : map_.find(std::string_view(reinterpret_cast<Entry*>(position)->first));
    if (entry == map_.end()) throw std::invalid_argument("GetNextAssoc: stale position");
    key = entry->first;
    value = entry->second;
    ++entry;
    position = entry == map_.end() ? nullptr : reinterpret_cast<POSITION>(&*entry);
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
  using Map = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;
  using Entry = typename Map::value_type;

  static POSITION BeforeStart() { return reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(-1)); }

  Map map_ GUARDED_BY(section_);
};
