// AsyncReceiver: one asynchronous receive of a POSIX queue. Its thread opens the
// queue on a descriptor of its own, waits without a time limit for the next
// message, takes it and hands it to the completion routine, then ends. Cancel wakes
// and joins the thread; a message already taken is handed over before it ends. The
// owner starts and cancels from one thread; the completion runs on the receive's
// thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "core/QueueEnvelope.h"
#include "platform/WakeFd.h"

class AsyncReceiver {
 public:
  using Completion = std::function<void(const QueueMessage&)>;

  AsyncReceiver() = default;
  ~AsyncReceiver() { Cancel(); }
  AsyncReceiver(const AsyncReceiver&) = delete;
  AsyncReceiver& operator=(const AsyncReceiver&) = delete;

  // Starts the receive; 0, or the system's error number when the queue cannot be
  // opened or a receive is already running.
  int Start(const std::string& posixName, Completion completion);
  // Ends a running receive and waits for its thread.
  void Cancel();
  // Whether the receive still waits for its message.
  bool IsPending() const { return pending_.load(); }

 private:
  WakeFd cancel_;
  std::atomic<bool> pending_{false};
  std::thread thread_;
};
