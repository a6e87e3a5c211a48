// The time field of log lines: "HH : MM : SS", with -1 for each number when the
// local time is unknown.
#pragma once

#include <optional>
#include <string>

#include "platform/Clock.h"

std::string FormatTimeField(const std::optional<LocalTime>& local);
