// CMSMQHandler: the start checks' access to the gateway's message queues. It opens
// a queue for receiving or sending and closes it again, to prove that the queue can
// be used, and creates the local private queue of a recovery queue. It also offers
// sending, replies, peeks and filtered receives, acknowledgements, an asynchronous
// receive and a message count, which the running system does not use. Queues are
// local POSIX message queues, named through MapQueueName; what an MSMQ message
// carries beyond its body and priority travels in a QueueEnvelope. Every operation
// returns 1 for success and 0 for failure unless said otherwise and never logs: a
// failure records an MSMQ result code and its text, which the caller reads and
// reports in its own lines; success leaves them as they were. A handler belongs to
// the one thread that built it and closes whatever is still open when it goes; only
// an asynchronous receive runs on a thread of its own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/QueueEnvelope.h"
#include "core/QueueReader.h"
#include "platform/PosixQueue.h"

class CPostedMessageSink;
class AsyncReceiver;

// OpenQueue and CloseQueue modes: 1 is sending; every other value is receiving.
inline constexpr std::uint32_t QUEUE_MODE_RECEIVE = 0;
inline constexpr std::uint32_t QUEUE_MODE_SEND = 1;

// The next action of a receive cursor, and the actions ReceiveMessage takes.
inline constexpr std::uint32_t MQ_ACTION_RECEIVE = 0x00000000u;
inline constexpr std::uint32_t MQ_ACTION_PEEK_CURRENT = 0x80000000u;
inline constexpr std::uint32_t MQ_ACTION_PEEK_NEXT = 0x80000001u;

// ReceiveMessage's answer when it has a message (or, for a look, one is waiting).
inline constexpr int MQ_MESSAGE_RECEIVED = 2;
// A wait without a time limit.
inline constexpr std::uint32_t MQ_INFINITE_WAIT = 0xFFFFFFFFu;
// The largest body ReceiveMessage hands out.
inline constexpr std::uint32_t kReceiveBodyMaxLength = 4096;

// Receive modes with a filter; 0, 2 and every other mode take any message.
inline constexpr std::uint32_t RECEIVE_MODE_ARRIVED_TIME = 4;      // sent at or after the value
inline constexpr std::uint32_t RECEIVE_MODE_SENT_TIME = 5;         // sent at or after the value
inline constexpr std::uint32_t RECEIVE_MODE_PRIORITY = 6;          // priority equal to the value
inline constexpr std::uint32_t RECEIVE_MODE_APPLICATION_VALUE = 8; // value equal

// Acknowledgement levels a sender may ask for (recorded in the envelope).
inline constexpr std::uint8_t MQMSG_ACKNOWLEDGMENT_NONE = 0x00;
inline constexpr std::uint8_t MQMSG_ACKNOWLEDGMENT_POS_ARRIVAL = 0x01;
inline constexpr std::uint8_t MQMSG_ACKNOWLEDGMENT_POS_RECEIVE = 0x02;

// The posted message of a finished asynchronous receive; lParam is the length of
// the packed block the message carries (AsyncMessageBlock.h).
inline constexpr std::uint32_t WM_MSMQ_MESSAGE_RECEIVED = 0x40D;

// What Send puts on a message besides its body.
struct MessageSendOptions {
  const char* label = nullptr;          // none when null
  const char* responseQueue = nullptr;  // a queue name, sent as its format name
  std::uint8_t acknowledgeLevel = MQMSG_ACKNOWLEDGMENT_NONE;
  std::uint32_t applicationValue = 0;
  std::uint32_t timeToReachQueue = 0;   // seconds; 0 for none
  std::uint32_t timeToBeReceived = 0;   // seconds; 0 for none
  std::uint32_t priority = 3;           // 0 to 7; any other value sends 3
  bool recoverable = false;
};

// The longest queue name OpenQueue takes: its copy of the name holds 99 characters.
inline constexpr std::size_t kOpenQueueNameMaxLength = 99;

class CMSMQHandler {
 public:
  // Receive modes 0, 8, 4, 5, 2 and 6 each have a cursor of their own.
  static constexpr std::size_t kReceiveCursorCount = 6;
  // Acknowledgement cursors: classes 2, 0x4000, 0xC000, 0xC001, 0xC002, the
  // correlation filter, and any other class.
  static constexpr std::size_t kAcknowledgementCursorCount = 7;
  // The longest stored format name: 99 characters.
  static constexpr std::size_t kFormatNameMaxLength = 99;

  // The notify window is where a finished asynchronous receive is posted; it must
  // outlive the handler. Each handler keeps its own.
  explicit CMSMQHandler(CPostedMessageSink* notifyWindow = nullptr);
  ~CMSMQHandler();
  CMSMQHandler(const CMSMQHandler&) = delete;
  CMSMQHandler& operator=(const CMSMQHandler&) = delete;

  // Opens the named queue for sending (mode 1) or receiving (any other mode). A name
  // holding "DIRECT=TCP:", "PRIVATE=" or "PUBLIC=" is a format name; any other name
  // is a path name ("machine\queue" or "machine\private$\queue"). Receiving also
  // creates the receive cursors.
  int OpenQueue(const char* name, std::uint32_t mode);
  // Creates a queue from a path name (the queue must not exist). When
  // *formatNameLength is at least the length of the new queue's format name with its
  // zero, the format name goes to `formatName` and its length to *formatNameLength;
  // otherwise nothing is written there (a length of 0 asks for nothing back).
  int CreateQueue(const char* pathName, char* formatName, std::uint32_t* formatNameLength);
  // Recreates the receive cursors on the receive queue, each at peek-current. A
  // closed receive queue gets no cursors. Always 1.
  int CreateReceiveCursors();
  // Closes every open receive cursor. Always 1.
  int CloseReceiveCursors();
  // Mode 1 closes the send queue, any other mode the receive queue; a queue that
  // was never opened is refused with MQ_ERROR_INVALID_HANDLE. Cursors stay.
  int CloseQueue(std::uint32_t mode);

  // The format name OpenQueue derives from a name, into `formatName` of
  // `formatNameSize` bytes (room for the name and its zero, else refused).
  int GetFormatName(const char* name, char* formatName, std::size_t formatNameSize);

  // Sends one message through the send queue (OpenQueue mode 1). A response queue
  // goes as its format name; an acknowledgement level names the response queue, or
  // else the current format name, as administration queue. No queue manager
  // answers it: the level and queue only travel in the envelope.
  int Send(const char* body, std::uint32_t bodyLength, const MessageSendOptions& options = {});

  // Peeks at (MQ_ACTION_PEEK_CURRENT) or receives (MQ_ACTION_RECEIVE) the first
  // message at the mode's cursor that the mode's filter takes, waiting up to
  // `waitMilliseconds` (MQ_INFINITE_WAIT: no limit). On a message: the body into
  // `body` (room of *bodyLength bytes, at most kReceiveBodyMaxLength), its length
  // into *bodyLength, and when both label arguments are given the label with its
  // zero into `label` (room of *labelLength) and that length into *labelLength;
  // answers MQ_MESSAGE_RECEIVED. A peek rests on its message, so peeking again
  // shows it again; a receive takes it and the cursor moves on. A body or label
  // that does not fit is refused (MQ_ERROR_BUFFER_OVERFLOW,
  // MQ_ERROR_LABEL_BUFFER_TOO_SMALL, the length needed in its length) and the
  // message stays. When the wait runs out: MQ_ERROR_IO_TIMEOUT (recorded too).
  // A failed queue call: 0; no receive queue, a bad action or missing arguments: -1.
  //
  // A peek with a null body in a mode without a filter only looks: it answers
  // MQ_MESSAGE_RECEIVED when a message waits (*bodyLength, when given, set to 0)
  // and never takes a message off the queue. Every other peek holds the messages
  // it passes (see QueueReader).
  int ReceiveMessage(std::uint32_t action, std::uint32_t receiveMode, std::uint32_t filterValue,
                     std::uint32_t waitMilliseconds, char* body, std::uint32_t* bodyLength,
                     char* label = nullptr, std::uint32_t* labelLength = nullptr);
  // Recreates the cursor of a receive mode at the first message, next action
  // peek-current. Always 1.
  int ResetCursor(std::uint32_t receiveMode);

  // Sends body and label to the queue last opened by OpenQueue, with the
  // correlation number as correlation id (decimal text); the reply queue is opened
  // again only when that queue changed.
  int SendReply(const char* body, std::uint32_t bodyLength, const char* label = nullptr);

  // Opens the named acknowledgement queue when its format name changed, then peeks
  // at or receives its first acknowledgement of `messageClass`, or, when
  // `byCorrelation`, whose correlation id is `correlationNumber` as decimal text.
  // Answers as ReceiveMessage.
  int ReceiveAcknowledgement(const char* queueName, std::uint32_t action,
                             std::uint16_t messageClass, bool byCorrelation,
                             std::int32_t correlationNumber, std::uint32_t waitMilliseconds,
                             char* body, std::uint32_t* bodyLength, char* label = nullptr,
                             std::uint32_t* labelLength = nullptr);
  // Opens the acknowledgement queue of this format name for receiving and recreates
  // its seven cursors, next actions peek-current.
  int OpenAcknowledgementQueue(const char* formatName);
  // Recreates the acknowledgement cursor of a message class. Always 1.
  int ResetAcknowledgementCursor(std::uint16_t messageClass);

  // Starts one asynchronous receive of the receive queue's next message on a thread
  // of its own, which waits without a time limit and hands the message to
  // AsyncReceiveCallback. Needs a callback (`withCallback`), since nothing else
  // would take the message. While one is pending a new one starts only when
  // `recreateCursor` (the pending one is cancelled); otherwise it answers 1. An
  // asynchronous receive reads the kernel queue: messages this handler holds for
  // its peeks are not among what it sees.
  int BeginAsyncReceive(bool withCallback, bool recreateCursor);
  // Packs the message into an AsyncMessageBlock and posts WM_MSMQ_MESSAGE_RECEIVED
  // with it to the notify window; false when there is none or it refused the post.
  // Runs on the asynchronous receive's thread and touches nothing of the handler
  // but the notify window.
  bool AsyncReceiveCallback(const QueueMessage& message) const;

  // The messages waiting in the queue (a queue name or format name) by mq_getattr,
  // those this handler holds included; -1 on failure, which records the code with
  // the name of the property that could not be read as its text. Every queue is
  // local, so the machine is not used.
  long GetMessageCount(const char* machine, const char* queue);
  // Stores the name of queue management property 0 to 24 ("UnKnown Error." for any
  // other) as the error text.
  void SetManagementPropertyName(std::uint32_t propertyId);

  // Records a result code and its table text (cut to 249 characters).
  void SetError(std::int32_t resultCode);
  // Called after every SetError; nothing to do here.
  int OnError() { return 1; }
  const char* GetErrorText() const { return m_szErrorText; }
  std::int32_t GetErrorCode() const { return m_lLastResult; }

  // The format name of the queue the last successful OpenQueue opened; empty
  // after a failed one.
  const std::string& GetCurrentFormatName() const { return m_strCurrentFormatName; }
  // How many receive cursors are open.
  std::size_t GetOpenReceiveCursorCount() const;
  // Whether an asynchronous receive is waiting.
  bool IsAsyncReceivePending() const;

 private:
  struct ReceiveCursor {
    bool open = false;
    std::uint32_t nextAction = 0;
    QueueReader::Position position = 0;
  };

  int Fail(std::int32_t resultCode);
  // Fail for the answers that are -1.
  int Refuse(std::int32_t resultCode);
  // The format name of a queue name, or 0 with the failure recorded.
  int DeriveFormatName(const char* name, std::string& formatName);
  int SendTo(PosixQueue& queue, const QueueMessage& message);
  // The walk of ReceiveMessage and ReceiveAcknowledgement over one reader.
  int ReceiveAt(QueueReader& reader, ReceiveCursor& cursor, std::uint32_t action,
                const QueueReader::Filter& filter, std::uint32_t waitMilliseconds, char* body,
                std::uint32_t* bodyLength, char* label, std::uint32_t* labelLength);
  void StopAsyncReceive();

  std::int32_t m_lLastResult = 0;
  char m_szErrorText[250] = {};
  QueueReader m_cReceiveQueue;
  PosixQueue m_cSendQueue;
  PosixQueue m_cReplyQueue;
  QueueReader m_cAcknowledgementQueue;
  std::int32_t m_lCorrelationNumber = 0;  // nothing sets it
  std::array<ReceiveCursor, kReceiveCursorCount> m_aReceiveCursors{};
  std::array<ReceiveCursor, kAcknowledgementCursorCount> m_aAcknowledgementCursors{};
  std::unique_ptr<AsyncReceiver> m_pcAsyncReceiver;
  std::string m_strCurrentFormatName;
  std::string m_strReplyFormatName;
  std::string m_strAcknowledgementFormatName;
  CPostedMessageSink* const m_pcNotifyWindow;
};
