// The time texts of the list views. The status view shows a moment in local time;
// the connection log shows the engine's own stamp, which already is the local wall
// time counted in seconds from 1970, so no zone is applied to it a second time.
// Month names are English whatever the user's locale. Any thread may call these.
#pragma once

#include <cstdint>
#include <string>

#include "core/PaneTime.h"  // MonthDayYearTimeText, for the connection log
#include "platform/Clock.h"

// "hh:mm:ss  dd:mm:yyyy" of a moment in seconds since 1970, in local time; empty
// when the moment cannot be converted.
std::string StatusLineTimeText(std::int64_t epochSeconds);

// The wall time that an engine stamp names: its seconds broken down as they stand.
LocalTime EngineStampWallTime(std::uint32_t stamp);
