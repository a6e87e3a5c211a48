// The last resort of the logs: a line on standard error when a log file itself
// cannot take its lines. Any thread; each line goes out whole in one write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Writes `line` and a line feed to standard error.
void TellStandardError(std::string_view line);
// The system's text for an error number.
std::string SystemErrorText(std::uint32_t error);
