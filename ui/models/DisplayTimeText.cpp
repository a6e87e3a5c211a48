/*
 * Breaks second counts down into clock and calendar fields along two paths: one through
 * ToLocalTime(), the other by calendar arithmetic without a time zone.
 */
#include "ui/models/DisplayTimeText.h"

#include <chrono>
#include <cstdio>

std::string StatusLineTimeText(std::int64_t epochSeconds) {
  const std::optional<LocalTime> local = ToLocalTime(epochSeconds);
  if (!local) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d  %.2d:%.2d:%.4d", local->hour, local->minute,
                local->second, local->day, local->month, local->year);
  return text;
}

LocalTime EngineStampWallTime(std::uint32_t stamp) {
  using namespace std::chrono;
  // The system clock type serves only as a count from 1970. Stamp 86461 splits into the day
  // 1970-01-02 and 61 seconds, giving 00:01:01.
  const sys_seconds moment{seconds{stamp}};
  const sys_days day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss clock{moment - day};
  LocalTime wall;
  wall.year = static_cast<int>(date.year());
  wall.month = static_cast<int>(static_cast<unsigned>(date.month()));
  wall.day = static_cast<int>(static_cast<unsigned>(date.day()));
  wall.hour = static_cast<int>(clock.hours().count());
  wall.minute = static_cast<int>(clock.minutes().count());
  wall.second = static_cast<int>(clock.seconds().count());
  return wall;
}
