// StatusWord: the 16-bit result of most operations. Only STATUS_FAILED means
// failure; a few operations report success as 1, so callers test for failure only.
#pragma once

#include <cstdint>

using StatusWord = std::uint16_t;

inline constexpr StatusWord STATUS_OK = 0;
inline constexpr StatusWord STATUS_FAILED = 0xFFFF;

// True for every value but STATUS_FAILED.
constexpr bool Succeeded(StatusWord status) { return status != STATUS_FAILED; }
