// QueueReader: the receive side of one POSIX queue with MSMQ-style cursors. A
// POSIX queue can only hand out its first message, so a peek, or a walk past
// messages that do not match a filter, takes those messages off the kernel queue
// and holds them here, in the order taken; every cursor of this reader sees the
// held messages first, then the kernel queue. A receive hands a message out and
// drops it from the hold. Held messages go back to the kernel queue, each at its
// own priority, when the reader closes; a message is taken into the hold only when
// the reader can write it back. While held, a message is invisible to other
// readers of the queue, and one given back lines up behind messages of its
// priority that arrived meanwhile. Look never takes a message. One thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "core/QueueEnvelope.h"
#include "platform/PosixQueue.h"

class QueueReader {
 public:
  // A cursor: the position of the first held message at or after it. 0 is the
  // start; a message's position is its own sequence number.
  using Position = std::uint64_t;
  using Filter = std::function<bool(const QueueMessage&)>;

  // The most messages one reader holds.
  static constexpr std::size_t kHeldMessagesMax = 256;

  // What a walk ended with.
  enum class Outcome { Found, TimedOut, Failed };

  QueueReader() = default;
  ~QueueReader();
  QueueReader(const QueueReader&) = delete;
  QueueReader& operator=(const QueueReader&) = delete;

  // Opens the POSIX queue for receiving; 0 or the system's error number.
  int Open(const std::string& posixName);
  // Gives the held messages back and closes; EBADF when nothing is open.
  int Close();
  bool IsOpen() const { return queue_.IsOpen(); }
  const std::string& PosixName() const { return posixName_; }

  // Finds the first message at or after `position` that the filter takes (any
  // when the filter is empty), waiting up to `waitMilliseconds` (-1: no limit) for
  // more messages. On Found, `position` is the message's and `message` holds it.
  // On Failed, `error` holds the system's error number (ENOBUFS: the hold is full).
  Outcome Find(Position& position, const Filter& filter, int waitMilliseconds,
               QueueMessage& message, int& error);
  // Drops the held message at `position` (after a Find), as a receive does.
  void Remove(Position position);
  // Whether a message waits at or after `position`, held or in the kernel queue,
  // waiting up to `waitMilliseconds`; nothing is taken.
  Outcome Look(Position position, int waitMilliseconds, int& error);
  // The position just after `position`.
  static Position After(Position position) { return position + 1; }

  // The messages held and the messages still in the kernel queue.
  std::size_t HeldCount() const { return held_.size(); }
  int KernelCount(long& count) const { return queue_.MessageCount(count); }

 private:
  struct Held {
    Position position;
    QueueMessage message;
    std::string bytes;  // as taken, so a message goes back exactly as it came
  };

  // Takes the kernel queue's first message into the hold; EAGAIN when empty.
  int TakeOne();
  // The first held message at or after `position`, or null.
  Held* FirstAtOrAfter(Position position);

  PosixQueue queue_;
  PosixQueue giveBack_;  // the same queue, for writing held messages back
  std::string posixName_;
  std::deque<Held> held_;
  Position next_ = 1;
};
