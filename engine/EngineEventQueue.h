// EngineEventQueue: the stand-in engine's event thread. Tasks run one at a time,
// in posting order, on the queue's own thread, so no callback ever runs inside a
// gateway call. Post, WaitUntilIdle and DiscardPending may be called from any
// thread; the destructor drops what is pending and joins the thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class EngineEventQueue {
 public:
  EngineEventQueue();
  ~EngineEventQueue();
  EngineEventQueue(const EngineEventQueue&) = delete;
  EngineEventQueue& operator=(const EngineEventQueue&) = delete;

  void Post(std::function<void()> task);
  // True once nothing is pending or running; false on time-out, or when called on
  // the event thread itself (it cannot wait for its own task).
  bool WaitUntilIdle(std::chrono::milliseconds timeout);
  // Drops the tasks not yet started; the one running finishes.
  void DiscardPending();
  std::thread::id ThreadId() const { return threadId_; }
  bool OnEventThread() const { return std::this_thread::get_id() == threadId_; }

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;  // guarded by mutex_
  bool busy_ = false;                        // guarded by mutex_
  bool stopping_ = false;                    // guarded by mutex_
  std::thread thread_;
  std::thread::id threadId_;
};
