// EngineEventQueue: the stand-in engine's event thread. Events are delivered one at
// a time, in posting order, on the queue's own thread, so no callback ever runs
// inside a gateway call. Post, WaitUntilIdle and DiscardPending may be called from
// any thread; the destructor drops what is pending and joins the thread.
//
// Posting takes no lock: producers push into a lock-free queue, and the event
// thread is woken only when it sleeps. Only a thread waiting in WaitUntilIdle takes
// a lock, and the event thread takes it only while someone waits.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/EngineEvent.h"
#include "engine/MpscQueue.h"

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
  // An event and the discard count when it was posted: a later discard drops it.
  struct Pending {
    EngineEvent event;
    std::uint64_t discards = 0;
  };

  void Run();
  void Handle(Pending& pending);
  void NotifyIdle();

  const std::function<void(EngineEvent&)> deliver_;
  MpscQueue<Pending> queue_;
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> discards_{0};
  // Threads in WaitUntilIdle; the event thread tells them once the queue is empty.
  std::atomic<int> waiters_{0};
  std::mutex idleMutex_;
  std::condition_variable idle_;
  std::thread thread_;
  std::thread::id threadId_;
};
