/*
 * Runs a logging front end for a test and reads back the log files. The constructor publishes the
 * front end through the global pointer before it initializes the error log, and shutting down
 * destroys it before that pointer is cleared. LogLines ends the front end before reading, while
 * LinesNow and WaitForLines read files that may still be growing.
 */
#include "tests/support/LogSite.h"

#include <chrono>
#include <thread>

#include "foundation/TextFormat.h"

LogSite::LogSite(bool startWriter) : frontEnd_(std::make_unique<CUtilityManager>()) {
  m_pcUtilityManager.store(frontEnd_.get());
  frontEnd_->InitializeErrorLog();
  if (startWriter) frontEnd_->StartLogWriterThread();
}

LogSite::~LogSite() { ShutDown(); }

void LogSite::ShutDown() {
  // LogLines may have shut the front end down already when the destructor calls this again.
  if (!frontEnd_) return;
  frontEnd_.reset();
  m_pcUtilityManager.store(nullptr);
}

std::vector<std::string> LogSite::LogLines() {
  ShutDown();
  std::vector<std::string> lines;
  for (const auto& file : FilesIn(LogFolder())) {
    for (auto& line : ReadCrLfLines(file)) lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> LogSite::LinesNow() const {
  std::vector<std::string> lines;
  for (const auto& file : FilesIn(LogFolder())) {
    const std::string content = ReadFile(file);
    size_t start = 0;
    // Text after the last CR LF is left out, so a line still being written is not reported:
    // "a\r\nb" yields only "a".
    for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(content.substr(start, end - start));
    }
  }
  return lines;
}

std::vector<std::string> LogSite::WaitForLines(std::size_t count) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<std::string> lines = LinesNow();
  while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    lines = LinesNow();
  }
  return lines;
}

std::string AsLogged(std::string_view text) {
  std::string shown(text.size() * 4 + 1, '\0');  // room for every character escaped
  // The returned value becomes the length, which cuts the spare room off again.
  shown.resize(CopyVisibleText(shown.data(), shown.size(), text));
  return shown;
}

// The line must contain the separator. In "a | b | text" the last one starts at 5, so the message
// starts at 8.
std::string MessageOf(const std::string& line) { return line.substr(line.rfind(" | ") + 3); }

std::vector<std::string> Messages(const std::vector<std::string>& lines) {
  std::vector<std::string> messages;
  for (const auto& line : lines) messages.push_back(MessageOf(line));
  return messages;
}
