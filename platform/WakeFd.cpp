#include "platform/WakeFd.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

WakeFd::WakeFd() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeFd::~WakeFd() {
  if (fd_ >= 0) close(fd_);
}

void WakeFd::Raise() {
  if (fd_ < 0) return;
  const std::uint64_t one = 1;
  // Only fails when the counter is full, and then the descriptor is readable anyway.
  [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
}

void WakeFd::Clear() {
  if (fd_ < 0) return;
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t read_ = read(fd_, &count, sizeof count);
}
