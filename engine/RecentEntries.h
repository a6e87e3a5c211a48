// RecentEntries: the latest entries of a record that would otherwise grow for as
// long as the engine runs (its journal of calls, its deliveries). Once full, each
// new entry takes the place of the oldest, so a long demo or benchmark run keeps a
// fixed amount. Not locked: its owner guards it.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

template <class Entry>
class RecentEntries {
 public:
  explicit RecentEntries(std::size_t capacity) : capacity_(capacity) {}

  void Add(Entry entry) {
    if (capacity_ == 0) return;
    if (entries_.size() < capacity_) {
      entries_.push_back(std::move(entry));
      return;
    }
    entries_[oldest_] = std::move(entry);
    oldest_ = (oldest_ + 1) % capacity_;
  }

  // The entries kept, oldest first.
  std::vector<Entry> Copy() const {
    std::vector<Entry> copy;
    copy.reserve(entries_.size());
    const auto oldest = entries_.begin() + static_cast<std::ptrdiff_t>(oldest_);
    copy.insert(copy.end(), oldest, entries_.end());
    copy.insert(copy.end(), entries_.begin(), oldest);
    return copy;
  }

  void Clear() {
    entries_.clear();
    oldest_ = 0;
  }

 private:
  std::size_t capacity_;
  std::vector<Entry> entries_;
  std::size_t oldest_ = 0;  // where the next entry goes once full
};
