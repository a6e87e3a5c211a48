/*
 * Writes directly to the descriptor, without stdio buffering, and turns error numbers into text.
 */
#include "foundation/StandardError.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

void TellStandardError(std::string_view line) {
  std::string text(line);
  text += '\n';
  // Continues after a partial write, from the first byte not yet written.
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t written = ::write(STDERR_FILENO, text.data() + at, text.size() - at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    at += static_cast<std::size_t>(written);
  }
}

std::string SystemErrorText(std::uint32_t error) {
  char buffer[128];
  // This strerror_r may return a string of its own and leave the buffer untouched, so its result
  // is used.
  return strerror_r(static_cast<int>(error), buffer, sizeof buffer);
}
