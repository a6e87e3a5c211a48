// The error log file: its name, renewal past the size limit, and failed writes.
#include "foundation/CErrorLogger.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include "tests/support/LogSite.h"

namespace fs = std::filesystem;

namespace {

const std::int32_t kErrorLineLength = 512;

class ErrorLogFileTest : public ::testing::Test {
 protected:
  ErrorLogFileTest() : site_(/*startWriter=*/false), logger_(*site_.FrontEnd().GetErrorLogger()) {}

  bool Write(const std::string& text) {
    return logger_.WriteToFile(text.c_str(), &kErrorLineLength).Succeeded();
  }

  FixedClock clock_{2023, 7, 20, 9, 15, 0};
  LogSite site_;
  CErrorLogger& logger_;
};

TEST_F(ErrorLogFileTest, TheFirstFileIsNamedAfterTheStartAndASecondStartAppends) {
  ASSERT_TRUE(Write("first start"));
  EXPECT_EQ(FilesIn(site_.LogFolder()),
            std::vector<fs::path>{site_.LogFolder() / "20230720_0915FIXErrorsLog.txt"});
  clock_.Advance(30);  // same minute
  CErrorLogger second;
  ASSERT_TRUE(second.CreateErrorLogFile().Succeeded());
  const std::int32_t length = 10;
  ASSERT_TRUE(second.WriteToFile("second start", &length).Succeeded());
  EXPECT_EQ(ReadCrLfLines(site_.LogFolder() / "20230720_0915FIXErrorsLog.txt"),
            (std::vector<std::string>{"first start", "second start"}));
}

TEST_F(ErrorLogFileTest, PassingTheLimitStartsANewFileAndLeavesTheOldOneAlone) {
  logger_.SetMaxLogFileSize(1);
  for (int i = 1; i <= 2048; ++i) ASSERT_TRUE(Write("line " + std::to_string(i)));
  const fs::path first = site_.LogFolder() / "20230720_0915FIXErrorsLog.txt";
  const std::string before = ReadFile(first);
  clock_.Advance(120);
  ASSERT_TRUE(Write("line 2049"));
  ASSERT_TRUE(Write("line 2050"));
  EXPECT_EQ(ReadFile(first), before);
  EXPECT_EQ(ReadCrLfLines(first).size(), 2048u);
  EXPECT_EQ(ReadCrLfLines(site_.LogFolder() / "20230720_0917FIXErrorsLog.txt"),
            (std::vector<std::string>{"line 2049", "line 2050"}));
  EXPECT_EQ(logger_.ByteCount(), 512u);  // the line that passed the limit is not counted
}

TEST_F(ErrorLogFileTest, ARenewalWithinTheSameMinuteGoesOnInTheSameFile) {
  logger_.SetMaxLogFileSize(0);  // every line passes the limit
  ASSERT_TRUE(Write("a"));
  EXPECT_EQ(logger_.ByteCount(), 0u);  // renewed: the new count starts without the line
  ASSERT_TRUE(Write("b"));
  EXPECT_EQ(logger_.ByteCount(), 0u);
  EXPECT_EQ(FilesIn(site_.LogFolder()),
            std::vector<fs::path>{site_.LogFolder() / "20230720_0915FIXErrorsLog.txt"});
  EXPECT_EQ(ReadCrLfLines(site_.LogFolder() / "20230720_0915FIXErrorsLog.txt"),
            (std::vector<std::string>{"a", "b"}));
}

// A limit of 2048 MB or more: the count passes 2^31 and must still reach the limit.
// The caller's length of a raw line drives the count, so nothing near 2 GB is written.
TEST_F(ErrorLogFileTest, ALimitPastTwoGigabytesRenewsTheFileAtTheLimit) {
  const std::int16_t megabytes = 3072;  // through the front end, as the moderator does
  ASSERT_EQ(site_.FrontEnd().SetMaxLogFileSize(megabytes), STATUS_OK);
  const std::int32_t huge = 0x7FFFFFFF;
  const std::int32_t rest = 0x40000000 + 1;  // the count reaches 3072 MB exactly
  ASSERT_TRUE(logger_.WriteToFile("big", &huge).Succeeded());
  ASSERT_TRUE(logger_.WriteToFile("bigger", &rest).Succeeded());
  EXPECT_EQ(logger_.ByteCount(), 3072ull * 1048576);  // at the limit, not past it
  clock_.Advance(60);
  const std::int32_t one = 1;
  ASSERT_TRUE(logger_.WriteToFile("past the limit", &one).Succeeded());
  EXPECT_EQ(logger_.ByteCount(), 0u);
  EXPECT_EQ(ReadCrLfLines(site_.LogFolder() / "20230720_0915FIXErrorsLog.txt"),
            (std::vector<std::string>{"big", "bigger"}));
  EXPECT_EQ(ReadCrLfLines(site_.LogFolder() / "20230720_0916FIXErrorsLog.txt"),
            std::vector<std::string>{"past the limit"});
}

// A full disk, played by the file-size limit: only the line that failed is lost, the
// file is closed, and the next line opens the same file again and is appended.
TEST_F(ErrorLogFileTest, AFailedWriteLosesOnlyThatLineAndTheNextReopensTheFile) {
  ASSERT_TRUE(Write("before"));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  const bool lost = Write("this line does not fit");
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_FALSE(lost);
  // The failed write closed the file: the next line opens the name again, so it goes
  // into a new file of that name and not into the one moved away.
  const fs::path name = site_.LogFolder() / "20230720_0915FIXErrorsLog.txt";
  fs::rename(name, site_.Directory() / "moved.txt");
  ASSERT_TRUE(Write("after"));
  EXPECT_EQ(ReadCrLfLines(site_.Directory() / "moved.txt"), std::vector<std::string>{"before"});
  EXPECT_EQ(ReadCrLfLines(name), std::vector<std::string>{"after"});
}

TEST_F(ErrorLogFileTest, AFileThatCannotBeOpenedDropsTheLineAndEveryLaterLineTriesAgain) {
  logger_.CloseLogFile();
  const fs::path name = site_.LogFolder() / "20230720_0915FIXErrorsLog.txt";
  fs::remove(name);
  fs::create_directory(name);
  EXPECT_FALSE(Write("lost"));
  fs::remove(name);
  ASSERT_TRUE(Write("kept"));
  EXPECT_EQ(ReadCrLfLines(name), std::vector<std::string>{"kept"});
}

TEST_F(ErrorLogFileTest, SetErrorLogFileNameRenamesAfterTheStartupTime) {
  const std::int64_t startup = clock_.Seconds() - 3600;  // 08:15
  ASSERT_EQ(logger_.SetStartupTime(&startup), STATUS_OK);
  ASSERT_EQ(logger_.SetErrorLogFileName("Custom.txt"), STATUS_OK);
  char name[kLogFileNameSize];
  ASSERT_EQ(logger_.GetErrorLogFileName(name), STATUS_OK);
  EXPECT_STREQ(name, "20230720_0815Custom.txt");
  ASSERT_TRUE(Write("renamed"));
  EXPECT_EQ(ReadCrLfLines(site_.LogFolder() / "20230720_0815Custom.txt"),
            std::vector<std::string>{"renamed"});
  EXPECT_EQ(logger_.GetErrorLogFileName(nullptr), STATUS_FAILED);
}

}  // namespace
