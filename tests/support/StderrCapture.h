// StderrCapture: while one lives, what the process writes to standard error goes into
// a pipe instead of the terminal; Lines() gives the lines that came so far. A pipe is
// no file, so a file-size limit set by the test does not touch it. One thread uses it;
// writes beyond what the pipe holds (64 KiB) are dropped.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

class StderrCapture {
 public:
  StderrCapture() {
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    saved_ = dup(STDERR_FILENO);
    dup2(pipe_[1], STDERR_FILENO);
  }
  ~StderrCapture() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
    for (int fd : pipe_) {
      if (fd >= 0) close(fd);
    }
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // The whole lines written so far, without their line feeds.
  std::vector<std::string> Lines() {
    char buffer[4096];
    for (ssize_t got; pipe_[0] >= 0 && (got = read(pipe_[0], buffer, sizeof buffer)) > 0;) {
      text_.append(buffer, static_cast<std::size_t>(got));
    }
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text_.find('\n', start)) != std::string::npos;
         start = end + 1) {
      lines.push_back(text_.substr(start, end - start));
    }
    return lines;
  }

 private:
  int pipe_[2] = {-1, -1};
  int saved_ = -1;
  std::string text_;
};
