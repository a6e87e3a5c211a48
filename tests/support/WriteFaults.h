// WriteFaults: plays a full or failing disk under AppendFile. While one lives, every
// append goes through its rule, which says for each write call whether it goes
// through, stops after some bytes (a short write) or fails with an errno. It records
// how many calls there were and which one-line writes did not go through whole: the
// lines whose own write failed. Only the thread that appends may run the rule; read
// the records once that thread has ended or stopped appending.
#pragma once

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/AppendFile.h"

struct WriteFault {
  static constexpr std::size_t kAll = static_cast<std::size_t>(-1);
  std::size_t keep = kAll;  // bytes written before the call stops
  int error = 0;            // with nothing kept: the call fails with this errno
};

inline WriteFault PassWrite() { return {}; }
inline WriteFault ShortWrite(std::size_t keep) { return {keep, 0}; }
inline WriteFault FailWrite(int error) { return {0, error}; }

class WriteFaults {
 public:
  // What call number `call` (from 0) of `data` does.
  using Rule = std::function<WriteFault(std::size_t call, std::string_view data)>;

  explicit WriteFaults(Rule rule) : rule_(std::move(rule)) {
    Active() = this;
    SetAppendWriteForTesting(&Write);
  }
  // The calls in turn do what the script says; calls past its end go through.
  explicit WriteFaults(std::vector<WriteFault> script)
      : WriteFaults([script = std::move(script)](std::size_t call, std::string_view) {
          return call < script.size() ? script[call] : PassWrite();
        }) {}
  ~WriteFaults() {
    SetAppendWriteForTesting(nullptr);
    Active() = nullptr;
  }
  WriteFaults(const WriteFaults&) = delete;
  WriteFaults& operator=(const WriteFaults&) = delete;

  std::size_t Calls() const { return calls_; }
  // Calls that held more than one line.
  std::size_t GroupCalls() const { return groupCalls_; }
  // Calls of several lines that stopped short of their end.
  std::size_t GroupCallsCut() const { return groupCallsCut_; }
  // The texts, without CR LF, of one-line writes that did not go through whole.
  const std::vector<std::string>& LostAlone() const { return lostAlone_; }

 private:
  static WriteFaults*& Active() {
    static WriteFaults* active = nullptr;
    return active;
  }

  static std::size_t LinesIn(std::string_view data) {
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = data.find("\r\n", at)) != std::string_view::npos; at += 2) ++lines;
    return lines;
  }

  static ssize_t Write(int fd, const void* data, std::size_t size) {
    WriteFaults& self = *Active();
    const std::string_view bytes(static_cast<const char*>(data), size);
    const WriteFault fault = self.rule_(self.calls_++, bytes);
    const std::size_t lines = LinesIn(bytes);
    if (lines > 1) ++self.groupCalls_;
    ssize_t result;
    if (fault.keep == 0 && fault.error != 0) {
      errno = fault.error;
      result = -1;
    } else {
      result = ::write(fd, data, fault.keep < size ? fault.keep : size);
    }
    const int error = errno;
    if (result != static_cast<ssize_t>(size)) {
      if (lines == 1) self.lostAlone_.emplace_back(bytes.substr(0, size - 2));
      if (lines > 1) ++self.groupCallsCut_;
    }
    errno = error;
    return result;
  }

  Rule rule_;
  std::size_t calls_ = 0;
  std::size_t groupCalls_ = 0;
  std::size_t groupCallsCut_ = 0;
  std::vector<std::string> lostAlone_;
};
