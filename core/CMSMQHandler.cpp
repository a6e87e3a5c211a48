/*
 * Opens, creates and closes POSIX message queues under MSMQ-style names and result codes. A name
 * is first turned into a format name, then mapped to a POSIX name, and errno values are translated
 * back to MSMQ results. Most methods return 1 for success and pass failures through Fail, which
 * records the code, calls OnError and returns 0. The receive side also has cursors and an
 * asynchronous receive, which must be stopped before its queue is closed or replaced.
 */
#include "core/CMSMQHandler.h"

#include <optional>
#include <string_view>

#include "core/AsyncReceiver.h"
#include "core/MSMQErrorTable.h"
#include "foundation/BoundedText.h"
#include "platform/QueueName.h"

namespace {

constexpr std::string_view kDirectPrefix = "DIRECT=OS:";

// The markers of a format name, as the configuration writes them.
bool IsFormatName(std::string_view name) {
  // Looks for the marker anywhere in the text, not just at the start, so characters in front of it
  // do not turn a format name into a path name.
  for (std::string_view marker : {"DIRECT=TCP:", "PRIVATE=", "PUBLIC="}) {
    if (name.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

// The direct format name of a path name, or nothing when the text is no path name.
// Anything that is not "machine\queue" or "machine\private$\queue" is refused here,
// a format name among them.
std::optional<std::string> PathNameToFormatName(std::string_view pathName) {
  std::string formatName(kDirectPrefix);
  formatName += pathName;
  // The limit is raised by the prefix's 10 characters, so that only the path itself counts against
  // kQueuePathMaxLength.
  if (!MapQueueName(formatName, kDirectPrefix.size() + kQueuePathMaxLength)) return std::nullopt;
  return formatName;
}

}  // namespace

CMSMQHandler::CMSMQHandler(CPostedMessageSink* notifyWindow)
    : m_pcAsyncReceiver(std::make_unique<AsyncReceiver>()), m_pcNotifyWindow(notifyWindow) {}

// The asynchronous receive is stopped first because it waits on the receive queue, which is closed
// further down.
CMSMQHandler::~CMSMQHandler() {
  StopAsyncReceive();
  CloseReceiveCursors();
  for (ReceiveCursor& cursor : m_aAcknowledgementCursors) cursor = ReceiveCursor{};
  if (m_cReceiveQueue.IsOpen()) m_cReceiveQueue.Close();
  if (m_cSendQueue.IsOpen()) m_cSendQueue.Close();
  if (m_cReplyQueue.IsOpen()) m_cReplyQueue.Close();
  if (m_cAcknowledgementQueue.IsOpen()) m_cAcknowledgementQueue.Close();
  m_lLastResult = 0;
}

// The result is stored before OnError runs, so the handler finds the code already in place. The 0
// lets callers write the failure as their return statement.
int CMSMQHandler::Fail(std::int32_t resultCode) {
  SetError(resultCode);
  OnError();
  return 0;
}

// Records the failure exactly as Fail does, but returns -1 for callers that must tell it apart
// from 0.
int CMSMQHandler::Refuse(std::int32_t resultCode) {
  Fail(resultCode);
  return -1;
}

// Empties the output first and fills it only after the last check, so a failed call leaves an
// empty string.
int CMSMQHandler::DeriveFormatName(const char* name, std::string& formatName) {
  formatName.clear();
  if (name == nullptr) return Fail(MQ_ERROR_INVALID_PARAMETER);
  const std::string_view text(name);
  const bool isFormatName = IsFormatName(text);
  const std::int32_t badName =
      isFormatName ? MQ_ERROR_ILLEGAL_FORMATNAME : MQ_ERROR_ILLEGAL_QUEUE_PATHNAME;
  if (text.size() > kOpenQueueNameMaxLength) return Fail(badName);

  std::optional<std::string> format;
  if (isFormatName) {
    format = std::string(text);
  } else {
    format = PathNameToFormatName(text);
    if (!format) return Fail(MQ_ERROR_ILLEGAL_QUEUE_PATHNAME);
  }
  // Checks that the name can be mapped; OpenQueue relies on this when it maps the same text again.
  if (!MapQueueName(*format)) return Fail(badName);
  formatName = std::move(*format);
  return 1;
}

int CMSMQHandler::GetFormatName(const char* name, char* formatName, std::size_t formatNameSize) {
  if (formatName == nullptr) return Fail(MQ_ERROR_INVALID_PARAMETER);
  std::string format;
  if (DeriveFormatName(name, format) == 0) return 0;
  // The extra one is the terminator: a 20-character name needs a 21-byte buffer. Testing before
  // the copy means a short buffer is refused instead of receiving a cut name.
  if (format.size() + 1 > formatNameSize) return Fail(MQ_ERROR_INVALID_PARAMETER);
  CopyBoundedText(formatName, formatNameSize, format);
  return 1;
}

int CMSMQHandler::OpenQueue(const char* name, std::uint32_t mode) {
  // Cleared before any check and set again only on success, so after a failed open no earlier name
  // remains.
  m_strCurrentFormatName.clear();
  std::string format;
  if (DeriveFormatName(name, format) == 0) return 0;
  // Dereferenced without a test because DeriveFormatName succeeds only for text that MapQueueName
  // accepts.
  const std::string posixName = *MapQueueName(format);

  if (mode == QUEUE_MODE_SEND) {
    const int error = m_cSendQueue.Open(posixName, PosixQueue::Access::Send);
    if (error != 0) return Fail(MSMQResultFromErrno(error));
  } else {
    // A waiting asynchronous receive belongs to the queue being replaced.
    StopAsyncReceive();
    const int error = m_cReceiveQueue.Open(posixName);
    if (error != 0) return Fail(MSMQResultFromErrno(error));
    // Has to follow the open, since each cursor copies its open state from the queue.
    CreateReceiveCursors();
  }
  m_strCurrentFormatName = std::move(format);
  return 1;
}

int CMSMQHandler::CreateQueue(const char* pathName, char* formatName,
                              std::uint32_t* formatNameLength) {
  if (pathName == nullptr || formatName == nullptr || formatNameLength == nullptr) {
    return Fail(MQ_ERROR_INVALID_PARAMETER);
  }
  const std::string_view path(pathName);
  if (path.size() > kQueuePathMaxLength) return Fail(MQ_ERROR_ILLEGAL_QUEUE_PATHNAME);
  const std::optional<std::string> format = PathNameToFormatName(path);
  if (!format) return Fail(MQ_ERROR_ILLEGAL_QUEUE_PATHNAME);
  const std::optional<std::string> posixName = MapQueueName(*format, format->size());
  if (!posixName) return Fail(MQ_ERROR_ILLEGAL_QUEUE_PATHNAME);

  // A queue outlives its creator, as an MSMQ queue does: create it and let it go.
  // The "FIXENGINE" label has no place on a POSIX queue.
  PosixQueue queue;
  const int error = queue.Create(*posixName, PosixQueue::Access::Look);
  if (error != 0) return Fail(MSMQResultFromErrno(error));
  queue.Close();

  // The length includes the terminator: DIRECT=OS:host\orders has 21 characters, so 22 is returned
  // when the caller's buffer holds at least that many.
  const std::uint32_t returnedLength = static_cast<std::uint32_t>(format->size() + 1);
  if (*formatNameLength >= returnedLength) {
    CopyBoundedText(formatName, *formatNameLength, *format);
    *formatNameLength = returnedLength;
  }
  return 1;
}

// Puts every receive cursor back at position 0 with a peek at the current message as its next
// action, so nothing carries over from a queue opened before.
int CMSMQHandler::CreateReceiveCursors() {
  for (ReceiveCursor& cursor : m_aReceiveCursors) {
    cursor.open = m_cReceiveQueue.IsOpen();
    cursor.nextAction = MQ_ACTION_PEEK_CURRENT;
    cursor.position = 0;
  }
  return 1;
}

int CMSMQHandler::CloseReceiveCursors() {
  for (ReceiveCursor& cursor : m_aReceiveCursors) cursor = ReceiveCursor{};
  return 1;
}

std::size_t CMSMQHandler::GetOpenReceiveCursorCount() const {
  std::size_t count = 0;
  for (const ReceiveCursor& cursor : m_aReceiveCursors) count += cursor.open ? 1 : 0;
  return count;
}

int CMSMQHandler::CloseQueue(std::uint32_t mode) {
  // Only an opened queue is closed; the refusal is MSMQ's answer to a bad handle.
  if (mode == QUEUE_MODE_SEND) {
    if (!m_cSendQueue.IsOpen()) return Fail(MQ_ERROR_INVALID_HANDLE);
    const int error = m_cSendQueue.Close();
    if (error != 0) return Fail(MSMQResultFromErrno(error));
    return 1;
  }
  // Runs before the open test, so the asynchronous receive is stopped even when the call then
  // fails with an invalid handle.
  StopAsyncReceive();
  if (!m_cReceiveQueue.IsOpen()) return Fail(MQ_ERROR_INVALID_HANDLE);
  const int error = m_cReceiveQueue.Close();
  if (error != 0) return Fail(MSMQResultFromErrno(error));
  return 1;
}

// Only records the result; calling OnError is left to Fail.
void CMSMQHandler::SetError(std::int32_t resultCode) {
  m_lLastResult = resultCode;
  CopyBoundedText(m_szErrorText, MSMQResultText(resultCode), 249);
}
