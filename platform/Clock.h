// The local-time clock behind every file name and line time of the gateway. Tests
// replace its source to fix the time; the conversion to local time follows TZ.
// Any thread may read it; replace the source only while no other thread reads it.
#pragma once

#include <cstdint>
#include <optional>

struct LocalTime {
  int year = 0;    // four digits
  int month = 0;   // 1 to 12
  int day = 0;     // 1 to 31
  int hour = 0;    // 0 to 23
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Milliseconds since 1970 (UTC).
using ClockSource = std::int64_t (*)();

// Replaces the clock's source; nullptr restores the system clock.
void SetClockSource(ClockSource source);
// The current time in milliseconds since 1970.
std::int64_t NowMilliseconds();
// The current time in seconds since 1970.
std::int64_t NowSeconds();
// The local time of a moment; empty when it cannot be converted.
std::optional<LocalTime> ToLocalTime(std::int64_t epochSeconds, int millisecond = 0);
// The current local time; empty when it cannot be converted.
std::optional<LocalTime> LocalNow();
// Seconds west of UTC of the local standard time (TZ), without daylight saving.
std::int64_t StandardTimeOffsetSeconds();
