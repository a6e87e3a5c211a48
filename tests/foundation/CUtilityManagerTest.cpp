// The logging front end: queueing, the writer thread, shutdown and the log folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <fstream>
#include <sys/stat.h>
#include <thread>

#include "foundation/BoundedText.h"
#include "foundation/CErrorLogger.h"
#include "foundation/ErrorReport.h"
#include "tests/support/LogSite.h"
#include "tests/support/StderrCapture.h"
#include "tests/support/WriteFaults.h"

namespace fs = std::filesystem;

namespace {

void LogNumbered(const char* className, int number) {
  ErrorReport report(className, "Work");
  report.ReportFormatted(-9990, SEVERITY_LOW, 0, "line %d", number);
}


TEST(LogWriter, LinesQueuedBeforeTheWriterStartsAreWrittenInOrder) {
  LogSite site(/*startWriter=*/false);
  for (int i = 0; i < 5; ++i) LogNumbered("Early", i);
  EXPECT_TRUE(site.LinesNow().empty());  // queued, not written
  site.FrontEnd().StartLogWriterThread();
  // Read while the front end runs: only the writer thread can have written them.
  auto lines = site.WaitForLines(5);
  ASSERT_EQ(lines.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(MessageOf(lines[i]), "line " + std::to_string(i));
  // A line that comes after the writer emptied the queue is written too.
  LogNumbered("Later", 5);
  lines = site.WaitForLines(6);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(MessageOf(lines[5]), "line 5");
}

TEST(LogWriter, LinesFromManyThreadsArriveCompleteAndInEachProducersOrder) {
  constexpr int kThreads = 8;
  constexpr int kLinesEach = 2000;
  LogSite site;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([t] {
      const std::string name = "Producer" + std::to_string(t);
      for (int i = 0; i < kLinesEach; ++i) LogNumbered(name.c_str(), i);
    });
  }
  for (auto& producer : producers) producer.join();
  const auto lines = site.WaitForLines(static_cast<size_t>(kThreads * kLinesEach));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesEach));
  std::vector<int> next(kThreads, 0);
  for (const auto& line : lines) {
    const size_t at = line.find("| Producer");
    ASSERT_NE(at, std::string::npos) << line;
    const int producer = std::stoi(line.substr(at + 10));
    ASSERT_EQ(MessageOf(line), "line " + std::to_string(next[producer])) << line;
    ++next[producer];
  }
}

// The writer under a disk that now and then cuts a write short or fails it, while
// several threads log: every line in the file is whole and in its producer's order,
// and the only lines missing are those whose own one-line write failed.
TEST(LogWriter, UnderWriteFaultsOnlyLinesWhoseOwnWriteFailedAreLost) {
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 3000;
  FixedClock clock(2023, 7, 20, 9, 5, 7);
  LogSite site(/*startWriter=*/false);
  std::unique_ptr<WriteFaults> faults;
  faults = std::make_unique<WriteFaults>([](std::size_t call, std::string_view data) {
    switch (call % 7) {
      case 1: return ShortWrite((call * 37) % data.size());
      case 3: return FailWrite(call % 2 == 0 ? EIO : ENOSPC);
      default: return PassWrite();
    }
  });
  site.FrontEnd().StartLogWriterThread();
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([t] {
      const std::string name = "Producer" + std::to_string(t);
      for (int i = 0; i < kLinesEach; ++i) LogNumbered(name.c_str(), i);
    });
  }
  for (auto& producer : producers) producer.join();
  site.ShutDown();  // the writer has ended: the records are ours to read
  const std::vector<std::string> lostAlone = faults->LostAlone();
  const std::size_t groupsCut = faults->GroupCallsCut();
  faults.reset();

  auto lineOf = [](int producer, int number) {
    return "09 : 05 : 07 | Error occured. |  | Producer" + std::to_string(producer) +
           " | Work | Low Severity | line " + std::to_string(number);
  };
  std::vector<std::vector<std::string>> expected(kThreads);
  std::set<std::string> lost(lostAlone.begin(), lostAlone.end());
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kLinesEach; ++i) {
      if (lost.count(lineOf(t, i)) == 0) expected[t].push_back(lineOf(t, i));
    }
  }
  const auto files = FilesIn(site.LogFolder());
  ASSERT_EQ(files.size(), 1u);
  const std::string content = ReadFile(files[0]);
  ASSERT_TRUE(content.ends_with("\r\n"));
  std::vector<std::vector<std::string>> inFile(kThreads);
  for (const auto& line : ReadCrLfLines(files[0])) {
    const size_t at = line.find("| Producer");
    ASSERT_NE(at, std::string::npos) << line;
    inFile[static_cast<size_t>(std::stoi(line.substr(at + 10)))].push_back(line);
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(inFile[t], expected[t]) << "producer " << t;
  EXPECT_GT(lost.size(), 0u);
  EXPECT_EQ(lost.size(), lostAlone.size());  // no line lost twice: each is written once
  EXPECT_GT(groupsCut, 0u) << "no group write was cut";
}

// A long queue goes out in groups that start small, so the first line of a burst is
// not kept waiting behind the copying of the rest, and grow while lines remain; once
// the queue is empty the next burst starts small again.
TEST(LogWriter, GroupsStartSmallAndGrowWhileTheQueueStaysLong) {
  LogSite site(/*startWriter=*/false);
  std::vector<std::size_t> linesPerCall;  // the writer's, read once it has ended
  auto faults = std::make_unique<WriteFaults>([&linesPerCall](std::size_t, std::string_view data) {
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = data.find("\r\n", at)) != std::string_view::npos; at += 2) ++lines;
    linesPerCall.push_back(lines);
    return PassWrite();
  });
  for (int i = 0; i < 3000; ++i) LogNumbered("Burst", i);
  site.FrontEnd().StartLogWriterThread();
  ASSERT_EQ(site.WaitForLines(3000).size(), 3000u);
  for (int i = 0; i < 5; ++i) LogNumbered("Later", i);
  ASSERT_EQ(site.WaitForLines(3005).size(), 3005u);
  site.ShutDown();
  faults.reset();

  const std::vector<std::size_t> burst = {8, 16, 32, 64, 128, 256, 512, 512, 512, 512, 448};
  ASSERT_GT(linesPerCall.size(), burst.size());
  EXPECT_EQ(std::vector<std::size_t>(linesPerCall.begin(), linesPerCall.begin() + burst.size()), burst);
  std::size_t later = 0;
  for (std::size_t call = burst.size(); call < linesPerCall.size(); ++call) {
    EXPECT_LE(linesPerCall[call], 5u);
    later += linesPerCall[call];
  }
  EXPECT_EQ(later, 5u);
}

TEST(LogWriter, ShutdownWritesEveryQueuedLineBeforeTheLogCloses) {
  LogSite site;
  for (int i = 0; i < 3000; ++i) LogNumbered("Late", i);
  // Deleting the front end at once: what the writer has not written yet is
  // written before the log closes.
  const auto lines = site.LogLines();
  ASSERT_EQ(lines.size(), 3000u);
  EXPECT_EQ(MessageOf(lines.back()), "line 2999");
}

TEST(LogWriter, LinesQueuedWhenNoWriterEverRanStillReachTheLog) {
  LogSite site(/*startWriter=*/false);
  LogNumbered("StartupFailure", 1);
  const auto lines = site.LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(MessageOf(lines[0]), "line 1");
}

TEST(LogErrorString, QueuesTheFirst511CharactersCountedAtTheCallersLength) {
  LogSite site;
  const std::string text(600, 's');
  const std::int32_t length = 40;
  ASSERT_TRUE(site.FrontEnd().LogErrorString(text.c_str(), &length).Succeeded());
  const std::int32_t shortLength = 40;
  site.FrontEnd().LogErrorString("status line", &shortLength);
  site.ShutDown();
  const auto files = FilesIn(site.LogFolder());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ReadCrLfLines(files[0]),
            (std::vector<std::string>{std::string(511, 's'), "status line"}));
}

TEST(LogErrorString, CountsTheGivenLengthAgainstTheLimitAndErrorLinesAs512) {
  LogSite site(/*startWriter=*/false);
  CErrorLogger& logger = *site.FrontEnd().GetErrorLogger();
  const std::int32_t forty = 40;
  site.FrontEnd().LogErrorString("0123456789012345678901234567890123456789", &forty);
  LogNumbered("Counted", 1);
  site.FrontEnd().StartLogWriterThread();
  // Wait until the writer has written both lines.
  for (int i = 0; i < 500 && logger.ByteCount() < 552; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(logger.ByteCount(), 40u + 512u);
}

TEST(LogErrorString, ANullTextIsLoggedAndNothingIsQueued) {
  LogSite site;
  EXPECT_FALSE(site.FrontEnd().LogErrorString(nullptr, nullptr).Succeeded());
  const auto lines = site.LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("| CUtilityManager | LogErrorString | Normal Severity | Errror string null"),
            std::string::npos)
      << lines[0];
}

TEST(LogFolder, AnExistingFolderIsSuccessAndItsPathEndsWithFixLogs) {
  ScopedWorkingDirectory directory;
  fs::create_directory("FixLogs");
  CUtilityManager frontEnd;
  m_pcUtilityManager.store(&frontEnd);
  EXPECT_TRUE(frontEnd.CreateLogFolder().Succeeded());
  char path[kLogFolderPathSize];
  ASSERT_EQ(frontEnd.GetLogFolderPath(path), STATUS_OK);
  EXPECT_EQ(std::string(path), fs::current_path().string() + "/FixLogs/");
  EXPECT_EQ(frontEnd.GetLogFolderPath(nullptr), STATUS_FAILED);
  m_pcUtilityManager.store(nullptr);
}

// Whatever the umask, nobody but the owner may add to the log folder, and a new log
// file takes no write bit for others: no one else can plant a name in it.
TEST(LogFolder, TheFolderAndTheFileAreTheOwnersToWriteWhateverTheUmask) {
  FixedClock clock(2023, 7, 20, 9, 15, 0);
  ScopedWorkingDirectory directory;
  const mode_t saved = umask(0);
  CUtilityManager frontEnd;
  m_pcUtilityManager.store(&frontEnd);
  const bool initialised = frontEnd.InitializeErrorLog().Succeeded();
  m_pcUtilityManager.store(nullptr);
  umask(saved);
  ASSERT_TRUE(initialised);
  struct stat folder{};
  ASSERT_EQ(stat("FixLogs", &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0755u);
  struct stat file{};
  ASSERT_EQ(stat("FixLogs/20230720_0915FIXErrorsLog.txt", &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0644u);
}

// A FixLogs found in place is taken only as a folder of this user that nobody else
// may write: one of ours left open to others loses those write bits; a link, or a
// folder of another user, is refused as a log that cannot be opened: start-up goes
// on, no line is written anywhere, and standard error gets one line naming the folder.
TEST(LogFolder, AFolderFoundInPlaceIsUsedOnlyWhenItIsTheUsersAlone) {
  const bool root = geteuid() == 0;
  struct Case {
    const char* what;
    std::function<void()> plant;
    mode_t modeAfter;         // of FixLogs, when it is taken
    const char* refusal;      // null when the folder is taken
    bool needsRoot;
  };
  const Case cases[] = {
      {"a folder everyone may write", [] { fs::create_directory("FixLogs"); chmod("FixLogs", 0777); },
       0755, nullptr, false},
      {"a folder its group may write", [] { fs::create_directory("FixLogs"); chmod("FixLogs", 0770); },
       0750, nullptr, false},
      {"a private folder", [] { fs::create_directory("FixLogs"); chmod("FixLogs", 0700); }, 0700,
       nullptr, false},
      {"a link to a folder elsewhere",
       [] {
         fs::create_directory("elsewhere");
         chmod("elsewhere", 0755);
         fs::create_directory_symlink("elsewhere", "FixLogs");
       },
       0, "it is a symbolic link", false},
      {"a folder of another user",
       [] {
         fs::create_directory("FixLogs");
         chmod("FixLogs", 0755);
         ASSERT_EQ(chown("FixLogs", 65534, 65534), 0);
       },
       0, "it is owned by another user", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !root) continue;  // chown needs root
    FixedClock clock(2023, 7, 20, 9, 15, 0);
    ScopedWorkingDirectory directory;
    c.plant();
    const std::string folder = fs::current_path().string() + "/FixLogs/";
    const std::int32_t length = 10;
    bool initialised = false;
    std::vector<bool> written;
    std::vector<std::string> errors;
    {
      CUtilityManager frontEnd;
      m_pcUtilityManager.store(&frontEnd);
      StderrCapture capture;
      initialised = frontEnd.InitializeErrorLog().Succeeded();
      for (const char* line : {"first", "second"}) {
        written.push_back(frontEnd.GetErrorLogger()->WriteToFile(line, &length).Succeeded());
      }
      errors = capture.Lines();
      m_pcUtilityManager.store(nullptr);
    }
    EXPECT_TRUE(initialised);  // an existing FixLogs is no failure of the folder step
    if (c.refusal == nullptr) {
      EXPECT_EQ(written, (std::vector<bool>{true, true}));
      EXPECT_TRUE(errors.empty());
      struct stat entry{};
      ASSERT_EQ(lstat("FixLogs", &entry), 0);
      EXPECT_EQ(entry.st_mode & 07777, c.modeAfter);
      EXPECT_EQ(ReadCrLfLines("FixLogs/20230720_0915FIXErrorsLog.txt"),
                (std::vector<std::string>{"first", "second"}));
      continue;
    }
    EXPECT_EQ(written, (std::vector<bool>{false, false}));
    EXPECT_EQ(errors, std::vector<std::string>{"Error log folder " + folder + ": refused, " +
                                               c.refusal +
                                               "; its lines are lost until it can be written."});
    const fs::path target = fs::is_directory("elsewhere") ? fs::path("elsewhere") : fs::path("FixLogs");
    EXPECT_TRUE(FilesIn(target).empty());
  }
}

TEST(LogFolder, APathPast260CharactersFailsTheFolderStep) {
  ScopedWorkingDirectory directory;
  fs::path deep = directory.Path();
  while (deep.string().size() < 260) deep /= std::string(40, 'd');
  fs::create_directories(deep);
  fs::current_path(deep);
  CUtilityManager frontEnd;
  m_pcUtilityManager.store(&frontEnd);
  EXPECT_FALSE(frontEnd.CreateLogFolder().Succeeded());
  EXPECT_FALSE(frontEnd.InitializeErrorLog().Succeeded());
  EXPECT_FALSE(fs::exists(deep / "FixLogs"));
  m_pcUtilityManager.store(nullptr);
}

TEST(LogFolder, AFolderThatCannotBeCreatedFailsWithTheSystemError) {
  ScopedWorkingDirectory directory;
  std::ofstream("FixLogs") << "a file in the way";
  CUtilityManager frontEnd;
  m_pcUtilityManager.store(&frontEnd);
  // A file of that name "exists already", as on the original platform.
  EXPECT_TRUE(frontEnd.CreateLogFolder().Succeeded());
  // /sys takes no new folder, not even from root.
  fs::current_path("/sys");
  const ResultRecord result = frontEnd.CreateLogFolder();
  fs::current_path(directory.Path());
  m_pcUtilityManager.store(nullptr);
  EXPECT_FALSE(result.Succeeded());
  EXPECT_EQ(result.systemError, static_cast<std::uint32_t>(EPERM));
}

TEST(LogFolder, ACurrentDirectoryThatIsGoneFailsWithoutASystemError) {
  ScopedWorkingDirectory directory;
  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove(directory.Path() / "gone");
  CUtilityManager frontEnd;
  const ResultRecord result = frontEnd.CreateLogFolder();
  fs::current_path(directory.Path());
  EXPECT_FALSE(result.Succeeded());
  EXPECT_EQ(result.systemError, 0u);
}

TEST(LogFolder, ALogFileThatCannotBeOpenedDoesNotFailStartUp) {
  FixedClock clock(2023, 7, 20, 9, 15, 0);
  ScopedWorkingDirectory directory;
  fs::create_directories("FixLogs/20230720_0915FIXErrorsLog.txt");  // a folder in its place
  CUtilityManager frontEnd;
  m_pcUtilityManager.store(&frontEnd);
  EXPECT_TRUE(frontEnd.InitializeErrorLog().Succeeded());
  m_pcUtilityManager.store(nullptr);
}

TEST(FrontEnd, WithoutAnErrorLoggerEveryOperationFails) {
  ScopedWorkingDirectory directory;
  CUtilityManager frontEnd;
  m_pcUtilityManager.store(&frontEnd);
  frontEnd.CleanUp();
  ErrorRecord record;
  ThreadInfoRecord thread;
  const std::int32_t length = 1;
  const std::int64_t time = 0;
  EXPECT_FALSE(frontEnd.LogError(&record).Succeeded());
  EXPECT_FALSE(frontEnd.LogErrorString("x", &length).Succeeded());
  EXPECT_FALSE(frontEnd.LogThreadInformation(&thread).Succeeded());
  EXPECT_FALSE(frontEnd.InitializeErrorLog().Succeeded());
  EXPECT_EQ(frontEnd.SetMaxLogFileSize(1), STATUS_FAILED);
  EXPECT_EQ(frontEnd.SetErrorLogDrainerFlag(0), STATUS_FAILED);
  EXPECT_EQ(frontEnd.SetStartupTime(&time), STATUS_FAILED);
  m_pcUtilityManager.store(nullptr);
}

}  // namespace
