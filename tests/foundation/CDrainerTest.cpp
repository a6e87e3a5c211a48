// The worker-thread framework: order, priority, start, stop, exceptions, release.
#include "foundation/CDrainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "foundation/ErrorLogDrainer.h"
#include "platform/WaitService.h"
#include "tests/support/LogSite.h"
#include "tests/support/StderrCapture.h"

using namespace std::chrono_literals;

namespace {

// Messages are ints on the heap; a negative one throws when processed, and 0 blocks
// until the gate opens.
class RecordingDrainer : public CDrainer {
 public:
  // The shutdown has to be called here and not left to the base class: by the time ~CDrainer runs,
  // the overrides below and the members they use are gone.
  ~RecordingDrainer() override { ShutDown(); }

  // Runs on the worker thread. A 0 announces itself through busy_ and then parks at the gate
  // without holding mutex_, so a test can still add messages and read the results while the worker
  // is held.
  ResultRecord DoSpecificProcessing(void* message) override {
    const int value = *static_cast<int*>(message);
    if (value == 0) {
      busy_.Set();
      gate_.Wait();
    }
    // Thrown before anything is recorded, so a negative value never appears in processed_ and does
    // not count towards WaitForProcessed.
    if (value < 0) throw std::runtime_error("processing failed");
    std::lock_guard lock(mutex_);
    processed_.push_back(value);
    // Compared under the same lock that sets expected_, so the count cannot slip past unnoticed.
    // While expected_ is still 0 this never matches, because the list already holds at least one
    // value here.
    if (processed_.size() == expected_) allDone_.Set();
    return MakeResult(0);
  }

  void DeleteSpecificMessage(void* message) override {
    // Takes over the int handed in by Add, so it is freed on return. The value is noted first,
    // which lets the tests check what was released and in which order.
    std::unique_ptr<int> owned(static_cast<int*>(message));
    std::lock_guard lock(mutex_);
    released_.push_back(*owned);
    if (releasedOutside_ != nullptr) releasedOutside_->push_back(*owned);
  }

  // If the store refuses the message, the assertion returns from here and the unique_ptr frees the
  // int. If it is accepted, the worker may already have deleted it before release() runs. That is
  // harmless, since release() only gives up the pointer and does not touch the int.
  void Add(int value, std::int16_t priority = 0) {
    auto message = std::make_unique<int>(value);
    ASSERT_TRUE(AddToStore(message.get(), priority).Succeeded());
    message.release();  // the drainer owns it now
  }

  // Waits until `count` messages in all have been processed.
  bool WaitForProcessed(size_t count) {
    {
      // The count may have been reached before this call, and then no later message would signal
      // it, so the list is checked under the lock first. The lock is dropped before the wait
      // because the worker needs it to record. A processed 0 counts too. Nothing clears allDone_,
      // so each drainer is used for one awaited count.
      std::lock_guard lock(mutex_);
      expected_ = count;
      if (processed_.size() >= count) return true;
    }
    return allDone_.Wait(5s);
  }

  std::vector<int> Processed() {
    std::lock_guard lock(mutex_);
    return processed_;
  }
  std::vector<int> Released() {
    std::lock_guard lock(mutex_);
    return released_;
  }

  // released_ dies with the drainer, so what the destructor releases can be checked only through
  // this second list.
  std::vector<int>* releasedOutside_ = nullptr;  // outlives the drainer
  Event busy_{Event::Mode::ManualReset};
  // Nothing closes the gate again: after the first Set, a further 0 would pass straight through.
  Event gate_{Event::Mode::ManualReset};

 private:
  std::mutex mutex_;
  std::vector<int> processed_;
  std::vector<int> released_;
  size_t expected_ = 0;
  Event allDone_{Event::Mode::ManualReset};
};

// The clock stands still at 2023-07-20 09:05:07, which is where the file name
// 20230720Exception.txt and the prefix "09 : 05 : 07" in the expectations come from. Both members
// outlive a drainer declared in a test body.
class DrainerTest : public ::testing::Test {
 protected:
  FixedClock clock_{2023, 7, 20, 9, 5, 7};
  LogSite site_;
};

TEST_F(DrainerTest, MessagesRunInTheOrderAddedAndPriorityOneGoesToTheFront) {
  RecordingDrainer drainer;
  ASSERT_TRUE(drainer.CreateDrainerFramework("FIXGateway", 0).Succeeded());
  ASSERT_TRUE(drainer.StartDrainer().Succeeded());
  drainer.Add(0);  // holds the worker
  ASSERT_TRUE(drainer.busy_.Wait(5s));
  drainer.Add(1);
  drainer.Add(2);
  drainer.Add(3);
  drainer.Add(9, /*priority=*/1);
  drainer.gate_.Set();
  // Five counts the 0 that held the worker, along with 9, 1, 2 and 3.
  ASSERT_TRUE(drainer.WaitForProcessed(5));
  drainer.ResetDrainerFramework();  // the last release follows its processing
  EXPECT_EQ(drainer.Processed(), (std::vector<int>{0, 9, 1, 2, 3}));
  EXPECT_EQ(drainer.Released(), (std::vector<int>{0, 9, 1, 2, 3}));
}

TEST_F(DrainerTest, MessagesAddedBeforeTheStartWaitAndRunOnceStarted) {
  RecordingDrainer drainer;
  ASSERT_TRUE(drainer.CreateDrainerFramework("FIXGateway", 0).Succeeded());
  drainer.Add(1);
  drainer.Add(2);
  // Gives a worker that wrongly ran before the start time to show itself.
  std::this_thread::sleep_for(30ms);
  EXPECT_TRUE(drainer.Processed().empty());
  EXPECT_TRUE(drainer.Released().empty());  // kept, not dropped
  ASSERT_TRUE(drainer.StartDrainer().Succeeded());
  ASSERT_TRUE(drainer.WaitForProcessed(2));
  EXPECT_EQ(drainer.Processed(), (std::vector<int>{1, 2}));
}

TEST_F(DrainerTest, AThrowingMessageIsNotedInTheDaysFileReleasedAndTheNextRuns) {
  RecordingDrainer drainer;
  ASSERT_TRUE(drainer.CreateDrainerFramework("FIXGateway", 0).Succeeded());
  ASSERT_TRUE(drainer.StartDrainer().Succeeded());
  drainer.Add(-1);
  drainer.Add(5);
  // One and not two, because -1 throws before it is recorded. Once 5 is through, the worker has
  // got past the exception.
  ASSERT_TRUE(drainer.WaitForProcessed(1));
  drainer.ResetDrainerFramework();
  EXPECT_EQ(drainer.Processed(), std::vector<int>{5});
  EXPECT_EQ(drainer.Released(), (std::vector<int>{-1, 5}));
  EXPECT_EQ(ReadFile(site_.Directory() / "20230720Exception.txt"),
            "09 : 05 : 07 |  \t FIXGateway::DrainerProc \r\n");
}

// The day's exception file has a name known in advance: a link planted there is
// refused, the file it points to stays as it was, and standard error says why.
TEST_F(DrainerTest, ALinkPlantedAtTheExceptionFileIsRefusedAndSaidOnStandardError) {
  const auto victim = site_.Directory() / "victim.txt";
  WriteFile(victim, "victim\n");
  std::filesystem::create_symlink(victim, site_.Directory() / "20230720Exception.txt");
  StderrCapture errors;
  RecordingDrainer drainer;
  ASSERT_TRUE(drainer.CreateDrainerFramework("FIXGateway", 0).Succeeded());
  ASSERT_TRUE(drainer.StartDrainer().Succeeded());
  drainer.Add(-1);
  drainer.Add(5);
  ASSERT_TRUE(drainer.WaitForProcessed(1));
  drainer.ResetDrainerFramework();
  EXPECT_EQ(ReadFile(victim), "victim\n");
  EXPECT_EQ(errors.Lines(), std::vector<std::string>{
                                "Exception file 20230720Exception.txt: refused, it is a symbolic "
                                "link; an exception line is lost."});
}

TEST_F(DrainerTest, ResetWaitsForTheMessageInHandAndLeavesTheRestStoredUntilDestruction) {
  auto drainer = std::make_unique<RecordingDrainer>();
  ASSERT_TRUE(drainer->CreateDrainerFramework("FIXGateway", 0).Succeeded());
  ASSERT_TRUE(drainer->StartDrainer().Succeeded());
  drainer->Add(0);
  ASSERT_TRUE(drainer->busy_.Wait(5s));
  drainer->Add(7);
  drainer->Add(8);
  // The reset below blocks until message 0 is finished, so the gate must be opened from another
  // thread. The delay lets the reset get in first; with the gate opened earlier, the worker could
  // go on to 7 and 8.
  std::thread opener([&] {
    std::this_thread::sleep_for(50ms);
    drainer->gate_.Set();
  });
  drainer->ResetDrainerFramework();
  opener.join();
  EXPECT_EQ(drainer->Processed(), std::vector<int>{0});
  EXPECT_EQ(drainer->GetStoreSize(), 2u);
  EXPECT_EQ(drainer->IsFrameworkStarted(), 0u);
  EXPECT_EQ(drainer->GetDrainerStatus(), 1);  // still reports itself started
  // Declared after the drainer, so it would be destroyed before it at the end of the scope. The
  // drainer is therefore destroyed explicitly while this list still exists. Message 0 is missing
  // from it because it was released before the list was attached.
  std::vector<int> released;
  drainer->releasedOutside_ = &released;
  drainer.reset();  // the subclass releases what is left when it goes
  EXPECT_EQ(released, (std::vector<int>{7, 8}));
}

TEST_F(DrainerTest, ADrainerMadeAgainAfterAResetWorksThroughWhatWasLeftStored) {
  RecordingDrainer drainer;
  ASSERT_TRUE(drainer.CreateDrainerFramework("FIXGateway", 0).Succeeded());
  ASSERT_TRUE(drainer.StartDrainer().Succeeded());
  drainer.Add(0);
  ASSERT_TRUE(drainer.busy_.Wait(5s));
  drainer.Add(7);
  drainer.Add(8);
  std::thread opener([&] {
    std::this_thread::sleep_for(30ms);
    drainer.gate_.Set();
  });
  drainer.ResetDrainerFramework();
  opener.join();
  ASSERT_EQ(drainer.GetStoreSize(), 2u);

  // Adding to a store that is not empty sets no wake-up, so only the new worker's
  // own start can reach what waits there.
  ASSERT_TRUE(drainer.CreateDrainerFramework("FIXGateway", 0).Succeeded());
  // StartDrainer is not called a second time: the started status outlives a reset, so the new
  // worker begins at once.
  drainer.Add(9);
  // The recorded list spans both workers: the first one's 0 plus 7, 8 and 9 make four.
  ASSERT_TRUE(drainer.WaitForProcessed(4));
  EXPECT_EQ(drainer.Processed(), (std::vector<int>{0, 7, 8, 9}));
}

// The interface's wait service, which in the gateway may itself end the worker (the
// engine-stopped message): here it resets the served drainer from inside the wait.
std::atomic<RecordingDrainer*> g_servedDrainer{nullptr};
// Lets only the first call reset the drainer. The inner reset may wait as well and enter the
// service again, and without this count it would recurse.
std::atomic<int> g_innerResets{0};
std::atomic<size_t> g_processedWhenInnerReturned{0};
std::atomic<bool> g_innerThrew{false};

// fetch_add returns the old value, so the first caller sees 0 and goes on, and later ones return.
// Joining a thread that is no longer joinable throws std::system_error, which is noted in a flag
// here instead of escaping through the wait. The processed count is read right after the inner
// reset returns, to show whether the worker had finished by then.
void ResetFromInsideTheWait() {
  RecordingDrainer* drainer = g_servedDrainer.load();
  if (drainer == nullptr || g_innerResets.fetch_add(1) != 0) return;
  try {
    drainer->ResetDrainerFramework();
  } catch (const std::system_error&) {
    g_innerThrew = true;
  }
  g_processedWhenInnerReturned = drainer->Processed().size();
}

// Opens the served drainer's gate once two threads wait in the service at once.
std::mutex g_waitersMutex;
// Holds thread ids and not a call count, so one thread entering repeatedly counts once: calls from
// A, A and B open the gate only at B.
std::set<std::thread::id> g_waiters;

void OpenTheGateOnceTwoThreadsWait() {
  RecordingDrainer* drainer = g_servedDrainer.load();
  if (drainer == nullptr) return;
  std::lock_guard lock(g_waitersMutex);
  g_waiters.insert(std::this_thread::get_id());
  if (g_waiters.size() >= 2) drainer->gate_.Set();
}

// The drainer is set before the service goes in and cleared after it is taken out. Declared after
// the drainer in a test, this object is destroyed first, so the drainer's own shutdown runs
// without the service.
class ScopedWaitService {
 public:
  ScopedWaitService(WaitServiceFunction service, RecordingDrainer* drainer) {
    g_servedDrainer = drainer;
    SetWaitService(service);
  }
  ~ScopedWaitService() {
    SetWaitService(nullptr);
    g_servedDrainer = nullptr;
  }
};

// Counts lines, not occurrences: a line holding the piece twice counts once.
size_t CountLines(const std::vector<std::string>& lines, const std::string& piece) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(piece) != std::string::npos;
  }));
}

TEST_F(DrainerTest, AResetEnteredAgainFromTheWaitServiceReturnsOnceTheWorkerEnded) {
  RecordingDrainer drainer;
  ASSERT_TRUE(drainer.CreateDrainerFramework("FIXGateway", 0).Succeeded());
  ASSERT_TRUE(drainer.StartDrainer().Succeeded());
  drainer.Add(0);
  ASSERT_TRUE(drainer.busy_.Wait(5s));
  // The globals keep their values between tests and repeated runs, so they are set back before the
  // service can use them.
  g_innerResets = 0;
  g_processedWhenInnerReturned = 0;
  g_innerThrew = false;
  // Installed only once busy_ is set, so the inner reset cannot start before the worker holds
  // message 0.
  ScopedWaitService service(&ResetFromInsideTheWait, &drainer);
  std::thread opener([&] {
    std::this_thread::sleep_for(50ms);
    drainer.gate_.Set();
  });
  EXPECT_NO_THROW(drainer.ResetDrainerFramework());
  opener.join();
  EXPECT_GE(g_innerResets.load(), 1);
  EXPECT_FALSE(g_innerThrew.load());
  EXPECT_EQ(g_processedWhenInnerReturned.load(), 1u);  // the request in hand was finished
  EXPECT_EQ(drainer.IsFrameworkStarted(), 0u);

  const auto lines = site_.LogLines();
  // Two resets overlapped but there was one worker, so its end is logged once, and the reset that
  // found the work done by the other logs no error.
  EXPECT_EQ(CountLines(lines, "Thread terminated."), 1u);
  EXPECT_EQ(CountLines(lines, "| ResetDrainerFramework |"), 0u);
  EXPECT_EQ(CountLines(lines, "| ResetFrameworkStartedFlag |"), 0u);
}

TEST_F(DrainerTest, ResetsFromTwoThreadsAtOnceBothReturnAndOneEndsTheWorker) {
  RecordingDrainer drainer;
  ASSERT_TRUE(drainer.CreateDrainerFramework("FIXGateway", 0).Succeeded());
  ASSERT_TRUE(drainer.StartDrainer().Succeeded());
  drainer.Add(0);
  ASSERT_TRUE(drainer.busy_.Wait(5s));
  g_waiters.clear();
  // No sleep is needed here: message 0 cannot finish until both resets are waiting, which
  // guarantees that they overlap.
  ScopedWaitService service(&OpenTheGateOnceTwoThreadsWait, &drainer);
  std::atomic<int> thrown{0};
  std::atomic<size_t> processedAtReturn[2] = {0, 0};
  auto reset = [&](int index) {
    // An exception leaving a thread function would end the whole program through std::terminate,
    // so it is counted instead.
    try {
      drainer.ResetDrainerFramework();
    } catch (const std::system_error&) {
      ++thrown;
    }
    // Read by each thread after its own reset returned. A 0 would mean that this reset came back
    // while message 0 was still in hand.
    processedAtReturn[index] = drainer.Processed().size();
  };
  std::thread first(reset, 0);
  std::thread second(reset, 1);
  first.join();
  second.join();
  EXPECT_EQ(thrown.load(), 0);
  EXPECT_EQ(processedAtReturn[0].load(), 1u);
  EXPECT_EQ(processedAtReturn[1].load(), 1u);
  EXPECT_EQ(drainer.IsFrameworkStarted(), 0u);

  const auto lines = site_.LogLines();
  EXPECT_EQ(CountLines(lines, "Thread terminated."), 1u);
  EXPECT_EQ(CountLines(lines, "| ResetDrainerFramework |"), 0u);
  EXPECT_EQ(CountLines(lines, "| ResetFrameworkStartedFlag |"), 0u);
}

TEST_F(DrainerTest, ThreadStatesAreLoggedAndTheTerminatedLineHasNoName) {
  RecordingDrainer drainer;
  ASSERT_TRUE(drainer.CreateDrainerFramework("FIXGateway", 0).Succeeded());
  // The log lines carry only the first six characters of the thread id. It is read while the
  // worker still exists.
  const std::string id = std::to_string(drainer.GetThreadId()).substr(0, 6);
  drainer.ResetDrainerFramework();
  const auto lines = site_.LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "09 : 05 : 07 | " + id + " | FIXGateway | Thread created. |");
  EXPECT_EQ(lines[1], "09 : 05 : 07 | " + id + " | FIXGateway | Thread's message queue created. |");
  EXPECT_EQ(lines[2], "09 : 05 : 07 | " + id + " |  | Thread terminated. |");
}

TEST_F(DrainerTest, MisuseIsLoggedWithTheFrameworksCodes) {
  RecordingDrainer drainer;
  drainer.ResetDrainerFramework();  // never created: -9965, nothing changes
  EXPECT_EQ(drainer.IsFrameworkStarted(), 0u);
  ASSERT_TRUE(drainer.CreateDrainerFramework("FIXGateway", 0).Succeeded());
  EXPECT_FALSE(drainer.CreateDrainerFramework("Second", 0).Succeeded());
  ASSERT_TRUE(drainer.StartDrainer().Succeeded());
  EXPECT_TRUE(drainer.StartDrainer().Succeeded());  // logged, still success
  // A null message must be turned away on entry, since the worker would dereference it in
  // DoSpecificProcessing.
  EXPECT_FALSE(drainer.AddToStore(nullptr, 0).Succeeded());
  drainer.Add(4);  // the running worker was left untouched
  ASSERT_TRUE(drainer.WaitForProcessed(1));
  drainer.ResetDrainerFramework();

  const auto lines = site_.LogLines();
  auto has = [&](const std::string& piece) {
    for (const auto& line : lines) {
      if (line.find(piece) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("| CDrainer | ResetDrainerFramework | High Severity | "));
  EXPECT_TRUE(has("| CDrainer | CreateDrainerFramework | Normal Severity | Drainer framework."));
  EXPECT_TRUE(has("| CDrainer | StartDrainer | High Severity | "));
  EXPECT_TRUE(has("| CDrainer | AddToStore | Very High Severity | "));
}

TEST_F(DrainerTest, ANameLongerThan32CharactersIsCutInTheStateLines) {
  RecordingDrainer drainer;
  ASSERT_TRUE(drainer.CreateDrainerFramework(std::string(40, 'w'), 0).Succeeded());
  drainer.ResetDrainerFramework();
  const auto lines = site_.LogLines();
  ASSERT_FALSE(lines.empty());
  // The separators on both sides make the check exact: a name of 31 or 33 characters would not
  // match.
  EXPECT_NE(lines[0].find(" | " + std::string(32, 'w') + " | Thread created. |"), std::string::npos);
}

// Uses plain TEST, without the fixture and its LogSite, because it needs the global front-end
// pointer to be null.
TEST(DrainerWithoutFrontEnd, DoesNothingAndFails) {
  ASSERT_EQ(m_pcUtilityManager.load(), nullptr);
  RecordingDrainer drainer;
  EXPECT_FALSE(drainer.CreateDrainerFramework("FIXGateway", 0).Succeeded());
  // A stack variable will do only because the call must fail. An accepted message would later be
  // deleted by DeleteSpecificMessage.
  int value = 1;
  EXPECT_FALSE(drainer.AddToStore(&value, 0).Succeeded());
  EXPECT_EQ(drainer.GetStoreSize(), 0u);
}

TEST_F(DrainerTest, ErrorLogDrainerAppendsEachTextAsALine) {
  // Declared outside the block so that the file outlives the drainer, which keeps a pointer to it.
  AppendFile target;
  ASSERT_TRUE(target.Open((site_.Directory() / "drained.txt").string()));
  {
    ErrorLogDrainer drainer;
    drainer.SetLogFile(&target);
    ASSERT_TRUE(drainer.CreateDrainerFramework("ErrorLogDrainer", 0).Succeeded());
    ASSERT_TRUE(drainer.StartDrainer().Succeeded());
    drainer.AddToStore(ErrorLogDrainer::MakeMessage("one"), 0);
    drainer.AddToStore(ErrorLogDrainer::MakeMessage("two"), 0);
    // This drainer has no event to wait on, so the file itself is polled, 2500 times 2 ms or about
    // five seconds at least. Both lines must be there before the drainer is disabled, or one of
    // them could be dropped with the third.
    for (int i = 0; i < 2500 && ReadCrLfLines(site_.Directory() / "drained.txt").size() < 2; ++i) {
      std::this_thread::sleep_for(2ms);
    }
    drainer.SetEnabled(0);
    drainer.AddToStore(ErrorLogDrainer::MakeMessage("disabled"), 0);
    // Once the worker has taken it, the reset waits until it is done with it, so the
    // disabled text is surely processed rather than released unseen at shutdown.
    for (int i = 0; i < 2500 && drainer.GetStoreSize() != 0; ++i) std::this_thread::sleep_for(2ms);
    ASSERT_EQ(drainer.GetStoreSize(), 0u);
    drainer.ResetDrainerFramework();
  }
  EXPECT_EQ(ReadCrLfLines(site_.Directory() / "drained.txt"),
            (std::vector<std::string>{"one", "two"}));
}

}  // namespace
