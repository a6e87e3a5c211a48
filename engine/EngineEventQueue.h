// EngineEventQueue: the stand-in engine's event thread. Events are delivered one at
// a time, in posting order, on the queue's own thread, so no callback ever runs
// inside a gateway call. Post, WaitUntilIdle and DiscardPending may be called from
// any thread; the destructor drops what is pending and joins the thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/EngineEvent.h"

class EngineEventQueue {
 public:
  // `deliver` runs on the event thread for each event; what it throws is dropped.
  explicit EngineEventQueue(std::function<void(EngineEvent&)> deliver);
  ~EngineEventQueue();
  EngineEventQueue(const EngineEventQueue&) = delete;
  EngineEventQueue& operator=(const EngineEventQueue&) = delete;

  void Post(EngineEvent event);
  // True once nothing is pending or running; false on time-out, or when called on
  // the event thread itself (it cannot wait for its own event).
  bool WaitUntilIdle(std::chrono::milliseconds timeout);
  // Drops the events not yet started; the one running finishes.
  void DiscardPending();
  std::thread::id ThreadId() const { return threadId_; }
  bool OnEventThread() const { return std::this_thread::get_id() == threadId_; }

 private:
  void Run();

  const std::function<void(EngineEvent&)> deliver_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  // The event thread takes the whole vector at once; the two vectors swap, so
  // their storage is reused and a post allocates nothing once they have grown.
  std::vector<EngineEvent> pending_;  // guarded by mutex_
  bool busy_ = false;                 // guarded by mutex_
  bool stopping_ = false;             // guarded by mutex_
  // Bumped (under mutex_) by each discard: the batch in hand stops at the next event.
  std::atomic<std::uint64_t> discards_{0};
  std::thread thread_;
  std::thread::id threadId_;
};
