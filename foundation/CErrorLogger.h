// CErrorLogger: the gateway's error log, a text file in the log folder whose name
// begins with the local date and time it was opened ("YYYYMMDD_HHMMFIXErrorsLog.txt").
// It formats error lines on the reporting thread and queues them for the writer
// thread, writes thread-state lines at once, appends and flushes each line with
// CR LF, and starts a new file once the counted length passes the size limit.
// Every line is written as one line: WriteLine shows its control characters as
// escapes (see CopyVisibleText), within the 511 characters of a line.
// The writer thread hands over its queued lines in groups (WriteLines), each group
// written with one system call: the Linux form of a flush after every line, since no
// line stays in the program once the writer has taken it.
// The log cannot report its own losses, so standard error does: one line when a
// line is first lost (the file and why: a full disk, a refused file), and one when a
// line reaches the file again, with how many were lost meanwhile.
// LogError may run on any thread; the file is touched only under the logger lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/ErrorRecord.h"
#include "foundation/LogQueueEntry.h"
#include "foundation/ResultRecord.h"
#include "foundation/StatusWord.h"
#include "foundation/ThreadInfoRecord.h"
#include "platform/AppendFile.h"
#include "platform/CriticalSection.h"
#include "platform/OwnFolder.h"

// Buffer sizes for the text lookups below.
inline constexpr int kSeverityTextSize = 33;
inline constexpr int kCodeTextSize = 65;
inline constexpr int kLogFileNameSize = 46;

class CErrorLogger {
 public:
  CErrorLogger() = default;
  virtual ~CErrorLogger();
  CErrorLogger(const CErrorLogger&) = delete;
  CErrorLogger& operator=(const CErrorLogger&) = delete;

  // Closes the file.
  void CleanUp();
  // Names the file from the current local time and opens it.
  ResultRecord CreateErrorLogFile();
  // Renews the name when the limit is passed, then opens the named file.
  ResultRecord OpenLogFile();
  // Closes the file when it is open.
  void CloseLogFile();
  // Writes one line, opening the file first when it is closed.
  ResultRecord WriteToFile(const char* text, const std::int32_t* length);
  // Appends one line (control characters escaped, at most 511 characters) to the open
  // file, renewing it when the limit is passed.
  ResultRecord WriteLine(const char* text, const std::int32_t* length);
  // Writes queued lines in posting order as WriteToFile would one by one (the same
  // escaping, counting and renewal between two lines), but each run of lines up to a
  // renewal with one system call. When that call stops inside a line, the torn part
  // is taken back and the lines from that one on are written again alone, so only a
  // line whose own write fails is lost. Returns how many lines were written.
  std::size_t WriteLines(std::span<LogQueueEntry* const> entries);
  // Formats the error line of a record and queues it; any thread.
  ResultRecord LogError(const ErrorRecord* record);
  // Formats the thread-state line of a record and writes it at once.
  ResultRecord LogThreadInformation(const ThreadInfoRecord* record);

  // Text lookups; the buffers hold kSeverityTextSize or kCodeTextSize bytes.
  ResultRecord GetSeverityText(std::int32_t severity, char* buffer);
  ResultRecord GetErrorCodeText(std::int32_t code, char* buffer);
  ResultRecord GetThreadStateText(std::uint32_t state, char* buffer);
  ResultRecord GetThreadKindText(std::uint32_t kind, char* buffer);

  // Keeps the low 32 bits of the time.
  StatusWord SetStartupTime(const std::int64_t* time);
  void SetMaxLogFileSize(std::int32_t megabytes);
  void SetErrorLogDrainerFlag(std::int32_t flag);
  // Names the file after the start-up time and at most 25 characters of `name`,
  // and reopens it under that name.
  StatusWord SetErrorLogFileName(const char* name);
  // Copies the current file name into a buffer of kLogFileNameSize bytes.
  StatusWord GetErrorLogFileName(char* buffer);

  // The amount counted against the limit since the current file was named.
  std::uint64_t ByteCount();

 private:
  std::int64_t LimitInBytes() const;
  // A line did not reach the file: `systemError` of the failure, 0 when none was
  // tried (no log folder). Tells standard error when it is the first since a write.
  void LineLost(std::uint32_t systemError) REQUIRES(m_csLogger);
  // A line reached the file; tells standard error how many were lost before it.
  void LineWritten() REQUIRES(m_csLogger);
  // The file as standard error names it: its path, or its name before any open.
  std::string ShownPath() const REQUIRES(m_csLogger);
  // Writes entries from `first` on, as many as go into the open file before a renewal;
  // returns the index after the last one handled.
  std::size_t WriteGroup(std::span<LogQueueEntry* const> entries, std::size_t first,
                         std::size_t& written) REQUIRES(m_csLogger);

  AppendFile m_cLogFile GUARDED_BY(m_csLogger);
  // The log folder, open only while the file is opened in it; its refusal stays.
  PrivateFolder m_cLogFolder GUARDED_BY(m_csLogger);
  std::string m_strFolderPath GUARDED_BY(m_csLogger);
  char m_szFileName[kLogFileNameSize] GUARDED_BY(m_csLogger) = {};
  CCriticalSection m_csLogger;
  std::atomic<std::uint32_t> m_ulStartupTime{0};
  // 64 bits, so a limit of 2 GiB or more still renews the file.
  std::uint64_t m_ullByteCount GUARDED_BY(m_csLogger) = 0;
  std::atomic<std::uint32_t> m_ulErrorLogDrainerFlag{1};
  std::atomic<std::uint32_t> m_ulMaxFileSizeMegabytes{100};
  // The path last opened or tried, and the lines lost since a line last got in.
  std::string m_strFilePath GUARDED_BY(m_csLogger);
  std::uint64_t m_ullLostLines GUARDED_BY(m_csLogger) = 0;
  // The lines of one group as they go to the file, with the end of each line and the
  // byte count before it; kept to save an allocation per group.
  std::vector<char> m_cGroupText GUARDED_BY(m_csLogger);
  std::vector<std::size_t> m_cGroupEnds GUARDED_BY(m_csLogger);
  std::vector<std::uint64_t> m_cGroupCounts GUARDED_BY(m_csLogger);
};
