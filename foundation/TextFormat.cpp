/*
 * Formats, trims and escapes text for single-line output. The first two return a new string and a
 * view into the caller's text; the last fills a caller's buffer and allocates nothing.
 */
#include "foundation/TextFormat.h"

#include <cstdarg>
#include <cstdio>

std::string FormatText(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // The measuring pass uses up the first argument list, so the second pass needs its own copy.
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  // A formatting error gives a negative length and so an empty string.
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

namespace {
bool NeedsEscape(unsigned char c) { return c < 0x20 || c == 0x7F; }
}  // namespace

std::size_t CopyVisibleText(char* buffer, std::size_t size, std::string_view text) {
  if (buffer == nullptr || size == 0) return 0;
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  const std::size_t room = size - 1;
  std::size_t length = 0;
  for (const char raw : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters.
    const auto c = static_cast<unsigned char>(raw);
    char escape[4];
    std::size_t width = 1;
    if (!NeedsEscape(c)) {
      escape[0] = raw;
    } else if (c == '\r' || c == '\n' || c == '\t') {
      escape[0] = '\\';
      escape[1] = c == '\r' ? 'r' : c == '\n' ? 'n' : 't';
      width = 2;
    } else {
      escape[0] = '\\';
      escape[1] = 'x';
      // The high half comes first: 0x1B becomes \x1B.
      escape[2] = kHexDigits[c >> 4];
      escape[3] = kHexDigits[c & 0x0F];
      width = 4;
    }
    // Stops at the first character that does not fit. With size 6, room is 5: after "abc" a
    // four-character escape would need 7, so the result is "abc".
    if (length + width > room) break;
    for (std::size_t i = 0; i < width; ++i) buffer[length + i] = escape[i];
    length += width;
  }
  buffer[length] = '\0';
  return length;
}
