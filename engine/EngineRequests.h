// The payloads of the requests the gateway sends to the engine inside an
// EngineMessage: throttling update, broadcast reconnect, client disconnect and
// broadcast delay. Each starts with 7 zero bytes and a u16 request code at byte 7;
// every byte not named is zero. Shared with the engine: packed, little-endian,
// checked below. Plain data, built on the sender's stack.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint16_t ENGINE_MSG_THROTTLING_UPDATE = 10128;
inline constexpr std::uint16_t ENGINE_MSG_BCAST_RECONNECT = 10131;
inline constexpr std::uint16_t ENGINE_MSG_DISCONNECT_CLIENT = 10134;
inline constexpr std::uint16_t ENGINE_MSG_BCAST_DELAY = 10135;
inline constexpr std::uint16_t ENGINE_MSG_NEWS_BCAST_RECONNECT = 10138;

// The byte of every payload that holds its request code.
inline constexpr std::size_t ENGINE_REQUEST_CODE_OFFSET = 7;

// Actions of a throttling update and of a broadcast reconnect.
inline constexpr char THROTTLING_ACTION_UPDATE = 'U';
inline constexpr char THROTTLING_ACTION_DELETE = 'D';
inline constexpr std::uint8_t BCAST_ACTION_CONNECT = 0;
inline constexpr std::uint8_t BCAST_ACTION_DISCONNECT = 1;

#pragma pack(push, 1)

// A dealer's new threshold byte count, or its deletion (threshold 0).
struct ThrottlingUpdateRecord {
  std::uint8_t reserved0[7] = {};
  std::uint16_t code = ENGINE_MSG_THROTTLING_UPDATE;
  std::uint8_t reserved9[17] = {};
  char dealerId[5] = {};  // the first 5 characters, zero-padded
  std::uint8_t terminator = 0;
  std::int32_t threshold = 0;
  char action = 0;  // THROTTLING_ACTION_UPDATE or THROTTLING_ACTION_DELETE
};

// Connect or disconnect the broadcast server (code ENGINE_MSG_BCAST_RECONNECT) or
// the news-broadcast server (ENGINE_MSG_NEWS_BCAST_RECONNECT); the sender sets the code.
struct BroadcastReconnectRequest {
  std::uint8_t reserved0[7] = {};
  std::uint16_t code = 0;
  std::uint8_t reserved9[17] = {};
  char address[33] = {};  // dotted text, zero-terminated; byte 58 always 0
  std::uint32_t tcpPort = 0;
  std::uint32_t udpPort = 0;
  std::uint8_t action = BCAST_ACTION_CONNECT;
};

struct DisconnectClientRequest {
  std::uint8_t reserved0[7] = {};
  std::uint16_t code = ENGINE_MSG_DISCONNECT_CLIENT;
  std::uint8_t reserved9[17] = {};
  char userId[16] = {};   // at most 10 characters
  char groupId[16] = {};  // at most 10 characters
  std::uint8_t reserved58[129] = {};
};

struct BroadcastDelayRequest {
  std::uint8_t reserved0[7] = {};
  std::uint16_t code = ENGINE_MSG_BCAST_DELAY;
  std::uint8_t reserved9[17] = {};
  char delayText[16] = {};  // milliseconds as decimal text, at most 9 digits
  std::uint8_t reserved42[145] = {};
};

#pragma pack(pop)

static_assert(sizeof(ThrottlingUpdateRecord) == 37);
static_assert(offsetof(ThrottlingUpdateRecord, code) == 7);
static_assert(offsetof(ThrottlingUpdateRecord, reserved9) == 9);
static_assert(offsetof(ThrottlingUpdateRecord, dealerId) == 26);
static_assert(offsetof(ThrottlingUpdateRecord, terminator) == 31);
static_assert(offsetof(ThrottlingUpdateRecord, threshold) == 32);
static_assert(offsetof(ThrottlingUpdateRecord, action) == 36);

static_assert(sizeof(BroadcastReconnectRequest) == 68);
static_assert(offsetof(BroadcastReconnectRequest, code) == 7);
static_assert(offsetof(BroadcastReconnectRequest, reserved9) == 9);
static_assert(offsetof(BroadcastReconnectRequest, address) == 26);
static_assert(offsetof(BroadcastReconnectRequest, tcpPort) == 59);
static_assert(offsetof(BroadcastReconnectRequest, udpPort) == 63);
static_assert(offsetof(BroadcastReconnectRequest, action) == 67);

static_assert(sizeof(DisconnectClientRequest) == 187);
static_assert(offsetof(DisconnectClientRequest, code) == 7);
static_assert(offsetof(DisconnectClientRequest, userId) == 26);
static_assert(offsetof(DisconnectClientRequest, groupId) == 42);
static_assert(offsetof(DisconnectClientRequest, reserved58) == 58);

static_assert(sizeof(BroadcastDelayRequest) == 187);
static_assert(offsetof(BroadcastDelayRequest, code) == 7);
static_assert(offsetof(BroadcastDelayRequest, delayText) == 26);
static_assert(offsetof(BroadcastDelayRequest, reserved42) == 42);
