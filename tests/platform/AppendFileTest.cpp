#include "platform/AppendFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include "tests/support/TestSite.h"

TEST(AppendFileTest, AppendsLinesWithCrLfAndNeverTruncatesOnReopen) {
  ScopedWorkingDirectory site;
  {
    AppendFile file;
    ASSERT_TRUE(file.Open("log.txt"));
    EXPECT_TRUE(file.AppendLine("first"));
  }
  AppendFile file;
  ASSERT_TRUE(file.Open("log.txt"));
  EXPECT_TRUE(file.AppendLine("second"));
  EXPECT_EQ(ReadFile("log.txt"), "first\r\nsecond\r\n");
}

TEST(AppendFileTest, OpenFailsInAMissingFolderAndAppendFailsWhenClosed) {
  ScopedWorkingDirectory site;
  AppendFile file;
  EXPECT_FALSE(file.Open("missing/log.txt"));
  EXPECT_EQ(file.LastError(), ENOENT);
  EXPECT_FALSE(file.AppendLine("lost"));
}

// A full disk, played by the file-size limit: the line that does not fit leaves no
// part of itself behind, and the file takes lines again once there is room.
TEST(AppendFileTest, ALineThatDoesNotFitLeavesNothingBehind) {
  ScopedWorkingDirectory site;
  AppendFile file;
  ASSERT_TRUE(file.Open("log.txt"));
  ASSERT_TRUE(file.AppendLine("0123456789"));  // 12 bytes

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  const bool appended = file.AppendLine("this line is too long to fit");
  const int error = file.LastError();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

  EXPECT_FALSE(appended);
  EXPECT_NE(error, 0);
  EXPECT_EQ(ReadFile("log.txt"), "0123456789\r\n");
  EXPECT_TRUE(file.AppendLine("next"));
  EXPECT_EQ(ReadFile("log.txt"), "0123456789\r\nnext\r\n");
}
