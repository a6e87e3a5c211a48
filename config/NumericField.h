// The one reader of numbers in the configuration files: leading white space, an
// optional sign, then decimal digits up to the first other character; a text that
// begins with no number reads as 0. A number outside its field's range is bad
// input and raises ConfigError naming the field, never wrapped into the field.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string_view>

// The number in `text`, unchecked. Digits stop counting past 2^40, so a longer
// number still reads as one beyond the range of every field.
std::int64_t ReadNumber(std::string_view text);

// The number in `text`, checked against [minimum, maximum]; raises
// ConfigError("<field> value out of range") outside it.
std::int64_t ParseNumberField(std::string_view field, std::string_view text,
                              std::int64_t minimum, std::int64_t maximum);

std::int16_t ParseInt16Field(std::string_view field, std::string_view text);
std::int32_t ParseInt32Field(std::string_view field, std::string_view text);
// A TCP or UDP port: 0 to 65535.
std::uint16_t ParsePortField(std::string_view field, std::string_view text);
