#include "foundation/CEventQueue.h"

CEventQueue::~CEventQueue() {
  while (Pop()) {
  }
}

void CEventQueue::Push(std::unique_ptr<LogQueueEntry> entry) {
  queue_.Push(entry.release());
  data_.Set();
}

std::unique_ptr<LogQueueEntry> CEventQueue::Pop() {
  return std::unique_ptr<LogQueueEntry>(static_cast<LogQueueEntry*>(queue_.Pop()));
}
