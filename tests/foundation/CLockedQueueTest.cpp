// The locked queue: first in, first out, an empty queue that stays usable, and
// pushes from several threads against one popping thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "foundation/CLockedQueue.h"

namespace {

void* Payload(std::uintptr_t value) { return reinterpret_cast<void*>(value); }

TEST(CLockedQueue, FirstInFirstOutAndEmptyStaysUsable) {
  CLockedQueue queue;
  void* kept = Payload(99);
  EXPECT_EQ(queue.Pop(), nullptr);
  EXPECT_FALSE(queue.TryPop(kept));
  EXPECT_EQ(kept, Payload(99));

  for (std::uintptr_t i = 1; i <= 3; ++i) queue.Push(Payload(i));
  EXPECT_EQ(queue.Pop(), Payload(1));
  queue.Push(Payload(4));
  // A queued null is a payload like any other: TryPop tells it from an empty queue.
  queue.Push(nullptr);
  void* payload = nullptr;
  ASSERT_TRUE(queue.TryPop(payload));
  EXPECT_EQ(payload, Payload(2));
  EXPECT_EQ(queue.Pop(), Payload(3));
  EXPECT_EQ(queue.Pop(), Payload(4));
  payload = Payload(99);
  ASSERT_TRUE(queue.TryPop(payload));
  EXPECT_EQ(payload, nullptr);
  EXPECT_FALSE(queue.TryPop(payload));

  queue.Push(Payload(5));
  EXPECT_EQ(queue.Pop(), Payload(5));
  EXPECT_EQ(queue.Pop(), nullptr);
}

// Each producer's payloads arrive in its own order, none lost and none twice.
TEST(CLockedQueue, SeveralProducersOneConsumer) {
  constexpr std::uintptr_t kProducers = 4;
  constexpr std::uintptr_t kEach = 5000;
  CLockedQueue queue;
  std::vector<std::thread> producers;
  for (std::uintptr_t p = 0; p < kProducers; ++p) {
    producers.emplace_back([&queue, p] {
      for (std::uintptr_t i = 1; i <= kEach; ++i) queue.Push(Payload(p << 32 | i));
    });
  }
  // Popped while the producers push; checked once they have ended.
  std::vector<std::uintptr_t> popped;
  while (popped.size() < kProducers * kEach) {
    void* payload = nullptr;
    if (queue.TryPop(payload)) {
      popped.push_back(reinterpret_cast<std::uintptr_t>(payload));
    } else {
      std::this_thread::yield();
    }
  }
  for (std::thread& producer : producers) producer.join();
  std::vector<std::uintptr_t> last(kProducers, 0);
  for (const std::uintptr_t value : popped) {
    const std::uintptr_t producer = value >> 32;
    ASSERT_LT(producer, kProducers);
    ASSERT_EQ(value & 0xFFFFFFFFu, last[producer] + 1) << "producer " << producer;
    last[producer] = value & 0xFFFFFFFFu;
  }
  EXPECT_EQ(queue.Pop(), nullptr);
}

}  // namespace
