#include "platform/AppendFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/OwnFolder.h"

namespace {
std::atomic<AppendWriteCall> g_appendWrite{nullptr};

ssize_t WriteBytes(int fd, const void* data, std::size_t size) {
  const AppendWriteCall call = g_appendWrite.load(std::memory_order_relaxed);
  return call != nullptr ? call(fd, data, size) : ::write(fd, data, size);
}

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

// Why an entry is no file to append to, or empty when it is one.
std::string_view RefusalOf(const struct stat& entry) {
  if (S_ISLNK(entry.st_mode)) return "it is a symbolic link";
  if (!S_ISREG(entry.st_mode)) return "it is not a regular file";
  if (entry.st_uid != ::geteuid()) return "it is owned by another user";
  return {};
}
}  // namespace

void SetAppendWriteForTesting(AppendWriteCall call) { g_appendWrite.store(call); }

AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(const std::string& path) { return OpenAt(AT_FDCWD, path); }

bool AppendFile::OpenIn(const PrivateFolder& folder, const std::string& name) {
  if (folder.Descriptor() < 0) {
    Close();
    refusal_ = {};
    lastError_ = EBADF;
    return false;
  }
  return OpenAt(folder.Descriptor(), name);
}

bool AppendFile::OpenAt(int folder, const std::string& path) {
  IgnoreFileSizeSignal();
  Close();
  refusal_ = {};
  // Never through a link, and only into a regular file of this user: anything else
  // under the name may have been planted to have log lines written elsewhere.
  fd_ = ::openat(folder, path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
  lastError_ = fd_ < 0 ? errno : 0;
  if (fd_ < 0) {
    struct stat entry;
    if (::fstatat(folder, path.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) refusal_ = RefusalOf(entry);
    return false;
  }
  struct stat file;
  if (::fstat(fd_, &file) != 0) {
    lastError_ = errno;
    Close();
    return false;
  }
  refusal_ = RefusalOf(file);
  if (!refusal_.empty()) {
    lastError_ = EPERM;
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
  // One write of the line and its CR LF: a log line fits the buffer, and a single
  // write costs less than a gathered one.
  char buffer[4096];
  std::string joined;
  std::string_view data;
  if (text.size() + 2 <= sizeof buffer) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\r';
    buffer[text.size() + 1] = '\n';
    data = std::string_view(buffer, text.size() + 2);
  } else {
    joined.reserve(text.size() + 2);
    joined.append(text).append("\r\n");
    data = joined;
  }
  const std::size_t end = data.size();
  return AppendLines(data, std::span<const std::size_t>(&end, 1)) == 1;
}

std::size_t AppendFile::AppendLines(std::string_view joined, std::span<const std::size_t> ends) {
  if (fd_ < 0) {
    lastError_ = EBADF;
    return 0;
  }
  if (joined.empty()) return ends.size();
  std::lock_guard guard(*fileLock_);
  ssize_t written;
  do {
    written = WriteBytes(fd_, joined.data(), joined.size());
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(joined.size())) {
    lastError_ = 0;
    return ends.size();
  }
  lastError_ = written < 0 ? errno : ENOSPC;
  if (written <= 0) return 0;

  const auto whole = static_cast<std::size_t>(
      std::upper_bound(ends.begin(), ends.end(), static_cast<std::size_t>(written)) - ends.begin());
  const std::size_t kept = whole == 0 ? 0 : ends[whole - 1];
  if (kept == static_cast<std::size_t>(written)) return whole;
  // Take back the torn part: an append leaves the offset just past what it added, so
  // this write began `written` bytes before it. Only when the file still ends there,
  // since another process may have appended behind it.
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  struct stat after;
  if (end >= written && ::fstat(fd_, &after) == 0 && after.st_size == end) {
    if (::ftruncate(fd_, end - written + static_cast<off_t>(kept)) != 0) lastError_ = errno;
  }
  return whole;
}
