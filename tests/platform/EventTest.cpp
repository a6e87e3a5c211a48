/*
 * Exercises Event in its two reset modes, alone and in groups, on one thread and across several.
 * Zero-length waits serve as probes: they tell whether an event is set without blocking, and on an
 * auto-reset event a successful probe also consumes the signal. The threaded tests record wake-ups
 * in atomics and join their threads before checking them.
 */
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

TEST(EventTest, AutoResetIsConsumedByOneWaitManualResetStays) {
  Event automatic(Event::Mode::AutoReset, true);
  EXPECT_TRUE(automatic.Wait(0ms));
  EXPECT_FALSE(automatic.Wait(0ms));

  Event manual(Event::Mode::ManualReset, true);
  EXPECT_TRUE(manual.Wait(0ms));
  EXPECT_TRUE(manual.Wait(0ms));
  manual.Reset();
  EXPECT_FALSE(manual.Wait(0ms));
}

TEST(EventTest, WaitForAnyReportsTheFirstSetAndResetsOnlyThatOne) {
  Event data(Event::Mode::AutoReset);
  Event stop(Event::Mode::AutoReset);
  Event* both[] = {&data, &stop};
  data.Set();
  stop.Set();
  EXPECT_EQ(Event::WaitForAny(both, 0ms), 0);  // data wins over stop
  // The first call reset only data, so stop is still set and index 1 comes back; the third call
  // finds neither.
  EXPECT_EQ(Event::WaitForAny(both, 0ms), 1);
  EXPECT_EQ(Event::WaitForAny(both, 0ms), Event::kTimedOut);
}

TEST(EventTest, WaitTimesOutWhenNothingIsSet) {
  Event event(Event::Mode::AutoReset);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(event.Wait(30ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

TEST(EventTest, SetFromAnotherThreadWakesAWaiterOfSeveralEvents) {
  Event first(Event::Mode::AutoReset);
  Event second(Event::Mode::AutoReset);
  Event* both[] = {&first, &second};
  std::atomic<int> woken{-2};
  std::thread waiter([&] { woken = Event::WaitForAny(both); });
  // Gives the waiter time to block first. An earlier Set would still be seen, since the event
  // stays set until a wait takes it.
  std::this_thread::sleep_for(20ms);
  second.Set();
  waiter.join();
  EXPECT_EQ(woken.load(), 1);
  EXPECT_FALSE(second.Wait(0ms));
}

TEST(EventTest, EveryAutoResetSetReachesExactlyOneOfManyWaiters) {
  Event event(Event::Mode::AutoReset);
  constexpr int kWaiters = 4;
  constexpr int kSets = 200;
  std::atomic<int> wakeUps{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> waiters;
  for (int i = 0; i < kWaiters; ++i) {
    waiters.emplace_back([&] {
      while (!done) {
        // The bounded wait lets an idle waiter come back and see done; without it the joins could
        // hang.
        if (event.Wait(5ms)) ++wakeUps;
      }
    });
  }
  for (int i = 0; i < kSets; ++i) {
    // The next Set has to wait until this one is counted: an auto-reset event holds one signal,
    // not a number of them, so two quick Sets could merge and leave the total below 200.
    event.Set();
    while (wakeUps.load() <= i) std::this_thread::yield();
  }
  done = true;
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(wakeUps.load(), kSets);
}
