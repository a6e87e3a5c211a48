/*
 * Runs one blocking receive on its own thread: Start opens the queue and moves it into the thread,
 * and Cancel wakes that thread's wait and joins it.
 */
#include "core/AsyncReceiver.h"

#include <cerrno>
#include <memory>

#include "platform/PosixQueue.h"

int AsyncReceiver::Start(const std::string& posixName, Completion completion) {
  if (thread_.joinable()) {
    if (pending_.load()) return EBUSY;
    thread_.join();  // the last receive is done
  }
  if (!cancel_.IsValid()) return EMFILE;
  auto queue = std::make_unique<PosixQueue>();
  const int error = queue->Open(posixName, PosixQueue::Access::Receive);
  if (error != 0) return error;
  // A wake left raised by an earlier Cancel would end the new wait at once.
  cancel_.Clear();
  // Set before the thread exists, so this true cannot overwrite the false of a fast receive.
  pending_.store(true);
  thread_ = std::thread([this, queue = std::move(queue), completion = std::move(completion)] {
    for (;;) {
      if (queue->WaitForMessage(-1, cancel_.Descriptor()) != 0) break;
      std::string bytes;
      unsigned priority = 0;
      const int received = queue->Receive(bytes, priority);
      if (received == EAGAIN) continue;  // another reader was first
      if (received != 0) break;
      completion(DecodeQueueMessage(bytes, priority));
      break;
    }
    pending_.store(false);
  });
  return 0;
}

void AsyncReceiver::Cancel() {
  if (!thread_.joinable()) return;
  cancel_.Raise();
  thread_.join();
  pending_.store(false);
}
