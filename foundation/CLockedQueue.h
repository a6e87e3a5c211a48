// CLockedQueue: a first-in first-out queue of untyped pointers that any thread may
// push to and pop from. The queue never owns what its pointers point to: payloads
// still queued when it goes are left to their owners. Its lock is re-entrant, so a
// pop may run inside another operation of the same thread on the same queue.
#pragma once

#include <deque>

#include "platform/CriticalSection.h"
#include "platform/ThreadAnnotations.h"

class CLockedQueue {
 public:
  CLockedQueue() = default;
  CLockedQueue(const CLockedQueue&) = delete;
  CLockedQueue& operator=(const CLockedQueue&) = delete;

  // Appends a payload (null too) behind the others.
  void Push(void* payload);
  // Removes and returns the oldest payload; null when the queue is empty.
  void* Pop();
  // Removes the oldest payload into `payload`; false, leaving it, when empty.
  bool TryPop(void*& payload);

 private:
  CCriticalSection m_csQueue;
  std::deque<void*> m_cPayloads GUARDED_BY(m_csQueue);
};
