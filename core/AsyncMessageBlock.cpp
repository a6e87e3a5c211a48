/*
 * Flattens a queue message into one contiguous byte vector, a fixed header followed directly by
 * the body.
 */
#include "core/AsyncMessageBlock.h"

#include <cstring>

#include "foundation/BoundedText.h"

std::vector<std::uint8_t> PackAsyncMessageBlock(const QueueMessage& message) {
  AsyncMessageBlockHeader header{};
  header.priority = message.priority;
  std::memcpy(&header.messageIdTail, message.messageId + kQueueIdLength - 4, 4);
  header.applicationValue = message.applicationValue;
  CopyBoundedText(header.responseQueue, sizeof header.responseQueue, message.responseQueue);
  CopyBoundedText(header.label, sizeof header.label, message.label);
  // Measured on the filled field, so it counts what the block holds even if the message's label
  // was longer.
  header.labelLength = static_cast<std::uint32_t>(std::strlen(header.label));
  header.bodySize = static_cast<std::uint32_t>(message.body.size());

  std::vector<std::uint8_t> block(sizeof header + message.body.size(), 0);
  std::memcpy(block.data(), &header, sizeof header);
  // With an empty body the block is the 371-byte header alone.
  if (!message.body.empty()) {
    std::memcpy(block.data() + sizeof header, message.body.data(), message.body.size());
  }
  return block;
}
