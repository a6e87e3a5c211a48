// PosixQueue: one open descriptor of a POSIX message queue, closed when the object
// goes. Names are POSIX names as MapQueueName gives them. Every call returns 0 or
// the system's error number. Queues this class creates belong to the user alone
// (mode 0600) and have small fixed limits, so one account can hold every queue a
// site names within its queue-memory limit. Nothing blocks: descriptors are
// non-blocking, and WaitForMessage is the one way to wait. One object is used by one
// thread at a time.
#pragma once

#include <string>
#include <string_view>

class PosixQueue {
 public:
  // Receive and Look both read; Look is for callers that only count messages.
  enum class Access { Receive, Send, Look };

  static constexpr long kMaxMessages = 10;
  static constexpr long kMaxMessageSize = 2048;

  PosixQueue() = default;
  ~PosixQueue();
  PosixQueue(const PosixQueue&) = delete;
  PosixQueue& operator=(const PosixQueue&) = delete;

  // Opens an existing queue (ENOENT when there is none), closing any queue open before.
  int Open(const std::string& name, Access access);
  // Creates a queue and opens it; EEXIST when a queue of that name exists.
  int Create(const std::string& name, Access access);
  // Closes the open queue; EBADF when none is open. The descriptor is released
  // whatever the result, so it is never closed twice.
  int Close();
  bool IsOpen() const { return descriptor_ >= 0; }
  // The number of messages waiting; it takes none off the queue.
  int MessageCount(long& count) const;
  // Puts one message on the queue; EAGAIN when the queue is full.
  int Send(std::string_view message, unsigned priority = 0);
  // Takes the first message off the queue (highest priority, then oldest) into
  // `message`; EAGAIN when the queue is empty.
  int Receive(std::string& message, unsigned& priority);
  // The largest message the queue takes.
  int MessageSizeLimit(long& size) const;
  // Waits until a message is waiting, at most `timeoutMilliseconds` (-1: no limit),
  // without taking it; ETIMEDOUT when none came, ECANCELED when `wakeDescriptor`
  // (when not -1) became readable first. Another reader may take the message
  // before this caller does.
  int WaitForMessage(int timeoutMilliseconds, int wakeDescriptor = -1) const;

  // Removes a queue by name; open descriptors keep working until closed.
  static int Unlink(const std::string& name);

 private:
  int OpenWith(const std::string& name, Access access, bool create);

  int descriptor_ = -1;
};
