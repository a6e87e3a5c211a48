/*
 * Packs a QueueMessage into one string of bytes and unpacks it again. Encoding writes the fixed
 * header, then the three texts and the body with no separators, so the lengths in the header are
 * the only way to find where each part ends. Decoding checks those lengths against the size
 * received before it cuts anything. Priority is not in the bytes and is passed in beside them.
 */
#include "core/QueueEnvelope.h"

#include <cstring>

namespace {

// These limits also keep the narrowing casts in EncodeQueueMessage lossless: 250 and 99 fit 16
// bits, and the body fits 32.
bool Fits(const QueueMessage& message) {
  return message.label.size() <= kQueueLabelMaxLength &&
         message.responseQueue.size() <= kQueueFormatNameMaxLength &&
         message.adminQueue.size() <= kQueueFormatNameMaxLength &&
         message.body.size() <= UINT32_MAX;
}

}  // namespace

std::optional<std::string> EncodeQueueMessage(const QueueMessage& message) {
  if (!Fits(message)) return std::nullopt;
  QueueEnvelopeHeader header{};
  std::memcpy(header.magic, kQueueEnvelopeMagic, sizeof header.magic);
  header.headerSize = sizeof header;
  header.messageClass = message.messageClass;
  header.applicationValue = message.applicationValue;
  header.sentTime = message.sentTime;
  std::memcpy(header.messageId, message.messageId, kQueueIdLength);
  std::memcpy(header.correlationId, message.correlationId, kQueueIdLength);
  header.acknowledgeLevel = message.acknowledgeLevel;
  header.recoverable = message.recoverable ? 1 : 0;
  header.timeToReachQueue = message.timeToReachQueue;
  header.timeToBeReceived = message.timeToBeReceived;
  header.labelLength = static_cast<std::uint16_t>(message.label.size());
  header.responseQueueLength = static_cast<std::uint16_t>(message.responseQueue.size());
  header.adminQueueLength = static_cast<std::uint16_t>(message.adminQueue.size());
  header.bodyLength = static_cast<std::uint32_t>(message.body.size());

  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  // DecodeQueueMessage cuts the parts in this same order; change both together.
  bytes += message.label;
  bytes += message.responseQueue;
  bytes += message.adminQueue;
  bytes += message.body;
  return bytes;
}

QueueMessage DecodeQueueMessage(std::string_view bytes, unsigned priority) {
  QueueMessage message;
  message.priority = priority;
  QueueEnvelopeHeader header{};
  // The size is tested first, so a short message is never read past its end.
  const bool whole = bytes.size() >= sizeof header &&
                     std::memcmp(bytes.data(), kQueueEnvelopeMagic, sizeof header.magic) == 0;
  if (whole) std::memcpy(&header, bytes.data(), sizeof header);
  // Without a whole header these lengths are still zero.
  const std::size_t texts = std::size_t{header.labelLength} + header.responseQueueLength +
                            header.adminQueueLength;
  // The sum must match exactly: a 5-character label and a 10-byte body need 76 + 5 + 10 = 91
  // bytes.
  if (!whole || header.headerSize != sizeof header ||
      bytes.size() != sizeof header + texts + header.bodyLength ||
      header.labelLength > kQueueLabelMaxLength ||
      header.responseQueueLength > kQueueFormatNameMaxLength ||
      header.adminQueueLength > kQueueFormatNameMaxLength) {
    // The other fields keep their defaults, so a foreign message reads as class normal.
    message.body = std::string(bytes);
    return message;
  }
  message.messageClass = header.messageClass;
  message.applicationValue = header.applicationValue;
  message.sentTime = header.sentTime;
  std::memcpy(message.messageId, header.messageId, kQueueIdLength);
  std::memcpy(message.correlationId, header.correlationId, kQueueIdLength);
  message.acknowledgeLevel = header.acknowledgeLevel;
  message.recoverable = header.recoverable != 0;
  message.timeToReachQueue = header.timeToReachQueue;
  message.timeToBeReceived = header.timeToBeReceived;
  std::string_view rest = bytes.substr(sizeof header);
  // Copies the next part and moves past it; the size check above ensures that enough bytes remain.
  auto take = [&rest](std::size_t length) {
    std::string text(rest.substr(0, length));
    rest.remove_prefix(length);
    return text;
  };
  message.label = take(header.labelLength);
  message.responseQueue = take(header.responseQueueLength);
  message.adminQueue = take(header.adminQueueLength);
  message.body = take(header.bodyLength);
  return message;
}
