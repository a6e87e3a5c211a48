/*
 * Gives cursor-like reading over a queue that can only be read by taking messages off. Messages
 * taken are held in memory under rising positions; Find searches those first, then takes more.
 * Remove drops a held message for good, while Close sends the rest back to the queue.
 */
#include "core/QueueReader.h"

#include <cerrno>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// What is left of a wait that started at `start`; -1 stays no limit.
int Remaining(Clock::time_point start, int waitMilliseconds) {
  if (waitMilliseconds < 0) return -1;
  const auto spent =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  // With a limit of 500 and 200 spent, 300 is left; the result never drops below 0, since -1 would
  // mean no limit.
  return spent >= waitMilliseconds ? 0 : static_cast<int>(waitMilliseconds - spent);
}

}  // namespace

QueueReader::~QueueReader() {
  if (IsOpen()) Close();
}

int QueueReader::Open(const std::string& posixName) {
  if (IsOpen()) Close();
  const int error = queue_.Open(posixName, PosixQueue::Access::Receive);
  if (error != 0) return error;
  posixName_ = posixName;
  return 0;
}

int QueueReader::Close() {
  // Open and the destructor test IsOpen first, so only a direct call gets this.
  if (!IsOpen()) return EBADF;
  // Back in the order taken, so messages of one priority keep their order.
  for (const Held& held : held_) giveBack_.Send(held.bytes, held.message.priority);
  held_.clear();
  if (giveBack_.IsOpen()) giveBack_.Close();
  posixName_.clear();
  return queue_.Close();
}

int QueueReader::TakeOne() {
  if (held_.size() >= kHeldMessagesMax) return ENOBUFS;
  // Only what can be written back is taken.
  if (!giveBack_.IsOpen()) {
    // Opened on the first take and kept until Close; a failure here leaves the queue untouched.
    const int error = giveBack_.Open(posixName_, PosixQueue::Access::Send);
    if (error != 0) return error;
  }
  std::string bytes;
  unsigned priority = 0;
  const int error = queue_.Receive(bytes, priority);
  if (error != 0) return error;
  QueueMessage message = DecodeQueueMessage(bytes, priority);
  // The raw bytes are kept so that Close can return the message unchanged.
  held_.push_back(Held{next_++, std::move(message), std::move(bytes)});
  return 0;
}

QueueReader::Held* QueueReader::FirstAtOrAfter(Position position) {
  // Positions rise along held_, so the first hit is the lowest.
  for (Held& held : held_) {
    if (held.position >= position) return &held;
  }
  return nullptr;
}

// Copies the match out and leaves it held, so the caller must call Remove to consume it. Messages
// the filter refuses stay held too.
QueueReader::Outcome QueueReader::Find(Position& position, const Filter& filter,
                                       int waitMilliseconds, QueueMessage& message, int& error) {
  error = 0;
  if (!IsOpen()) {
    error = EBADF;
    return Outcome::Failed;
  }
  const Clock::time_point start = Clock::now();
  Position at = position;
  for (;;) {
    if (Held* held = FirstAtOrAfter(at)) {
      if (!filter || filter(held->message)) {
        position = held->position;
        message = held->message;
        return Outcome::Found;
      }
      at = After(held->position);
      continue;
    }
    const int taken = TakeOne();
    if (taken == 0) continue;
    if (taken != EAGAIN) {
      error = taken;
      return Outcome::Failed;
    }
    const int wait = Remaining(start, waitMilliseconds);
    // A wait of 0 still searches everything available before it gives up.
    if (wait == 0) return Outcome::TimedOut;
    // Another reader may get the message first; the loop then waits only for the time left.
    const int waited = queue_.WaitForMessage(wait);
    if (waited == ETIMEDOUT) return Outcome::TimedOut;
    if (waited != 0) {
      error = waited;
      return Outcome::Failed;
    }
  }
}

void QueueReader::Remove(Position position) {
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    if (it->position == position) {
      held_.erase(it);
      return;
    }
  }
}

// Takes nothing off the queue and applies no filter, so Found does not promise that Find will
// match.
QueueReader::Outcome QueueReader::Look(Position position, int waitMilliseconds, int& error) {
  error = 0;
  if (!IsOpen()) {
    error = EBADF;
    return Outcome::Failed;
  }
  if (FirstAtOrAfter(position) != nullptr) return Outcome::Found;
  const Clock::time_point start = Clock::now();
  for (;;) {
    long count = 0;
    error = queue_.MessageCount(count);
    if (error != 0) return Outcome::Failed;
    if (count > 0) return Outcome::Found;
    const int wait = Remaining(start, waitMilliseconds);
    if (wait == 0) return Outcome::TimedOut;
    const int waited = queue_.WaitForMessage(wait);
    if (waited == ETIMEDOUT) return Outcome::TimedOut;
    if (waited != 0) {
      error = waited;
      return Outcome::Failed;
    }
  }
}
