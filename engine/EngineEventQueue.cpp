#include "engine/EngineEventQueue.h"

#include <pthread.h>

#include <utility>

EngineEventQueue::EngineEventQueue(std::function<void(EngineEvent&)> deliver)
    : deliver_(std::move(deliver)) {
  thread_ = std::thread([this] { Run(); });
  threadId_ = thread_.get_id();
}

EngineEventQueue::~EngineEventQueue() {
  stopping_.store(true);
  discards_.fetch_add(1);
  queue_.Wake();
  thread_.join();
  // What is still queued is freed with queue_, undelivered.
}

void EngineEventQueue::Post(EngineEvent event) {
  if (stopping_.load(std::memory_order_relaxed)) return;
  queue_.Push(Pending{std::move(event), discards_.load(std::memory_order_acquire)});
}

bool EngineEventQueue::WaitUntilIdle(std::chrono::milliseconds timeout) {
  if (OnEventThread()) return false;
  waiters_.fetch_add(1);
  bool idle = false;
  {
    std::unique_lock<std::mutex> lock(idleMutex_);
    idle = idle_.wait_for(lock, timeout, [this] { return queue_.Empty(); });
  }
  waiters_.fetch_sub(1);
  return idle;
}

void EngineEventQueue::DiscardPending() { discards_.fetch_add(1); }

void EngineEventQueue::Handle(Pending& pending) {
  // Dropped when a discard (or the end) came after it was posted.
  if (pending.discards != discards_.load(std::memory_order_acquire)) return;
  try {
    deliver_(pending.event);
  } catch (...) {
    // A callback that throws must not end the engine's event thread.
  }
}

void EngineEventQueue::NotifyIdle() {
  // Taken only while someone waits, so that its look and its wait are not split.
  std::lock_guard<std::mutex> lock(idleMutex_);
  idle_.notify_all();
}

void EngineEventQueue::Run() {
  pthread_setname_np(pthread_self(), "engine-events");
  for (;;) {
    if (queue_.TakeOne([this](Pending& pending) { Handle(pending); }) && !queue_.Drained()) {
      continue;
    }
    // Once nothing is left: whoever waits sees the queue's head or is told. The look at
    // the waiters is a read-modify-write, so it releases the head's store to a waiter
    // whose count comes after it and sees the count of one that came before (a fence
    // would do the same, but the thread sanitizer cannot follow fences).
    if (waiters_.fetch_add(0, std::memory_order_acq_rel) != 0 && queue_.Empty()) NotifyIdle();
    if (!queue_.Drained()) continue;
    if (stopping_.load()) return;
    queue_.WaitForItems();
  }
}
