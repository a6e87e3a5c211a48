#include "tests/support/LogSite.h"

LogSite::LogSite(bool startWriter) : frontEnd_(std::make_unique<CUtilityManager>()) {
  m_pcUtilityManager.store(frontEnd_.get());
  frontEnd_->InitializeErrorLog();
  if (startWriter) frontEnd_->StartLogWriterThread();
}

LogSite::~LogSite() { ShutDown(); }

void LogSite::ShutDown() {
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

std::string MessageOf(const std::string& line) { return line.substr(line.rfind(" | ") + 3); }

std::vector<std::string> Messages(const std::vector<std::string>& lines) {
  std::vector<std::string> messages;
  for (const auto& line : lines) messages.push_back(MessageOf(line));
  return messages;
}
