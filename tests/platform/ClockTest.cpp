/*
 * Pins local time to a fixed moment through FixedClock and checks that the system clock answers
 * again once that object's scope ends.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include "tests/support/TestSite.h"

TEST(ClockTest, AReplacedSourceDrivesLocalTimeAndRestores) {
  {
    FixedClock clock(2023, 7, 20, 9, 15, 42);
    auto local = LocalNow();
    ASSERT_TRUE(local);
    EXPECT_EQ(local->year, 2023);
    EXPECT_EQ(local->month, 7);
    EXPECT_EQ(local->day, 20);
    EXPECT_EQ(local->hour, 9);
    EXPECT_EQ(local->minute, 15);
    EXPECT_EQ(local->second, 42);
    // Sixty seconds carry 9:15:42 to 9:16:42.
    clock.Advance(60);
    EXPECT_EQ(LocalNow()->minute, 16);
  }
  // Back on the system clock: well past 2023.
  EXPECT_GT(NowSeconds(), 1700000000);
}
