// The moderator's state words: the gateway state, and the open state of the
// connection-log and sequence-number-log views and the two dialogs.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t GATEWAY_STATE_IDLE = 0;
inline constexpr std::uint32_t GATEWAY_STATE_RUNNING = 1;
inline constexpr std::uint32_t GATEWAY_STATE_STARTING = 2;
inline constexpr std::uint32_t GATEWAY_STATE_STOPPED = 4;

inline constexpr std::uint32_t WINDOW_STATE_NONE = 0;
inline constexpr std::uint32_t WINDOW_STATE_OPEN = 1;
inline constexpr std::uint32_t WINDOW_STATE_OPENING = 2;
inline constexpr std::uint32_t WINDOW_STATE_CLOSED = 4;
