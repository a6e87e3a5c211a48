// The queue handler's offered operations against real POSIX queues: sending and
// receiving with the envelope, peeks and filtered walks, time-outs, replies,
// acknowledgements and the message count.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "core/CMSMQHandler.h"
#include "core/MSMQErrorTable.h"
#include "core/QueueEnvelope.h"
#include "platform/Clock.h"
#include "platform/PosixQueue.h"
#include "tests/support/TestQueue.h"

namespace {

// Drives the handler's message operations end to end: Send and SendReply put envelope bytes on a
// real POSIX queue, and they come back through ReceiveMessage, ReceiveAcknowledgement or a raw
// PosixQueue whose bytes the test decodes itself. A queue has to exist before a handler opens it,
// so it is created first. A peek with a body buffer takes messages off the POSIX queue and holds
// them in the handler, so raw counts, what other handlers see and the effect of closing all depend
// on what is held. Tests that replace the clock source have to put it back.
void MakeQueue(const TestQueue& name) {
  PosixQueue queue;
  ASSERT_EQ(queue.Create(name.PosixName(), PosixQueue::Access::Look), 0);
}

// One queue with a sending and a receiving handler on it.
class QueuePair : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeQueue(queue_);
    ASSERT_EQ(sender_.OpenQueue(queue_.PathName().c_str(), QUEUE_MODE_SEND), 1);
    ASSERT_EQ(receiver_.OpenQueue(queue_.PathName().c_str(), QUEUE_MODE_RECEIVE), 1);
  }

  // The options are copied, but the text pointers inside them are not duplicated, so the caller's
  // strings have to live until this returns.
  void SendText(const std::string& body, MessageSendOptions options = {}) {
    ASSERT_EQ(sender_.Send(body.data(), static_cast<std::uint32_t>(body.size()), options), 1)
        << sender_.GetErrorText();
  }

  // The body of the message a receive or peek hands out, or "" with the result.
  std::string Take(std::uint32_t action, std::uint32_t mode = 0, std::uint32_t value = 0,
                   std::uint32_t wait = 0, int* result = nullptr) {
    char body[kReceiveBodyMaxLength];
    // Goes in as the buffer's capacity and comes back as the body's length, which is why the
    // string below needs no terminator.
    std::uint32_t length = sizeof body;
    const int answer = receiver_.ReceiveMessage(action, mode, value, wait, body, &length);
    if (result != nullptr) *result = answer;
    // A message with an empty body would also give "", so tests that expect no message ask for the
    // result as well.
    if (answer != MQ_MESSAGE_RECEIVED) return "";
    return std::string(body, length);
  }

  // Declared first and therefore destroyed last, after both handlers have closed and given back
  // what they hold.
  TestQueue queue_{"messages"};
  CMSMQHandler sender_;
  CMSMQHandler receiver_;
};

// Milliseconds since the epoch; a message sent under this clock carries 1700000000, the whole
// seconds, and the 123 is dropped.
std::int64_t FixedClock() { return 1700000000123; }

// Every field the envelope carries arrives as sent; a raw POSIX message reads as a
// body alone.
TEST(QueueEnvelope, EveryFieldSurvivesAndForeignBytesAreABody) {
  QueueMessage sent;
  sent.messageClass = MQMSG_CLASS_ACK_RECEIVE;
  sent.applicationValue = 0xA1B2C3D4;
  sent.sentTime = 1700000000;
  // The ids count up from 1 and down from 0xF0, so neighbouring bytes differ and a shifted or
  // swapped id would not compare equal.
  for (std::size_t i = 0; i < kQueueIdLength; ++i) {
    sent.messageId[i] = static_cast<std::uint8_t>(i + 1);
    sent.correlationId[i] = static_cast<std::uint8_t>(0xF0 - i);
  }
  sent.acknowledgeLevel = MQMSG_ACKNOWLEDGMENT_POS_RECEIVE;
  sent.recoverable = true;
  sent.timeToReachQueue = 30;
  sent.timeToBeReceived = 60;
  // The longest label that is accepted; one more character is refused further down.
  sent.label = std::string(kQueueLabelMaxLength, 'L');
  sent.responseQueue = "DIRECT=OS:.\\private$\\answers";
  sent.adminQueue = "DIRECT=OS:.\\private$\\admin";
  // The 14 is 4 + 1 + 4 + 1 + 4, with the zero counted, so the body check also covers bytes after
  // a zero.
  sent.body = std::string("body\0with zero", 14);
  const auto bytes = EncodeQueueMessage(sent);
  ASSERT_TRUE(bytes);
  // The parts follow the header with no terminators or padding between them, so the sizes add up
  // exactly.
  ASSERT_EQ(bytes->size(), sizeof(QueueEnvelopeHeader) + sent.label.size() +
                               sent.responseQueue.size() + sent.adminQueue.size() +
                               sent.body.size());
  EXPECT_EQ(bytes->substr(0, 4), "TQE1");

  // The priority is handed in beside the bytes, because a POSIX queue delivers it separately from
  // the message; the sent message never had it set.
  const QueueMessage got = DecodeQueueMessage(*bytes, 5);
  EXPECT_EQ(got.messageClass, sent.messageClass);
  EXPECT_EQ(got.applicationValue, sent.applicationValue);
  EXPECT_EQ(got.sentTime, sent.sentTime);
  EXPECT_EQ(std::memcmp(got.messageId, sent.messageId, kQueueIdLength), 0);
  EXPECT_EQ(std::memcmp(got.correlationId, sent.correlationId, kQueueIdLength), 0);
  EXPECT_EQ(got.acknowledgeLevel, sent.acknowledgeLevel);
  EXPECT_TRUE(got.recoverable);
  EXPECT_EQ(got.timeToReachQueue, 30u);
  EXPECT_EQ(got.timeToBeReceived, 60u);
  EXPECT_EQ(got.label, sent.label);
  EXPECT_EQ(got.responseQueue, sent.responseQueue);
  EXPECT_EQ(got.adminQueue, sent.adminQueue);
  EXPECT_EQ(got.body, sent.body);
  EXPECT_EQ(got.priority, 5u);

  // One character over the limit gives no encoding at all instead of a shortened label.
  sent.label += "L";
  EXPECT_FALSE(EncodeQueueMessage(sent));

  // A header whose lengths do not add up, or none at all, is someone else's body.
  for (const std::string& foreign : {std::string("recovery message"), bytes->substr(0, 80),
                                     *bytes + "x"}) {
    // The second and third inputs still begin with a genuine header, one cut to 80 bytes and one
    // with a byte too many, so the lengths have to decide and not the start of the bytes alone.
    const QueueMessage plain = DecodeQueueMessage(foreign, 1);
    EXPECT_EQ(plain.body, foreign);
    EXPECT_EQ(plain.label, "");
    EXPECT_EQ(plain.messageClass, MQMSG_CLASS_NORMAL);
  }
}

TEST_F(QueuePair, SendAndReceiveCarryEveryEnvelopeField) {
  // Makes the sent time predictable for the check on the raw bytes below.
  SetClockSource(FixedClock);
  TestQueue answers("answers");
  MakeQueue(answers);
  MessageSendOptions options;
  options.label = "order label";
  const std::string answersPath = answers.PathName();
  options.responseQueue = answersPath.c_str();
  options.acknowledgeLevel = MQMSG_ACKNOWLEDGMENT_POS_RECEIVE;
  options.applicationValue = 77;
  options.timeToReachQueue = 10;
  options.timeToBeReceived = 20;
  options.priority = 6;
  options.recoverable = true;
  SendText("first", options);
  SendText("second");  // defaults: priority 3, no label
  // A null source brings the real clock back; otherwise later sends would go on carrying the fixed
  // time.
  SetClockSource(nullptr);

  // The bytes on the queue, as another program would read them.
  PosixQueue raw;
  // Priority 6 puts the first message ahead of the second, which has 3, so this raw receive gets
  // the first and leaves the second for the handler.
  ASSERT_EQ(raw.Open(queue_.PosixName(), PosixQueue::Access::Receive), 0);
  std::string bytes;
  unsigned priority = 0;
  ASSERT_EQ(raw.Receive(bytes, priority), 0);
  EXPECT_EQ(priority, 6u);
  const QueueMessage first = DecodeQueueMessage(bytes, priority);
  EXPECT_EQ(first.body, "first");
  EXPECT_EQ(first.label, "order label");
  EXPECT_EQ(first.responseQueue, "DIRECT=OS:" + answers.PathName());
  // The options named no admin queue; with an acknowledgement asked for, the response queue is
  // sent in its place.
  EXPECT_EQ(first.adminQueue, first.responseQueue);
  EXPECT_EQ(first.acknowledgeLevel, MQMSG_ACKNOWLEDGMENT_POS_RECEIVE);
  EXPECT_EQ(first.applicationValue, 77u);
  EXPECT_EQ(first.timeToReachQueue, 10u);
  EXPECT_EQ(first.timeToBeReceived, 20u);
  EXPECT_TRUE(first.recoverable);
  EXPECT_EQ(first.sentTime, 1700000000u);
  EXPECT_EQ(first.messageClass, MQMSG_CLASS_NORMAL);

  // The handler hands out the second with its label buffer and length.
  char body[16];
  std::uint32_t bodyLength = sizeof body;
  // Filled beforehand so that an empty label has to be written as a terminator to pass the check.
  char label[8] = "x";
  std::uint32_t labelLength = sizeof label;
  ASSERT_EQ(receiver_.ReceiveMessage(MQ_ACTION_RECEIVE, 0, 0, 0, body, &bodyLength, label,
                                     &labelLength),
            MQ_MESSAGE_RECEIVED);
  EXPECT_EQ(std::string(body, bodyLength), "second");
  EXPECT_STREQ(label, "");
  // The returned label length counts the terminator, so an empty label gives 1.
  EXPECT_EQ(labelLength, 1u);
  EXPECT_EQ(queue_.MessagesIn(), 0);

  // Two messages never share an id.
  SendText("third");
  SendText("fourth");
  std::string a, b;
  ASSERT_EQ(raw.Receive(a, priority), 0);
  ASSERT_EQ(raw.Receive(b, priority), 0);
  // The priority given to the decoder has no bearing on the ids, so 0 will do.
  EXPECT_NE(std::memcmp(DecodeQueueMessage(a, 0).messageId, DecodeQueueMessage(b, 0).messageId,
                        kQueueIdLength),
            0);
}

TEST_F(QueuePair, APeekLeavesTheMessageAndALookNeverTakesOne) {
  SendText("pending");
  EXPECT_EQ(Take(MQ_ACTION_PEEK_CURRENT), "pending");
  EXPECT_EQ(Take(MQ_ACTION_PEEK_CURRENT), "pending");  // the cursor rests on it
  {
    CMSMQHandler other;  // a look, as a recovery-queue check makes it
    ASSERT_EQ(other.OpenQueue(queue_.PathName().c_str(), QUEUE_MODE_RECEIVE), 1);
    // Set to a value no result here would give, so that a length left unwritten can be told from a
    // real one.
    std::uint32_t length = 99;
    // While the first handler holds it for its peek, no one else sees it.
    EXPECT_EQ(other.ReceiveMessage(MQ_ACTION_PEEK_CURRENT, 0, 0, 0, nullptr, &length),
              MQ_ERROR_IO_TIMEOUT);
  }
  // The peek already took the message off the POSIX queue, so this receive is served from what
  // receiver_ holds.
  EXPECT_EQ(Take(MQ_ACTION_RECEIVE), "pending");
  int result = 0;
  EXPECT_EQ(Take(MQ_ACTION_PEEK_CURRENT, 0, 0, 0, &result), "");
  EXPECT_EQ(result, MQ_ERROR_IO_TIMEOUT);

  SendText("recovery");
  // Each round uses a new handler; if one look kept the message, the next round would time out.
  for (int i = 0; i < 3; ++i) {
    CMSMQHandler look;
    ASSERT_EQ(look.OpenQueue(queue_.PathName().c_str(), QUEUE_MODE_RECEIVE), 1);
    std::uint32_t length = 99;
    EXPECT_EQ(look.ReceiveMessage(MQ_ACTION_PEEK_CURRENT, 0, 0, 0, nullptr, &length),
              MQ_MESSAGE_RECEIVED);
    EXPECT_EQ(length, 0u);
    // Counted while look is still open: a peek without a buffer has the message back on the queue
    // at once, unlike a peek with one, which holds it.
    EXPECT_EQ(queue_.MessagesIn(), 1);
  }
}

// What a peek holds goes back when the queue closes, in its order, so a check that
// only peeks takes nothing away.
TEST_F(QueuePair, HeldMessagesGoBackWhenTheReceiveQueueCloses) {
  SendText("one");
  SendText("two");
  MessageSendOptions low;
  low.priority = 1;
  SendText("low", low);
  // The queue order is one, two, low, since the first two have the default priority 3; the walk
  // holds all three before it finds its match.
  EXPECT_EQ(Take(MQ_ACTION_PEEK_CURRENT, RECEIVE_MODE_PRIORITY, 1), "low");  // walks past two
  EXPECT_EQ(queue_.MessagesIn(), 0);
  // The handler adds what it holds to what is on the queue, here 3 + 0, while the raw count above
  // sees only the queue.
  EXPECT_EQ(receiver_.GetMessageCount(nullptr, queue_.PathName().c_str()), 3);
  ASSERT_EQ(receiver_.CloseQueue(QUEUE_MODE_RECEIVE), 1);
  EXPECT_EQ(queue_.MessagesIn(), 3);

  CMSMQHandler next;
  ASSERT_EQ(next.OpenQueue(queue_.PathName().c_str(), QUEUE_MODE_RECEIVE), 1);
  // The messages one and two share a priority, so giving them back in the wrong order would swap
  // them here.
  for (const char* expected : {"one", "two", "low"}) {
    char body[8];
    std::uint32_t length = sizeof body;
    ASSERT_EQ(next.ReceiveMessage(MQ_ACTION_RECEIVE, 0, 0, 0, body, &length),
              MQ_MESSAGE_RECEIVED);
    EXPECT_EQ(std::string(body, length), expected);
  }
  {
    CMSMQHandler peeker;
    SendText("kept");
    ASSERT_EQ(peeker.OpenQueue(queue_.PathName().c_str(), QUEUE_MODE_RECEIVE), 1);
    char body[8];
    std::uint32_t length = sizeof body;
    ASSERT_EQ(peeker.ReceiveMessage(MQ_ACTION_PEEK_CURRENT, 0, 0, 0, body, &length),
              MQ_MESSAGE_RECEIVED);
  }
  EXPECT_EQ(queue_.MessagesIn(), 1);  // the destructor gave it back
}

// Each filtered mode finds the first message its filter takes and leaves the rest.
TEST_F(QueuePair, EachReceiveModeFindsItsMessage) {
  // Read before the sends, so recent and urgent are never older than this even if the second
  // changes in between.
  const std::uint32_t now = static_cast<std::uint32_t>(NowSeconds());
  // 1000 * 1000 milliseconds is second 1000, far before any time the real clock gives.
  SetClockSource([] { return std::int64_t{1000} * 1000; });  // sent at second 1000
  MessageSendOptions old;
  old.applicationValue = 5;
  old.priority = 3;
  SendText("old", old);
  SetClockSource(nullptr);
  MessageSendOptions recent;
  recent.applicationValue = 9;
  recent.priority = 3;
  SendText("recent", recent);
  MessageSendOptions urgent;
  urgent.priority = 7;
  SendText("urgent", urgent);  // first on the queue: highest priority

  struct Case {
    std::uint32_t mode;
    std::uint32_t value;
    const char* body;
  };
  // The queue order is urgent, old, recent. Value 9 therefore walks past two messages, and
  // priority 3 finds old before recent. The time modes take messages from the given second
  // onwards, not just that second: urgent matches 1001 although it was sent much later.
  const Case cases[] = {
      {0, 0, "urgent"},
      {2, 0, "urgent"},
      {3, 0, "urgent"},                                 // mode 0's cursor
      {RECEIVE_MODE_APPLICATION_VALUE, 9, "recent"},
      {RECEIVE_MODE_APPLICATION_VALUE, 5, "old"},
      {RECEIVE_MODE_PRIORITY, 3, "old"},
      {RECEIVE_MODE_SENT_TIME, now, "urgent"},
      {RECEIVE_MODE_ARRIVED_TIME, 1000, "urgent"},
      {RECEIVE_MODE_SENT_TIME, 1001, "urgent"},
  };
  for (const Case& entry : cases) {
    EXPECT_EQ(Take(MQ_ACTION_PEEK_CURRENT, entry.mode, entry.value), entry.body)
        << entry.mode << " " << entry.value;
    // The value 9 case leaves its cursor on recent, behind old, so the value 5 case in the same
    // mode has to start from the front again.
    receiver_.ResetCursor(entry.mode);
  }
  int result = 0;
  // A filter that matches nothing ends with the same code as an empty queue, although three
  // messages are there.
  EXPECT_EQ(Take(MQ_ACTION_PEEK_CURRENT, RECEIVE_MODE_APPLICATION_VALUE, 4, 0, &result), "");
  EXPECT_EQ(result, MQ_ERROR_IO_TIMEOUT);

  // A filtered receive takes its own message only.
  EXPECT_EQ(Take(MQ_ACTION_RECEIVE, RECEIVE_MODE_APPLICATION_VALUE, 9), "recent");
  // The two messages the filtered receive walked past come out in queue order, the higher priority
  // first.
  EXPECT_EQ(Take(MQ_ACTION_RECEIVE), "urgent");
  EXPECT_EQ(Take(MQ_ACTION_RECEIVE), "old");
  EXPECT_EQ(receiver_.GetMessageCount(nullptr, queue_.PathName().c_str()), 0);
}

TEST_F(QueuePair, AWaitRunsOutWithTheTimeoutCodeOrEndsWithAMessage) {
  for (std::uint32_t wait : {0u, 150u}) {
    const auto start = std::chrono::steady_clock::now();
    int result = 0;
    EXPECT_EQ(Take(MQ_ACTION_RECEIVE, 0, 0, wait, &result), "");
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result, MQ_ERROR_IO_TIMEOUT);
    // The code is a negative number as an int, since its top bit is set; the cast compares the
    // bits.
    EXPECT_EQ(static_cast<std::uint32_t>(result), 0xC00E001Bu);
    EXPECT_EQ(receiver_.GetErrorCode(), MQ_ERROR_IO_TIMEOUT);
    EXPECT_STREQ(receiver_.GetErrorText(), "0xC00E001BL   The MQReceiveMessage timeout has expired.");
    // Only the lower bound is checked, as a busy machine can make the wait longer but nothing may
    // make it shorter.
    EXPECT_GE(spent, std::chrono::milliseconds(wait));
  }
  std::uint32_t length = 0;
  // A look without a buffer waits too, and reports the same time-out.
  EXPECT_EQ(receiver_.ReceiveMessage(MQ_ACTION_PEEK_CURRENT, 0, 0, 100, nullptr, &length),
            MQ_ERROR_IO_TIMEOUT);
  // A filtered walk waits for a match past the messages it skips.
  SendText("skipped");
  int result = 0;
  EXPECT_EQ(Take(MQ_ACTION_RECEIVE, RECEIVE_MODE_APPLICATION_VALUE, 1, 50, &result), "");
  EXPECT_EQ(result, MQ_ERROR_IO_TIMEOUT);
  // The walk that timed out had passed over this message, and it is still there for an unfiltered
  // receive.
  EXPECT_EQ(Take(MQ_ACTION_RECEIVE), "skipped");
}

TEST_F(QueuePair, BuffersThatAreTooSmallAreRefusedAndTheMessageStays) {
  MessageSendOptions options;
  options.label = "a long label";
  SendText("twelve bytes", options);
  char body[kReceiveBodyMaxLength];
  std::uint32_t length = 4;
  // A refused buffer gives 0, not the -1 of a misused call, and the length then tells the size
  // needed: 12 for the body.
  EXPECT_EQ(receiver_.ReceiveMessage(MQ_ACTION_RECEIVE, 0, 0, 0, body, &length), 0);
  EXPECT_EQ(receiver_.GetErrorCode(), MQ_ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(length, 12u);
  char label[4];
  std::uint32_t labelLength = sizeof label;
  // The refused call overwrote the length, so it has to name the capacity again; the body now fits
  // and the label alone causes the refusal.
  length = sizeof body;
  EXPECT_EQ(receiver_.ReceiveMessage(MQ_ACTION_RECEIVE, 0, 0, 0, body, &length, label,
                                     &labelLength),
            0);
  EXPECT_EQ(receiver_.GetErrorCode(), MQ_ERROR_LABEL_BUFFER_TOO_SMALL);
  // The 12 characters of the label and its terminator.
  EXPECT_EQ(labelLength, 13u);
  EXPECT_EQ(Take(MQ_ACTION_RECEIVE), "twelve bytes");
}

TEST(CMSMQHandlerMessages, MisuseIsRefused) {
  TestQueue name("misuse");
  MakeQueue(name);
  CMSMQHandler handler;
  char body[8];
  std::uint32_t length = sizeof body;
  // With no queue open a receive answers -1, while the send functions below answer 0.
  EXPECT_EQ(handler.ReceiveMessage(MQ_ACTION_RECEIVE, 0, 0, 0, body, &length), -1);
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_INVALID_HANDLE);
  EXPECT_EQ(handler.Send("x", 1), 0);
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_INVALID_HANDLE);
  EXPECT_EQ(handler.SendReply("x", 1), 0);
  ASSERT_EQ(handler.OpenQueue(name.PathName().c_str(), QUEUE_MODE_RECEIVE), 1);
  EXPECT_EQ(handler.ReceiveMessage(MQ_ACTION_PEEK_NEXT, 0, 0, 0, body, &length), -1);
  // A receive needs somewhere to put the body; a null buffer is accepted for an unfiltered peek,
  // which leaves the message in place.
  EXPECT_EQ(handler.ReceiveMessage(MQ_ACTION_RECEIVE, 0, 0, 0, nullptr, &length), -1);
  EXPECT_EQ(handler.ReceiveMessage(MQ_ACTION_PEEK_CURRENT, RECEIVE_MODE_PRIORITY, 3, 0, nullptr,
                                   &length),
            -1);  // a filter needs the message itself
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_INVALID_PARAMETER);
  ASSERT_EQ(handler.OpenQueue(name.PathName().c_str(), QUEUE_MODE_SEND), 1);
  EXPECT_EQ(handler.Send(std::string(PosixQueue::kMaxMessageSize, 'x').c_str(),
                         PosixQueue::kMaxMessageSize),
            0);  // with its envelope it no longer fits
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_INSUFFICIENT_RESOURCES);
  MessageSendOptions options;
  // The response queue's name is checked before anything is sent, so a bad one fails the whole
  // send.
  options.responseQueue = "no path name";
  EXPECT_EQ(handler.Send("x", 1, options), 0);
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_ILLEGAL_QUEUE_PATHNAME);
  // None of the refused sends and replies above left anything on the queue.
  EXPECT_EQ(name.MessagesIn(), 0);
}

TEST(CMSMQHandlerMessages, GetFormatNameDerivesAsOpenQueueDoes) {
  CMSMQHandler handler;
  char formatName[100];
  ASSERT_EQ(handler.GetFormatName(".\\private$\\Orders", formatName, sizeof formatName), 1);
  // The name keeps its capital letter here, although the POSIX queue behind a path is named in
  // lower case.
  EXPECT_STREQ(formatName, "DIRECT=OS:.\\private$\\Orders");
  // A name that already is a format name comes back unchanged.
  ASSERT_EQ(handler.GetFormatName("DIRECT=TCP:1.2.3.4\\private$\\q", formatName,
                                  sizeof formatName),
            1);
  EXPECT_STREQ(formatName, "DIRECT=TCP:1.2.3.4\\private$\\q");
  char small[8] = "keep";
  // The result needs 28 bytes, 10 for the prefix, 17 for the path and 1 for the terminator; when
  // it does not fit, the buffer is left alone.
  EXPECT_EQ(handler.GetFormatName(".\\private$\\Orders", small, sizeof small), 0);
  EXPECT_STREQ(small, "keep");
  EXPECT_EQ(handler.GetFormatName("Orders", formatName, sizeof formatName), 0);
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_ILLEGAL_QUEUE_PATHNAME);
}

// A reply goes to the queue last opened, with the correlation number as its id.
TEST(CMSMQHandlerMessages, AReplyGoesToTheCurrentQueue) {
  TestQueue first("replyone");
  TestQueue second("replytwo");
  MakeQueue(first);
  MakeQueue(second);
  CMSMQHandler handler;
  ASSERT_EQ(handler.OpenQueue(first.PathName().c_str(), QUEUE_MODE_RECEIVE), 1);
  // The current queue was opened for receiving, and a reply can still be sent to it; no send
  // handle is needed.
  ASSERT_EQ(handler.SendReply("answer", 6, "re"), 1);
  ASSERT_EQ(handler.SendReply("again", 5), 1);
  // Opening another queue moves the target of later replies, so the third one lands in the second
  // queue.
  ASSERT_EQ(handler.OpenQueue(second.PathName().c_str(), QUEUE_MODE_SEND), 1);
  ASSERT_EQ(handler.SendReply("elsewhere", 9), 1);
  EXPECT_EQ(first.MessagesIn(), 2);
  EXPECT_EQ(second.MessagesIn(), 1);

  PosixQueue raw;
  ASSERT_EQ(raw.Open(first.PosixName(), PosixQueue::Access::Receive), 0);
  std::string bytes;
  unsigned priority = 0;
  ASSERT_EQ(raw.Receive(bytes, priority), 0);
  const QueueMessage reply = DecodeQueueMessage(bytes, priority);
  EXPECT_EQ(reply.body, "answer");
  EXPECT_EQ(reply.label, "re");
  // The number is stored as decimal text, and the first reply of a handler has number 0.
  EXPECT_STREQ(reinterpret_cast<const char*>(reply.correlationId), "0");
}

// No queue manager writes acknowledgements here; whatever a peer puts in the queue
// is found by class or by correlation id.
TEST(CMSMQHandlerMessages, AcknowledgementsAreFoundByClassOrCorrelation) {
  TestQueue name("acks");
  PosixQueue queue;
  ASSERT_EQ(queue.Create(name.PosixName(), PosixQueue::Access::Send), 0);
  // Writes an acknowledgement straight to the queue as a peer would, because the handler's own
  // sends carry the normal class.
  auto put = [&queue](std::uint16_t messageClass, const char* correlation, const char* body) {
    QueueMessage ack;
    ack.messageClass = messageClass;
    // The correlation id is the number's decimal text, so "42" here is what a search for 42 finds.
    std::memcpy(ack.correlationId, correlation, std::strlen(correlation));
    ack.body = body;
    ASSERT_EQ(queue.Send(*EncodeQueueMessage(ack), 3), 0);
  };
  put(MQMSG_CLASS_NORMAL, "42", "normal");
  put(MQMSG_CLASS_ACK_REACH_QUEUE, "7", "reached");
  put(MQMSG_CLASS_NACK_RECEIVE_REJECTED, "42", "rejected");

  // No OpenQueue call is needed: ReceiveAcknowledgement gets the path each time and opens the
  // queue itself.
  CMSMQHandler handler;
  // Gives back the body or, when no message came, the result code as text, so one comparison
  // covers both outcomes.
  auto take = [&](std::uint32_t action, std::uint16_t messageClass, bool byCorrelation,
                  std::int32_t number) {
    char body[16];
    std::uint32_t length = sizeof body;
    const int result = handler.ReceiveAcknowledgement(name.PathName().c_str(), action,
                                                      messageClass, byCorrelation, number, 0,
                                                      body, &length);
    return result == MQ_MESSAGE_RECEIVED ? std::string(body, length) : std::to_string(result);
  };
  EXPECT_EQ(take(MQ_ACTION_PEEK_CURRENT, MQMSG_CLASS_ACK_REACH_QUEUE, false, 0), "reached");
  EXPECT_EQ(take(MQ_ACTION_PEEK_CURRENT, MQMSG_CLASS_ACK_REACH_QUEUE, false, 0), "reached");
  EXPECT_EQ(take(MQ_ACTION_PEEK_CURRENT, 0, true, 42), "rejected");  // not the normal one
  // No message of this class was put, so the walk passes all three and times out.
  EXPECT_EQ(take(MQ_ACTION_PEEK_CURRENT, MQMSG_CLASS_ACK_RECEIVE, false, 0),
            std::to_string(MQ_ERROR_IO_TIMEOUT));
  EXPECT_EQ(take(MQ_ACTION_RECEIVE, MQMSG_CLASS_NACK_RECEIVE_REJECTED, false, 0), "rejected");
  EXPECT_EQ(handler.ResetAcknowledgementCursor(MQMSG_CLASS_ACK_REACH_QUEUE), 1);
  EXPECT_EQ(take(MQ_ACTION_RECEIVE, MQMSG_CLASS_ACK_REACH_QUEUE, false, 0), "reached");
  // The normal message still has the id 42, but it is no acknowledgement and the rejected one is
  // gone.
  EXPECT_EQ(take(MQ_ACTION_PEEK_CURRENT, 0, true, 42), std::to_string(MQ_ERROR_IO_TIMEOUT));

  TestQueue missing("noacks");
  char body[4];
  std::uint32_t length = sizeof body;
  // A queue that cannot be opened gives 0, with the reason in the error code.
  EXPECT_EQ(handler.ReceiveAcknowledgement(missing.PathName().c_str(), MQ_ACTION_RECEIVE, 2,
                                           false, 0, 0, body, &length),
            0);
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_QUEUE_NOT_FOUND);
}

TEST(CMSMQHandlerMessages, TheMessageCountComesFromTheQueue) {
  TestQueue name("count");
  MakeQueue(name);
  CMSMQHandler handler;
  // Counting works by name and needs no queue opened on the handler.
  EXPECT_EQ(handler.GetMessageCount(".", name.PathName().c_str()), 0);
  ASSERT_EQ(handler.OpenQueue(name.PathName().c_str(), QUEUE_MODE_SEND), 1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(handler.Send("m", 1), 1);
  // The address form leads to the same local queue as the path name, so both count the same
  // messages.
  const std::string formatName = "DIRECT=TCP:127.0.0.1\\private$\\" + name.Name();
  EXPECT_EQ(handler.GetMessageCount(nullptr, formatName.c_str()), 3);
  EXPECT_EQ(name.MessagesIn(), 3);

  TestQueue missing("nocount");
  // The failure answer is -1 because 0 is a valid count for an empty queue.
  EXPECT_EQ(handler.GetMessageCount(nullptr, missing.PathName().c_str()), -1);
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_QUEUE_NOT_FOUND);
  // The text names the property that could not be read, while the code gives the reason.
  EXPECT_STREQ(handler.GetErrorText(), "PROPID_MGMT_QUEUE_MESSAGE_COUNT");
  EXPECT_EQ(handler.GetMessageCount(nullptr, "bad"), -1);
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_ILLEGAL_QUEUE_PATHNAME);
}

TEST(CMSMQHandlerMessages, ManagementPropertyNames) {
  // The position in this list is the property id: 0 is the base and 7 the message count, so a name
  // added or moved shifts all those behind it.
  const char* const names[] = {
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
  CMSMQHandler handler;
  // Records a code first, so the last check can show that setting a property name replaces the
  // text alone.
  handler.SetError(MQ_ERROR);
  for (std::uint32_t id = 0; id < std::size(names); ++id) {
    handler.SetManagementPropertyName(id);
    EXPECT_STREQ(handler.GetErrorText(), names[id]) << id;
  }
  // The list ends at 24, so 25 is the first id past it, and the largest value covers the far end.
  for (std::uint32_t id : {25u, 0xFFFFFFFFu}) {
    handler.SetManagementPropertyName(id);
    EXPECT_STREQ(handler.GetErrorText(), "UnKnown Error.") << id;
  }
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR);  // the code is left as it was
}

}  // namespace
