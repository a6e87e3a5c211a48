#include "platform/AppendFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/TestSite.h"
#include "tests/support/WriteFaults.h"

namespace fs = std::filesystem;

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

// Entries under the file's name that another user could have planted where the
// folder let them: a link (to a file outside, or dangling to where a file would be
// made), a FIFO, a folder. Each is refused as a failed open, says why, and nothing
// outside is touched.
TEST(AppendFileTest, PlantedEntriesAreRefusedAndNothingOutsideIsTouched) {
  ScopedWorkingDirectory site;
  WriteFile("victim.txt", "victim\n");
  const fs::path victim = site.Path() / "victim.txt";
  const fs::path madeOutside = site.Path() / "made-outside.txt";
  struct Case {
    const char* title;
    std::function<void()> plant;
    int error;
    std::string_view refusal;
  };
  const Case cases[] = {
      {"a link to a file outside", [&] { fs::create_symlink(victim, "log.txt"); }, ELOOP,
       "it is a symbolic link"},
      {"a dangling link", [&] { fs::create_symlink(madeOutside, "log.txt"); }, ELOOP,
       "it is a symbolic link"},
      {"a FIFO", [] { ASSERT_EQ(mkfifo("log.txt", 0600), 0); }, EPERM, "it is not a regular file"},
      {"a folder", [] { fs::create_directory("log.txt"); }, EISDIR, "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    c.plant();
    AppendFile file;
    EXPECT_FALSE(file.Open("log.txt"));
    EXPECT_EQ(file.LastError(), c.error);
    EXPECT_EQ(file.Refusal(), c.refusal);
    EXPECT_FALSE(file.AppendLine("planted"));
    EXPECT_EQ(ReadFile(victim), "victim\n");
    EXPECT_FALSE(fs::exists(madeOutside));
    fs::remove("log.txt");
  }
  AppendFile file;
  ASSERT_TRUE(file.Open("log.txt"));
  EXPECT_EQ(file.Refusal(), "");
}

// A file of another user is refused too: only root can make one here.
TEST(AppendFileTest, AFileOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  ScopedWorkingDirectory site;
  WriteFile("log.txt", "theirs\r\n");
  ASSERT_EQ(chown("log.txt", 65534, 65534), 0);
  AppendFile file;
  EXPECT_FALSE(file.Open("log.txt"));
  EXPECT_EQ(file.LastError(), EPERM);
  EXPECT_EQ(file.Refusal(), "it is owned by another user");
  EXPECT_EQ(ReadFile("log.txt"), "theirs\r\n");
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

// Lines appended in one call, with a write that stops or fails: the whole lines before
// the cut stay, the torn part of the line it cut is taken back, and the count says how
// many lines got in, so the caller knows where to go on.
struct GroupCase {
  const char* title;
  WriteFault fault;
  std::size_t whole;  // lines reported in the file
  int error;          // LastError afterwards
};

void PrintTo(const GroupCase& c, std::ostream* out) { *out << c.title; }

class AppendLinesTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(AppendLinesTest, KeepsTheWholeLinesBeforeTheCutAndNothingOfTheTornOne) {
  const GroupCase& c = GetParam();
  ScopedWorkingDirectory site;
  AppendFile file;
  ASSERT_TRUE(file.Open("log.txt"));
  ASSERT_TRUE(file.AppendLine("before"));  // 8 bytes
  const std::string joined = "one\r\ntwo\r\nthree\r\n";
  const std::size_t ends[] = {5, 10, 17};
  std::size_t whole;
  {
    WriteFaults faults(std::vector<WriteFault>{c.fault});
    whole = file.AppendLines(joined, ends);
  }
  EXPECT_EQ(whole, c.whole);
  EXPECT_EQ(file.LastError(), c.error);
  const std::string kept = whole == 0 ? "" : joined.substr(0, ends[whole - 1]);
  EXPECT_EQ(ReadFile("log.txt"), "before\r\n" + kept);
  // The file goes on at its end, where the torn part stood.
  EXPECT_TRUE(file.AppendLine("after"));
  EXPECT_EQ(ReadFile("log.txt"), "before\r\n" + kept + "after\r\n");
}

const GroupCase kGroupCases[] = {
    {"all_written", PassWrite(), 3, 0},
    {"cut_inside_the_second_line", ShortWrite(7), 1, ENOSPC},
    {"cut_at_the_end_of_the_second_line", ShortWrite(10), 2, ENOSPC},
    {"cut_inside_the_first_line", ShortWrite(2), 0, ENOSPC},
    {"cut_before_the_last_byte", ShortWrite(16), 2, ENOSPC},
    {"nothing_written", ShortWrite(0), 0, ENOSPC},
    {"input_output_error", FailWrite(EIO), 0, EIO},
    {"disk_full", FailWrite(ENOSPC), 0, ENOSPC},
};

INSTANTIATE_TEST_SUITE_P(Faults, AppendLinesTest, ::testing::ValuesIn(kGroupCases),
                         [](const auto& info) { return std::string(info.param.title); });

// When something else appended behind a torn write, the file no longer ends with this
// write's part: nothing is taken back, since that would cut the other writer's bytes.
ssize_t WriteHalfThenAnotherAppends(int fd, const void* data, std::size_t size) {
  const ssize_t written = ::write(fd, data, size / 2);
  const int other = ::open("log.txt", O_WRONLY | O_APPEND);
  if (other < 0 || ::write(other, "other\r\n", 7) != 7) std::abort();
  ::close(other);
  return written;
}

TEST(AppendFileTest, ATornPartIsLeftWhenTheFileNoLongerEndsWithIt) {
  ScopedWorkingDirectory site;
  AppendFile file;
  ASSERT_TRUE(file.Open("log.txt"));
  SetAppendWriteForTesting(&WriteHalfThenAnotherAppends);
  const bool appended = file.AppendLine("0123456789");
  SetAppendWriteForTesting(nullptr);
  EXPECT_FALSE(appended);
  EXPECT_EQ(ReadFile("log.txt"), "012345other\r\n");
}

namespace {

// The line number `index` of writer `writer`: lengths vary so that some fit the room
// a tight limit leaves and some are cut short by it.
std::string WriterLine(int writer, int index) {
  return "w" + std::to_string(writer) + "-" + std::to_string(index) + "-" +
         std::string(static_cast<size_t>(10 + (index * 37) % 190), static_cast<char>('a' + writer));
}

constexpr int kWriters = 4;
constexpr int kLinesEach = 3000;

// Runs in a child process, whose file-size limit is its own: writers append to one
// file, each through its own AppendFile, while the limit swings between tight (a
// little past the end, so lines are cut short) and open. Writes each writer's
// appended lines to "written-<k>.txt" and "partial.txt" with how many writes were cut
// short. Exit code 0 unless the child itself went wrong.
[[noreturn]] void RunWritersUnderASwingingLimit() {
  std::atomic<bool> done{false};
  std::vector<std::vector<std::string>> appended(kWriters);
  std::atomic<int> partial{0};
  std::thread limiter([&] {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlim_t open = limit.rlim_max;
    while (!done.load()) {
      struct stat file;
      if (::stat("log.txt", &file) == 0) {
        limit.rlim_cur = static_cast<rlim_t>(file.st_size) + 64;
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      std::this_thread::yield();
      limit.rlim_cur = open;
      setrlimit(RLIMIT_FSIZE, &limit);
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> writers;
  for (int k = 0; k < kWriters; ++k) {
    writers.emplace_back([&, k] {
      AppendFile file;
      if (!file.Open("log.txt")) return;
      for (int i = 0; i < kLinesEach; ++i) {
        const std::string line = WriterLine(k, i);
        if (file.AppendLine(line)) {
          appended[static_cast<size_t>(k)].push_back(line);
        } else if (file.LastError() == ENOSPC) {
          partial.fetch_add(1);
        }
      }
    });
  }
  for (auto& writer : writers) writer.join();
  done.store(true);
  limiter.join();
  for (int k = 0; k < kWriters; ++k) {
    std::ofstream out("written-" + std::to_string(k) + ".txt");
    for (const auto& line : appended[static_cast<size_t>(k)]) out << line << '\n';
  }
  std::ofstream("partial.txt") << partial.load();
  std::_Exit(0);
}

std::vector<std::string> LfLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// Several writers of one file, and writes cut short by a full disk (played by the
// file-size limit): taking back a torn line must take back only what that write
// added, never a line that another writer appended meanwhile. Afterwards the file
// holds exactly the lines whose append succeeded, each whole, in each writer's order.
TEST(AppendFileTest, TakingBackATornLineNeverCutsAnotherWritersLine) {
  ScopedWorkingDirectory site;
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) RunWritersUnderASwingingLimit();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  EXPECT_GT(std::stoi(ReadFile("partial.txt")), 0) << "no write was cut short";
  const std::string content = ReadFile("log.txt");
  ASSERT_TRUE(content.empty() || content.ends_with("\r\n"));
  std::vector<std::vector<std::string>> inFile(kWriters);
  size_t start = 0;
  for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = content.substr(start, end - start);
    const int writer = line.size() > 1 && line[0] == 'w' ? line[1] - '0' : -1;
    ASSERT_TRUE(writer >= 0 && writer < kWriters) << "a line of no writer: " << line;
    inFile[static_cast<size_t>(writer)].push_back(line);
  }
  for (int k = 0; k < kWriters; ++k) {
    SCOPED_TRACE("writer " + std::to_string(k));
    EXPECT_EQ(inFile[static_cast<size_t>(k)], LfLines("written-" + std::to_string(k) + ".txt"));
  }
}
