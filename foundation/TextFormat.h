// Small text helpers for building log and status lines.
#pragma once

#include <string>
#include <string_view>

// printf-style formatting into a string of whatever length the result needs.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text without white space at either end.
std::string_view TrimBlanks(std::string_view text);
