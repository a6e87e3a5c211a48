#include "platform/AppendFile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
// A file-size limit must fail the write, not end the process.
void IgnoreFileSizeSignal() {
  static const bool ignored = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)ignored;
}

// One append lock per open file, found by device and inode, so two names of one file
// share it too. An entry lives as long as some AppendFile has that file open.
std::shared_ptr<std::mutex> LockOfFile(const struct stat& file) {
  static std::mutex registryLock;
  static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<std::mutex>> registry;
  std::lock_guard guard(registryLock);
  for (auto entry = registry.begin(); entry != registry.end();) {
    entry = entry->second.expired() ? registry.erase(entry) : std::next(entry);
  }
  std::weak_ptr<std::mutex>& slot = registry[{file.st_dev, file.st_ino}];
  std::shared_ptr<std::mutex> lock = slot.lock();
  if (!lock) {
    lock = std::make_shared<std::mutex>();
    slot = lock;
  }
  return lock;
}
}  // namespace

AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(const std::string& path) {
  IgnoreFileSizeSignal();
  Close();
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  lastError_ = fd_ < 0 ? errno : 0;
  if (fd_ < 0) return false;
  struct stat file;
  if (::fstat(fd_, &file) != 0) {
    lastError_ = errno;
    Close();
    return false;
  }
  fileLock_ = LockOfFile(file);
  return true;
}

void AppendFile::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  fileLock_.reset();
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

  std::lock_guard guard(*fileLock_);
  // Where this line begins: no writer of this process can append before it now.
  struct stat before;
  const bool knowsStart = ::fstat(fd_, &before) == 0;
  ssize_t written;
  do {
    written = ::write(fd_, data, static_cast<size_t>(wanted));
  } while (written < 0 && errno == EINTR);
  if (written == wanted) {
    lastError_ = 0;
    return true;
  }
  lastError_ = written < 0 ? errno : ENOSPC;
  // Take back the part of the line that did get in, so no torn line stays; only when
  // the file ends with exactly that part, since another process may have appended.
  struct stat after;
  if (written > 0 && knowsStart && ::fstat(fd_, &after) == 0 &&
      after.st_size == before.st_size + written) {
    if (::ftruncate(fd_, before.st_size) != 0) lastError_ = errno;
  }
  return false;
}
