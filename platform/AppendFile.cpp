#include "platform/AppendFile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A file-size limit must fail the write, not end the process.
void IgnoreFileSizeSignal() {
  static const bool ignored = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)ignored;
}
}  // namespace

AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(const std::string& path) {
  IgnoreFileSizeSignal();
  Close();
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  lastError_ = fd_ < 0 ? errno : 0;
  return fd_ >= 0;
}

void AppendFile::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

bool AppendFile::AppendLine(std::string_view text) {
  if (fd_ < 0) {
    lastError_ = EBADF;
    return false;
  }
  // One write of the line and its CR LF: a log line fits the buffer, and a single
  // write costs less than a gathered one.
  char buffer[4096];
  const char* data = buffer;
  std::string joined;
  if (text.size() + 2 <= sizeof buffer) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\r';
    buffer[text.size() + 1] = '\n';
  } else {
    joined.reserve(text.size() + 2);
    joined.append(text).append("\r\n");
    data = joined.data();
  }
  const ssize_t wanted = static_cast<ssize_t>(text.size() + 2);
  ssize_t written;
  do {
    written = ::write(fd_, data, static_cast<size_t>(wanted));
  } while (written < 0 && errno == EINTR);
  if (written == wanted) {
    lastError_ = 0;
    return true;
  }
  lastError_ = written < 0 ? errno : ENOSPC;
  // Take back the part of the line that did get in, so no torn line stays.
  struct stat status;
  if (written > 0 && ::fstat(fd_, &status) == 0 && status.st_size >= written) {
    if (::ftruncate(fd_, status.st_size - written) != 0) lastError_ = errno;
  }
  return false;
}
