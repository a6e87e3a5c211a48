#include "engine/EngineEventQueue.h"

EngineEventQueue::EngineEventQueue() {
  thread_ = std::thread([this] { Run(); });
  threadId_ = thread_.get_id();
}

EngineEventQueue::~EngineEventQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    tasks_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void EngineEventQueue::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

bool EngineEventQueue::WaitUntilIdle(std::chrono::milliseconds timeout) {
  if (OnEventThread()) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return tasks_.empty() && !busy_; });
}

void EngineEventQueue::DiscardPending() {
  std::lock_guard<std::mutex> lock(mutex_);
  tasks_.clear();
  if (!busy_) idle_.notify_all();
}

void EngineEventQueue::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (stopping_) return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    busy_ = true;
    lock.unlock();
    try {
      task();
    } catch (...) {
      // A callback that throws must not end the engine's event thread.
    }
    task = nullptr;
    lock.lock();
    busy_ = false;
    if (tasks_.empty()) idle_.notify_all();
  }
}
