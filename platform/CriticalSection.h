// CCriticalSection: the re-entrant lock of the gateway. A thread that holds it may
// take it again (every take is matched by one release), which several operations
// rely on. Any thread may use it; it meets BasicLockable, so std::lock_guard works.
#pragma once

#include <mutex>

#include "platform/ThreadAnnotations.h"

class CAPABILITY("mutex") CCriticalSection {
 public:
  CCriticalSection() = default;
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;

  // Blocks until this thread holds the section (at once when it holds it already).
  void lock() ACQUIRE() { mutex_.lock(); }
  // Releases one take of the section.
  void unlock() RELEASE() { mutex_.unlock(); }
  // Takes the section when that is possible without waiting.
  bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  std::recursive_mutex mutex_;
};
