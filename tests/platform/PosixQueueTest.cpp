// The POSIX queue wrapper against real kernel queues.
#include "platform/PosixQueue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/TestQueue.h"

namespace {

TEST(PosixQueue, CreateRefusesAnExistingQueueAndOpenAMissingOne) {
  TestQueue name("create");
  PosixQueue missing;
  EXPECT_EQ(missing.Open(name.PosixName(), PosixQueue::Access::Receive), ENOENT);
  EXPECT_FALSE(missing.IsOpen());

  PosixQueue created;
  ASSERT_EQ(created.Create(name.PosixName(), PosixQueue::Access::Look), 0);
  PosixQueue again;
  EXPECT_EQ(again.Create(name.PosixName(), PosixQueue::Access::Look), EEXIST);
  EXPECT_FALSE(again.IsOpen());
  EXPECT_EQ(again.Open(name.PosixName(), PosixQueue::Access::Send), 0);
}

TEST(PosixQueue, CountsMessagesWithoutTakingThem) {
  TestQueue name("count");
  PosixQueue queue;
  ASSERT_EQ(queue.Create(name.PosixName(), PosixQueue::Access::Send), 0);
  long count = -1;
  ASSERT_EQ(queue.MessageCount(count), 0);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(queue.Send("pending"), 0);
  ASSERT_EQ(queue.Send("second"), 0);
  ASSERT_EQ(queue.MessageCount(count), 0);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(queue.MessageCount(count), 0);
  EXPECT_EQ(count, 2);
}

// The small fixed limits hold and a full queue answers at once instead of blocking.
TEST(PosixQueue, CreatedQueuesHaveModestLimitsAndNeverBlock) {
  TestQueue name("limits");
  PosixQueue queue;
  ASSERT_EQ(queue.Create(name.PosixName(), PosixQueue::Access::Send), 0);
  EXPECT_EQ(queue.Send(std::string(PosixQueue::kMaxMessageSize + 1, 'x')), EMSGSIZE);
  for (long i = 0; i < PosixQueue::kMaxMessages; ++i) {
    ASSERT_EQ(queue.Send(std::string(PosixQueue::kMaxMessageSize, 'x')), 0) << i;
  }
  EXPECT_EQ(queue.Send("one too many"), EAGAIN);
}

TEST(PosixQueue, ACloseIsNeverRepeated) {
  TestQueue name("close");
  PosixQueue queue;
  EXPECT_EQ(queue.Close(), EBADF);
  ASSERT_EQ(queue.Create(name.PosixName(), PosixQueue::Access::Receive), 0);
  EXPECT_EQ(queue.Close(), 0);
  EXPECT_EQ(queue.Close(), EBADF);
  long count = 0;
  EXPECT_EQ(queue.MessageCount(count), EBADF);
  EXPECT_EQ(queue.Send("x"), EBADF);
  EXPECT_EQ(PosixQueue::Unlink(name.PosixName()), 0);
  EXPECT_EQ(PosixQueue::Unlink(name.PosixName()), ENOENT);
}

}  // namespace
