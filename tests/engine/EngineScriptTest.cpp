// The stand-in engine's event script: played after a successful start when
// TARVEN_ENGINE_SCRIPT names a file, through the real callbacks, in order; a stop or
// a reset ends it at once, even in a long wait; bad lines are skipped and named.
#include "engine/EngineScript.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Pelgrane.h"
#include "foundation/BoundedText.h"
#include "tests/support/TestSite.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

namespace sim = EngineSimulator;

// Every callback in arrival order, as one line of text; callbacks are plain
// functions, so this is one global.
struct Seen {
  // Guards both lists: callbacks append on the engine's thread while the test thread reads and
  // polls.
  std::mutex mutex;
  std::vector<std::string> events;
  std::vector<std::uint32_t> dealerTimes;

  void Add(std::string event) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(std::move(event));
  }
  // Returns a copy made under the lock, so a test can compare or poll it while further events
  // arrive.
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    events.clear();
    dealerTimes.clear();
  }
} g_seen;

StatusWord OnError(RenderInfoInGUIMsg* message, int) {
  const std::int16_t type = message->statusType;
  g_seen.Add("error " + std::to_string(type) + " " + std::string(FieldText(message->text)));
  return STATUS_OK;
}

StatusWord OnInformation(char* record, int) {
  InfoMessage message;
  std::memcpy(&message, record, sizeof message);
  const UIConnectionStatus& c = message.connection;
  const std::uint16_t code = message.header.code;
  const std::uint32_t status = c.status;
  std::string text = "info " + std::to_string(code) + " " + std::to_string(status);
  // Only dealer records carry the extra fields in their text. A link event stays short, as in
  // "info 12345 1", while a dealer's login begins "info 0 1" and goes on with its ids, address and
  // session.
  if (code == INFO_TYPE_DEALER_STATUS) {
    text += " " + std::string(FieldText(c.dealerId)) + "/" + std::string(FieldText(c.groupId)) + "/" +
            std::string(FieldText(c.dealerKey)) + "/" + std::string(FieldText(c.address)) + "/" +
            std::string(FieldText(c.sessionId)) + " mis " + std::to_string(c.newsMISFlag);
    const std::uint32_t time = message.header.eventTime;  // packed: copied before use
    // The lock ends with this block, before Add below takes the same mutex. That mutex is not
    // recursive, so holding it any longer would deadlock.
    std::lock_guard<std::mutex> lock(g_seen.mutex);
    g_seen.dealerTimes.push_back(time);
  }
  g_seen.Add(text);
  return STATUS_OK;
}

StatusWord OnVersion(const char* text, int) {
  g_seen.Add("version " + std::string(text));
  return STATUS_OK;
}

StatusWord OnRecovery(short) { return STATUS_OK; }

// A failed ASSERT leaves only this function; the test that called it goes on, with the failure
// recorded.
void Register() {
  ASSERT_EQ(SetErrorCallbackFunction(OnError), STATUS_OK);
  ASSERT_EQ(SetInformationCallbackFunction(OnInformation), STATUS_OK);
  ASSERT_EQ(SetVerInformationCallbackFunction(OnVersion), STATUS_OK);
  ASSERT_EQ(SetNonTransRecoveryInformationCallbackFunction(OnRecovery), STATUS_OK);
}

// The condition is tested before the deadline, so it is checked at least once whatever the
// timeout. The steady clock keeps a change of the system time from shortening or stretching the
// wait.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Waits until the script has run to its end and its events are delivered.
bool PlayedToTheEnd() {
  // The order matters: between two steps the event queue can be empty while the script still has
  // more to report, so delivery is awaited only after the player has ended.
  return WaitFor([] { return !EngineScript::IsPlaying(); }) && sim::WaitUntilDelivered();
}

class EngineScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first because it ends a player and waits for the event in hand; clearing
    // before it could leave an old event in the list.
    sim::Reset();
    g_seen.Clear();
  }
  void TearDown() override {
    sim::Reset();
    // The variable belongs to the whole process, so it is removed here lest a later start in the
    // same program play this test's script.
    unsetenv(EngineScript::kScriptVariable);
  }

  // Writes the script and names it in the variable.
  void UseScript(const std::string& text) {
    const fs::path file = folder_ / "script.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // variable names the file.
    std::ofstream(file, std::ios::binary) << text;
    setenv(EngineScript::kScriptVariable, file.c_str(), 1);
  }

  // Must stay declared before folder_, which is initialised from its path; members are initialised
  // in the order of declaration.
  TemporaryFolder temporary_{"script"};
  const fs::path folder_ = temporary_.Path();
};

TEST_F(EngineScriptTest, TheStepsReachTheCallbacksInOrderWithTheirFields) {
  UseScript(
      "# the demo's kind of script\n"
      "link oms up\n"
      "\n"
      "dealer D1001 GRP_A login 10.0.0.11 sess-1   # with a session\n"
      "wait 5\n"
      "newsmis 1\n"
      "dealer DEALER12 GRP_B login 10.0.0.12\n"
      "seq D1001 17 23\n"
      "throttle D1001 250\n"
      "version   4.2.17 demo build  \n"
      "error 2 Order queue slow\n"
      "link bcast up\n"
      "link news down\n"
      "dealer D1001 GRP_A logout 10.0.0.11 sess-1\n");
  Register();
  // The clock is read before the start and again after the last event, so each dealer record's
  // time must fall between the two readings, in whole seconds.
  const auto before = static_cast<std::uint32_t>(std::time(nullptr));
  ASSERT_EQ(StartFIXEngineDLL(), STATUS_OK);
  ASSERT_TRUE(PlayedToTheEnd());
  const auto after = static_cast<std::uint32_t>(std::time(nullptr));

  // The seq and throttle lines raise no callback, so they are absent here and checked through the
  // simulator below. The dealer key is the first five characters of the id, DEALER12 giving DEALE.
  // A login without a session leaves that text empty, "mis" turns to 1 after the newsmis line, and
  // the blanks around the version text are gone.
  EXPECT_EQ(g_seen.Events(), (std::vector<std::string>{
                                 "info 12345 1",
                                 "info 0 1 D1001/GRP_A/D1001/10.0.0.11/sess-1 mis 0",
                                 "info 0 1 DEALER12/GRP_B/DEALE/10.0.0.12/ mis 1",
                                 "version 4.2.17 demo build",
                                 "error 2 Order queue slow",
                                 "info 2 1",
                                 "info 3 3",
                                 "info 0 3 D1001/GRP_A/D1001/10.0.0.11/sess-1 mis 1",
                             }));
  {
    std::lock_guard<std::mutex> lock(g_seen.mutex);
    ASSERT_EQ(g_seen.dealerTimes.size(), 3u);
    for (const std::uint32_t time : g_seen.dealerTimes) {
      EXPECT_GE(time, before);
      EXPECT_LE(time, after);
    }
  }
  const auto numbers = sim::SequenceNumbers("D1001");
  ASSERT_TRUE(numbers.has_value());
  // Copied into plain variables because the comparison macros bind references, which packed fields
  // do not allow.
  const std::uint32_t incoming = numbers->incomingNumber, outgoing = numbers->outgoingNumber;
  EXPECT_EQ(incoming, 17u);
  EXPECT_EQ(outgoing, 23u);
  EXPECT_EQ(sim::ThrottlingThreshold("D1001"), std::optional<std::int32_t>(250));
}

// A stop (the gateway's, or a test's reset) in the middle of a long wait ends the
// player at once, and nothing after the wait is played.
TEST_F(EngineScriptTest, AStopOrAResetInALongWaitEndsThePlayerAtOnce) {
  const std::vector<std::pair<const char*, std::function<void()>>> stops = {
      {"StopFIXEngine", [] { ASSERT_EQ(StopFIXEngine(), STATUS_OK); }},
      {"Reset", [] { sim::Reset(); }},
  };
  for (const auto& [name, stop] : stops) {
    SCOPED_TRACE(name);
    // The fixture's SetUp runs once for the test, not once for each case, so the loop makes its
    // own fresh start.
    sim::Reset();
    g_seen.Clear();
    UseScript("link oms up\nwait 600000\nlink bcast up\n");
    Register();
    ASSERT_EQ(StartFIXEngineDLL(), STATUS_OK);
    // The first event proves that the player got past its first line. The wait that follows is far
    // longer than the test, so the stop surely finds the player still at work.
    ASSERT_TRUE(WaitFor([] { return g_seen.Events().size() == 1; }));
    EXPECT_TRUE(EngineScript::IsPlaying());

    const auto started = std::chrono::steady_clock::now();
    stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_FALSE(EngineScript::IsPlaying());
    // A reset drops the callbacks, so they are registered again; without them a late event would
    // go unseen and the unchanged list would prove nothing.
    Register();
    sim::WaitUntilDelivered();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(g_seen.Events(), std::vector<std::string>{"info 12345 1"});
  }
}

TEST_F(EngineScriptTest, BadLinesAreSkippedWithTheirFileAndLineAndTheRestIsPlayed) {
  struct Case {
    const char* line;
    bool good;
  };
  // Good and bad lines often differ in one detail. For example, "seq D1234 1 2" has an id of five
  // characters and is accepted, while D12345 has six and is refused.
  const std::vector<Case> cases = {
      {"wait 10", true},
      {"wait", false},
      {"wait -5", false},
      {"wait 10ms", false},
      {"link oms sideways", false},
      {"link fax up", false},
      {"link oms", false},
      {"dealer D1 G1 login 10.0.0.1", true},
      {"dealer D1 G1 login 10.0.0.1 s1", true},
      {"dealer D1 G1 arrive 10.0.0.1", false},
      {"dealer D1 G1 login", false},
      {"dealer D1 G1 login 10.0.0.1 s1 extra", false},
      {"dealer D1234567890123456 G1 login 10.0.0.1", false},  // 16 characters
      {"seq D1 1 2", true},
      {"seq D1 1", false},
      {"seq D1 -1 2", false},
      {"seq D1234 1 2", true},
      {"seq D12345 1 2", false},  // the tables hold 5 characters
      {"throttle D12345 10", false},
      {"throttle D1 -3", true},
      {"throttle D1 many", false},
      {"version 1.0", true},
      {"version", false},
      {"error 3 text", true},
      {"error x text", false},
      {"error 3", false},
      {"newsmis 1", true},
      {"newsmis 0", true},
      {"newsmis 2", false},
      {"newsmis", false},
      {"dance", false},
  };
  std::string text;
  std::vector<std::string> expected;
  std::size_t good = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    text += std::string(cases[i].line) + "\n";
    if (cases[i].good) {
      ++good;
    } else {
      // Lines are counted from 1, so the second case, a bare "wait", expects a message beginning
      // "s.txt:2:".
      expected.push_back("s.txt:" + std::to_string(i + 1) + ":");
    }
  }
  const EngineScript::Script script = EngineScript::Parse(text, "s.txt");
  EXPECT_EQ(script.steps.size(), good);
  ASSERT_EQ(script.skipped.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix and leaves the rest of the message free.
    EXPECT_EQ(script.skipped[i].rfind(expected[i], 0), 0u) << script.skipped[i];
  }

  // Played: a line on stderr names the bad line, the good ones around it still play.
  UseScript("link oms up\nlink oms sideways\nlink bcast up\n");
  Register();
  testing::internal::CaptureStderr();
  ASSERT_EQ(StartFIXEngineDLL(), STATUS_OK);
  // The outcome is kept and asserted only after the captured text is fetched; an ASSERT here would
  // leave the test with the capture still running.
  const bool played = PlayedToTheEnd();
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(played);
  EXPECT_NE(errors.find((folder_ / "script.txt").string() + ":2:"), std::string::npos) << errors;
  EXPECT_EQ(g_seen.Events(), (std::vector<std::string>{"info 12345 1", "info 2 1"}));
}

TEST_F(EngineScriptTest, AMissingFileGivesOneLineAndNoEvents) {
  // The variable is set directly because UseScript would create the file.
  setenv(EngineScript::kScriptVariable, (folder_ / "absent.txt").c_str(), 1);
  Register();
  testing::internal::CaptureStderr();
  ASSERT_EQ(StartFIXEngineDLL(), STATUS_OK);
  const bool ended = WaitFor([] { return !EngineScript::IsPlaying(); });
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ended);
  EXPECT_EQ(errors, "engine script " + (folder_ / "absent.txt").string() + ": cannot be read\n");
  ASSERT_TRUE(sim::WaitUntilDelivered());
  EXPECT_TRUE(g_seen.Events().empty());
}

// No variable, or a start the engine refuses: no player.
TEST_F(EngineScriptTest, NoVariableOrARefusedStartPlaysNothing) {
  Register();
  // Clears a value the test program may have inherited from its environment, which would otherwise
  // start a player.
  unsetenv(EngineScript::kScriptVariable);
  ASSERT_EQ(StartFIXEngineDLL(), STATUS_OK);
  EXPECT_FALSE(EngineScript::IsPlaying());

  UseScript("link oms up\nwait 600000\n");
  // Only the result of the start is changed: the script is valid and its variable set, so the
  // refusal alone must keep it from playing.
  ASSERT_TRUE(sim::SetResult(EngineFunction::StartFIXEngineDLL, STATUS_FAILED));
  ASSERT_EQ(StartFIXEngineDLL(), STATUS_FAILED);
  EXPECT_FALSE(EngineScript::IsPlaying());
  ASSERT_TRUE(sim::WaitUntilDelivered());
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(g_seen.Events().empty());
}

// A second start while a script plays leaves that one playing: one player at a time.
TEST_F(EngineScriptTest, ASecondStartWhileOnePlaysStartsNoSecondPlayer) {
  // The long wait keeps the first player busy during the second start. A second player would
  // report the link again and make the count 2.
  UseScript("link oms up\nwait 600000\n");
  Register();
  ASSERT_EQ(StartFIXEngineDLL(), STATUS_OK);
  ASSERT_TRUE(WaitFor([] { return g_seen.Events().size() == 1; }));
  ASSERT_EQ(StartFIXEngineDLL(), STATUS_OK);
  std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(sim::WaitUntilDelivered());
  EXPECT_EQ(g_seen.Events().size(), 1u);
  EXPECT_TRUE(EngineScript::IsPlaying());
}

}  // namespace
