// The queue handler's asynchronous receive: a message that arrives while the
// receive waits reaches the notify window as 0x40D with its packed block.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/AsyncMessageBlock.h"
#include "core/CMSMQHandler.h"
#include "core/MSMQErrorTable.h"
#include "platform/PosixQueue.h"
#include "tests/core/RecordingOperatorInterface.h"
#include "tests/support/TestQueue.h"

namespace {

// Tests the handler's background wait for one message. The fixture creates a POSIX queue and opens
// sender_ on it; each test adds a receiver that reports to window_, so a body travels from sender_
// through the queue into the receiver's wait and on to the window, where the test reads it. A
// receive queue has to be open before a wait can start, and checks that nothing arrives sleep 50
// ms first to give a stray post time to show.
class AsyncReceive : public ::testing::Test {
 protected:
  void SetUp() override {
    PosixQueue queue;
    ASSERT_EQ(queue.Create(queue_.PosixName(), PosixQueue::Access::Look), 0);
    ASSERT_EQ(sender_.OpenQueue(queue_.PathName().c_str(), QUEUE_MODE_SEND), 1);
  }

  TestQueue queue_{"async"};
  // The tests' receivers are locals, so they are destroyed before this window, to which they were
  // given a pointer.
  RecordingMainWindow window_;
  CMSMQHandler sender_;
};

TEST_F(AsyncReceive, AMessageArrivingLaterIsPostedWithItsPackedBlock) {
  TestQueue answers("asyncanswers");
  PosixQueue answerQueue;
  ASSERT_EQ(answerQueue.Create(answers.PosixName(), PosixQueue::Access::Look), 0);
  CMSMQHandler receiver(&window_);
  ASSERT_EQ(receiver.OpenQueue(queue_.PathName().c_str(), QUEUE_MODE_RECEIVE), 1);
  ASSERT_EQ(receiver.BeginAsyncReceive(true, false), 1);
  EXPECT_TRUE(receiver.IsAsyncReceivePending());
  // A handler built later, without a window, leaves this one's window alone.
  CMSMQHandler later;

  // Nothing has been sent yet, so an empty window here shows that the later post comes from the
  // message and not from starting the wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(window_.Messages().empty());
  MessageSendOptions options;
  options.label = "async label";
  options.applicationValue = 0x01020304;
  options.priority = 5;
  const std::string answersPath = answers.PathName();
  options.responseQueue = answersPath.c_str();
  // The length 11 is 6 for packed, 1 for the zero and 4 for body; without it the string would end
  // at the zero.
  const std::string body("packed\0body", 11);
  ASSERT_EQ(sender_.Send(body.data(), static_cast<std::uint32_t>(body.size()), options), 1);
  ASSERT_TRUE(window_.WaitForCount(1));

  std::vector<PostedMessage> posted = window_.Take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, 0x40Du);
  EXPECT_EQ(posted[0].record, nullptr);
  const std::vector<std::uint8_t>& block = posted[0].block;
  ASSERT_EQ(block.size(), sizeof(AsyncMessageBlockHeader) + body.size());
  EXPECT_EQ(posted[0].lParam, static_cast<std::intptr_t>(block.size()));
  AsyncMessageBlockHeader header;
  // Copying gives an aligned header whatever the alignment of the bytes in the vector.
  std::memcpy(&header, block.data(), sizeof header);
  EXPECT_EQ(std::uint32_t{header.priority}, 5u);
  EXPECT_EQ(std::uint32_t{header.applicationValue}, 0x01020304u);
  EXPECT_NE(std::uint32_t{header.messageIdTail}, 0u);
  EXPECT_STREQ(header.responseQueue, ("DIRECT=OS:" + answers.PathName()).c_str());
  EXPECT_STREQ(header.label, "async label");
  // Counts async label without its terminator, 5 + 1 + 5, unlike the label length ReceiveMessage
  // returns, which includes it.
  EXPECT_EQ(std::uint32_t{header.labelLength}, 11u);
  EXPECT_EQ(std::uint32_t{header.bodySize}, body.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()) + sizeof header, body.size()),
            body);
  EXPECT_EQ(queue_.MessagesIn(), 0);

  // One receive, one message: the next one stays on the queue.
  for (int i = 0; i < 200 && receiver.IsAsyncReceivePending(); ++i) {
    // The post can reach the window before the pending flag drops, so poll up to 200 times 5 ms,
    // about a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(receiver.IsAsyncReceivePending());
  ASSERT_EQ(sender_.Send("next", 4), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(queue_.MessagesIn(), 1);
  EXPECT_TRUE(window_.Messages().empty());
}

// Closing the queue or dropping the handler ends a waiting receive at once, and a
// receive started again takes the next message.
TEST_F(AsyncReceive, AWaitingReceiveEndsWithItsQueue) {
  {
    CMSMQHandler receiver(&window_);
    ASSERT_EQ(receiver.OpenQueue(queue_.PathName().c_str(), QUEUE_MODE_RECEIVE), 1);
    ASSERT_EQ(receiver.BeginAsyncReceive(true, false), 1);
    EXPECT_EQ(receiver.BeginAsyncReceive(true, false), 1);  // already waiting
    EXPECT_EQ(receiver.BeginAsyncReceive(true, true), 1);   // cancelled and started again
    ASSERT_EQ(receiver.OpenQueue(queue_.PathName().c_str(), QUEUE_MODE_RECEIVE), 1);
    EXPECT_FALSE(receiver.IsAsyncReceivePending());  // it belonged to the queue replaced
    ASSERT_EQ(receiver.BeginAsyncReceive(true, false), 1);
    ASSERT_EQ(receiver.CloseQueue(QUEUE_MODE_RECEIVE), 1);
    EXPECT_FALSE(receiver.IsAsyncReceivePending());
    ASSERT_EQ(receiver.OpenQueue(queue_.PathName().c_str(), QUEUE_MODE_RECEIVE), 1);
    // Still waiting when the closing brace destroys the receiver; a wait that survived would take
    // the message sent next.
    ASSERT_EQ(receiver.BeginAsyncReceive(true, false), 1);
  }
  ASSERT_EQ(sender_.Send("after", 5), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(window_.Messages().empty());
  EXPECT_EQ(queue_.MessagesIn(), 1);

  CMSMQHandler receiver(&window_);
  EXPECT_EQ(receiver.BeginAsyncReceive(true, false), 0);  // no receive queue
  EXPECT_EQ(receiver.GetErrorCode(), MQ_ERROR_INVALID_HANDLE);
  ASSERT_EQ(receiver.OpenQueue(queue_.PathName().c_str(), QUEUE_MODE_RECEIVE), 1);
  EXPECT_EQ(receiver.BeginAsyncReceive(false, false), 0);  // nothing would take the message
  EXPECT_EQ(receiver.GetErrorCode(), MQ_ERROR_INVALID_PARAMETER);
  // The message sent above is still queued, so this wait ends with it and needs no new send.
  ASSERT_EQ(receiver.BeginAsyncReceive(true, false), 1);
  ASSERT_TRUE(window_.WaitForCount(1));
  EXPECT_EQ(window_.Messages()[0].message, WM_MSMQ_MESSAGE_RECEIVED);
}

}  // namespace
