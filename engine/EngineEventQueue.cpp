#include "engine/EngineEventQueue.h"

#include <utility>

EngineEventQueue::EngineEventQueue(std::function<void(EngineEvent&)> deliver)
    : deliver_(std::move(deliver)) {
  thread_ = std::thread([this] { Run(); });
  threadId_ = thread_.get_id();
}

EngineEventQueue::~EngineEventQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    pending_.clear();
    discards_.fetch_add(1);
  }
  wake_.notify_all();
  thread_.join();
}

void EngineEventQueue::Post(EngineEvent event) {
  bool wasEmpty = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    wasEmpty = pending_.empty();
    pending_.push_back(std::move(event));
  }
  // The event thread waits only on an empty queue.
  if (wasEmpty) wake_.notify_one();
}

bool EngineEventQueue::WaitUntilIdle(std::chrono::milliseconds timeout) {
  if (OnEventThread()) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return pending_.empty() && !busy_; });
}

void EngineEventQueue::DiscardPending() {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.clear();
  discards_.fetch_add(1);
  if (!busy_) idle_.notify_all();
}

void EngineEventQueue::Run() {
  std::vector<EngineEvent> batch;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
    if (stopping_) return;
    // One lock for the whole batch, not one per event.
    batch.swap(pending_);
    const std::uint64_t discards = discards_.load();
    busy_ = true;
    lock.unlock();
    for (EngineEvent& event : batch) {
      // A discard since the batch was taken drops the events not yet started.
      if (discards_.load() != discards) break;
      try {
        deliver_(event);
      } catch (...) {
        // A callback that throws must not end the engine's event thread.
      }
    }
    batch.clear();
    lock.lock();
    busy_ = false;
    if (pending_.empty()) idle_.notify_all();
  }
}
