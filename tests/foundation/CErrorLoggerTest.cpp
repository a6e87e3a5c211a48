// The error log file: its name, renewal past the size limit, and failed writes.
#include "foundation/CErrorLogger.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

#include "foundation/LogQueueEntry.h"
#include "platform/Clock.h"
#include "tests/support/LogSite.h"
#include "tests/support/StderrCapture.h"
#include "tests/support/WriteFaults.h"

namespace fs = std::filesystem;

namespace {

const std::int32_t kErrorLineLength = 512;

class ErrorLogFileTest : public ::testing::Test {
 protected:
  ErrorLogFileTest() : site_(/*startWriter=*/false), logger_(*site_.FrontEnd().GetErrorLogger()) {}

  bool Write(const std::string& text) {
    return logger_.WriteToFile(text.c_str(), &kErrorLineLength).Succeeded();
  }

  // Queue entries "line 1" to "line <count>", each counted as an error line.
  static std::vector<std::unique_ptr<LogQueueEntry>> Entries(int count) {
    std::vector<std::unique_ptr<LogQueueEntry>> entries;
    for (int i = 1; i <= count; ++i) {
      auto entry = std::make_unique<LogQueueEntry>();
      std::snprintf(entry->text, sizeof entry->text, "line %d", i);
      entry->length = kErrorLineLength;
      entries.push_back(std::move(entry));
    }
    return entries;
  }
  std::size_t WriteAll(const std::vector<std::unique_ptr<LogQueueEntry>>& entries) {
    std::vector<LogQueueEntry*> group;
    for (const auto& entry : entries) group.push_back(entry.get());
    return logger_.WriteLines(group);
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

// The error log's name is known a minute ahead: a link planted there is refused as a
// file that cannot be opened, so no line reaches the file it points to, and standard
// error gets one line naming the log; another once lines can be written again.
TEST_F(ErrorLogFileTest, ALinkPlantedAtTheLogsNameIsRefusedWithOneLineNamingIt) {
  const fs::path name = site_.LogFolder() / "20230720_0915FIXErrorsLog.txt";
  const fs::path victim = site_.Directory() / "victim.txt";
  WriteFile(victim, "victim\n");
  logger_.CloseLogFile();
  fs::remove(name);
  fs::create_symlink(victim, name);
  StderrCapture errors;
  for (int i = 1; i <= 15; ++i) EXPECT_FALSE(Write("line " + std::to_string(i)));
  EXPECT_EQ(ReadFile(victim), "victim\n");
  const std::string refused = "Error log " + name.string() +
                              ": refused, it is a symbolic link; its lines are lost until it "
                              "can be written.";
  EXPECT_EQ(errors.Lines(), std::vector<std::string>{refused});
  fs::remove(name);
  ASSERT_TRUE(Write("kept"));
  ASSERT_TRUE(Write("kept too"));
  EXPECT_EQ(ReadCrLfLines(name), (std::vector<std::string>{"kept", "kept too"}));
  EXPECT_EQ(errors.Lines(),
            (std::vector<std::string>{
                refused, "Error log " + name.string() + ": written again; 15 lines were lost."}));
}

// A full disk, played by the file-size limit (no privilege needed): the first line
// lost says so on standard error with the file and the reason, the first line written
// again says how many were lost, whether the lines go one by one or as a group.
TEST_F(ErrorLogFileTest, LinesLostToAFullDiskAreToldOnStandardErrorWithTheirCount) {
  const fs::path name = site_.LogFolder() / "20230720_0915FIXErrorsLog.txt";
  struct Case {
    const char* title;
    std::function<void()> loseThreeLines;
  };
  const Case cases[] = {
      {"one by one",
       [&] {
         for (int i = 1; i <= 3; ++i) EXPECT_FALSE(Write("lost " + std::to_string(i)));
       }},
      {"as a group", [&] { EXPECT_EQ(WriteAll(Entries(3)), 0u); }},
      {"one alone", [&] {
         EXPECT_FALSE(Write("lost"));
         EXPECT_EQ(WriteAll(Entries(2)), 0u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ASSERT_TRUE(Write("before"));
    StderrCapture errors;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit full = saved;
    full.rlim_cur = static_cast<rlim_t>(fs::file_size(name));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    c.loseThreeLines();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(errors.Lines(),
              std::vector<std::string>{"Error log " + name.string() +
                                       ": File too large; its lines are lost until it can be written."});
    ASSERT_TRUE(Write("after"));
    ASSERT_TRUE(Write("after that"));
    EXPECT_EQ(errors.Lines(),
              (std::vector<std::string>{
                  "Error log " + name.string() +
                      ": File too large; its lines are lost until it can be written.",
                  "Error log " + name.string() + ": written again; 3 lines were lost."}));
    const std::vector<std::string> lines = ReadCrLfLines(name);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"before", "after", "after that"}));
  }
}

// The same on a file system that is really full: a small tmpfs, which only root may
// mount; elsewhere the test is skipped (the file-size limit above plays the part).
TEST(ErrorLogOnAFullFileSystem, LinesLostAreToldOnStandardErrorWithTheirCount) {
  FixedClock clock(2023, 7, 20, 9, 15, 0);
  ScopedWorkingDirectory directory;
  const fs::path disk = directory.Path() / "disk";
  fs::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    fs::path at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  fs::current_path(disk);
  {
    CUtilityManager frontEnd;
    m_pcUtilityManager.store(&frontEnd);
    ASSERT_TRUE(frontEnd.InitializeErrorLog().Succeeded());
    CErrorLogger& logger = *frontEnd.GetErrorLogger();
    auto write = [&](const std::string& text) {
      return logger.WriteToFile(text.c_str(), &kErrorLineLength).Succeeded();
    };
    // Eight lines of 512 bytes with CR LF fill the file's first page whole, so the
    // next line needs a page of the full file system.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(write(std::string(510, static_cast<char>('a' + i))));
    {
      std::ofstream filler(disk / "filler", std::ios::binary);
      const std::string block(4096, 'f');
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
      }
    }
    const std::string name = (disk / "FixLogs" / "20230720_0915FIXErrorsLog.txt").string();
    StderrCapture errors;
    EXPECT_FALSE(write("lost 1"));
    EXPECT_FALSE(write("lost 2"));
    EXPECT_EQ(errors.Lines(),
              std::vector<std::string>{"Error log " + name +
                                       ": No space left on device; its lines are lost until it "
                                       "can be written."});
    fs::remove(disk / "filler");
    ASSERT_TRUE(write("after"));
    EXPECT_EQ(errors.Lines(),
              (std::vector<std::string>{
                  "Error log " + name + ": No space left on device; its lines are lost until it "
                                        "can be written.",
                  "Error log " + name + ": written again; 2 lines were lost."}));
    const std::vector<std::string> lines = ReadCrLfLines(name);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines.back(), "after");
    m_pcUtilityManager.store(nullptr);
  }
  fs::current_path(directory.Path());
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

// A group of lines written with one call, under a write that stops or fails: the lines
// from the one it stopped in are written again alone, so the file holds every line
// whose own write went through, whole and in order, and nothing else.
struct GroupFaultCase {
  const char* title;
  int lines;
  std::vector<WriteFault> script;  // the write calls in turn; the rest go through
  std::vector<int> kept;           // the line numbers in the file
  std::size_t calls;
};

void PrintTo(const GroupFaultCase& c, std::ostream* out) { *out << c.title; }

class GroupWriteTest : public ErrorLogFileTest,
                       public ::testing::WithParamInterface<GroupFaultCase> {};

TEST_P(GroupWriteTest, LosesOnlyTheLinesWhoseOwnWriteFailed) {
  const GroupFaultCase& c = GetParam();
  const auto entries = Entries(c.lines);
  std::size_t written;
  std::size_t calls;
  {
    WriteFaults faults(c.script);
    written = WriteAll(entries);
    calls = faults.Calls();
  }
  std::string expected;
  std::vector<std::string> lines;
  for (const int line : c.kept) {
    lines.push_back("line " + std::to_string(line));
    expected += lines.back() + "\r\n";
  }
  const fs::path name = site_.LogFolder() / "20230720_0915FIXErrorsLog.txt";
  EXPECT_EQ(ReadFile(name), expected);  // no torn part, nothing out of order
  EXPECT_EQ(written, c.kept.size());
  EXPECT_EQ(calls, c.calls);
  // Each line is counted once, whether written or lost, as one by one.
  EXPECT_EQ(logger_.ByteCount(), static_cast<std::uint64_t>(c.lines) * 512);
  // The file takes lines again afterwards.
  ASSERT_TRUE(Write("next"));
  EXPECT_EQ(ReadCrLfLines(name).back(), "next");
}

// "line 1" to "line 6" are 8 bytes each with CR LF: the group is 48 bytes.
const GroupFaultCase kGroupFaultCases[] = {
    {"all_written_in_one_call", 6, {}, {1, 2, 3, 4, 5, 6}, 1},
    {"cut_inside_the_third_line", 6, {ShortWrite(20)}, {1, 2, 3, 4, 5, 6}, 1 + 4},
    {"cut_at_the_end_of_the_second_line", 6, {ShortWrite(16)}, {1, 2, 3, 4, 5, 6}, 1 + 4},
    {"input_output_error_then_the_first_line_fails_alone", 6, {FailWrite(EIO), FailWrite(EIO)},
     {2, 3, 4, 5, 6}, 1 + 6},
    {"disk_full_inside_the_second_line_and_again_for_it_alone", 6,
     {ShortWrite(12), FailWrite(ENOSPC)}, {1, 3, 4, 5, 6}, 1 + 5},
    {"a_retried_line_cut_short_again", 6, {ShortWrite(4), ShortWrite(3)}, {2, 3, 4, 5, 6}, 1 + 6},
    {"a_later_line_fails_alone", 6, {ShortWrite(0), PassWrite(), PassWrite(), FailWrite(ENOSPC)},
     {1, 2, 4, 5, 6}, 1 + 6},
    {"every_write_fails", 6, std::vector<WriteFault>(7, FailWrite(EIO)), {}, 1 + 6},
    {"one_line_is_its_own_write", 1, {FailWrite(EIO)}, {}, 1},
};

INSTANTIATE_TEST_SUITE_P(Faults, GroupWriteTest, ::testing::ValuesIn(kGroupFaultCases),
                         [](const auto& info) { return std::string(info.param.title); });

// A group copies plain lines as they are and escapes the rest as WriteLine does,
// wherever in the line the character to escape stands.
TEST_F(ErrorLogFileTest, AGroupEscapesEveryCharacterThatWriteLineEscapes) {
  const std::string specials = std::string("\x01\t\n\r\x1f\x7f\\") + '\0';
  std::vector<std::unique_ptr<LogQueueEntry>> entries;
  std::vector<std::string> expected;
  for (const char special : specials) {
    for (int at = 0; at < 17; ++at) {
      // Bytes from 0x80 up and blanks around it, which stay as they are.
      std::string text = std::string(static_cast<size_t>(at), at % 2 == 0 ? 'a' : '\xe2') + special + " \x80z";
      auto entry = std::make_unique<LogQueueEntry>();
      std::memcpy(entry->text, text.data(), text.size());
      entry->length = kErrorLineLength;
      entries.push_back(std::move(entry));
      expected.push_back(AsLogged(special == '\0' ? text.substr(0, static_cast<size_t>(at)) : text));
    }
  }
  ASSERT_EQ(WriteAll(entries), entries.size());
  EXPECT_EQ(ReadCrLfLines(site_.LogFolder() / "20230720_0915FIXErrorsLog.txt"), expected);
}

// The renewal falls between the same two lines as when each line is written alone,
// also inside one group; a clock that moves a minute per reading names each new file.
std::int64_t g_tickingMilliseconds = 0;
std::int64_t TickingSource() { return g_tickingMilliseconds += 60000; }

TEST_F(ErrorLogFileTest, AGroupIsRenewedBetweenTheSameLinesAsOneByOne) {
  g_tickingMilliseconds = clock_.Seconds() * 1000;  // the file is 09:15; the next reading 09:16
  SetClockSource(&TickingSource);
  logger_.SetMaxLogFileSize(1);
  const auto entries = Entries(4100);
  const std::size_t written = WriteAll(entries);
  SetClockSource(nullptr);
  EXPECT_EQ(written, 4100u);
  const auto files = FilesIn(site_.LogFolder());
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].filename(), "20230720_0915FIXErrorsLog.txt");
  EXPECT_EQ(files[1].filename(), "20230720_0916FIXErrorsLog.txt");
  EXPECT_EQ(files[2].filename(), "20230720_0917FIXErrorsLog.txt");
  const auto first = ReadCrLfLines(files[0]);
  const auto second = ReadCrLfLines(files[1]);
  const auto third = ReadCrLfLines(files[2]);
  // The line that passes the limit starts the new file uncounted, as in
  // PassingTheLimitStartsANewFileAndLeavesTheOldOneAlone.
  ASSERT_EQ(first.size(), 2048u);
  ASSERT_EQ(second.size(), 2049u);
  EXPECT_EQ(first.back(), "line 2048");
  EXPECT_EQ(second.front(), "line 2049");
  EXPECT_EQ(second.back(), "line 4097");
  EXPECT_EQ(third, (std::vector<std::string>{"line 4098", "line 4099", "line 4100"}));
  EXPECT_EQ(logger_.ByteCount(), 2u * 512);
}

}  // namespace
