// The one copy for fixed-size text fields: at most size-1 characters (and at most
// `maxLength` when given), the rest zero-filled, so the last byte is always zero.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

inline void CopyBoundedText(char* field, std::size_t size, std::string_view text,
                            std::size_t maxLength = static_cast<std::size_t>(-1)) {
  if (field == nullptr || size == 0) return;
  std::size_t length = text.size();
  if (length > size - 1) length = size - 1;
  if (length > maxLength) length = maxLength;
  if (length > 0) std::memcpy(field, text.data(), length);
  std::memset(field + length, 0, size - length);
}

template <std::size_t N>
void CopyBoundedText(char (&field)[N], std::string_view text,
                     std::size_t maxLength = static_cast<std::size_t>(-1)) {
  CopyBoundedText(field, N, text, maxLength);
}

// The text of a fixed-size field, which may lack its terminating zero.
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N));
}
