/*
 * Keeps used entries in two levels: a shared pool under a mutex and a stash per thread that needs
 * no lock. Take refills the stash from the pool and allocates only when both are empty; Give
 * returns entries to the pool alone.
 */
#include "foundation/LogEntryPool.h"

#include <mutex>
#include <vector>

namespace {
constexpr size_t kRefill = 64;          // entries a producer takes from the pool at once
constexpr size_t kMaxPooled = 16384;    // what a burst may leave behind, about 8 MiB

using Entries = std::vector<std::unique_ptr<LogQueueEntry>>;

std::mutex& PoolMutex() {
  static std::mutex mutex;
  return mutex;
}
Entries& Pool() {
  static Entries pool;
  return pool;
}
}  // namespace

std::unique_ptr<LogQueueEntry> LogEntryPool::Take() {
  thread_local Entries stash;
  if (stash.empty()) {
    std::lock_guard lock(PoolMutex());
    Entries& pool = Pool();
    for (size_t i = 0; i < kRefill && !pool.empty(); ++i) {
      stash.push_back(std::move(pool.back()));
      pool.pop_back();
    }
  }
  if (stash.empty()) return std::make_unique<LogQueueEntry>();
  std::unique_ptr<LogQueueEntry> entry = std::move(stash.back());
  stash.pop_back();
  return entry;
}

void LogEntryPool::Give(std::vector<LogQueueEntry*>& entries) {
  // Declared outside the locked block so that surplus entries are freed after the mutex is
  // released. With 16380 pooled, a batch of 10 adds 4 and frees 6.
  Entries surplus;
  {
    std::lock_guard lock(PoolMutex());
    Entries& pool = Pool();
    for (LogQueueEntry* given : entries) {
      std::unique_ptr<LogQueueEntry> entry(given);
      if (pool.size() < kMaxPooled) {
        pool.push_back(std::move(entry));
      } else {
        surplus.push_back(std::move(entry));
      }
    }
  }
  entries.clear();
}
