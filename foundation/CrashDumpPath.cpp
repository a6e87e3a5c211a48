/*
 * Turns a count of local milliseconds into calendar fields by integer arithmetic alone, then lays
 * those fields out as the dump's path. The notice is built in a separate step, since it quotes the
 * finished path. The formatters append to the text they are given, so each needs an empty one to
 * yield just its own text.
 */
#include "foundation/CrashDumpPath.h"

namespace {

constexpr std::int64_t kMillisecondsPerDay = 86400000;

// Floor division, so times before 1970 fall on the day before.
std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  // Division truncates toward zero, so a negative remainder means the quotient is one too high: -1
  // ms gives 0 with remainder -1, hence day -1, and its time of day becomes 23:59:59.999.
  return (value % divisor < 0) ? quotient - 1 : quotient;
}

}  // namespace

CrashTime CrashTimeFromLocalMilliseconds(std::int64_t localMilliseconds) {
  const std::int64_t days = FloorDivide(localMilliseconds, kMillisecondsPerDay);
  const std::int64_t inDay = localMilliseconds - days * kMillisecondsPerDay;

  // The proleptic Gregorian calendar in eras of 400 years, counted from 1 March 0000.
  const std::int64_t shifted = days + 719468;
  const std::int64_t era = FloorDivide(shifted, 146097);
  const std::int64_t dayOfEra = shifted - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  // Day 0, 1 January 1970, gives era 4, dayOfEra 135080, yearOfEra 369 and dayOfYear 306, hence
  // monthFromMarch 10, which is month 1.
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;

  CrashTime time{};
  time.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  time.month = static_cast<int>(month);
  // Years are counted from March here, so January and February belong to the next calendar year:
  // 369 + 4 * 400 + 1 = 1970.
  time.year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  time.hour = static_cast<int>(inDay / 3600000);
  time.minute = static_cast<int>(inDay / 60000 % 60);
  time.second = static_cast<int>(inDay / 1000 % 60);
  time.millisecond = static_cast<int>(inDay % 1000);
  return time;
}

void FormatCrashDumpPath(CrashPathText& path, const char* applicationName, const CrashTime& time) {
  path.Append(kCrashDumpFolder);
  path.Append("/");
  path.Append(applicationName);
  path.Append("_");
  path.AppendDecimal(static_cast<std::uint64_t>(time.day), 2);
  path.Append("-");
  path.AppendDecimal(static_cast<std::uint64_t>(time.month), 2);
  path.Append("-");
  path.AppendDecimal(static_cast<std::uint64_t>(time.year), 4);
  path.Append("_");
  path.AppendDecimal(static_cast<std::uint64_t>(time.hour), 2);
  path.Append(".");
  path.AppendDecimal(static_cast<std::uint64_t>(time.minute), 2);
  path.Append(".");
  path.AppendDecimal(static_cast<std::uint64_t>(time.second), 2);
  path.Append(".");
  path.AppendDecimal(static_cast<std::uint64_t>(time.millisecond), 3);
  path.Append(".DMP");
}

void FormatCrashNotice(CrashNoticeText& notice, const char* applicationName, const char* dumpPath) {
  notice.Append("Application - ");
  notice.Append(applicationName);
  notice.Append("  Crashed | DumpPath: ");
  notice.Append(dumpPath);
  notice.Append(". ");
}
