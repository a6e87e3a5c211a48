// GatewayProcess: the built gateway program run as a child process in a working
// folder of its own, under Qt's offscreen platform, with the folder's odbc.ini and
// registry file; its standard error goes to a file in the folder. The error log is
// read while it runs. Every wait is bounded; a child still running when the object
// goes is killed. Used by one thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Prepares `folder` as the demo site (XML files, databases, odbc.ini, queues);
// false with the script's output in `why` when it fails.
bool MakeDemoSite(const std::filesystem::path& folder, std::string* why);

// The environment a run of the gateway in `folder` gets besides the test's own.
std::map<std::string, std::string> SiteEnvironment(const std::filesystem::path& folder);

class GatewayProcess {
 public:
  // `removedEnvironment` names variables the child does not get, the site's included.
  GatewayProcess(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& extraEnvironment = {},
                 const std::vector<std::string>& removedEnvironment = {});
  pid_t Pid() const { return pid_; }
  ~GatewayProcess();
  GatewayProcess(const GatewayProcess&) = delete;
  GatewayProcess& operator=(const GatewayProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // Every line of the error logs under FixLogs, in file order (the CR LF removed).
  std::vector<std::string> LogLines() const;
  // Waits until a log line ends with `text`; false on time-out or when the program ended.
  bool WaitForLogLine(const std::string& text,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30));
  void Signal(int signal);
  // The exit code, or 128 + the signal that ended it; nullopt while it still runs.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  std::string Stderr() const;

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  std::optional<int> exit_;
};

// Every line of the error logs under `folder`/FixLogs, in file order (the CR LF removed).
std::vector<std::string> ErrorLogLines(const std::filesystem::path& folder);

// The status lines of a start that succeeds, in order.
const std::vector<std::string>& StartRoadLines();

// Whether `lines` holds, in this order (other lines between), a line ending with each text.
bool HasLinesInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& texts,
                     std::string* missing = nullptr);
