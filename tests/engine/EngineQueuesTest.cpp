// The stand-in engine's hand-offs between threads: the lock-free queue behind its
// event thread, the event queue itself with several posting threads, and the free
// list that recycles the gateway's event copies across threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/EngineEventQueue.h"
#include "engine/MpscQueue.h"
#include "engine/RecordFreeList.h"

namespace {

constexpr int kProducers = 4;

struct Item {
  int producer = 0;
  int sequence = 0;
};

// Producers push in bursts with pauses, so the consumer also sleeps and is woken;
// every item arrives once, each producer's in its order.
TEST(MpscQueue, ItemsOfSeveralProducersArriveOnceAndInEachProducersOrder) {
  constexpr int kPerProducer = 20000;
  MpscQueue<Item> queue;
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&queue, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        queue.Push({p, i});
        if (i % 1000 == 999) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  std::vector<int> next(kProducers, 0);
  int taken = 0;
  int outOfOrder = 0;
  int lookedAhead = 0;
  while (taken < kProducers * kPerProducer) {
    const bool took = queue.TakeOne(
        [&](Item& item) {
          if (item.sequence != next[item.producer]) ++outOfOrder;
          next[item.producer] = item.sequence + 1;
          ++taken;
        },
        [&](const Item&) { ++lookedAhead; });
    if (!took) queue.WaitForItems();
  }
  for (auto& producer : producers) producer.join();
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_EQ(next, std::vector<int>(kProducers, kPerProducer));
  EXPECT_GT(lookedAhead, 0);  // items queued behind the one taken were shown
  EXPECT_TRUE(queue.Empty());
  EXPECT_FALSE(queue.TakeOne([](Item&) {}));
}

TEST(MpscQueue, WakeEndsAWaitWithNothingQueued) {
  MpscQueue<Item> queue;
  std::atomic<bool> returned{false};
  std::thread consumer([&] {
    queue.WaitForItems();
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  queue.Wake();
  consumer.join();
  EXPECT_TRUE(returned);
}

// What the event queue delivers: one posting thread's recovery codes, in order.
struct Delivered {
  std::vector<std::vector<short>> codes = std::vector<std::vector<short>>(kProducers);
  std::atomic<int> count{0};
};

TEST(EngineEventQueue, EventsPostedFromSeveralThreadsAreAllDeliveredInEachThreadsOrder) {
  constexpr int kPerProducer = 5000;
  Delivered delivered;
  std::thread::id deliveringThread;
  bool oneThread = true;
  EngineEventQueue events([&](EngineEvent& event) {
    const short code = std::get<RecoveryEvent>(event).code;
    // Only the event thread writes here; the test reads after WaitUntilIdle.
    if (deliveringThread == std::thread::id()) deliveringThread = std::this_thread::get_id();
    oneThread = oneThread && deliveringThread == std::this_thread::get_id();
    delivered.codes[code / kPerProducer].push_back(static_cast<short>(code % kPerProducer));
    delivered.count.fetch_add(1);
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&events, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        events.Post(RecoveryEvent{static_cast<short>(p * kPerProducer + i)});
      }
    });
  }
  for (auto& producer : producers) producer.join();
  ASSERT_TRUE(events.WaitUntilIdle(std::chrono::seconds(30)));
  // Idle means delivered: nothing is counted after the wait returns.
  EXPECT_EQ(delivered.count.load(), kProducers * kPerProducer);
  std::vector<short> inOrder(kPerProducer);
  for (int i = 0; i < kPerProducer; ++i) inOrder[i] = static_cast<short>(i);
  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(delivered.codes[p], inOrder) << p;
  EXPECT_TRUE(oneThread);
  EXPECT_EQ(deliveringThread, events.ThreadId());
}

// A discard drops what is queued behind the event in hand; later posts arrive.
TEST(EngineEventQueue, ADiscardDropsThePendingEventsAndLaterOnesArrive) {
  std::atomic<bool> release{false};
  std::atomic<bool> inHand{false};
  std::vector<short> codes;
  EngineEventQueue events([&](EngineEvent& event) {
    const short code = std::get<RecoveryEvent>(event).code;
    if (code == 0) {
      inHand = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    codes.push_back(code);
  });
  events.Post(RecoveryEvent{0});
  for (short code = 1; code <= 100; ++code) events.Post(RecoveryEvent{code});
  while (!inHand) std::this_thread::yield();
  EXPECT_FALSE(events.WaitUntilIdle(std::chrono::milliseconds(10)));
  events.DiscardPending();
  events.Post(RecoveryEvent{500});
  release = true;
  ASSERT_TRUE(events.WaitUntilIdle(std::chrono::seconds(10)));
  EXPECT_EQ(codes, (std::vector<short>{0, 500}));
}

// Records taken on one thread and given back on another are handed out again, and
// never to two holders at once.
TEST(RecordFreeList, RecordsPassedBetweenThreadsAreNeverHeldTwice) {
  using Records = RecordFreeList<248, 64>;
  constexpr int kRounds = 200;
  constexpr int kPerRound = 300;  // several batches each way
  std::mutex mutex;
  std::set<void*> held;
  int heldTwice = 0;
  int misaligned = 0;
  MpscQueue<void*> toGiver;
  std::thread giver([&] {
    int given = 0;
    while (given < kRounds * kPerRound) {
      if (!toGiver.TakeOne([&](void*& record) {
            {
              std::lock_guard<std::mutex> lock(mutex);
              held.erase(record);
            }
            Records::Give(record, 248);
            ++given;
          })) {
        toGiver.WaitForItems();
      }
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kPerRound; ++i) {
      void* record = Records::Take(248);
      if (reinterpret_cast<std::uintptr_t>(record) % 64 != 0) ++misaligned;
      std::memset(record, round & 0xFF, 248);  // the whole record is the holder's
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (!held.insert(record).second) ++heldTwice;
      }
      toGiver.Push(record);
    }
  }
  giver.join();
  EXPECT_EQ(heldTwice, 0);
  EXPECT_EQ(misaligned, 0);
  EXPECT_TRUE(held.empty());
  // The same thread gets its own record straight back.
  void* record = Records::Take(248);
  Records::Give(record, 248);
  void* again = Records::Take(248);
  Records::Give(again, 248);
  EXPECT_TRUE(record == again || !Records::Pools());
}

}  // namespace
