// CUtilityManager: the program's one logging front end. It owns the log folder
// "FixLogs", the error logger, the log queue and the writer thread that empties the
// queue into the error log. Producers on any thread only format and queue a line.
// The application creates it first, publishes it in m_pcUtilityManager, and deletes
// it last; every logging operation reads m_pcUtilityManager and does nothing
// without it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/CEventQueue.h"
#include "foundation/ErrorRecord.h"
#include "foundation/ResultRecord.h"
#include "foundation/StatusWord.h"
#include "foundation/ThreadInfoRecord.h"

class CErrorLogger;

// The longest log folder path, and the size of a buffer for it.
inline constexpr int kMaxLogFolderPathLength = 260;
inline constexpr int kLogFolderPathSize = kMaxLogFolderPathLength + 1;

class CUtilityManager {
 public:
  CUtilityManager();
  // Stops the writer thread once every queued line is written, then closes the log.
  virtual ~CUtilityManager();
  CUtilityManager(const CUtilityManager&) = delete;
  CUtilityManager& operator=(const CUtilityManager&) = delete;

  // Deletes the error logger; run once the writer thread has ended.
  void CleanUp();
  // Creates the log folder and opens the error log; fails only for the folder.
  ResultRecord InitializeErrorLog();
  // Fills the folder path (current directory + "/FixLogs/") and creates the folder.
  ResultRecord CreateLogFolder();
  // Copies the folder path into a buffer of kLogFolderPathSize bytes.
  StatusWord GetLogFolderPath(char* buffer);
  // Passes the start-up time (seconds since 1970) to the error logger.
  StatusWord SetStartupTime(const std::int64_t* time);
  // Renames the error log after the start-up time and the given name.
  StatusWord SetErrorLogFileName(const char* name);
  // Forward the configuration's log settings to the error logger.
  StatusWord SetErrorLogDrainerFlag(std::int16_t flag);
  StatusWord SetMaxLogFileSize(std::int16_t megabytes);

  // Queues the error line of a record; any thread.
  ResultRecord LogError(ErrorRecord* record);
  // Queues a finished line unchanged (its first 511 characters), counted as `length`.
  ResultRecord LogErrorString(const char* text, const std::int32_t* length);
  // Writes a thread-state line at once, on the calling thread.
  ResultRecord LogThreadInformation(ThreadInfoRecord* record);
  // Hook for records whose display flag is 1; shows nothing.
  StatusWord ShowErrorMessage(ErrorRecord* record);
  // Text of a file error cause into a buffer of at least 65 bytes.
  ResultRecord GetFileErrorMessage(std::int16_t cause, char* buffer);

  CErrorLogger* GetErrorLogger() { return m_pcErrorLogger.get(); }
  // Queues one finished line for the writer thread; any thread.
  void QueueLogEntry(std::unique_ptr<LogQueueEntry> entry);

  // Starts the writer thread; call once.
  void StartLogWriterThread();
  // The writer loop: 0 when it ends normally, -1 when an exception ends it.
  static int LogWriterThreadProc(CUtilityManager* frontEnd);
  // The exit code of the writer thread once it has ended, else 0.
  int WriterExitCode() const { return m_lWriterExitCode.load(); }

 private:
  void WriteQueuedLines(CErrorLogger* logger);

  char m_szClassName[257] = {};
  char m_szLogFolderPath[kLogFolderPathSize] = {};  // written only during start-up
  std::unique_ptr<CErrorLogger> m_pcErrorLogger;
  CEventQueue m_cLogQueue;
  std::thread m_cWriterThread;
  // The lines in hand while the writer writes them; the writer's own, and the
  // destructor's once the writer has ended.
  std::vector<LogQueueEntry*> m_cWriterGroup;
  std::atomic<int> m_lWriterExitCode{0};
};

// The logging front end, null before the application creates it and after it is deleted.
extern std::atomic<CUtilityManager*> m_pcUtilityManager;
