#include "foundation/CEventQueue.h"

#include <algorithm>

CEventQueue::~CEventQueue() {
  std::vector<LogQueueEntry*> left;
  TakeAll(left);
  for (LogQueueEntry* entry : left) std::unique_ptr<LogQueueEntry> owned(entry);
}

void CEventQueue::Push(std::unique_ptr<LogQueueEntry> entry) {
  LogQueueEntry* node = entry.release();  // owned by the queue until taken
  node->next = newest_.load(std::memory_order_relaxed);
  while (!newest_.compare_exchange_weak(node->next, node, std::memory_order_release,
                                        std::memory_order_relaxed)) {
  }
  data_.Set();
}

void CEventQueue::TakeAll(std::vector<LogQueueEntry*>& entries) {
  LogQueueEntry* node = newest_.exchange(nullptr, std::memory_order_acquire);
  const size_t first = entries.size();
  for (; node != nullptr; node = node->next) entries.push_back(node);
  std::reverse(entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end());
}
