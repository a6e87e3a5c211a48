// The records that travel between the gateway and the FIX engine library through
// the callbacks and the request call: the common header, the information event,
// the error record and the request envelope. Their bytes are shared with the
// engine, so each is packed, little-endian and checked below. Plain data; a record
// belongs to whoever built it (the engine's are valid only during the callback).
// Packed fields may sit unaligned: copy one before passing it by reference
// (EXPECT_EQ included), never bind a reference to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/RecordFreeList.h"
#include "engine/UIConnectionStatus.h"

// The code of an information event (MessageHeader::code).
enum InfoMessageType : std::int16_t {
  INFO_TYPE_DEALER_STATUS = 0,
  INFO_TYPE_DEALER_REMOVED = 1,
  INFO_TYPE_BCAST_CONNECT = 2,
  INFO_TYPE_NEWS_BCAST_CONNECT = 3,
  INFO_TYPE_FIX_ENGINE_STOPPED = 4321,
  INFO_TYPE_OMS_CONNECT = 12345,
};

// The header code of every request envelope.
inline constexpr std::uint16_t ENGINE_MSG_ENVELOPE = 10129;

#pragma pack(push, 1)

struct MessageHeader {
  std::uint16_t code = 0;       // an InfoMessageType, or ENGINE_MSG_ENVELOPE
  std::uint32_t eventTime = 0;  // in an event: its time as the engine fills it
  std::uint8_t reserved6[4] = {};
  std::uint8_t reserved10[22] = {};
};

// The record of the information callback.
struct InfoMessage {
  MessageHeader header;
  UIConnectionStatus connection;

  // Heap copies (the gateway posts one per event) are recycled, see RecordFreeList;
  // each starts a cache line, so the receiving thread reads the fields it uses (the
  // first 120 bytes) from two lines.
  using HeapCopies = RecordFreeList<248, 64>;
  static void* operator new(std::size_t size) { return HeapCopies::Take(size); }
  static void operator delete(void* record, std::size_t size) noexcept {
    HeapCopies::Give(record, size);
  }
};

// The record of the error callback.
struct RenderInfoInGUIMsg {
  std::uint8_t unused[34] = {};
  std::int16_t statusType = 0;  // 1, 2 or 3 are shown
  char text[257] = {};          // zero-terminated
};

// The envelope of every request to the engine, always sent whole.
struct EngineMessage {
  // Zero-filled, with the envelope code in the header.
  EngineMessage() { header.code = ENGINE_MSG_ENVELOPE; }

  // Copies a payload record and sets its length; false (nothing copied) when it
  // does not fit.
  bool SetPayload(const void* data, std::uint32_t length) {
    if (data == nullptr || length > sizeof payload) return false;
    std::memcpy(payload, data, length);
    payloadLength = length;
    return true;
  }

  MessageHeader header;
  std::uint32_t payloadLength = 0;
  char payload[5161] = {};  // zero after payloadLength
};

#pragma pack(pop)

static_assert(sizeof(MessageHeader) == 32);
static_assert(offsetof(MessageHeader, code) == 0);
static_assert(offsetof(MessageHeader, eventTime) == 2);
static_assert(offsetof(MessageHeader, reserved6) == 6);
static_assert(offsetof(MessageHeader, reserved10) == 10);

static_assert(sizeof(InfoMessage) == 248);
static_assert(offsetof(InfoMessage, header) == 0);
static_assert(offsetof(InfoMessage, connection) == 32);

static_assert(sizeof(RenderInfoInGUIMsg) == 293);
static_assert(offsetof(RenderInfoInGUIMsg, unused) == 0);
static_assert(offsetof(RenderInfoInGUIMsg, statusType) == 34);
static_assert(offsetof(RenderInfoInGUIMsg, text) == 36);

static_assert(sizeof(EngineMessage) == 5197);
static_assert(offsetof(EngineMessage, header) == 0);
static_assert(offsetof(EngineMessage, payloadLength) == 32);
static_assert(offsetof(EngineMessage, payload) == 36);
