// The POSIX queue wrapper against real kernel queues.
#include "platform/PosixQueue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "platform/WakeFd.h"

#include "tests/support/TestQueue.h"

namespace {

TEST(PosixQueue, CreateRefusesAnExistingQueueAndOpenAMissingOne) {
  TestQueue name("create");
  PosixQueue missing;
  // Results are errno values, with 0 for success; a failed Open leaves the object closed.
  EXPECT_EQ(missing.Open(name.PosixName(), PosixQueue::Access::Receive), ENOENT);
  EXPECT_FALSE(missing.IsOpen());

  PosixQueue created;
  ASSERT_EQ(created.Create(name.PosixName(), PosixQueue::Access::Look), 0);
  PosixQueue again;
  EXPECT_EQ(again.Create(name.PosixName(), PosixQueue::Access::Look), EEXIST);
  EXPECT_FALSE(again.IsOpen());
  // The object whose Create failed is still usable: it can open the existing queue of that name.
  EXPECT_EQ(again.Open(name.PosixName(), PosixQueue::Access::Send), 0);
}

TEST(PosixQueue, CountsMessagesWithoutTakingThem) {
  TestQueue name("count");
  PosixQueue queue;
  ASSERT_EQ(queue.Create(name.PosixName(), PosixQueue::Access::Send), 0);
  // Starts at -1 so that the 0 expected below must have been written by the call.
  long count = -1;
  ASSERT_EQ(queue.MessageCount(count), 0);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(queue.Send("pending"), 0);
  ASSERT_EQ(queue.Send("second"), 0);
  ASSERT_EQ(queue.MessageCount(count), 0);
  EXPECT_EQ(count, 2);
  // Counting again gives 2 again, which shows that the first count removed nothing.
  ASSERT_EQ(queue.MessageCount(count), 0);
  EXPECT_EQ(count, 2);
}

// The small fixed limits hold and a full queue answers at once instead of blocking.
TEST(PosixQueue, CreatedQueuesHaveModestLimitsAndNeverBlock) {
  TestQueue name("limits");
  PosixQueue queue;
  ASSERT_EQ(queue.Create(name.PosixName(), PosixQueue::Access::Send), 0);
  // One byte over the limit is refused and takes up no slot: the loop below still fits
  // kMaxMessages messages of full size.
  EXPECT_EQ(queue.Send(std::string(PosixQueue::kMaxMessageSize + 1, 'x')), EMSGSIZE);
  for (long i = 0; i < PosixQueue::kMaxMessages; ++i) {
    ASSERT_EQ(queue.Send(std::string(PosixQueue::kMaxMessageSize, 'x')), 0) << i;
  }
  // The queue is full by number of messages, so even a short one is refused.
  EXPECT_EQ(queue.Send("one too many"), EAGAIN);
}

TEST(PosixQueue, ACloseIsNeverRepeated) {
  TestQueue name("close");
  PosixQueue queue;
  // An object that was never opened answers EBADF, just like one that is already closed.
  EXPECT_EQ(queue.Close(), EBADF);
  ASSERT_EQ(queue.Create(name.PosixName(), PosixQueue::Access::Receive), 0);
  EXPECT_EQ(queue.Close(), 0);
  EXPECT_EQ(queue.Close(), EBADF);
  long count = 0;
  EXPECT_EQ(queue.MessageCount(count), EBADF);
  EXPECT_EQ(queue.Send("x"), EBADF);
  // Closing leaves the name in place. The queue exists until it is unlinked, so the first Unlink
  // succeeds and the second finds nothing.
  EXPECT_EQ(PosixQueue::Unlink(name.PosixName()), 0);
  EXPECT_EQ(PosixQueue::Unlink(name.PosixName()), ENOENT);
}

// Highest priority first, oldest first within one priority; an empty queue answers
// at once.
TEST(PosixQueue, ReceivesInPriorityOrderWithoutBlocking) {
  TestQueue name("receive");
  PosixQueue writer;
  ASSERT_EQ(writer.Create(name.PosixName(), PosixQueue::Access::Send), 0);
  PosixQueue reader;
  ASSERT_EQ(reader.Open(name.PosixName(), PosixQueue::Access::Receive), 0);
  long size = 0;
  ASSERT_EQ(reader.MessageSizeLimit(size), 0);
  EXPECT_EQ(size, PosixQueue::kMaxMessageSize);
  // The sending order differs from the expected one: priority 5 overtakes priority 1, while the
  // two messages of priority 1 keep the order in which they were sent.
  ASSERT_EQ(writer.Send("low", 1), 0);
  ASSERT_EQ(writer.Send("high", 5), 0);
  // The explicit length of 7 keeps the embedded NUL; without it the string would end after "low".
  // The reader has to return all 7 bytes.
  ASSERT_EQ(writer.Send(std::string("low\0two", 7), 1), 0);
  struct Expected {
    std::string body;
    unsigned priority;
  };
  for (const Expected& expected :
       {Expected{"high", 5}, Expected{"low", 1}, Expected{std::string("low\0two", 7), 1}}) {
    std::string message;
    // No message uses 99, so a priority that Receive failed to write would show.
    unsigned priority = 99;
    ASSERT_EQ(reader.Receive(message, priority), 0);
    EXPECT_EQ(message, expected.body);
    EXPECT_EQ(priority, expected.priority);
  }
  // Filled beforehand so that the last check proves a failed Receive empties the string instead of
  // leaving old text in it.
  std::string message = "stale";
  unsigned priority = 0;
  EXPECT_EQ(reader.Receive(message, priority), EAGAIN);
  EXPECT_EQ(message, "");
}

TEST(PosixQueue, AWaitEndsWithAMessageAWakeOrItsTime) {
  TestQueue name("wait");
  PosixQueue writer;
  ASSERT_EQ(writer.Create(name.PosixName(), PosixQueue::Access::Send), 0);
  PosixQueue reader;
  ASSERT_EQ(reader.Open(name.PosixName(), PosixQueue::Access::Receive), 0);
  const auto start = std::chrono::steady_clock::now();
  // Nothing has been sent yet, so only the time limit can end this wait.
  EXPECT_EQ(reader.WaitForMessage(100), ETIMEDOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  WakeFd wake;
  ASSERT_TRUE(wake.IsValid());
  wake.Raise();
  // With -1 there is no time limit, and the queue is still empty, so only the raised wake can end
  // this wait.
  EXPECT_EQ(reader.WaitForMessage(-1, wake.Descriptor()), ECANCELED);
  // A wake left raised could end the next wait with ECANCELED although a message is there.
  wake.Clear();
  ASSERT_EQ(writer.Send("here"), 0);
  EXPECT_EQ(reader.WaitForMessage(-1, wake.Descriptor()), 0);
  long count = 0;
  ASSERT_EQ(reader.MessageCount(count), 0);
  EXPECT_EQ(count, 1);  // a wait takes nothing
  PosixQueue closed;
  EXPECT_EQ(closed.WaitForMessage(0), EBADF);
}

}  // namespace
