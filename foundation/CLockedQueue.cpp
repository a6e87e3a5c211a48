/*
 * Serves pushes and pops under one lock, which Pop holds while TryPop takes it again.
 */
#include "foundation/CLockedQueue.h"

#include <mutex>

void CLockedQueue::Push(void* payload) {
  std::lock_guard lock(m_csQueue);
  m_cPayloads.push_back(payload);
}

void* CLockedQueue::Pop() {
  std::lock_guard lock(m_csQueue);
  void* payload = nullptr;
  // Null means an empty queue or a queued null; TryPop tells them apart.
  return TryPop(payload) ? payload : nullptr;
}

bool CLockedQueue::TryPop(void*& payload) {
  std::lock_guard lock(m_csQueue);
  if (m_cPayloads.empty()) return false;
  payload = m_cPayloads.front();
  m_cPayloads.pop_front();
  return true;
}
