// UIConnectionStatus: one dealer connection record, 216 bytes. The engine delivers
// it inside every information event, and the gateway keeps the same record in its
// dealer map and history, so the layout is shared with the engine library: packed,
// little-endian, checked below. Plain data; whoever holds a copy guards it.
#pragma once

#include <cstddef>
#include <cstdint>

// The status of a dealer connection (and, in a link event, 1 for a link that is up).
inline constexpr std::uint32_t CONNECTION_STATUS_NONE = 0;
inline constexpr std::uint32_t CONNECTION_STATUS_LOGGED_IN = 1;
inline constexpr std::uint32_t CONNECTION_STATUS_LOGOFF_IN_PROGRESS = 2;
inline constexpr std::uint32_t CONNECTION_STATUS_LOGGED_OFF = 3;
inline constexpr std::uint32_t CONNECTION_STATUS_MSG_DOWNLOAD = 4;
inline constexpr std::uint32_t CONNECTION_STATUS_LOGIN_IN_PROGRESS = 5;

// Session-mode markers the engine puts in the flag of an event.
inline constexpr std::uint32_t INFO_SESSION_MODE_ON = 999;
inline constexpr std::uint32_t INFO_SESSION_MODE_OFF = 998;

#pragma pack(push, 1)

struct UIConnectionStatus {
  // Every field zero except the flag, which is 1.
  std::uint32_t time = 0;  // seconds since 1970, as the engine gives it
  char dealerId[16] = {};
  char groupId[16] = {};
  char dealerKey[6] = {};  // at most 5 characters
  std::uint32_t status = CONNECTION_STATUS_NONE;
  char address[33] = {};
  std::uint32_t flag = 1;
  std::uint32_t newsMISFlag = 0;
  char sessionId[129] = {};  // at most 128 characters
};

#pragma pack(pop)

static_assert(sizeof(UIConnectionStatus) == 216);
static_assert(offsetof(UIConnectionStatus, time) == 0);
static_assert(offsetof(UIConnectionStatus, dealerId) == 4);
static_assert(offsetof(UIConnectionStatus, groupId) == 20);
static_assert(offsetof(UIConnectionStatus, dealerKey) == 36);
static_assert(offsetof(UIConnectionStatus, status) == 42);
static_assert(offsetof(UIConnectionStatus, address) == 46);
static_assert(offsetof(UIConnectionStatus, flag) == 79);
static_assert(offsetof(UIConnectionStatus, newsMISFlag) == 83);
static_assert(offsetof(UIConnectionStatus, sessionId) == 87);
