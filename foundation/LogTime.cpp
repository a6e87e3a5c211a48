/*
 * Pads each number to two digits: 9, 5, 7 gives "09 : 05 : 07".
 */
#include "foundation/LogTime.h"

#include <cstdio>

std::string FormatTimeField(const std::optional<LocalTime>& local) {
  const long hour = local ? local->hour : -1;
  const long minute = local ? local->minute : -1;
  const long second = local ? local->second : -1;
  char text[48];
  std::snprintf(text, sizeof text, "%0*ld : %0*ld : %0*ld", 2, hour, 2, minute, 2, second);
  return text;
}
