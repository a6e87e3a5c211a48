#include "foundation/CUtilityManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/BoundedText.h"
#include "foundation/CErrorLogger.h"
#include "foundation/ErrorReport.h"
#include "foundation/LogEntryPool.h"
#include "platform/FileSystem.h"

std::atomic<CUtilityManager*> m_pcUtilityManager{nullptr};

namespace {
constexpr const char* kClassName = "CUtilityManager";
constexpr int kErrorParameterNull = -9950;
constexpr int kErrorLoggerSetting = -9947;
// Lines the writer takes for one write: the first group of a burst, and the most.
constexpr std::size_t kFirstGroupSize = 8;
constexpr std::size_t kMaxGroupSize = 512;

const char* const kFileErrorTexts[] = {
    "An unspecified error occurred.",
    "The file could not be located.",
    "All or part of the path is invalid.",
    "The permitted number of open files was exceeded.",
    "The file could not be accessed.",
    "There was an attempt to use an invalid file handle.",
    "The current working directory cannot be removed.",
    "There are no more directory entries.",
    "There was an error trying to set the file pointer.",
    "There was a hardware error.",
    "SHARE.EXE was not loaded, or a shared region was locked.",
    "There was an attempt to lock a region that was already locked.",
    "The disk is full.",
    "The end of file was reached.",
};
}  // namespace

CUtilityManager::CUtilityManager() : m_pcErrorLogger(std::make_unique<CErrorLogger>()) {
  CopyBoundedText(m_szClassName, kClassName);
}

CUtilityManager::~CUtilityManager() {
  m_cLogQueue.StopEvent().Set();
  if (m_cWriterThread.joinable()) m_cWriterThread.join();
  // Lines queued while no writer ran (a start-up that failed early) still reach
  // the log: they are often the only account of why it failed.
  WriteQueuedLines(m_pcErrorLogger.get());
  CleanUp();
}

void CUtilityManager::CleanUp() { m_pcErrorLogger.reset(); }

ResultRecord CUtilityManager::InitializeErrorLog() {
  if (!m_pcErrorLogger) return MakeResult(-1);
  ResultRecord folder = CreateLogFolder();
  if (!folder.Succeeded()) return folder;
  // The file may fail to open now; the writer opens it again before each write.
  m_pcErrorLogger->CreateErrorLogFile();
  return CreateLogFolder();
}

ResultRecord CUtilityManager::CreateLogFolder() {
  std::string directory;
  if (CurrentDirectory(directory) != 0 || directory.size() > kMaxLogFolderPathLength - 1) {
    return MakeResult(-1);
  }
  const std::string folder = directory + "/FixLogs/";
  if (folder.size() > kMaxLogFolderPathLength) return MakeResult(-1);
  CopyBoundedText(m_szLogFolderPath, folder);
  const int error = MakeDirectory(folder);
  // One found in place is no failure here: the error log checks it at every open, and
  // refuses a link or another user's folder as a log it cannot open.
  if (error != 0 && error != kErrorAlreadyExists) {
    return MakeResult(-1, static_cast<std::uint32_t>(error));
  }
  return MakeResult(0);
}

StatusWord CUtilityManager::GetLogFolderPath(char* buffer) {
  if (buffer == nullptr) return STATUS_FAILED;
  CopyBoundedText(buffer, kLogFolderPathSize, FieldText(m_szLogFolderPath));
  return STATUS_OK;
}

StatusWord CUtilityManager::SetStartupTime(const std::int64_t* time) {
  if (!m_pcErrorLogger) return STATUS_FAILED;
  const StatusWord status = m_pcErrorLogger->SetStartupTime(time);
  if (!Succeeded(status)) {
    ErrorReport report(kClassName, "SetStartupTime");
    report.Report(kErrorLoggerSetting, SEVERITY_HIGH, "Startup time");
  }
  return status;
}

StatusWord CUtilityManager::SetErrorLogFileName(const char* name) {
  if (!m_pcErrorLogger) return STATUS_FAILED;
  const StatusWord status = m_pcErrorLogger->SetErrorLogFileName(name);
  if (!Succeeded(status)) {
    ErrorReport report(kClassName, "SetErrorLogFileName");
    report.Report(kErrorLoggerSetting, SEVERITY_HIGH, "Log file name");
  }
  return status;
}

StatusWord CUtilityManager::SetErrorLogDrainerFlag(std::int16_t flag) {
  if (!m_pcErrorLogger) return STATUS_FAILED;
  m_pcErrorLogger->SetErrorLogDrainerFlag(flag);
  return STATUS_OK;
}

StatusWord CUtilityManager::SetMaxLogFileSize(std::int16_t megabytes) {
  if (!m_pcErrorLogger) return STATUS_FAILED;
  m_pcErrorLogger->SetMaxLogFileSize(megabytes);
  return STATUS_OK;
}

ResultRecord CUtilityManager::LogError(ErrorRecord* record) {
  if (record != nullptr && record->displayFlag == 1) ShowErrorMessage(record);
  if (!m_pcErrorLogger) return MakeResult(-1);
  return m_pcErrorLogger->LogError(record);
}

ResultRecord CUtilityManager::LogErrorString(const char* text, const std::int32_t* length) {
  if (!m_pcErrorLogger) return MakeResult(-1);
  if (text == nullptr) {
    ErrorReport report(kClassName, "LogErrorString");
    report.Report(kErrorParameterNull, SEVERITY_NORMAL, "Errror string null");
    return MakeResult(-1);
  }
  std::unique_ptr<LogQueueEntry> entry = LogEntryPool::Take();
  CopyBoundedText(entry->text, text);
  entry->length = length != nullptr ? *length : 0;
  QueueLogEntry(std::move(entry));
  return MakeResult(0);
}

ResultRecord CUtilityManager::LogThreadInformation(ThreadInfoRecord* record) {
  if (!m_pcErrorLogger) return MakeResult(-1);
  return m_pcErrorLogger->LogThreadInformation(record);
}

StatusWord CUtilityManager::ShowErrorMessage(ErrorRecord*) { return STATUS_OK; }

ResultRecord CUtilityManager::GetFileErrorMessage(std::int16_t cause, char* buffer) {
  if (buffer == nullptr) {
    ErrorReport report(kClassName, "GetFileErrorMessage");
    report.Report(kErrorParameterNull, SEVERITY_NORMAL);
    return MakeResult(-1);
  }
  const int count = static_cast<int>(sizeof kFileErrorTexts / sizeof kFileErrorTexts[0]);
  const char* text = cause >= 1 && cause <= count ? kFileErrorTexts[cause - 1] : "Unknown Exception.";
  CopyBoundedText(buffer, 65, text);
  return MakeResult(0);
}

void CUtilityManager::QueueLogEntry(std::unique_ptr<LogQueueEntry> entry) {
  m_cLogQueue.Push(std::move(entry));
}

void CUtilityManager::StartLogWriterThread() {
  if (m_cWriterThread.joinable()) return;
  m_cWriterThread = std::thread([this] { m_lWriterExitCode.store(LogWriterThreadProc(this)); });
}

int CUtilityManager::LogWriterThreadProc(CUtilityManager* frontEnd) {
  if (frontEnd == nullptr) return -1;
  CErrorLogger* logger = frontEnd->GetErrorLogger();
  Event* events[] = {&frontEnd->m_cLogQueue.DataEvent(), &frontEnd->m_cLogQueue.StopEvent()};
  try {
    for (;;) {
      const int signalled = Event::WaitForAny(events);
      if (signalled == 1) return 0;
      // Only the stop event ends the writing; any other outcome is one more look.
      if (signalled != 0 || logger == nullptr) continue;
      frontEnd->WriteQueuedLines(logger);
    }
  } catch (...) {
    return -1;
  }
}

void CUtilityManager::WriteQueuedLines(CErrorLogger* logger) {
  if (logger == nullptr) return;
  // Groups start small, so the first line of a burst goes out at once, and double
  // while the queue holds more than a group, so a long queue costs few system calls.
  std::size_t groupSize = kFirstGroupSize;
  while (m_cLogQueue.Take(m_cWriterGroup, groupSize) > 0) {
    logger->WriteLines(m_cWriterGroup);
    const bool full = m_cWriterGroup.size() == groupSize;
    LogEntryPool::Give(m_cWriterGroup);
    groupSize = full ? std::min(groupSize * 2, kMaxGroupSize) : kFirstGroupSize;
  }
}
