// CMSMQHandler's asynchronous receive and its message count.
#include <cerrno>

#include "core/AsyncMessageBlock.h"
#include "core/AsyncReceiver.h"
#include "core/CMSMQHandler.h"
#include "core/MSMQErrorTable.h"
#include "core/OperatorInterface.h"
#include "foundation/BoundedText.h"
#include "platform/QueueName.h"

namespace {

// The queue management properties, by property id.
constexpr const char* kManagementPropertyNames[] = {
    "PROPID_MGMT_QUEUE_BASE",
    "PROPID_MGMT_QUEUE_PATHNAME",
    "PROPID_MGMT_QUEUE_FORMATNAME",
    "PROPID_MGMT_QUEUE_TYPE",
    "PROPID_MGMT_QUEUE_LOCATION",
    "PROPID_MGMT_QUEUE_XACT",
    "PROPID_MGMT_QUEUE_FOREIGN",
    "PROPID_MGMT_QUEUE_MESSAGE_COUNT",
    "PROPID_MGMT_QUEUE_USED_QUOTA",
    "PROPID_MGMT_QUEUE_JOURNAL_MESSAGE_COUNT",
    "PROPID_MGMT_QUEUE_JOURNAL_USED_QUOTA",
    "PROPID_MGMT_QUEUE_STATE",
    "PROPID_MGMT_QUEUE_NEXTHOPS",
    "PROPID_MGMT_QUEUE_EOD_LAST_ACK",
    "PROPID_MGMT_QUEUE_EOD_LAST_ACK_TIME",
    "PROPID_MGMT_QUEUE_EOD_LAST_ACK_COUNT",
    "PROPID_MGMT_QUEUE_EOD_FIRST_NON_ACK",
    "PROPID_MGMT_QUEUE_EOD_LAST_NON_ACK",
    "PROPID_MGMT_QUEUE_EOD_NEXT_SEQ",
    "PROPID_MGMT_QUEUE_EOD_NO_READ_COUNT",
    "PROPID_MGMT_QUEUE_EOD_NO_ACK_COUNT",
    "PROPID_MGMT_QUEUE_EOD_RESEND_TIME",
    "PROPID_MGMT_QUEUE_EOD_RESEND_INTERVAL",
    "PROPID_MGMT_QUEUE_EOD_RESEND_COUNT",
    "PROPID_MGMT_QUEUE_EOD_SOURCE_INFO",
};
// A name's place in the table is its property id, so a name added or dropped without changing the
// count here stops the build.
static_assert(std::size(kManagementPropertyNames) == 25);

constexpr std::uint32_t PROPID_MGMT_QUEUE_MESSAGE_COUNT = 7;

}  // namespace

void CMSMQHandler::StopAsyncReceive() {
  if (m_pcAsyncReceiver) m_pcAsyncReceiver->Cancel();
}

bool CMSMQHandler::IsAsyncReceivePending() const {
  return m_pcAsyncReceiver && m_pcAsyncReceiver->IsPending();
}

// The receive queue must already be open for receiving, because its POSIX name tells the receiver
// where to wait. With a receive pending, the call either leaves it alone and answers 1 or cancels
// it before starting the new one.
int CMSMQHandler::BeginAsyncReceive(bool withCallback, bool recreateCursor) {
  if (!withCallback) return Fail(MQ_ERROR_INVALID_PARAMETER);
  if (!m_cReceiveQueue.IsOpen()) return Fail(MQ_ERROR_INVALID_HANDLE);
  if (m_pcAsyncReceiver->IsPending()) {
    if (!recreateCursor) return 1;
    StopAsyncReceive();
  }
  // The receiver gets the queue's name, not the reader itself. The callback captures this handler,
  // so the handler must exist for as long as the receive can still call back.
  const int error = m_pcAsyncReceiver->Start(
      m_cReceiveQueue.PosixName(),
      [this](const QueueMessage& message) { AsyncReceiveCallback(message); });
  if (error != 0) return Fail(MSMQResultFromErrno(error));
  return 1;
}

bool CMSMQHandler::AsyncReceiveCallback(const QueueMessage& message) const {
  if (m_pcNotifyWindow == nullptr) return false;
  PostedMessage posted;
  posted.message = WM_MSMQ_MESSAGE_RECEIVED;
  posted.block = PackAsyncMessageBlock(message);
  // The length is read after the block is packed and before the whole post is moved away.
  posted.lParam = static_cast<std::intptr_t>(posted.block.size());
  return m_pcNotifyWindow->PostMessage(std::move(posted));
}

// Adds two numbers: what a separate look at the kernel queue reports and what this handler's own
// reader has taken off for its peeks. With 3 messages in the kernel queue and 2 held, the answer
// is 5.
long CMSMQHandler::GetMessageCount(const char* /*machine*/, const char* queue) {
  std::string format;
  if (DeriveFormatName(queue, format) == 0) {
    SetManagementPropertyName(PROPID_MGMT_QUEUE_MESSAGE_COUNT);
    return -1;
  }
  const std::string posixName = *MapQueueName(format);
  long count = 0;
  PosixQueue look;
  int error = look.Open(posixName, PosixQueue::Access::Look);
  if (error == 0) error = look.MessageCount(count);
  if (error != 0) {
    Fail(MSMQResultFromErrno(error));
    // This must follow Fail, which writes a text of its own; the property name replaces that text
    // while the result code stays.
    SetManagementPropertyName(PROPID_MGMT_QUEUE_MESSAGE_COUNT);
    return -1;
  }
  // Messages this handler holds for its peeks are still the queue's.
  if (m_cReceiveQueue.IsOpen() && m_cReceiveQueue.PosixName() == posixName) {
    count += static_cast<long>(m_cReceiveQueue.HeldCount());
  }
  return count;
}

// Changes the text only, not the result code. Id 24 is the last in the table; 25 already gets the
// unknown text.
void CMSMQHandler::SetManagementPropertyName(std::uint32_t propertyId) {
  const char* name = propertyId < std::size(kManagementPropertyNames)
                         ? kManagementPropertyNames[propertyId]
                         : kUnknownMSMQResultText;
  // 249 characters and the ending zero fill the 250 bytes of the buffer.
  CopyBoundedText(m_szErrorText, name, 249);
}
