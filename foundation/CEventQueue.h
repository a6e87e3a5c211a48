// CEventQueue: the log queue. Producers on any thread push finished lines and set
// the data event; the one writer thread waits for the data event or the stop event
// and takes the queued lines oldest first, as many at a time as it asks for. A push is
// one atomic exchange and one link, so producers never queue behind each other or
// behind the writer, and the writer takes lines in posting order with no lock and no
// reversal. The queue owns what it holds: Push takes an entry, Take hands entries to
// the caller, the destructor frees what is left.
#pragma once

#include <atomic>
#include <cstddef>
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

  // Queues a line and sets the data event; any thread.
  void Push(std::unique_ptr<LogQueueEntry> entry);
  // Appends up to `most` queued lines to `entries`, oldest first, and returns how many;
  // the caller owns them. A push still linking in ends the take before it: its data
  // event follows. Only one thread at a time may take.
  std::size_t Take(std::vector<LogQueueEntry*>& entries, std::size_t most);

  Event& DataEvent() { return data_; }
  Event& StopEvent() { return stop_; }

 private:
  void Link(LogQueueEntry* entry);
  LogQueueEntry* TakeOne();

  // The newest entry (the placeholder when the queue was emptied); producers swap
  // themselves in here and then link the one before to themselves.
  std::atomic<LogQueueEntry*> newest_{&placeholder_};
  // The entry before the oldest line, or the oldest itself; the taker's own.
  LogQueueEntry* oldest_ = &placeholder_;
  // Stands in the chain when the taker has taken every line, so the chain is never
  // empty and the last line can be taken while producers link behind it.
  LogQueueEntry placeholder_;
  Event data_{Event::Mode::AutoReset};
  Event stop_{Event::Mode::AutoReset};
};
