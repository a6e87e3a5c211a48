// AppendFile: a text file that lines are added to at its end, as the error log and
// the exception file need. Opening creates a missing file and never truncates one;
// other processes may read and write it meanwhile. Each line and its CR LF go out in
// one system call, so a line is on its way to the disk when AppendLine returns, and
// a line that cannot be written whole leaves nothing of itself behind.
// One object is not thread-safe: its owner serialises its calls. Objects that have
// the same file open share one lock for their appends, so the take-back of a torn
// line never meets another line of this process.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens (creating when missing) the file at `path`, closing any file open before.
  bool Open(const std::string& path);
  // Closes the file when one is open.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Appends the text and CR LF at the end of the file; false when it failed.
  bool AppendLine(std::string_view text);
  // The error number of the last failed call, 0 when none failed.
  int LastError() const { return lastError_; }

 private:
  int fd_ = -1;
  int lastError_ = 0;
  // Shared by every AppendFile of this process that has the same file open.
  std::shared_ptr<std::mutex> fileLock_;
};
