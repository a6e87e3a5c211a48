// Small text helpers for building log and status lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// printf-style formatting into a string of whatever length the result needs.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text without white space at either end.
std::string_view TrimBlanks(std::string_view text);

// Writes `text` into `buffer` (of `size` bytes, zero-terminated) as one visible line:
// CR, LF and TAB become \r, \n and \t, and every other control character (below 0x20,
// and 0x7F) becomes \xNN, so no text can end the line or hide what follows it. A
// backslash stays as it is: queue paths read as the site wrote them. Bytes from 0x80
// up are kept. What does not fit is left out at a whole character, never in
// the middle of an escape. Returns the length written.
std::size_t CopyVisibleText(char* buffer, std::size_t size, std::string_view text);
