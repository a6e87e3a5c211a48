// AsyncMessageBlock: the packed block a finished asynchronous receive posts to its
// notify window: this header, zero-filled, then the body. The block travels with
// the posted message, which owns it. Plain data: safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/QueueEnvelope.h"

#pragma pack(push, 1)
struct AsyncMessageBlockHeader {
  std::uint32_t priority;
  std::uint32_t messageIdTail;         // the last four bytes of the message id
  std::uint32_t applicationValue;
  char responseQueue[kQueueFormatNameMaxLength + 1];
  char label[kQueueLabelMaxLength + 1];
  std::uint32_t labelLength;           // characters, without the zero
  std::uint32_t bodySize;
};
#pragma pack(pop)

static_assert(sizeof(AsyncMessageBlockHeader) == 371);
static_assert(offsetof(AsyncMessageBlockHeader, responseQueue) == 12);
static_assert(offsetof(AsyncMessageBlockHeader, label) == 112);
static_assert(offsetof(AsyncMessageBlockHeader, labelLength) == 363);
static_assert(offsetof(AsyncMessageBlockHeader, bodySize) == 367);

// The block of one message.
std::vector<std::uint8_t> PackAsyncMessageBlock(const QueueMessage& message);
