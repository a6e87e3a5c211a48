// CMSMQHandler's messages: sending, replies, peeks and receives, acknowledgements.
#include <atomic>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/CMSMQHandler.h"
#include "core/MSMQErrorTable.h"
#include "foundation/BoundedText.h"
#include "platform/Clock.h"
#include "platform/QueueName.h"

namespace {

// A message id: this process (its id and the moment its first id was made) and a
// running number in the last four bytes.
void NewMessageId(std::uint8_t (&id)[kQueueIdLength]) {
  // Set once, on the first call, so later ids of this process carry the same moment and differ by
  // the counter.
  static const std::int64_t processStart = NowMilliseconds();
  // Atomic because handlers on different threads draw from the same counter; two calls at once
  // still get different numbers.
  static std::atomic<std::uint32_t> counter{0};
  const std::uint32_t process = static_cast<std::uint32_t>(getpid());
  const std::uint32_t number = counter.fetch_add(1) + 1;
  // Clears the bytes between the start time, which ends at offset 12, and the number at the end;
  // nothing else writes them.
  std::memset(id, 0, sizeof id);
  std::memcpy(id, &process, 4);
  std::memcpy(id + 4, &processStart, 8);
  std::memcpy(id + kQueueIdLength - 4, &number, 4);
}

// A correlation number as a correlation id: its decimal text, zero-filled.
void CorrelationId(std::int32_t number, std::uint8_t (&id)[kQueueIdLength]) {
  // The zero fill matters because ids are compared over their full length: 42 becomes the
  // characters 4 and 2 followed by zeros only.
  char text[kQueueIdLength] = {};
  CopyBoundedText(text, std::to_string(number));
  std::memcpy(id, text, sizeof id);
}

// Turns a caller's wait into the signed one the reader takes, where -1 means no limit. The
// infinite value is tested first, since it is also above 0x7FFFFFFF and would otherwise be cut to
// about 24 days. Other large values are capped because a plain cast could make them negative.
int WaitOf(std::uint32_t waitMilliseconds) {
  if (waitMilliseconds == MQ_INFINITE_WAIT) return -1;
  return waitMilliseconds > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(waitMilliseconds);
}

// The cursor of each receive mode: 0, 8, 4, 5, 2 and 6, every other mode 0's.
std::size_t ReceiveCursorIndex(std::uint32_t receiveMode) {
  switch (receiveMode) {
    case RECEIVE_MODE_APPLICATION_VALUE:
      return 1;
    case RECEIVE_MODE_ARRIVED_TIME:
      return 2;
    case RECEIVE_MODE_SENT_TIME:
      return 3;
    case 2:
      return 4;
    case RECEIVE_MODE_PRIORITY:
      return 5;
    // Modes without a case of their own share mode 0's cursor, so a peek in mode 7 also moves the
    // place where mode 0 goes on.
    default:
      return 0;
  }
}

// Local queues deliver at once, so a message arrives when it is sent.
QueueReader::Filter ReceiveFilter(std::uint32_t receiveMode, std::uint32_t value) {
  switch (receiveMode) {
    case RECEIVE_MODE_ARRIVED_TIME:
    case RECEIVE_MODE_SENT_TIME:
      // Send stamps sentTime in whole seconds from NowSeconds, so the filter value must be in the
      // same unit.
      return [value](const QueueMessage& message) { return message.sentTime >= value; };
    case RECEIVE_MODE_PRIORITY:
      return [value](const QueueMessage& message) { return message.priority == value; };
    case RECEIVE_MODE_APPLICATION_VALUE:
      return [value](const QueueMessage& message) { return message.applicationValue == value; };
    default:
      // An empty filter takes any message. ReceiveAt also tests for it, because only an unfiltered
      // peek may come without a body buffer.
      return {};
  }
}

// A correlation search uses cursor 5 whatever its class or number; classes without a case share
// cursor 6.
std::size_t AcknowledgementCursorIndex(std::uint16_t messageClass, bool byCorrelation) {
  if (byCorrelation) return 5;
  switch (messageClass) {
    case MQMSG_CLASS_ACK_REACH_QUEUE:
      return 0;
    case MQMSG_CLASS_ACK_RECEIVE:
      return 1;
    case MQMSG_CLASS_NACK_RECEIVE_TIMEOUT:
      return 2;
    case MQMSG_CLASS_NACK_RECEIVE_TIMEOUT_AT_SENDER:
      return 3;
    case MQMSG_CLASS_NACK_RECEIVE_REJECTED:
      return 4;
    default:
      return 6;
  }
}

}  // namespace

// The last step of Send and SendReply. A message that cannot be encoded is refused before the
// queue is touched. The priority goes to the queue beside the encoded bytes.
int CMSMQHandler::SendTo(PosixQueue& queue, const QueueMessage& message) {
  const std::optional<std::string> bytes = EncodeQueueMessage(message);
  if (!bytes) return Fail(MQ_ERROR_INVALID_PARAMETER);
  const int error = queue.Send(*bytes, message.priority);
  if (error != 0) return Fail(MSMQResultFromErrno(error));
  return 1;
}

int CMSMQHandler::Send(const char* body, std::uint32_t bodyLength,
                       const MessageSendOptions& options) {
  // A null body with length 0 is allowed and sends an empty body.
  if (body == nullptr && bodyLength > 0) return Fail(MQ_ERROR_INVALID_PARAMETER);
  if (!m_cSendQueue.IsOpen()) return Fail(MQ_ERROR_INVALID_HANDLE);
  QueueMessage message;
  if (body != nullptr) message.body.assign(body, bodyLength);
  if (options.label != nullptr) message.label = options.label;
  // DeriveFormatName has recorded its own failure, so 0 is returned without another Fail, which
  // would replace that code.
  if (options.responseQueue != nullptr &&
      DeriveFormatName(options.responseQueue, message.responseQueue) == 0) {
    return 0;
  }
  // This comes after the response queue is derived, because the administration queue copies that
  // format name and falls back to the current one only when it is empty.
  if (options.acknowledgeLevel != MQMSG_ACKNOWLEDGMENT_NONE) {
    message.acknowledgeLevel = options.acknowledgeLevel;
    message.adminQueue =
        message.responseQueue.empty() ? m_strCurrentFormatName : message.responseQueue;
  }
  message.applicationValue = options.applicationValue;
  message.timeToReachQueue = options.timeToReachQueue;
  message.timeToBeReceived = options.timeToBeReceived;
  // The value is unsigned, so one comparison covers the range: 7 stays 7, while 8 is sent as 3.
  message.priority = options.priority <= 7 ? options.priority : 3;
  message.recoverable = options.recoverable;
  message.sentTime = static_cast<std::uint32_t>(NowSeconds());
  NewMessageId(message.messageId);
  return SendTo(m_cSendQueue, message);
}

// Checks the arguments, works out where the cursor starts, then either looks without a body buffer
// or finds a message and copies it out. The message is removed last, so a refusal or failure on
// the way leaves it in the queue.
int CMSMQHandler::ReceiveAt(QueueReader& reader, ReceiveCursor& cursor, std::uint32_t action,
                            const QueueReader::Filter& filter, std::uint32_t waitMilliseconds,
                            char* body, std::uint32_t* bodyLength, char* label,
                            std::uint32_t* labelLength) {
  // The cursor is checked as well as the reader, because closing and opening a queue does not by
  // itself settle the state of its cursors.
  if (!reader.IsOpen() || !cursor.open) return Refuse(MQ_ERROR_INVALID_HANDLE);
  if (action != MQ_ACTION_RECEIVE && action != MQ_ACTION_PEEK_CURRENT) {
    return Refuse(MQ_ERROR_INVALID_PARAMETER);
  }
  const bool peek = action == MQ_ACTION_PEEK_CURRENT;
  // The one call allowed without a body buffer is a peek without a filter. Past the next check, a
  // body always comes with a length, which the code below reads unchecked.
  if (body == nullptr && !(peek && !filter)) return Refuse(MQ_ERROR_INVALID_PARAMETER);
  if (body != nullptr && bodyLength == nullptr) return Refuse(MQ_ERROR_INVALID_PARAMETER);
  const int wait = WaitOf(waitMilliseconds);
  // At peek-current the search starts on the message the cursor rests on, which is why repeated
  // peeks show the same one; at peek-next it starts just after it.
  const QueueReader::Position start = cursor.nextAction == MQ_ACTION_PEEK_NEXT
                                          ? QueueReader::After(cursor.position)
                                          : cursor.position;
  int error = 0;

  if (body == nullptr) {  // a look: nothing is taken
    // A look leaves the cursor where it was, so the next peek or receive starts from the same
    // place.
    const QueueReader::Outcome outcome = reader.Look(start, wait, error);
    if (outcome == QueueReader::Outcome::TimedOut) {
      // Fail answers 0, which would read as a failed queue call, so its answer is dropped and the
      // timeout code itself is returned.
      Fail(MQ_ERROR_IO_TIMEOUT);
      return MQ_ERROR_IO_TIMEOUT;
    }
    if (outcome == QueueReader::Outcome::Failed) return Fail(MSMQResultFromErrno(error));
    if (bodyLength != nullptr) *bodyLength = 0;
    return MQ_MESSAGE_RECEIVED;
  }

  QueueReader::Position found = start;
  QueueMessage message;
  // Goes in with the start position and comes back with that of the message found. On a timeout or
  // failure the cursor has not been changed yet.
  const QueueReader::Outcome outcome = reader.Find(found, filter, wait, message, error);
  if (outcome == QueueReader::Outcome::TimedOut) {
    Fail(MQ_ERROR_IO_TIMEOUT);
    return MQ_ERROR_IO_TIMEOUT;
  }
  if (outcome == QueueReader::Outcome::Failed) return Fail(MSMQResultFromErrno(error));
  // The cursor rests on the message found; a receive below moves it on.
  cursor.position = found;
  // Without this, a cursor that started at peek-next would skip the message it now rests on.
  cursor.nextAction = MQ_ACTION_PEEK_CURRENT;

  // The smaller of the caller's room and the limit counts: 10000 becomes 4096, 100 stays 100.
  const std::uint32_t room = *bodyLength < kReceiveBodyMaxLength ? *bodyLength : kReceiveBodyMaxLength;
  // Body and label are both measured before either is copied, so a refusal leaves the caller's
  // buffers as they were and changes only the length that was too small.
  if (message.body.size() > room) {
    *bodyLength = static_cast<std::uint32_t>(message.body.size());
    return Fail(MQ_ERROR_BUFFER_OVERFLOW);
  }
  // With just one of the two label arguments the label is left out without an error.
  const bool wantsLabel = label != nullptr && labelLength != nullptr;
  // The extra one is for the ending zero: a label of 3 characters needs room for 4.
  if (wantsLabel && message.label.size() + 1 > *labelLength) {
    *labelLength = static_cast<std::uint32_t>(message.label.size() + 1);
    return Fail(MQ_ERROR_LABEL_BUFFER_TOO_SMALL);
  }
  // The body gets no ending zero; the caller must go by the length.
  if (!message.body.empty()) std::memcpy(body, message.body.data(), message.body.size());
  *bodyLength = static_cast<std::uint32_t>(message.body.size());
  if (wantsLabel) {
    // The label length still holds the caller's room here, so the copy must come before it is
    // overwritten with the length used.
    CopyBoundedText(label, *labelLength, message.label);
    *labelLength = static_cast<std::uint32_t>(message.label.size() + 1);
  }
  if (!peek) reader.Remove(found);
  return MQ_MESSAGE_RECEIVED;
}

int CMSMQHandler::ReceiveMessage(std::uint32_t action, std::uint32_t receiveMode,
                                 std::uint32_t filterValue, std::uint32_t waitMilliseconds,
                                 char* body, std::uint32_t* bodyLength, char* label,
                                 std::uint32_t* labelLength) {
  // The mode picks both cursor and filter. A new filter value does not move the cursor, so a
  // search from the front needs ResetCursor first.
  ReceiveCursor& cursor = m_aReceiveCursors[ReceiveCursorIndex(receiveMode)];
  return ReceiveAt(m_cReceiveQueue, cursor, action, ReceiveFilter(receiveMode, filterValue),
                   waitMilliseconds, body, bodyLength, label, labelLength);
}

int CMSMQHandler::ResetCursor(std::uint32_t receiveMode) {
  ReceiveCursor& cursor = m_aReceiveCursors[ReceiveCursorIndex(receiveMode)];
  // With the receive queue closed the cursor is closed too, and ReceiveAt refuses it until it is
  // created again.
  cursor.open = m_cReceiveQueue.IsOpen();
  cursor.nextAction = MQ_ACTION_PEEK_CURRENT;
  cursor.position = 0;
  return 1;
}

int CMSMQHandler::SendReply(const char* body, std::uint32_t bodyLength, const char* label) {
  if (body == nullptr && bodyLength > 0) return Fail(MQ_ERROR_INVALID_PARAMETER);
  if (m_strCurrentFormatName.empty()) return Fail(MQ_ERROR_INVALID_HANDLE);
  // Two replies in a row to the same queue share one opening; an OpenQueue of another queue in
  // between changes the current name and causes a new one.
  if (!m_cReplyQueue.IsOpen() || m_strCurrentFormatName != m_strReplyFormatName) {
    const int error =
        m_cReplyQueue.Open(*MapQueueName(m_strCurrentFormatName), PosixQueue::Access::Send);
    if (error != 0) {
      // Forgetting the name makes the next reply open the queue again instead of matching a name
      // whose opening failed.
      m_strReplyFormatName.clear();
      return Fail(MSMQResultFromErrno(error));
    }
    m_strReplyFormatName = m_strCurrentFormatName;
  }
  QueueMessage message;
  if (body != nullptr) message.body.assign(body, bodyLength);
  if (label != nullptr) message.label = label;
  message.priority = 3;
  message.sentTime = static_cast<std::uint32_t>(NowSeconds());
  NewMessageId(message.messageId);
  CorrelationId(m_lCorrelationNumber, message.correlationId);
  return SendTo(m_cReplyQueue, message);
}

// The name is derived first, so a bad one leaves the queue and cursors already in use untouched.
int CMSMQHandler::OpenAcknowledgementQueue(const char* formatName) {
  std::string format;
  if (DeriveFormatName(formatName, format) == 0) return 0;
  // Name and cursors are cleared before the opening. If it fails, no cursor counts as open and the
  // next ReceiveAcknowledgement tries the opening again.
  m_strAcknowledgementFormatName.clear();
  for (ReceiveCursor& cursor : m_aAcknowledgementCursors) cursor = ReceiveCursor{};
  const int error = m_cAcknowledgementQueue.Open(*MapQueueName(format));
  if (error != 0) return Fail(MSMQResultFromErrno(error));
  for (ReceiveCursor& cursor : m_aAcknowledgementCursors) {
    cursor.open = true;
    cursor.nextAction = MQ_ACTION_PEEK_CURRENT;
  }
  m_strAcknowledgementFormatName = std::move(format);
  return 1;
}

// Works by class only; the correlation cursor goes back to the front when the queue is opened
// again.
int CMSMQHandler::ResetAcknowledgementCursor(std::uint16_t messageClass) {
  ReceiveCursor& cursor = m_aAcknowledgementCursors[AcknowledgementCursorIndex(messageClass, false)];
  cursor.open = m_cAcknowledgementQueue.IsOpen();
  cursor.nextAction = MQ_ACTION_PEEK_CURRENT;
  cursor.position = 0;
  return 1;
}

int CMSMQHandler::ReceiveAcknowledgement(const char* queueName, std::uint32_t action,
                                         std::uint16_t messageClass, bool byCorrelation,
                                         std::int32_t correlationNumber,
                                         std::uint32_t waitMilliseconds, char* body,
                                         std::uint32_t* bodyLength, char* label,
                                         std::uint32_t* labelLength) {
  std::string format;
  if (DeriveFormatName(queueName, format) == 0) return -1;
  // Derived format names are compared, so two spellings of one queue do not reopen it. A reopening
  // resets the cursors, so switching between two queues starts each at its front again.
  if (!m_cAcknowledgementQueue.IsOpen() || format != m_strAcknowledgementFormatName) {
    if (OpenAcknowledgementQueue(queueName) == 0) return 0;
  }
  QueueReader::Filter filter;
  if (byCorrelation) {
    std::uint8_t wanted[kQueueIdLength];
    CorrelationId(correlationNumber, wanted);
    // The wanted id is captured by copy, because the filter is used after this block and its local
    // array have ended.
    filter = [wanted](const QueueMessage& message) {
      // An ordinary message can carry a correlation id too, as replies do, so the class is tested
      // as well as the id.
      return message.messageClass != MQMSG_CLASS_NORMAL &&
             std::memcmp(message.correlationId, wanted, kQueueIdLength) == 0;
    };
  } else {
    filter = [messageClass](const QueueMessage& message) {
      return message.messageClass == messageClass;
    };
  }
  ReceiveCursor& cursor =
      m_aAcknowledgementCursors[AcknowledgementCursorIndex(messageClass, byCorrelation)];
  return ReceiveAt(m_cAcknowledgementQueue, cursor, action, filter, waitMilliseconds, body,
                   bodyLength, label, labelLength);
}
