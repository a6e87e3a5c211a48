// CEventQueue: the log queue. Producers on any thread push finished lines and set
// the data event; the one writer thread waits for the data event or the stop event
// and takes every queued line at once, oldest first. A push is one atomic exchange,
// so producers never queue behind each other or behind the writer. The queue owns
// what it holds: Push takes an entry, TakeAll hands entries to the caller, the
// destructor frees what is left.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "foundation/LogQueueEntry.h"
#include "platform/Event.h"

class CEventQueue {
 public:
  CEventQueue() = default;
  ~CEventQueue();
  CEventQueue(const CEventQueue&) = delete;
  CEventQueue& operator=(const CEventQueue&) = delete;

  // Queues a line and sets the data event.
  void Push(std::unique_ptr<LogQueueEntry> entry);
  // Appends every queued line to `entries`, oldest first; the caller owns them.
  // Only one thread at a time may take.
  void TakeAll(std::vector<LogQueueEntry*>& entries);

  Event& DataEvent() { return data_; }
  Event& StopEvent() { return stop_; }

 private:
  // The newest entry; each links to the one pushed before it.
  std::atomic<LogQueueEntry*> newest_{nullptr};
  Event data_{Event::Mode::AutoReset};
  Event stop_{Event::Mode::AutoReset};
};
