// A fixed buffer of text built inside a signal handler: no allocation, no locale,
// no stdio. Appends stop at the buffer's end and the text stays zero-terminated.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

// Writes the whole text to `fd` with write(2) alone, going on after an interruption;
// gives up silently on any other failure.
inline void WriteAllSignalSafe(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, text, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    size -= static_cast<std::size_t>(written);
  }
}

template <std::size_t N>
class SignalSafeText {
 public:
  static_assert(N > 1);

  void Append(const char* text) {
    if (text == nullptr) return;
    while (*text != '\0' && length_ < N - 1) buffer_[length_++] = *text++;
    buffer_[length_] = '\0';
  }

  void Append(const char* text, std::size_t count) {
    for (std::size_t i = 0; i < count && text[i] != '\0' && length_ < N - 1; ++i) {
      buffer_[length_++] = text[i];
    }
    buffer_[length_] = '\0';
  }

  // The value in decimal, zero-padded to at least `width` digits.
  void AppendDecimal(std::uint64_t value, int width = 1) {
    char digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 && count < 24);
    while (count < width && count < 24) digits[count++] = '0';
    while (count > 0 && length_ < N - 1) buffer_[length_++] = digits[--count];
    buffer_[length_] = '\0';
  }

  void AppendSigned(std::int64_t value) {
    if (value < 0) {
      Append("-");
      AppendDecimal(0 - static_cast<std::uint64_t>(value));
      return;
    }
    AppendDecimal(static_cast<std::uint64_t>(value));
  }

  // "0x" and the value in 16 hexadecimal digits.
  void AppendHex(std::uint64_t value) {
    Append("0x");
    for (int shift = 60; shift >= 0; shift -= 4) {
      const char digit = "0123456789abcdef"[(value >> shift) & 0xF];
      if (length_ < N - 1) buffer_[length_++] = digit;
    }
    buffer_[length_] = '\0';
  }

  const char* Text() const { return buffer_; }
  std::size_t Length() const { return length_; }

 private:
  char buffer_[N] = {};
  std::size_t length_ = 0;
};
