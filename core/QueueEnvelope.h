// QueueEnvelope: what an MSMQ message carries and a POSIX message has no place for
// (class, label, correlation id, application value, sent time, the queues to answer
// and the delivery options), kept in a small header of our own at the front of the
// body. Every queue operation of CMSMQHandler writes and reads this one form; the
// priority travels as the POSIX priority. The header is byte-packed, little-endian,
// followed by the label, the response queue, the administration queue and the body.
// A message without the header (another program's) reads as a plain body. Pure
// functions: safe on any thread.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

static_assert(std::endian::native == std::endian::little, "envelopes are written little-endian");

// The message classes: a normal message and the acknowledgements.
inline constexpr std::uint16_t MQMSG_CLASS_NORMAL = 0x0000;
inline constexpr std::uint16_t MQMSG_CLASS_ACK_REACH_QUEUE = 0x0002;
inline constexpr std::uint16_t MQMSG_CLASS_ACK_RECEIVE = 0x4000;
inline constexpr std::uint16_t MQMSG_CLASS_NACK_RECEIVE_TIMEOUT = 0xC000;
inline constexpr std::uint16_t MQMSG_CLASS_NACK_RECEIVE_TIMEOUT_AT_SENDER = 0xC001;
inline constexpr std::uint16_t MQMSG_CLASS_NACK_RECEIVE_REJECTED = 0xC002;

inline constexpr std::size_t kQueueIdLength = 20;           // message and correlation ids
inline constexpr std::size_t kQueueLabelMaxLength = 250;     // characters of a label
inline constexpr std::size_t kQueueFormatNameMaxLength = 99; // characters of a queue's name

#pragma pack(push, 1)
struct QueueEnvelopeHeader {
  char magic[4];                     // "TQE1"
  std::uint16_t headerSize;          // sizeof(QueueEnvelopeHeader)
  std::uint16_t messageClass;        // MQMSG_CLASS_*
  std::uint32_t applicationValue;
  std::uint32_t sentTime;            // seconds since 1970, UTC
  std::uint8_t messageId[kQueueIdLength];
  std::uint8_t correlationId[kQueueIdLength];
  std::uint8_t acknowledgeLevel;     // asked of a queue manager; recorded only
  std::uint8_t recoverable;          // 1 when recoverable delivery was asked
  std::uint32_t timeToReachQueue;    // seconds, 0 when none; recorded only
  std::uint32_t timeToBeReceived;    // seconds, 0 when none; recorded only
  std::uint16_t labelLength;
  std::uint16_t responseQueueLength;
  std::uint16_t adminQueueLength;
  std::uint32_t bodyLength;
};
#pragma pack(pop)

static_assert(sizeof(QueueEnvelopeHeader) == 76);
static_assert(offsetof(QueueEnvelopeHeader, messageClass) == 6);
static_assert(offsetof(QueueEnvelopeHeader, applicationValue) == 8);
static_assert(offsetof(QueueEnvelopeHeader, sentTime) == 12);
static_assert(offsetof(QueueEnvelopeHeader, messageId) == 16);
static_assert(offsetof(QueueEnvelopeHeader, correlationId) == 36);
static_assert(offsetof(QueueEnvelopeHeader, acknowledgeLevel) == 56);
static_assert(offsetof(QueueEnvelopeHeader, timeToReachQueue) == 58);
static_assert(offsetof(QueueEnvelopeHeader, labelLength) == 66);
static_assert(offsetof(QueueEnvelopeHeader, bodyLength) == 72);

inline constexpr char kQueueEnvelopeMagic[4] = {'T', 'Q', 'E', '1'};

// One message as the handler sends and receives it.
struct QueueMessage {
  std::uint16_t messageClass = MQMSG_CLASS_NORMAL;
  std::uint32_t applicationValue = 0;
  std::uint32_t sentTime = 0;
  std::uint8_t messageId[kQueueIdLength] = {};
  std::uint8_t correlationId[kQueueIdLength] = {};
  std::uint8_t acknowledgeLevel = 0;
  bool recoverable = false;
  std::uint32_t timeToReachQueue = 0;
  std::uint32_t timeToBeReceived = 0;
  std::string label;          // at most kQueueLabelMaxLength characters
  std::string responseQueue;  // a format name, at most kQueueFormatNameMaxLength
  std::string adminQueue;     // a format name, at most kQueueFormatNameMaxLength
  std::string body;
  unsigned priority = 0;      // the POSIX priority, not part of the envelope
};

// The bytes of the message, or nothing when a text is longer than its limit.
std::optional<std::string> EncodeQueueMessage(const QueueMessage& message);
// The message of these bytes. Bytes that do not start with a whole header, or
// whose lengths do not add up to their size, are a plain body.
QueueMessage DecodeQueueMessage(std::string_view bytes, unsigned priority);
