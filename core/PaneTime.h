// The date and time of the status bar's time pane, "%b-%d-%Y %H:%M:%S" (for example
// "Dec-17-2026 13:47:36"). The month names are our own English table, so the pane
// reads the same whatever the user's locale. Any thread.
#pragma once

#include <string>

#include "platform/Clock.h"

std::string FormatPaneTime(const LocalTime& time);
