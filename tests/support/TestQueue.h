// TestQueue: a private-queue name of its own for one test (the process id and a
// counter keep parallel tests apart), and the removal of that queue afterwards.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/PosixQueue.h"

class TestQueue {
 public:
  explicit TestQueue(std::string_view tag) {
    static std::atomic<int> counter{0};
    name_ = "tarven_" + std::string(tag) + "_" + std::to_string(getpid()) + "_" +
            std::to_string(counter.fetch_add(1));
    PosixQueue::Unlink(PosixName());
  }
  ~TestQueue() { PosixQueue::Unlink(PosixName()); }
  TestQueue(const TestQueue&) = delete;
  TestQueue& operator=(const TestQueue&) = delete;

  // The lower-case queue name, e.g. "tarven_tag_123_0".
  const std::string& Name() const { return name_; }
  // ".\private$\<name>", the local path name.
  std::string PathName() const { return ".\\private$\\" + name_; }
  // The POSIX queue the path name maps to.
  std::string PosixName() const { return "/private$." + name_; }
  // The messages waiting in the queue, or -1 when it cannot be opened.
  long MessagesIn() const {
    PosixQueue queue;
    long count = -1;
    if (queue.Open(PosixName(), PosixQueue::Access::Look) != 0) return -1;
    queue.MessageCount(count);
    return count;
  }

 private:
  std::string name_;
};
