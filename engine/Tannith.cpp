/*
 * Wraps one POSIX queue in a C handle: opening checks and maps the path before anything is
 * allocated, and each receive call turns the queue's current message count into a status code.
 */
#include "engine/Tannith.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/PosixQueue.h"
#include "platform/QueueName.h"

struct TannithQueue {
  PosixQueue queue;
};

extern "C" TannithQueue* InitializeIPC(const char* queuePath, int32_t, int32_t, int32_t) {
  if (queuePath == nullptr) return nullptr;
  // Scanning stops at 257 characters, enough to tell a 256-character path, which passes, from a
  // longer one, which is refused.
  const std::size_t length = strnlen(queuePath, TANNITH_QUEUE_PATH_MAX + 1);
  if (length > TANNITH_QUEUE_PATH_MAX) return nullptr;
  const std::optional<std::string> name =
      MapQueueName(std::string_view(queuePath, length), TANNITH_QUEUE_PATH_MAX);
  if (!name) return nullptr;
  // The handle crosses the C boundary; CloseIPC is its owner's way to release it.
  auto handle = std::make_unique<TannithQueue>();
  // On failure the unique_ptr still owns the handle and frees it.
  if (handle->queue.Open(*name, PosixQueue::Access::Look) != 0) return nullptr;
  return handle.release();
}

extern "C" int32_t RecvIPCData(TannithQueue* queue, char*, uint32_t* dataLength, char*,
                               uint32_t* labelLength, int32_t) {
  // Zeroed before the handle check, so a failed call reports no stale lengths either.
  if (dataLength != nullptr) *dataLength = 0;
  if (labelLength != nullptr) *labelLength = 0;
  if (queue == nullptr) return TANNITH_RECEIVE_FAILED;
  long count = 0;
  if (queue->queue.MessageCount(count) != 0) return TANNITH_RECEIVE_FAILED;
  return count > 0 ? TANNITH_MESSAGE_WAITING : TANNITH_NO_MESSAGE;
}

extern "C" void CloseIPC(TannithQueue* queue) {
  // Takes back the ownership InitializeIPC released; the handle is deleted on return.
  std::unique_ptr<TannithQueue> owned(queue);
}
