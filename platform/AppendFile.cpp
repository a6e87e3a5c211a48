#include "platform/AppendFile.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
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
  char lineEnd[] = {'\r', '\n'};
  iovec parts[] = {{const_cast<char*>(text.data()), text.size()}, {lineEnd, sizeof lineEnd}};
  const ssize_t wanted = static_cast<ssize_t>(text.size() + sizeof lineEnd);
  ssize_t written;
  do {
    written = ::writev(fd_, parts, 2);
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
