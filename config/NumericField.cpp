/*
 * Turns configuration text into range-checked integers: ReadNumber scans without ever failing,
 * ParseNumberField applies the range, and the typed wrappers supply the limits that make their
 * narrowing casts lossless.
 */
#include "config/NumericField.h"

#include <limits>
#include <string>

#include "config/Exception.h"

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::int64_t ReadNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  bool negative = false;
  // One sign at most is taken, so " -12ms" reads as -12 while "+-5" reads as 0.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // Digits beyond any field's range stop counting, so long texts cannot overflow.
  constexpr std::int64_t kCap = std::int64_t{1} << 40;
  std::int64_t magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // Twelve nines are still below 2^40 and take one more digit; the resulting thirteen nines are
    // not, so later digits are consumed but ignored.
    if (magnitude < kCap) magnitude = magnitude * 10 + (text[at] - '0');
  }
  return negative ? -magnitude : magnitude;
}

std::int64_t ParseNumberField(std::string_view field, std::string_view text,
                              std::int64_t minimum, std::int64_t maximum) {
  const std::int64_t number = ReadNumber(text);
  if (number < minimum || number > maximum) {
    throw ConfigError(std::string(field) + " value out of range");
  }
  return number;
}

std::int16_t ParseInt16Field(std::string_view field, std::string_view text) {
  return static_cast<std::int16_t>(ParseNumberField(
      field, text, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

std::int32_t ParseInt32Field(std::string_view field, std::string_view text) {
  return static_cast<std::int32_t>(ParseNumberField(
      field, text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::uint16_t ParsePortField(std::string_view field, std::string_view text) {
  // An empty text reads as 0 and passes; "65536" raises instead of wrapping to 0.
  return static_cast<std::uint16_t>(ParseNumberField(field, text, 0, 65535));
}
