// AppendFile: a text file that lines are added to at its end, as the error log and
// the exception file need. Opening creates a missing file and never truncates one;
// other processes may read and write it meanwhile. It opens only a regular file of
// this user, never through a symbolic link: anything else under the name is refused.
// A line and its CR LF, or a group of such lines, go out in one system call, so they
// are on their way to the disk when the append returns, and a line that cannot be
// written whole leaves nothing of itself behind: the torn part is taken back, and only
// when the file still ends with it.
// One object is not thread-safe: its owner serialises its calls. Objects that have
// the same file open share one lock for their appends, so the take-back of a torn
// line never meets another line of this process.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

class PrivateFolder;

class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens (creating when missing) the file at `path`, closing any file open before;
  // false when it cannot, or when it refuses what it found there (see Refusal).
  bool Open(const std::string& path);
  // The same for the file `name` in an open folder, so the folder that was checked
  // is the folder written to.
  bool OpenIn(const PrivateFolder& folder, const std::string& name);
  // Closes the file when one is open.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Appends the text and CR LF at the end of the file; false when it failed.
  bool AppendLine(std::string_view text);
  // Appends lines that are already joined, each with its CR LF, in one system call;
  // `ends[i]` is the offset just past line i, the last one `joined.size()`. Returns how
  // many lines, from the first, are in the file whole; a short or failed write keeps
  // the whole lines before the cut and takes back the torn part of the line it cut.
  std::size_t AppendLines(std::string_view joined, std::span<const std::size_t> ends);
  // The error number of the last failed call, 0 when none failed.
  int LastError() const { return lastError_; }
  // Why the last Open refused what it found under the name, or empty.
  std::string_view Refusal() const { return refusal_; }

 private:
  bool OpenAt(int folder, const std::string& path);

  int fd_ = -1;
  int lastError_ = 0;
  std::string_view refusal_;
  // Shared by every AppendFile of this process that has the same file open.
  std::shared_ptr<std::mutex> fileLock_;
};

// For tests: the call that appends bytes, in place of write(2); null puts write(2)
// back. It may write part of what it is given or fail with errno set, as a full or
// failing disk does. Set it only while no append is under way.
using AppendWriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);
void SetAppendWriteForTesting(AppendWriteCall call);
