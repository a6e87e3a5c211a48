/*
 * Prepares a demo site through a shell script, then forks and execs the gateway inside it with a
 * layered environment and its output sent to a file there. The constructor leaves the child's pid
 * in pid_, and WaitForExit stores the result in exit_ once it has reaped the child; signalling,
 * waiting and the destructor consult both before touching the pid. Log checks reread the files
 * under FixLogs and match lines by their ending, so whatever precedes the text on a line does not
 * matter.
 */
#include "tests/e2e/GatewayProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "tests/support/TestSite.h"

extern char** environ;

namespace {

bool EndsWith(const std::string& line, const std::string& text) {
  // The size test must come first: with a longer text the unsigned subtraction would wrap. For
  // "xab" and "ab" the comparison starts at 3 - 2 = 1.
  return line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0;
}

}  // namespace

bool MakeDemoSite(const std::filesystem::path& folder, std::string* why) {
  // The script's output goes beside the folder, not into it: for /tmp/a it is
  // /tmp/a.make-site.log, which the shell can open before /tmp/a exists.
  const std::string command = std::string("bash '") + TARVEN_SOURCE_DIR + "/demo/make-site.sh' '" +
                              folder.string() + "' '" + TARVEN_QUEUE_TOOL + "' > '" +
                              folder.string() + ".make-site.log' 2>&1";
  const int status = std::system(command.c_str());
  if (status == 0) return true;
  if (why != nullptr) *why = ReadFile(folder.string() + ".make-site.log");
  return false;
}

std::map<std::string, std::string> SiteEnvironment(const std::filesystem::path& folder) {
  return {
      {"QT_QPA_PLATFORM", "offscreen"},
      {"ODBCINI", (folder / "odbc.ini").string()},
      {"ODBCSYSINI", folder.string()},
      {"TARVEN_REGISTRY_FILE", (folder / "registry").string()},
  };
}

GatewayProcess::GatewayProcess(const std::filesystem::path& folder,
                               const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& extraEnvironment,
                               const std::vector<std::string>& removedEnvironment)
    : folder_(folder) {
  // Everything the child needs is made before the fork: after it only exec-safe calls.
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    // Only the first '=' splits, so "A=b=c" gives A the value "b=c".
    const auto equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // Dropped from the inherited variables only; extraEnvironment can still set it.
  environment.erase("TARVEN_ENGINE_SCRIPT");
  // Later layers win: the site's values replace inherited ones, the extra ones replace both, and
  // removal comes last so that it can take away even a site variable.
  for (const auto& [name, value] : SiteEnvironment(folder)) environment[name] = value;
  for (const auto& [name, value] : extraEnvironment) environment[name] = value;
  for (const std::string& name : removedEnvironment) environment.erase(name);
  std::vector<std::string> environmentTexts;
  for (const auto& [name, value] : environment) environmentTexts.push_back(name + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken only once environmentTexts is complete, since a later push_back could move
  // the strings and leave them dangling.
  for (std::string& text : environmentTexts) envp.push_back(text.data());
  envp.push_back(nullptr);

  std::vector<std::string> argumentTexts{TARVEN_GATEWAY_BINARY};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : argumentTexts) argv.push_back(text.data());
  argv.push_back(nullptr);
  const std::string errorPath = (folder / "stderr.txt").string();
  const std::string folderText = folder.string();

  pid_ = fork();
  // The parent leaves here, also when fork failed: pid_ is then -1 and Started() is false.
  if (pid_ != 0) return;
  if (chdir(folderText.c_str()) != 0) _exit(126);
  const int error = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int nothing = open("/dev/null", O_RDONLY);
  if (error < 0 || nothing < 0) _exit(126);
  dup2(nothing, 0);
  dup2(error, 1);
  dup2(error, 2);
  // Returns only on failure, so a gateway that could not be executed shows up in WaitForExit as
  // 127, and a failed setup step above as 126.
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

GatewayProcess::~GatewayProcess() {
  // A set exit_ means the child is already reaped and its pid may belong to another process.
  if (pid_ <= 0 || exit_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
}

std::vector<std::string> ErrorLogLines(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> logs;
  std::error_code ignored;
  // With the error code, a FixLogs folder that does not exist yet yields no entries instead of an
  // exception, so polling can begin before the gateway creates it.
  for (const auto& entry : std::filesystem::directory_iterator(folder / "FixLogs", ignored)) {
    if (EndsWith(entry.path().filename().string(), "FIXErrorsLog.txt")) logs.push_back(entry.path());
  }
  // Directory iteration has no defined order; sorting by path keeps the lines in the same sequence
  // from one read to the next.
  std::sort(logs.begin(), logs.end());
  std::vector<std::string> lines;
  for (const auto& log : logs) {
    const std::vector<std::string> more = ReadCrLfLines(log);
    lines.insert(lines.end(), more.begin(), more.end());
  }
  return lines;
}

std::vector<std::string> GatewayProcess::LogLines() const { return ErrorLogLines(folder_); }

bool GatewayProcess::WaitForLogLine(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // The logs are read from the start on each pass, so a line written before the call counts too.
    const auto lines = LogLines();
    if (std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return EndsWith(l, text); })) {
      return true;
    }
    // A zero timeout still polls once. If the child has ended, its code stays in exit_ for a later
    // WaitForExit.
    if (WaitForExit(std::chrono::milliseconds(0))) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void GatewayProcess::Signal(int signal) {
  if (pid_ > 0 && !exit_) kill(pid_, signal);
}

std::optional<int> GatewayProcess::WaitForExit(std::chrono::milliseconds timeout) {
  if (exit_ || pid_ <= 0) return exit_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // An exit with 1 gives 1; death by SIGKILL (9) gives 137.
      exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::string GatewayProcess::Stderr() const { return ReadFile(folder_ / "stderr.txt"); }

bool HasLinesInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& texts,
                     std::string* missing) {
  auto at = lines.begin();
  for (const std::string& text : texts) {
    at = std::find_if(at, lines.end(), [&](const std::string& line) { return EndsWith(line, text); });
    if (at == lines.end()) {
      if (missing != nullptr) *missing = text;
      return false;
    }
    // Stepping past the match keeps one line from serving two texts, so a text listed twice needs
    // two lines.
    ++at;
  }
  return true;
}

const std::vector<std::string>& StartRoadLines() {
  // Compared character for character with the log, so the spelling here, "Succesfully" included,
  // has to stay equal to what the gateway writes.
  static const std::vector<std::string> lines = {
      "Starting the TARVEN Gateway...",
      "Checking the Database connection for OMS...",
      "Database connection check completed for OMS...",
      "Checking the Database connection for TARVEN...",
      "Database connection check completed for ULMA-TARVEN...",
      "Checking the MSMQ path for TARVEN...",
      "Initialising the ULMA-TARVEN Engine...",
      "Succesfully completed initialising the ULMA-TARVEN Engine.",
      "Starting the ULMA-TARVEN Engine...",
      "Succesfully started the ULMA-TARVEN Engine.",
      "Successfully Started the ULMA-TARVEN Gateway.",
  };
  return lines;
}
