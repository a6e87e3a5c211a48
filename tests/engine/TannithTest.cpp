// The recovery-queue probe library against real POSIX queues: it tells an empty
// queue from one holding a message, and leaves the message where it is.
#include "engine/Tannith.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/PosixQueue.h"
#include "tests/support/TestQueue.h"

namespace {

// The look the recovery check takes: open, one look without waiting, close.
int32_t Probe(const std::string& path) {
  TannithQueue* queue = InitializeIPC(path.c_str(), 1, 99, 1);
  if (queue == nullptr) return -100;
  char data[2048];
  uint32_t dataLength = sizeof data;
  char label[100] = {};
  uint32_t labelLength = sizeof label;
  const int32_t result = RecvIPCData(queue, data, &dataLength, label, &labelLength, 0);
  CloseIPC(queue);
  return result;
}

TEST(Tannith, AnEmptyQueueHasNoMessage) {
  TestQueue name("empty");
  PosixQueue queue;
  ASSERT_EQ(queue.Create(name.PosixName(), PosixQueue::Access::Look), 0);
  EXPECT_EQ(Probe(name.PathName()), TANNITH_NO_MESSAGE);
  EXPECT_EQ(Probe("DIRECT=OS:gateway-host\\PRIVATE$\\" + name.Name()), TANNITH_NO_MESSAGE);
}

TEST(Tannith, AWaitingMessageIsReportedAndStaysInTheQueue) {
  TestQueue name("waiting");
  PosixQueue queue;
  ASSERT_EQ(queue.Create(name.PosixName(), PosixQueue::Access::Send), 0);
  ASSERT_EQ(queue.Send("recovery message"), 0);
  EXPECT_EQ(Probe(name.PathName()), TANNITH_MESSAGE_WAITING);
  EXPECT_EQ(Probe(name.PathName()), TANNITH_MESSAGE_WAITING);
  EXPECT_EQ(name.MessagesIn(), 1);
}

TEST(Tannith, QueuesThatCannotBeOpenedGiveNoHandle) {
  TestQueue name("absent");
  EXPECT_EQ(InitializeIPC(name.PathName().c_str(), 1, 99, 1), nullptr);
  EXPECT_EQ(name.MessagesIn(), -1);  // looking never creates a queue
  EXPECT_EQ(InitializeIPC(nullptr, 1, 99, 1), nullptr);
  EXPECT_EQ(InitializeIPC("", 1, 99, 1), nullptr);
  EXPECT_EQ(InitializeIPC("not a queue name", 1, 99, 1), nullptr);
  EXPECT_EQ(InitializeIPC(".\\private$\\a/b", 1, 99, 1), nullptr);
}

// The longest path the probe takes reaches its own queue; one character more is
// refused rather than cut into that queue's name.
TEST(Tannith, AnOverLongPathIsRefusedNotCut) {
  TestQueue name("long");
  const std::string prefix = name.PathName();
  const std::string longest = prefix + std::string(TANNITH_QUEUE_PATH_MAX - prefix.size(), 'w');
  const std::string posixName = "/private$." + longest.substr(11);
  PosixQueue queue;
  ASSERT_EQ(queue.Create(posixName, PosixQueue::Access::Look), 0);
  EXPECT_EQ(Probe(longest), TANNITH_NO_MESSAGE);
  EXPECT_EQ(Probe(longest + "w"), -100);
  PosixQueue::Unlink(posixName);
}

TEST(Tannith, ALookThatCannotBeTakenIsAFailureNotAnEmptyQueue) {
  uint32_t dataLength = 2048;
  uint32_t labelLength = 100;
  EXPECT_EQ(RecvIPCData(nullptr, nullptr, &dataLength, nullptr, &labelLength, 0),
            TANNITH_RECEIVE_FAILED);
  CloseIPC(nullptr);
}

}  // namespace
