#include "foundation/CLockedQueue.h"

void CLockedQueue::Push(void* payload) {
  std::lock_guard lock(mutex_);
  payloads_.push_back(payload);
}

void* CLockedQueue::Pop() {
  void* payload = nullptr;
  TryPop(payload);
  return payload;
}

bool CLockedQueue::TryPop(void*& payload) {
  std::lock_guard lock(mutex_);
  if (payloads_.empty()) return false;
  payload = payloads_.front();
  payloads_.pop_front();
  return true;
}

bool CLockedQueue::IsEmpty() {
  std::lock_guard lock(mutex_);
  return payloads_.empty();
}
