#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace {
std::int64_t SystemMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::atomic<ClockSource> g_source{&SystemMilliseconds};
}  // namespace

void SetClockSource(ClockSource source) {
  g_source.store(source ? source : &SystemMilliseconds);
}

std::int64_t NowMilliseconds() { return g_source.load()(); }

std::int64_t NowSeconds() {
  const std::int64_t ms = NowMilliseconds();
  return ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
}

std::optional<LocalTime> ToLocalTime(std::int64_t epochSeconds, int millisecond) {
  const std::time_t seconds = static_cast<std::time_t>(epochSeconds);
  std::tm parts{};
  if (localtime_r(&seconds, &parts) == nullptr) return std::nullopt;
  LocalTime local;
  local.year = parts.tm_year + 1900;
  local.month = parts.tm_mon + 1;
  local.day = parts.tm_mday;
  local.hour = parts.tm_hour;
  local.minute = parts.tm_min;
  local.second = parts.tm_sec;
  local.millisecond = millisecond;
  return local;
}

std::optional<LocalTime> LocalNow() {
  const std::int64_t ms = NowMilliseconds();
  const std::int64_t seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  // The conversion takes the C library's time-zone lock; busy loggers on many
  // threads would queue on it, so each thread keeps the second it saw last.
  thread_local std::int64_t cachedSecond = INT64_MIN;
  thread_local std::optional<LocalTime> cachedTime;
  if (seconds != cachedSecond) {
    cachedTime = ToLocalTime(seconds);
    cachedSecond = seconds;
  }
  std::optional<LocalTime> local = cachedTime;
  if (local) local->millisecond = static_cast<int>(ms - seconds * 1000);
  return local;
}

std::int64_t StandardTimeOffsetSeconds() {
  // tzset fills `timezone` from TZ; it is the standard offset whatever the season.
  tzset();
  return static_cast<std::int64_t>(timezone);
}
