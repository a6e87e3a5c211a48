// LogSite: a logging front end in a temporary working directory, published as
// m_pcUtilityManager for the test's lifetime, with readers for what reached the log.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/CUtilityManager.h"
#include "tests/support/TestSite.h"

class LogSite {
 public:
  // Creates the front end and its log; starts the writer unless told not to.
  explicit LogSite(bool startWriter = true);
  ~LogSite();

  CUtilityManager& FrontEnd() { return *frontEnd_; }
  std::filesystem::path LogFolder() const { return directory_.Path() / "FixLogs"; }
  const std::filesystem::path& Directory() const { return directory_.Path(); }
  // Deletes the front end, which writes every queued line, and clears the global.
  void ShutDown();
  // Every line of every log file, in file-name order; shuts the front end down first.
  std::vector<std::string> LogLines();
  // The whole lines (ended by CR LF) in the log files now, in file-name order; the
  // front end goes on running, so only what its writer has written is seen.
  std::vector<std::string> LinesNow() const;
  // LinesNow once it holds at least `count` lines, or what is there after 20 s.
  std::vector<std::string> WaitForLines(std::size_t count) const;

 private:
  ScopedWorkingDirectory directory_;
  std::unique_ptr<CUtilityManager> frontEnd_;
};

// A text as an error-log line shows it: control characters escaped.
std::string AsLogged(std::string_view text);
// The message field (after the last " | ") of an error-log line.
std::string MessageOf(const std::string& line);
// The message fields of error-log lines, in order.
std::vector<std::string> Messages(const std::vector<std::string>& lines);
