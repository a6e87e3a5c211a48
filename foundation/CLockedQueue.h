// CLockedQueue: a first-in first-out queue of untyped pointers that any thread may
// push to and pop from. It never owns what the pointers point to.
#pragma once

#include <deque>
#include <mutex>

#include "platform/ThreadAnnotations.h"

class CLockedQueue {
 public:
  // Appends a payload.
  void Push(void* payload) EXCLUDES(mutex_);
  // Removes and returns the oldest payload; null when the queue is empty.
  void* Pop() EXCLUDES(mutex_);
  // Removes the oldest payload into `payload`; false when the queue is empty.
  bool TryPop(void*& payload) EXCLUDES(mutex_);
  bool IsEmpty() EXCLUDES(mutex_);

 private:
  std::mutex mutex_;
  std::deque<void*> payloads_ GUARDED_BY(mutex_);
};
