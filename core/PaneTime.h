// "%b-%d-%Y %H:%M:%S" (for example "Dec-17-2026 13:47:36"): the status bar's time pane
// and the connection log's Time column. The month names are our own English table, so
// the text reads the same whatever the user's locale. Any thread.
#pragma once

#include <string>

#include "platform/Clock.h"

std::string MonthDayYearTimeText(const LocalTime& time);
