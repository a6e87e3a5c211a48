#include "foundation/CEventQueue.h"

CEventQueue::~CEventQueue() {
  while (LogQueueEntry* entry = TakeOne()) std::unique_ptr<LogQueueEntry> owned(entry);
}

void CEventQueue::Push(std::unique_ptr<LogQueueEntry> entry) {
  Link(entry.release());  // owned by the queue until taken
  data_.Set();
}

// The link is stored sequentially consistent: the writer clears the data event and then
// looks for a link, a producer links and then looks at the event, so one of the two
// always sees the other and no line waits for a later push.
void CEventQueue::Link(LogQueueEntry* entry) {
  entry->next.store(nullptr, std::memory_order_relaxed);
  LogQueueEntry* before = newest_.exchange(entry, std::memory_order_acq_rel);
  before->next.store(entry, std::memory_order_seq_cst);
}

LogQueueEntry* CEventQueue::TakeOne() {
  LogQueueEntry* oldest = oldest_;
  LogQueueEntry* next = oldest->next.load(std::memory_order_seq_cst);
  if (oldest == &placeholder_) {
    if (next == nullptr) return nullptr;
    oldest_ = oldest = next;
    next = next->next.load(std::memory_order_seq_cst);
  }
  if (next != nullptr) {
    oldest_ = next;
    return oldest;
  }
  // `oldest` is the last linked line. When it is not the newest, a push is between
  // its swap and its link: leave the rest for the wake-up that push brings.
  if (oldest != newest_.load(std::memory_order_acquire)) return nullptr;
  Link(&placeholder_);
  next = oldest->next.load(std::memory_order_seq_cst);
  if (next == nullptr) return nullptr;
  oldest_ = next;
  return oldest;
}

std::size_t CEventQueue::Take(std::vector<LogQueueEntry*>& entries, std::size_t most) {
  std::size_t taken = 0;
  for (; taken < most; ++taken) {
    LogQueueEntry* entry = TakeOne();
    if (entry == nullptr) break;
    entries.push_back(entry);
  }
  return taken;
}
