// CEventQueue: the log queue. Producers push finished lines and set the data event;
// the writer thread waits for the data event or the stop event. It owns the entries
// it holds: Push takes them, Pop hands them back, the destructor frees what is left.
#pragma once

#include <memory>

#include "foundation/CLockedQueue.h"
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
  // The oldest line, or null when none is queued.
  std::unique_ptr<LogQueueEntry> Pop();

  Event& DataEvent() { return data_; }
  Event& StopEvent() { return stop_; }

 private:
  CLockedQueue queue_;  // holds LogQueueEntry pointers owned by this queue
  Event data_{Event::Mode::AutoReset};
  Event stop_{Event::Mode::AutoReset};
};
