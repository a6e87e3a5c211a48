/*
 * Builds the fixed-width date and time text from a LocalTime.
 */
#include "core/PaneTime.h"

#include <cstdio>

namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string MonthDayYearTimeText(const LocalTime& time) {
  // Month 12 reads kMonths[11]; a month outside 1 to 12 gives an empty name, so the text starts
  // with "-".
  const char* month = time.month >= 1 && time.month <= 12 ? kMonths[time.month - 1] : "";
  char text[80];
  std::snprintf(text, sizeof text, "%s-%02d-%04d %02d:%02d:%02d", month, time.day, time.year,
                time.hour, time.minute, time.second);
  return text;
}
