/*
 * Turns error and thread records into text lines and appends them to a log file whose name starts
 * with a date and time. An error becomes a queue entry handed to the front end, while a thread
 * record goes straight to the file; batches of queued entries come back through WriteLines. Each
 * path adds the line's stated length to one byte counter, and once that passes the megabyte limit
 * the file continues under a fresh date and time. A failed write closes the file, so the next line
 * tries to open it again, and lost lines are counted until one succeeds. The counter, file name
 * and file are guarded by m_csLogger, which methods enter again while already holding it, so it
 * must allow re-entry by the same thread.
 */
#include "foundation/CErrorLogger.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/BoundedText.h"
#include "foundation/CUtilityManager.h"
#include "foundation/LogEntryPool.h"
#include "foundation/LogTime.h"
#include "foundation/StandardError.h"
#include "foundation/TextFormat.h"
#include "platform/Clock.h"

namespace {
// Must match the length of what FormatFileName prints before `rest`, because OpenLogFile cuts the
// name at this point to keep its tail.
constexpr int kDateTimePartLength = 13;  // YYYYMMDD_HHMM
constexpr const char* kLogFileSuffix = "FIXErrorsLog.txt";
constexpr std::int64_t kBytesPerMegabyte = 1048576;

// "YYYYMMDD_HHMM" followed by `rest`, at most 45 characters.
void FormatFileName(char (&name)[kLogFileNameSize], const std::optional<LocalTime>& local,
                    const char* rest) {
  // Without a local time each part is -1, so the name begins "-0001-01-01_-01-01", longer than the
  // usual 13 characters.
  const LocalTime time = local.value_or(LocalTime{-1, -1, -1, -1, -1, -1, 0});
  std::snprintf(name, sizeof name, "%.4d%.2d%.2d%s%.2d%.2d%s", time.year, time.month, time.day,
                "_", time.hour, time.minute, rest);
}

// The length of a queued line when every character of it goes to the file unchanged
// (no control character or DEL), else npos. Eight bytes at a time: the
// writer copies every line it takes, and nearly every line is plain.
std::size_t PlainLength(const char (&text)[kLogLineBufferSize]) {
  // Subtracting one from each byte sets the high bit of a zero byte, and `& ~word` drops bytes
  // whose high bit was already set. Characters of 0x80 and above therefore count as plain.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  auto hasZeroByte = [](std::uint64_t word) { return (word - kOnes) & ~word & kHighs; };
  // The steps of eight stay inside the array only while kLogLineBufferSize is a multiple of 8.
  for (std::size_t at = 0; at < sizeof text; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text + at, sizeof word);
    // For example a tab, 0x09 - 0x20, gives 0xE9 with the high bit set and is caught, while 'A',
    // 0x41 - 0x20, gives 0x21 and passes. The terminating zero is below 0x20 too, so the end of
    // the line is found by the same test.
    const std::uint64_t below = (word - kOnes * 0x20) & ~word & kHighs;  // a byte under 0x20
    // The XOR turns a DEL byte into zero, so the zero-byte test finds it.
    if ((below | hasZeroByte(word ^ (kOnes * 0x7F))) == 0) continue;
    // The end of the line, or a character to escape, is in this word.
    for (std::size_t i = at; i < at + sizeof word; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c == 0) return i;
      if (c < 0x20 || c == 0x7F) return std::string_view::npos;
    }
  }
  // No terminating zero in the whole array: the caller falls back to the bounded copy.
  return std::string_view::npos;
}

// A null, zero or negative length counts as 0, so the byte counter can't be moved backwards by a
// caller.
int ClampedLength(const std::int32_t* length) {
  return length != nullptr && *length > 0 ? *length : 0;
}
}  // namespace

CErrorLogger::~CErrorLogger() { CleanUp(); }

void CErrorLogger::CleanUp() { CloseLogFile(); }

// The name is set before the open, so if the open fails a later WriteToFile tries again under this
// same name.
ResultRecord CErrorLogger::CreateErrorLogFile() {
  std::lock_guard lock(m_csLogger);
  FormatFileName(m_szFileName, LocalNow(), kLogFileSuffix);
  return OpenLogFile();
}

// Opens the file under the current name, or under a renewed one when the counter has passed the
// limit. Callers that want a renewal just raise the counter and call this.
ResultRecord CErrorLogger::OpenLogFile() {
  std::lock_guard lock(m_csLogger);
  CUtilityManager* frontEnd = m_pcUtilityManager.load();
  if (frontEnd == nullptr) return MakeResult(-1);
  char folder[kLogFolderPathSize] = {};
  if (!Succeeded(frontEnd->GetLogFolderPath(folder))) return MakeResult(-1);

  // Strictly more than the limit: with 1 megabyte, a count of 1048576 keeps the file and 1048577
  // renews it.
  if (LimitInBytes() < static_cast<std::int64_t>(m_ullByteCount)) {
    m_ullByteCount = 0;
    // The tail is copied out first because FormatFileName writes into the very array it would be
    // read from. "20240105_0930FIXErrorsLog.txt" renewed at 14:07 becomes
    // "20240105_1407FIXErrorsLog.txt"; a renewal within the same minute gives the same name again.
    // The std::min keeps substr from throwing when the name is shorter than 13 characters.
    char rest[kLogFileNameSize] = {};
    CopyBoundedText(rest, FieldText(m_szFileName).substr(
                              std::min<size_t>(kDateTimePartLength, strnlen(m_szFileName, kLogFileNameSize))));
    FormatFileName(m_szFileName, LocalNow(), rest);
    m_cLogFile.Close();
  }
  m_strFolderPath = folder;
  // Nothing is put between folder and name, so the folder text has to end with its separator. This
  // joined path serves the messages; the open below goes through the folder and the bare name.
  m_strFilePath = m_strFolderPath + m_szFileName;
  // The folder is checked at every open: a link or another user's folder in its place
  // would have the lines written elsewhere, or read and replaced by others.
  if (!m_cLogFolder.Open(m_strFolderPath)) {
    // Leaves no file open from an earlier folder, so WriteToFile checks the folder again at the
    // next line.
    m_cLogFile.Close();
    return MakeResult(-1, static_cast<std::uint32_t>(m_cLogFolder.LastError()));
  }
  const bool opened = m_cLogFile.OpenIn(m_cLogFolder, m_szFileName);
  m_cLogFolder.Close();
  if (!opened) return MakeResult(-1, static_cast<std::uint32_t>(m_cLogFile.LastError()));
  return MakeResult(0);
}

void CErrorLogger::CloseLogFile() {
  std::lock_guard lock(m_csLogger);
  m_cLogFile.Close();
}

// Each line that finds the file closed tries to open it, so logging resumes by itself once the
// folder can be used again.
ResultRecord CErrorLogger::WriteToFile(const char* text, const std::int32_t* length) {
  std::lock_guard lock(m_csLogger);
  if (text == nullptr) return MakeResult(-1);
  if (!m_cLogFile.IsOpen()) {
    ResultRecord opened = OpenLogFile();
    if (!opened.Succeeded()) {
      LineLost(opened.systemError);
      return opened;
    }
  }
  return WriteLine(text, length);
}

ResultRecord CErrorLogger::WriteLine(const char* text, const std::int32_t* length) {
  std::lock_guard lock(m_csLogger);
  if (text == nullptr) return MakeResult(-1);
  // Counted before the test, so the line that would pass the limit goes into the renewed file. At
  // 1 megabyte, a count of 1048500 plus a length of 100 makes 1048600, which renews.
  m_ullByteCount += static_cast<std::uint64_t>(ClampedLength(length));
  if (LimitInBytes() < static_cast<std::int64_t>(m_ullByteCount)) {
    ResultRecord renewed = OpenLogFile();
    if (!renewed.Succeeded()) {
      LineLost(renewed.systemError);
      return renewed;
    }
  }
  // Every line passes here: text from outside (a queue path, an engine's message)
  // must not start a line of its own or hide what follows it.
  char line[kLogLineBufferSize];
  const std::size_t lineLength = CopyVisibleText(line, sizeof line, text);
  if (!m_cLogFile.AppendLine(std::string_view(line, lineLength))) {
    const auto error = static_cast<std::uint32_t>(m_cLogFile.LastError());
    // Closing makes the next WriteToFile open the file anew instead of writing to a failed one.
    m_cLogFile.Close();
    LineLost(error);
    return MakeResult(-1, error);
  }
  LineWritten();
  return MakeResult(0);
}

// Returns how many entries reached the file. Both branches move `next` on by at least one entry,
// so the loop ends even when every write fails.
std::size_t CErrorLogger::WriteLines(std::span<LogQueueEntry* const> entries) {
  std::lock_guard lock(m_csLogger);
  std::size_t written = 0;
  std::size_t next = 0;
  while (next < entries.size()) {
    if (!m_cLogFile.IsOpen()) {
      // The file is opened again the way one line opens it, and stays open after.
      const LogQueueEntry* entry = entries[next++];
      if (WriteToFile(entry->text, &entry->length).Succeeded()) ++written;
      continue;
    }
    next = WriteGroup(entries, next, written);
  }
  return written;
}

// Joins as many lines as fit under the size limit into one buffer and appends them with a single
// call. Returns the index of the first entry not yet dealt with and adds the lines written to
// `written`. The file must be open on entry.
std::size_t CErrorLogger::WriteGroup(std::span<LogQueueEntry* const> entries, std::size_t first,
                                     std::size_t& written) {
  // A line takes at most kLogLineBufferSize - 1 characters plus "\r\n", hence the + 1. The buffer
  // is a member that only grows here, so later groups reuse it.
  const std::size_t room = (entries.size() - first) * (kLogLineBufferSize + 1);
  if (m_cGroupText.size() < room) m_cGroupText.resize(room);
  m_cGroupEnds.clear();
  m_cGroupCounts.clear();
  std::size_t used = 0;
  std::size_t last = first;
  for (; last < entries.size(); ++last) {
    const LogQueueEntry* entry = entries[last];
    // Kept in a local until the limit test passes. If the counter were raised before the break,
    // WriteLine would count the same line a second time.
    const std::uint64_t counted = m_ullByteCount + static_cast<std::uint64_t>(ClampedLength(&entry->length));
    // The renewal falls between this line and the one before: the group ends here.
    if (LimitInBytes() < static_cast<std::int64_t>(counted)) break;
    // The counter as it stood before this line, needed to go back if the write stops here.
    m_cGroupCounts.push_back(m_ullByteCount);
    m_ullByteCount = counted;
    // The lines further on are cold by now: start bringing in their text.
    if (last + 4 < entries.size()) {
      __builtin_prefetch(entries[last + 4]->text + 48);
      __builtin_prefetch(entries[last + 4]->text + 112);
    }
    const std::size_t plain = PlainLength(entry->text);
    // npos is larger than the buffer size, so a line with characters to escape, or without a
    // terminating zero, takes the other branch.
    if (plain < kLogLineBufferSize) {
      std::memcpy(m_cGroupText.data() + used, entry->text, plain);
      used += plain;
    } else {
      used += CopyVisibleText(m_cGroupText.data() + used, kLogLineBufferSize,
                              std::string_view(entry->text, strnlen(entry->text, sizeof entry->text)));
    }
    m_cGroupText[used++] = '\r';
    m_cGroupText[used++] = '\n';
    // Ends are offsets into the whole buffer: lines of 10 and 20 characters end at 12 and 34.
    m_cGroupEnds.push_back(used);
  }
  if (m_cGroupEnds.empty()) {
    // This line passes the limit: it renews the file and is its first line.
    const LogQueueEntry* entry = entries[first];
    if (WriteLine(entry->text, &entry->length).Succeeded()) ++written;
    return first + 1;
  }

  const std::size_t whole = m_cLogFile.AppendLines(std::string_view(m_cGroupText.data(), used),
                                                   m_cGroupEnds);
  written += whole;
  // One call is enough for the group, since it only ends a run of lost lines.
  if (whole > 0) LineWritten();
  if (whole == m_cGroupEnds.size()) return last;
  if (m_cGroupEnds.size() == 1) {
    // The line's own write failed: lost, and the file closed, as WriteLine does.
    const auto error = static_cast<std::uint32_t>(m_cLogFile.LastError());
    m_cLogFile.Close();
    LineLost(error);
    return last;
  }
  // The write stopped inside a line: that line and the ones after it are written
  // again alone, each counted as it goes, so only a line whose own write fails is lost.
  m_ullByteCount = m_cGroupCounts[whole];
  for (std::size_t retry = first + whole; retry < last; ++retry) {
    const LogQueueEntry* entry = entries[retry];
    if (WriteToFile(entry->text, &entry->length).Succeeded()) ++written;
  }
  return last;
}

// Builds "time | code text | system error | class | function | severity | message" and queues it;
// the file isn't touched here. A result of 0 therefore doesn't mean that the line has been
// written.
ResultRecord CErrorLogger::LogError(const ErrorRecord* record) {
  if (record == nullptr) return MakeResult(-1);
  const std::string time = FormatTimeField(LocalNow());
  char severity[kSeverityTextSize] = {};
  ResultRecord lookup = GetSeverityText(record->severity, severity);
  if (!lookup.Succeeded()) return lookup;
  char code[kCodeTextSize] = {};
  lookup = GetErrorCodeText(record->errorCode, code);
  if (!lookup.Succeeded()) return lookup;

  char systemError[9] = {};  // a longer number shows its first 8 digits
  // A zero system error leaves its column blank.
  if (record->systemError != 0) {
    CopyBoundedText(systemError, std::to_string(record->systemError));
  }
  const std::string_view className = FieldText(record->className);
  const std::string_view functionName = FieldText(record->functionName);
  const std::string_view message = FieldText(record->message);

  std::unique_ptr<LogQueueEntry> entry = LogEntryPool::Take();
  // The record's fields may lack a terminating zero, so they are printed with explicit lengths.
  // snprintf cuts a line that is too long, which shortens the message first because it stands
  // last.
  std::snprintf(entry->text, sizeof entry->text, "%s %s %s %s %s %s %.*s %s %.*s %s %s %s %.*s",
                time.c_str(), "|", code, "|", systemError, "|", static_cast<int>(className.size()),
                className.data(), "|", static_cast<int>(functionName.size()), functionName.data(),
                "|", severity, "|", static_cast<int>(message.size()), message.data());
  // The full buffer size, not the length of the text, so the size limit counts each queued error
  // as the same amount however short it is.
  entry->length = kLogLineBufferSize;
  if (CUtilityManager* frontEnd = m_pcUtilityManager.load()) {
    frontEnd->QueueLogEntry(std::move(entry));
  }
  return MakeResult(0);
}

// Uses the time stored in the record, not the time of writing, and writes at once without the
// queue.
ResultRecord CErrorLogger::LogThreadInformation(const ThreadInfoRecord* record) {
  if (record == nullptr) return MakeResult(-1);
  const std::string time = FormatTimeField(ToLocalTime(record->time));
  char threadId[7] = {};  // a longer id shows its first 6 digits
  CopyBoundedText(threadId, std::to_string(record->threadId));
  char state[kCodeTextSize] = {};
  ResultRecord lookup = GetThreadStateText(record->state, state);
  if (!lookup.Succeeded()) return lookup;
  const std::string_view name = FieldText(record->name).substr(0, 32);

  char line[kLogLineBufferSize];
  std::snprintf(line, sizeof line, "%s %s %s %s %.*s %s %s %s", time.c_str(), "|", threadId, "|",
                static_cast<int>(name.size()), name.data(), "|", state, "|");
  const std::int32_t length = kLogLineBufferSize;
  return WriteToFile(line, &length);
}

// The pointer carries no size: the caller must provide kSeverityTextSize characters, and the
// unused rest is zero-filled. An unknown severity still succeeds, with the default text; only a
// null buffer fails.
ResultRecord CErrorLogger::GetSeverityText(std::int32_t severity, char* buffer) {
  if (buffer == nullptr) return MakeResult(-1);
  const char* text = "Undefined Severity";
  switch (severity) {
    case SEVERITY_VERY_HIGH: text = "Very High Severity"; break;
    case SEVERITY_HIGH: text = "High Severity"; break;
    case SEVERITY_NORMAL: text = "Normal Severity"; break;
    case SEVERITY_LOW: text = "Low Severity"; break;
    case SEVERITY_INFORMATIONAL: text = "Informational."; break;
    case SEVERITY_API_REQUEST: text = "API-Req : "; break;
    case SEVERITY_API_RESPONSE: text = "API-Resp : "; break;
    default: break;
  }
  CopyBoundedText(buffer, kSeverityTextSize, text);
  return MakeResult(0);
}

// Codes other than the two tested share one general text, and LogError doesn't print the number,
// so the class, function and message have to tell such errors apart. The buffer needs
// kCodeTextSize characters.
ResultRecord CErrorLogger::GetErrorCodeText(std::int32_t code, char* buffer) {
  if (buffer == nullptr) return MakeResult(-1);
  const char* text = "Error occured.";
  if (code == ERROR_CODE_PENDING) text = "Error code pending.";
  if (code == ERROR_CODE_NO_TEXT) text = "";
  CopyBoundedText(buffer, kCodeTextSize, text);
  return MakeResult(0);
}

ResultRecord CErrorLogger::GetThreadStateText(std::uint32_t state, char* buffer) {
  if (buffer == nullptr) return MakeResult(-1);
  const char* text = "Invalid case.";
  switch (state) {
    case THREAD_STATE_INVALID: text = "Invalid thread state."; break;
    case THREAD_STATE_CREATED: text = "Thread created."; break;
    case THREAD_STATE_QUEUE_CREATED: text = "Thread's message queue created."; break;
    case THREAD_STATE_ABOUT_TO_EXIT: text = "Thread about to exit."; break;
    case THREAD_STATE_TERMINATED: text = "Thread terminated."; break;
    case THREAD_STATE_QUEUE_ERROR: text = "Thread terminated due to error in threads queue."; break;
    default: break;
  }
  CopyBoundedText(buffer, kCodeTextSize, text);
  return MakeResult(0);
}

ResultRecord CErrorLogger::GetThreadKindText(std::uint32_t kind, char* buffer) {
  if (buffer == nullptr) return MakeResult(-1);
  const char* text = "Invalid case";
  if (kind == THREAD_KIND_INVALID) text = "Invalid thread name.";
  if (kind == THREAD_KIND_DRAINER) text = "Drainer thread.";
  CopyBoundedText(buffer, kCodeTextSize, text);
  return MakeResult(0);
}

// Keeps the low 32 bits as seconds for SetErrorLogFileName, so it has to be called before that
// method. A null time leaves the old value and still returns STATUS_OK.
StatusWord CErrorLogger::SetStartupTime(const std::int64_t* time) {
  if (time != nullptr) m_ulStartupTime.store(static_cast<std::uint32_t>(*time));
  return STATUS_OK;
}

// Read afresh at each line, so a change takes effect without reopening. With 0, every line of
// positive length renews the file; a negative number turns into a huge unsigned one, -1 into
// 4294967295 megabytes.
void CErrorLogger::SetMaxLogFileSize(std::int32_t megabytes) {
  m_ulMaxFileSizeMegabytes.store(static_cast<std::uint32_t>(megabytes));
}

void CErrorLogger::SetErrorLogDrainerFlag(std::int32_t flag) {
  m_ulErrorLogDrainerFlag.store(static_cast<std::uint32_t>(flag));
}

// Prefixes the name with the startup time, not the present one: a start at 09:30 on 5 January 2024
// and "Orders.txt" give "20240105_0930Orders.txt". Only the first 25 characters of `name` are
// kept.
StatusWord CErrorLogger::SetErrorLogFileName(const char* name) {
  if (name == nullptr) return STATUS_FAILED;
  std::lock_guard lock(m_csLogger);
  char rest[26] = {};
  CopyBoundedText(rest, name);
  FormatFileName(m_szFileName, ToLocalTime(m_ulStartupTime.load()), rest);
  // Closed so that the open below starts on the new name.
  m_cLogFile.Close();
  std::printf("error log fle name is %s\r\n", m_szFileName);
  return OpenLogFile().Succeeded() ? STATUS_OK : STATUS_FAILED;
}

// The buffer must hold kLogFileNameSize characters, since all of them are written, zeros included.
StatusWord CErrorLogger::GetErrorLogFileName(char* buffer) {
  if (buffer == nullptr) return STATUS_FAILED;
  std::lock_guard lock(m_csLogger);
  CopyBoundedText(buffer, kLogFileNameSize, FieldText(m_szFileName));
  return STATUS_OK;
}

std::uint64_t CErrorLogger::ByteCount() {
  std::lock_guard lock(m_csLogger);
  return m_ullByteCount;
}

// Only the first loss of a run is told on standard error; later ones just raise the count. A
// refused folder is named before a refused file, and a system error comes last.
void CErrorLogger::LineLost(std::uint32_t systemError) {
  if (m_ullLostLines++ > 0) return;
  if (!m_cLogFolder.Refusal().empty()) {
    TellStandardError("Error log folder " + m_strFolderPath + ": refused, " +
                      std::string(m_cLogFolder.Refusal()) +
                      "; its lines are lost until it can be written.");
    return;
  }
  std::string reason = "the log folder is not known";
  if (!m_cLogFile.Refusal().empty()) {
    reason = "refused, " + std::string(m_cLogFile.Refusal());
  } else if (systemError != 0) {
    reason = SystemErrorText(systemError);
  }
  TellStandardError("Error log " + ShownPath() + ": " + reason +
                    "; its lines are lost until it can be written.");
}

// Ends a run of losses with one message: after three failed lines, the next success tells "3 lines
// were lost." The count goes back to 0, so a new failure is reported again.
void CErrorLogger::LineWritten() {
  if (m_ullLostLines == 0) return;
  const std::uint64_t lost = m_ullLostLines;
  m_ullLostLines = 0;
  TellStandardError("Error log " + ShownPath() + ": written again; " + std::to_string(lost) +
                    (lost == 1 ? " line was lost." : " lines were lost."));
}

// Until an open has got as far as knowing the folder there is no full path, and the bare name is
// shown.
std::string CErrorLogger::ShownPath() const {
  return m_strFilePath.empty() ? std::string(FieldText(m_szFileName)) : m_strFilePath;
}

// Computed in 64 bits: 4096 megabytes are already 4294967296 bytes, one more than 32 bits can
// hold.
std::int64_t CErrorLogger::LimitInBytes() const {
  return static_cast<std::int64_t>(m_ulMaxFileSizeMegabytes.load()) * kBytesPerMegabyte;
}
