/*
 * Checks that a thread can lower its own priority without changing the thread that started it.
 */
#include "platform/CurrentThread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

namespace {

// Linux keeps a nice value per thread, so a thread id works here; a larger value means a lower
// priority.
int NiceOf(std::uint32_t thread) { return getpriority(PRIO_PROCESS, static_cast<id_t>(thread)); }

TEST(CurrentThread, LoweringThePriorityTouchesOnlyTheCallingThread) {
  const std::uint32_t self = CurrentThreadId();
  const int before = NiceOf(self);
  int workerBefore = 0;
  int workerAfter = 0;
  bool lowered = false;
  std::thread worker([&] {
    workerBefore = NiceOf(CurrentThreadId());
    lowered = LowerCurrentThreadPriority();
    workerAfter = NiceOf(CurrentThreadId());
  });
  worker.join();
  ASSERT_TRUE(lowered);
  EXPECT_GT(workerAfter, workerBefore);
  EXPECT_EQ(NiceOf(self), before);
}

}  // namespace
