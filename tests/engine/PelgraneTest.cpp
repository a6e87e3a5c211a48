// The stand-in engine as the gateway sees it, played through its control surface:
// callbacks from the engine's own thread and in order, refused registrations,
// masked passwords in the journal, an idempotent stop, the dealer tables handed out
// and written in place, the results set per function, and the settings read back.
#include "engine/Pelgrane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/EngineConfiguration.h"
#include "engine/EngineRequests.h"
#include "engine/EngineSimulator.h"
#include "foundation/BoundedText.h"
#include "foundation/CThreadSafeHash.h"
#include "foundation/CThreadSafePtrList.h"

namespace {

namespace sim = EngineSimulator;

// What the callbacks saw; callbacks are plain functions, so this is one global.
struct Seen {
  // Guards all the fields below, which callbacks write on the engine's thread and tests read on
  // their own.
  std::mutex mutex;
  // One list for each kind of callback: 0 error, 1 information, 2 version, 3 recovery. A list's
  // length is also the number of calls of that kind, and the refusal test relies on this order.
  std::vector<std::thread::id> threads[4];
  std::vector<std::uint32_t> informationTimes;
  std::vector<int> informationSizes;
  std::vector<std::string> errors;
  std::vector<int> errorSizes;
  std::vector<std::string> versions;
  std::vector<short> recoveryCodes;
  // Stays -1 until OnInformation has asked the engine for the delay, so a call that was never made
  // can be told from a delay of 0.
  std::int32_t delayReadInCallback = -1;
  bool callIntoEngine = false;

  void Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& list : threads) list.clear();
    informationTimes.clear();
    informationSizes.clear();
    errors.clear();
    errorSizes.clear();
    versions.clear();
    recoveryCodes.clear();
    delayReadInCallback = -1;
    callIntoEngine = false;
  }
} g_seen;

StatusWord OnError(RenderInfoInGUIMsg* message, int size) {
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  g_seen.threads[0].push_back(std::this_thread::get_id());
  g_seen.errors.emplace_back(FieldText(message->text));
  // The size is stored just as the engine passed it, which lets a test see a deliberately wrong
  // size arrive unchanged.
  g_seen.errorSizes.push_back(size);
  return STATUS_OK;
}

StatusWord OnInformation(char* record, int size) {
  InfoMessage message;
  std::memcpy(&message, record, sizeof message);
  const std::uint32_t eventTime = message.header.eventTime;  // packed: no reference to it
  // Copied out under the lock and used after it is released, so the engine is never called with
  // this mutex held. The answer is then stored under a fresh lock.
  bool callIntoEngine = false;
  {
    std::lock_guard<std::mutex> lock(g_seen.mutex);
    g_seen.threads[1].push_back(std::this_thread::get_id());
    g_seen.informationTimes.push_back(eventTime);
    g_seen.informationSizes.push_back(size);
    callIntoEngine = g_seen.callIntoEngine;
  }
  if (callIntoEngine) {
    // A callback may call the engine: the engine holds no lock while it calls back.
    std::int32_t delay = 0;
    GetBCastDelayTimeInterval(delay);
    std::lock_guard<std::mutex> lock(g_seen.mutex);
    g_seen.delayReadInCallback = delay;
  }
  return STATUS_FAILED;  // the answer is recorded by the engine
}

StatusWord OnVersion(const char* text, int) {
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  g_seen.threads[2].push_back(std::this_thread::get_id());
  g_seen.versions.emplace_back(text);
  return STATUS_OK;
}

StatusWord OnRecovery(short code) {
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  g_seen.threads[3].push_back(std::this_thread::get_id());
  g_seen.recoveryCodes.push_back(code);
  return STATUS_OK;
}

// The gateway's registration: in this order, the first refusal ends it.
StatusWord RegisterLikeTheGateway() {
  // Only STATUS_FAILED counts as a refusal; any other value lets the registration go on. When none
  // of the first three is refused, the answer is that of the last one.
  StatusWord result = SetErrorCallbackFunction(OnError);
  if (result == STATUS_FAILED) return result;
  result = SetInformationCallbackFunction(OnInformation);
  if (result == STATUS_FAILED) return result;
  result = SetVerInformationCallbackFunction(OnVersion);
  if (result == STATUS_FAILED) return result;
  return SetNonTransRecoveryInformationCallbackFunction(OnRecovery);
}

// Reports in the order error, information, version, recovery. The refusal test uses that order to
// match each delivery to its kind by index.
void ReportOneOfEachKind() {
  sim::ReportError(2, "engine text");
  sim::ReportDealerEvent({.dealerId = "D1", .dealerKey = "K1", .time = 77});
  sim::ReportVersion("1.2.3");
  sim::ReportRecoveryCode(0);
}

class PelgraneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    // Must follow the reset, which turns the recording of deliveries off again.
    sim::KeepDeliveries(true);
    g_seen.Clear();
  }
  void TearDown() override { sim::Reset(); }
};

TEST_F(PelgraneTest, EveryCallbackArrivesOnTheEnginesOwnThread) {
  ASSERT_EQ(RegisterLikeTheGateway(), STATUS_OK);
  ReportOneOfEachKind();
  ASSERT_TRUE(sim::WaitUntilDelivered());

  std::lock_guard<std::mutex> lock(g_seen.mutex);
  // Each kind must have arrived exactly once. Inside the loop, threads[0] is the first entry of
  // one kind's list, not the error kind.
  for (const auto& threads : g_seen.threads) {
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_EQ(threads[0], sim::EventThreadId());
  }
  EXPECT_EQ(g_seen.errors, std::vector<std::string>{"engine text"});
  // The full size of an error record; the size test below passes 292, one byte less, to show that
  // the engine does not correct it.
  EXPECT_EQ(g_seen.errorSizes, std::vector<int>{293});
  EXPECT_EQ(g_seen.informationTimes, std::vector<std::uint32_t>{77});
  EXPECT_EQ(g_seen.informationSizes, std::vector<int>{248});
  EXPECT_EQ(g_seen.versions, std::vector<std::string>{"1.2.3"});
  EXPECT_EQ(g_seen.recoveryCodes, std::vector<short>{0});
}

TEST_F(PelgraneTest, DeliveriesRecordTheCallbacksAnswersAndACallbackMayCallTheEngine) {
  ASSERT_EQ(RegisterLikeTheGateway(), STATUS_OK);
  sim::SetBroadcastDelay(250);
  {
    std::lock_guard<std::mutex> lock(g_seen.mutex);
    // Set before the event is reported, so the callback is sure to find it, and under the lock
    // because the engine's thread reads it.
    g_seen.callIntoEngine = true;
  }
  sim::ReportLinkEvent(EngineLink::Oms, CONNECTION_STATUS_LOGGED_IN);
  ASSERT_TRUE(sim::WaitUntilDelivered());

  const auto deliveries = sim::Deliveries();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_TRUE(deliveries[0].delivered);
  // OnInformation answers STATUS_FAILED on purpose: a recorded success could not be told from an
  // answer that was never taken over.
  EXPECT_EQ(deliveries[0].answer, STATUS_FAILED);
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  EXPECT_EQ(g_seen.delayReadInCallback, 250);
}

// The event path keeps no record of its deliveries unless asked: after a Reset none,
// while kept the latest, and turning it off keeps what was recorded.
TEST_F(PelgraneTest, DeliveriesAreRecordedOnlyWhileKept) {
  // SetUp has already switched recording on, so a second reset brings back the default that this
  // test starts from.
  sim::Reset();
  ASSERT_EQ(RegisterLikeTheGateway(), STATUS_OK);
  // Reports the codes from first up to first + count - 1 and waits for them. Without that wait,
  // events of one batch might be delivered after the switch was changed for the next.
  auto report = [](short first, short count) {
    for (short code = first; code < first + count; ++code) sim::ReportRecoveryCode(code);
    return sim::WaitUntilDelivered();
  };
  ASSERT_TRUE(report(0, 10));
  EXPECT_TRUE(sim::Deliveries().empty());

  sim::KeepDeliveries(true);
  ASSERT_TRUE(report(10, 3));
  sim::KeepDeliveries(false);
  ASSERT_TRUE(report(13, 5));
  const auto deliveries = sim::Deliveries();
  // Codes 0 to 17 are all delivered, 10 + 3 + 5 = 18, but only 10, 11 and 12 fall in the span when
  // recording was on.
  ASSERT_EQ(deliveries.size(), 3u);
  for (const EngineDelivery& delivery : deliveries) {
    EXPECT_EQ(delivery.kind, EngineCallbackKind::Recovery);
    EXPECT_TRUE(delivery.delivered);
  }
  {
    std::lock_guard<std::mutex> lock(g_seen.mutex);
    EXPECT_EQ(g_seen.recoveryCodes.size(), 18u);  // delivered all the same
  }
  sim::Reset();
  EXPECT_TRUE(sim::Deliveries().empty());
}

// Second callbacks of each kind, to tell a replaced registration from the first one.
StatusWord OnErrorAgain(RenderInfoInGUIMsg*, int) { return 11; }
StatusWord OnInformationAgain(char*, int) { return 12; }
StatusWord OnVersionAgain(const char*, int) { return 13; }
StatusWord OnRecoveryAgain(short) { return 14; }

// Registers every kind, each on its own, first with the callbacks above that record
// what they see (or, when `again`, with the ones that only answer 11 to 14).
std::vector<StatusWord> RegisterEachKind(bool again) {
  // A braced list is evaluated from left to right, so the registrations run in this order. Each
  // one runs whatever the earlier ones answered, unlike RegisterLikeTheGateway, which stops at the
  // first refusal.
  return {SetErrorCallbackFunction(again ? OnErrorAgain : OnError),
          SetInformationCallbackFunction(again ? OnInformationAgain : OnInformation),
          SetVerInformationCallbackFunction(again ? OnVersionAgain : OnVersion),
          SetNonTransRecoveryInformationCallbackFunction(again ? OnRecoveryAgain : OnRecovery)};
}

// A refused registration registers nothing and keeps what was registered before;
// the other kinds register whatever the refused one answered.
TEST_F(PelgraneTest, ARefusedRegistrationRegistersNothingAndKeepsTheEarlierCallback) {
  // This array, the one after it and the lists in g_seen.threads share one order, so a single
  // index means the same kind in all three.
  const EngineFunction registrations[] = {
      EngineFunction::SetErrorCallbackFunction, EngineFunction::SetInformationCallbackFunction,
      EngineFunction::SetVerInformationCallbackFunction,
      EngineFunction::SetNonTransRecoveryInformationCallbackFunction};
  const EngineCallbackKind kinds[] = {EngineCallbackKind::Error, EngineCallbackKind::Information,
                                      EngineCallbackKind::Version, EngineCallbackKind::Recovery};
  for (int refused = 0; refused < 4; ++refused) {
    for (const bool registeredBefore : {false, true}) {
      SCOPED_TRACE("refused kind " + std::to_string(refused) +
                   (registeredBefore ? ", registered before" : ", none before"));
      // Eight combinations run within one test, so each one repeats what SetUp does; otherwise
      // callbacks and results of the previous round would carry over.
      sim::Reset();
      sim::KeepDeliveries(true);
      g_seen.Clear();
      if (registeredBefore) {
        ASSERT_EQ(RegisterEachKind(false), std::vector<StatusWord>(4, STATUS_OK));
      }
      // Set only after the first registration, so that the earlier callback, when there is one, is
      // really in place before the refusal.
      ASSERT_TRUE(sim::SetResult(registrations[refused], STATUS_FAILED));

      const std::vector<StatusWord> answers = RegisterEachKind(true);
      for (int kind = 0; kind < 4; ++kind) {
        EXPECT_EQ(answers[kind], kind == refused ? STATUS_FAILED : STATUS_OK) << kind;
        // With kind 1 refused and nothing registered before, only the information callback is
        // missing. With an earlier registration all four are present, the refused kind still
        // having its old one.
        EXPECT_EQ(sim::HasCallback(kinds[kind]), kind != refused || registeredBefore) << kind;
      }

      ReportOneOfEachKind();
      ASSERT_TRUE(sim::WaitUntilDelivered());
      const auto deliveries = sim::Deliveries();
      // An event without a callback still leaves a delivery, marked as not delivered, so there are
      // four entries in every round and the index stays equal to the kind.
      ASSERT_EQ(deliveries.size(), 4u);
      for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(deliveries[kind].kind, kinds[kind]);
        if (kind != refused) {
          // The later registration replaced any earlier one.
          EXPECT_TRUE(deliveries[kind].delivered);
          // The second callbacks answer 11, 12, 13 and 14 in the order of the kinds, so the answer
          // shows which function was called.
          EXPECT_EQ(deliveries[kind].answer, 11 + kind);
        } else {
          EXPECT_EQ(deliveries[kind].delivered, registeredBefore);
        }
        std::lock_guard<std::mutex> lock(g_seen.mutex);
        // Only the first callbacks write to g_seen. A call is therefore counted just for the
        // refused kind, and only when its earlier callback was kept.
        EXPECT_EQ(g_seen.threads[kind].size(), kind == refused && registeredBefore ? 1u : 0u);
      }
    }
  }
}

TEST_F(PelgraneTest, EventsOfOneKindArriveInTheOrderReported) {
  ASSERT_EQ(RegisterLikeTheGateway(), STATUS_OK);
  std::vector<std::uint32_t> reported;
  std::vector<std::string> versions;
  // Reported from two threads at once; each thread's events keep their order.
  std::thread other([] {
    for (int i = 0; i < 200; ++i) sim::ReportVersion(std::to_string(i));
  });
  for (std::uint32_t i = 1; i <= 300; ++i) {
    sim::ReportDealerEvent({.dealerId = "D", .time = i});
    reported.push_back(i);
  }
  other.join();
  for (int i = 0; i < 200; ++i) versions.push_back(std::to_string(i));
  ASSERT_TRUE(sim::WaitUntilDelivered());

  std::lock_guard<std::mutex> lock(g_seen.mutex);
  // Each kind is compared on its own. How versions and dealer events interleave depends on the two
  // threads and is not checked.
  EXPECT_EQ(g_seen.informationTimes, reported);
  EXPECT_EQ(g_seen.versions, versions);
}

TEST_F(PelgraneTest, RecordsAreDeliveredWithTheSizeReported) {
  ASSERT_EQ(RegisterLikeTheGateway(), STATUS_OK);
  // The record itself is 248 bytes long; the 300 is only the number reported with it, and it must
  // reach the callback as given.
  sim::ReportInformation(sim::MakeInfoMessage({.time = 5}), 300);
  sim::ReportRawInformation(std::vector<unsigned char>(10, 0), -1);
  RenderInfoInGUIMsg error;
  error.statusType = 1;
  std::memset(error.text, 'x', sizeof error.text);  // no terminator: the gateway must bound it
  sim::ReportRawError(error, 292);
  sim::ReportError(3, std::string(300, 'y'));
  ASSERT_TRUE(sim::WaitUntilDelivered());

  std::lock_guard<std::mutex> lock(g_seen.mutex);
  EXPECT_EQ(g_seen.informationSizes, (std::vector<int>{300, -1}));
  EXPECT_EQ(g_seen.errorSizes, (std::vector<int>{292, 293}));
  ASSERT_EQ(g_seen.errors.size(), 2u);
  // The 300 characters are cut to 256, what the text field holds without a terminator, and the
  // size is still the full 293. Only the second error's text is compared; the first serves the
  // size check.
  EXPECT_EQ(g_seen.errors[1], std::string(256, 'y'));
}

TEST_F(PelgraneTest, MarkersAndLinkEventsCarryTheirCodesAndFlags) {
  // A lambda called on the spot lets the event be filled in step by step and the finished record
  // still be const.
  const InfoMessage on = [] {
    DealerEvent event;
    event.flag = INFO_SESSION_MODE_ON;
    event.type = 7;
    return sim::MakeInfoMessage(event);
  }();
  EXPECT_EQ(+on.header.code, 7);
  EXPECT_EQ(+on.connection.flag, 999u);

  std::vector<InfoMessage> seen;
  // The callback is a plain function pointer, so the lambda cannot capture anything. It reaches
  // the mutex and the list through these statics, and sink must point to the list before the
  // callback is registered.
  static std::mutex mutex;
  static std::vector<InfoMessage>* sink;
  sink = &seen;
  ASSERT_EQ(SetInformationCallbackFunction([](char* record, int) -> StatusWord {
              InfoMessage message;
              std::memcpy(&message, record, sizeof message);
              std::lock_guard<std::mutex> lock(mutex);
              sink->push_back(message);
              return STATUS_OK;
            }),
            STATUS_OK);
  sim::ReportSessionMode(true);
  sim::ReportSessionMode(false, {.dealerKey = "K9"});
  sim::ReportLinkEvent(EngineLink::NewsBroadcast, 0);
  sim::ReportEngineStopped();
  // Besides making the list complete, this keeps a late event from writing through sink once the
  // local list is gone, since TearDown unregisters only after the test body has ended.
  ASSERT_TRUE(sim::WaitUntilDelivered());

  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(+seen[0].connection.flag, INFO_SESSION_MODE_ON);
  EXPECT_EQ(+seen[1].connection.flag, INFO_SESSION_MODE_OFF);
  EXPECT_EQ(FieldText(seen[1].connection.dealerKey), "K9");
  EXPECT_EQ(+seen[2].header.code, INFO_TYPE_NEWS_BCAST_CONNECT);
  EXPECT_EQ(+seen[2].connection.status, 0u);
  EXPECT_EQ(+seen[3].header.code, INFO_TYPE_FIX_ENGINE_STOPPED);
}

// A configuration whose four passwords are known, to find them in the journal.
EngineConfiguration ConfigurationWithPasswords() {
  // The passwords share the word "Secret", so one search finds a remnant of any of them. Their
  // lengths of 11, 10, 13 and 13 are what the masks are measured against.
  EngineConfiguration configuration;
  CopyBoundedText(configuration.omsDatabase.userId, "omsuser");
  CopyBoundedText(configuration.omsDatabase.password, "Oms;Secret1");
  CopyBoundedText(configuration.gatewayDatabase.password, "GwSecret22");
  ServerUserInformation& user = configuration.applicationConstants.ServerUser;
  CopyBoundedText(user.SERVER_UserId, "TERM01");
  CopyBoundedText(user.SERVER_UserPwd, "TermSecret333");
  CopyBoundedText(user.SERVER_UserNewPwd, "NewSecret4444");
  configuration.newsQueueFlag = 1;
  return configuration;
}

bool Contains(const std::vector<unsigned char>& bytes, std::string_view text) {
  // Searches raw bytes rather than a C string, because the record is full of zero bytes at which a
  // string search would stop.
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST_F(PelgraneTest, TheJournalMasksEveryPasswordOfAConfiguration) {
  const EngineConfiguration configuration = ConfigurationWithPasswords();
  const char* record = reinterpret_cast<const char*>(&configuration);
  // The lambdas borrow the local record by reference, which is fine only because they are called
  // before this test returns.
  const std::pair<EngineFunction, std::function<StatusWord()>> calls[] = {
      {EngineFunction::InitialiseFIXEngine, [&] { return InitialiseFIXEngine(record, 5162); }},
      {EngineFunction::FetchNonTransRecoverySysConfigurationDLL,
       [&] { return FetchNonTransRecoverySysConfigurationDLL(record, 5162); }},
      {EngineFunction::StartTransRecoveryManuallyDLL,
       [&] { return StartTransRecoveryManuallyDLL(record, 5162); }},
      {EngineFunction::StartNonTransRecoveryManuallyDLL,
       [&] { return StartNonTransRecoveryManuallyDLL(record, 5162); }},
  };
  for (const auto& [function, call] : calls) {
    SCOPED_TRACE(std::string(sim::FunctionName(function)));
    ASSERT_EQ(call(), STATUS_OK);
    const auto journalled = sim::LastCall(function);
    ASSERT_TRUE(journalled);
    ASSERT_EQ(journalled->buffer.size(), 5162u);
    // Compared without printing: a failure must not show a password.
    for (std::string_view secret : {"Oms;Secret1", "GwSecret22", "TermSecret333", "NewSecret4444",
                                    "Secret"}) {
      EXPECT_FALSE(Contains(journalled->buffer, secret)) << "a password is in the journal";
    }
    const auto masked = journalled->As<EngineConfiguration>();
    // A mask has one star for each character of the password, so its length can still be read: 11
    // stars for the 11 characters set above.
    EXPECT_EQ(FieldText(masked.omsDatabase.password), std::string(11, '*'));
    EXPECT_EQ(FieldText(masked.gatewayDatabase.password), std::string(10, '*'));
    const ServerUserInformation& user = masked.applicationConstants.ServerUser;
    EXPECT_EQ(FieldText(user.SERVER_UserPwd), std::string(13, '*'));
    EXPECT_EQ(FieldText(user.SERVER_UserNewPwd), std::string(13, '*'));
    // A byte well behind the 13 stars is still zero, so the mask covers the text and not the whole
    // field.
    EXPECT_EQ(user.SERVER_UserNewPwd[24], 0);
    // Everything else is kept as passed.
    EXPECT_EQ(FieldText(masked.omsDatabase.userId), "omsuser");
    EXPECT_EQ(FieldText(user.SERVER_UserId), "TERM01");
    EXPECT_EQ(+masked.newsQueueFlag, 1);
  }
}

TEST_F(PelgraneTest, ARecordOfTheWrongLengthIsRefused) {
  const EngineConfiguration configuration = ConfigurationWithPasswords();
  const char* record = reinterpret_cast<const char*>(&configuration);
  // One byte short, no record and a negative length are each refused. 5162 is the exact size: the
  // flag at byte 5160 and its two bytes end the record.
  EXPECT_EQ(InitialiseFIXEngine(record, 5161), STATUS_FAILED);
  EXPECT_EQ(InitialiseFIXEngine(nullptr, 5162), STATUS_FAILED);
  EXPECT_EQ(InitialiseFIXEngine(record, -5), STATUS_FAILED);
  const EngineMessage message;
  // 187 is the length of a request such as the delay request, not of the envelope around it, which
  // must be passed whole at 5197.
  EXPECT_EQ(SendMessageToEngineFromGateway(reinterpret_cast<const char*>(&message), 187),
            STATUS_FAILED);
  EXPECT_EQ(sim::RunState(), EngineRunState::Idle);
  const auto calls = sim::Calls(EngineFunction::InitialiseFIXEngine);
  // Refused calls are journalled too, so a record of the wrong length must also have its passwords
  // masked.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].buffer.size(), 5161u);
  EXPECT_FALSE(Contains(calls[0].buffer, "Secret")) << "a password is in the journal";
}

TEST_F(PelgraneTest, StopIsHarmlessWhenRepeated) {
  const EngineConfiguration configuration;
  ASSERT_EQ(InitialiseFIXEngine(reinterpret_cast<const char*>(&configuration), 5162), STATUS_OK);
  EXPECT_EQ(sim::RunState(), EngineRunState::Initialised);
  ASSERT_EQ(StartFIXEngineDLL(), STATUS_OK);
  EXPECT_EQ(sim::RunState(), EngineRunState::Running);
  EXPECT_EQ(StopFIXEngine(), STATUS_OK);
  EXPECT_EQ(StopFIXEngine(), STATUS_OK);
  EXPECT_EQ(sim::RunState(), EngineRunState::Stopped);
  // The second stop changes no state but still has its own entry in the journal.
  EXPECT_EQ(sim::CallNames(),
            (std::vector<std::string>{"InitialiseFIXEngine", "StartFIXEngineDLL", "StopFIXEngine",
                                      "StopFIXEngine"}));
  // The reset takes the engine back to a state in which it was never initialised, where a stop
  // must answer STATUS_OK as well.
  sim::Reset();
  EXPECT_EQ(StopFIXEngine(), STATUS_OK);  // never started
}

TEST_F(PelgraneTest, TheSequenceNumberListIsTheEnginesOwnUntilCleaned) {
  sim::SetSequenceNumbers("D0001", 10, 20);
  sim::SetSequenceNumbers("D0002", 30, 40);
  CThreadSafePtrList* list = nullptr;
  ASSERT_EQ(GetDealerwiseSequenceNumbers(list), STATUS_OK);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(sim::IsSequenceNumberListHandedOut());
  ASSERT_EQ(list->GetCount(), 2);

  // GetNext returns the element at the position and moves the position on, so it is null after the
  // last of the two.
  POSITION position = list->GetHeadPosition();
  auto* first = static_cast<DealerSequenceNumberInfo*>(list->GetNext(position));
  auto* second = static_cast<DealerSequenceNumberInfo*>(list->GetNext(position));
  EXPECT_EQ(position, nullptr);
  EXPECT_EQ(FieldText(first->dealerId), "D0001");
  EXPECT_EQ(+first->incomingNumber, 10u);
  EXPECT_EQ(+second->outgoingNumber, 40u);

  sim::SetSequenceNumbers("D0001", 11, 21);  // the engine moves on: seen in place
  // The pointer was fetched before the change and still shows the new number, so the list holds
  // the engine's own record and not a copy.
  EXPECT_EQ(+first->incomingNumber, 11u);
  second->outgoingNumber = 41;  // the list's elements are the engine's records
  EXPECT_EQ(+sim::SequenceNumbers("D0002")->outgoingNumber, 41u);

  ASSERT_EQ(CleanSequenceNumberList(), STATUS_OK);
  EXPECT_FALSE(sim::IsSequenceNumberListHandedOut());
  // The list is asked for again after the cleaning instead of being used through the old pointer;
  // the engine has kept its two dealers.
  ASSERT_EQ(GetDealerwiseSequenceNumbers(list), STATUS_OK);
  EXPECT_EQ(list->GetCount(), 2);
  ASSERT_EQ(CleanSequenceNumberList(), STATUS_OK);
}

void SendThrottlingUpdate(const char* dealerId, std::int32_t threshold, char action) {
  ThrottlingUpdateRecord update;
  // Five characters fill the field; the terminator is the next byte.
  std::memcpy(update.dealerId, dealerId, std::min(sizeof update.dealerId, std::strlen(dealerId)));
  update.threshold = threshold;
  update.action = action;
  EngineMessage message;
  // A failure here ends only this helper, and the caller goes on with the failure recorded.
  ASSERT_TRUE(message.SetPayload(&update, sizeof update));
  // The envelope is sent at its full 5197 bytes however short the payload is; the payload's own
  // length travels inside it.
  ASSERT_EQ(SendMessageToEngineFromGateway(reinterpret_cast<const char*>(&message), 5197),
            STATUS_OK);
}

TEST_F(PelgraneTest, TheThrottlingTableIsReadAndWrittenInPlaceUntilCleaned) {
  sim::SetThrottlingThreshold("D0001", 1000);
  sim::SetThrottlingThreshold("D0002", 2000);
  CThreadSafeHash* table = nullptr;
  // Starts at a value the engine would not give, so a count that was never written shows.
  std::int32_t count = -1;
  ASSERT_EQ(GetDealerwiseThrottlingConfiguration(table, count), STATUS_OK);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(sim::IsThrottlingTableHandedOut());

  void* value = nullptr;
  // The table is looked up by the dealer id's text and yields a pointer to the engine's entry,
  // which is why the write below needs no call to take effect.
  ASSERT_TRUE(table->Lookup("D0002", value));
  auto* entry = static_cast<DealerThrottlingInfo*>(value);
  EXPECT_EQ(+entry->threshold, 2000);
  entry->threshold = 2500;  // the gateway's save writes in place...
  EXPECT_EQ(sim::ThrottlingThreshold("D0002"), 2500);
  SendThrottlingUpdate("D0001", 1500, THROTTLING_ACTION_UPDATE);  // ...and tells the engine
  EXPECT_EQ(sim::ThrottlingThreshold("D0001"), 1500);
  SendThrottlingUpdate("D0002", 0, THROTTLING_ACTION_DELETE);
  // A delete sets the threshold to 0 and leaves the entry in the table, so the pointer taken
  // earlier can still be read: 2000, then 2500, then 0.
  EXPECT_EQ(+entry->threshold, 0);

  ASSERT_EQ(CleanThrottlingConfiguration(), STATUS_OK);
  EXPECT_FALSE(sim::IsThrottlingTableHandedOut());
  EXPECT_EQ(sim::ThrottlingThreshold("D0001"), 1500);  // the engine keeps its table
}

// Each function that answers, called the way the gateway calls it.
struct AnsweringCall {
  EngineFunction function;
  std::function<StatusWord()> call;
};

std::vector<AnsweringCall> AnsweringCalls() {
  // Both records are static because the lambdas returned below keep pointers into them after this
  // function has ended.
  static const EngineConfiguration configuration;
  static const EngineMessage message;
  const char* record = reinterpret_cast<const char*>(&configuration);
  const char* envelope = reinterpret_cast<const char*>(&message);
  using F = EngineFunction;
  return {
      {F::InitializeFixEngineErrorLoggerThread, [] { return InitializeFixEngineErrorLoggerThread(); }},
      {F::SetLogGenerateConfig, [] { return SetLogGenerateConfig(1, 1, 1, 0, 0, 1, 5, "T", "M"); }},
      {F::GetLogGenerateConfig, [] {
         // The function writes its answers through references, so it needs variables even though
         // only its result matters here.
         int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
         std::int32_t size = 0;
         return GetLogGenerateConfig(a, b, c, d, e, f, size);
       }},
      {F::SetBCASTLOGConfig, [] { return SetBCASTLOGConfig(0, nullptr, 0, 0); }},
      {F::SetErrorCallbackFunction, [] { return SetErrorCallbackFunction(OnError); }},
      {F::SetInformationCallbackFunction, [] { return SetInformationCallbackFunction(OnInformation); }},
      {F::SetVerInformationCallbackFunction, [] { return SetVerInformationCallbackFunction(OnVersion); }},
      {F::SetNonTransRecoveryInformationCallbackFunction,
       [] { return SetNonTransRecoveryInformationCallbackFunction(OnRecovery); }},
      {F::FetchNonTransRecoverySysConfigurationDLL,
       [record] { return FetchNonTransRecoverySysConfigurationDLL(record, 5162); }},
      {F::InitialiseFIXEngine, [record] { return InitialiseFIXEngine(record, 5162); }},
      {F::StartTransRecoveryManuallyDLL, [record] { return StartTransRecoveryManuallyDLL(record, 5162); }},
      {F::StartNonTransRecoveryManuallyDLL,
       [record] { return StartNonTransRecoveryManuallyDLL(record, 5162); }},
      {F::StartFIXEngineDLL, [] { return StartFIXEngineDLL(); }},
      {F::StopFIXEngine, [] { return StopFIXEngine(); }},
      {F::SendMessageToEngineFromGateway,
       [envelope] { return SendMessageToEngineFromGateway(envelope, 5197); }},
      {F::GetDealerwiseSequenceNumbers, [] {
         CThreadSafePtrList* list = nullptr;
         return GetDealerwiseSequenceNumbers(list);
       }},
      {F::CleanSequenceNumberList, [] { return CleanSequenceNumberList(); }},
      {F::GetDealerwiseThrottlingConfiguration, [] {
         CThreadSafeHash* hash = nullptr;
         std::int32_t count = 0;
         return GetDealerwiseThrottlingConfiguration(hash, count);
       }},
      {F::CleanThrottlingConfiguration, [] { return CleanThrottlingConfiguration(); }},
      {F::GetBCastDelayTimeInterval, [] {
         std::int32_t delay = 0;
         return GetBCastDelayTimeInterval(delay);
       }},
  };
}

TEST_F(PelgraneTest, EachFunctionAnswersTheResultSetForIt) {
  const auto calls = AnsweringCalls();
  // A function added to the engine without an entry in AnsweringCalls changes the count and fails
  // here, so the table cannot fall behind unnoticed.
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(ENGINE_FUNCTION_COUNT - 3));  // all but the void ones
  for (const auto& [function, call] : calls) {
    const std::string name(sim::FunctionName(function));
    SCOPED_TRACE(name);
    EXPECT_EQ(call(), STATUS_OK);
    ASSERT_TRUE(sim::SetResult(function, STATUS_FAILED));
    EXPECT_EQ(call(), STATUS_FAILED);
    ASSERT_TRUE(sim::SetResult(name, 7));  // by name; any other value is a success
    EXPECT_EQ(call(), 7);
    EXPECT_EQ(sim::LastCall(function)->result, 7);
    // The default, the refusal and the 7 make three calls; a refused call counts like any other.
    EXPECT_EQ(sim::CallCount(function), 3u);
  }
  // A function without a return value has no result to set, whether it is named by its enumerator
  // or by text, and an unknown name is refused in the same way.
  EXPECT_FALSE(sim::SetResult(EngineFunction::SetVXBcastEnable, STATUS_FAILED));
  EXPECT_FALSE(sim::SetResult("SetLocalIPAddrToEngineDLL", STATUS_FAILED));
  EXPECT_FALSE(sim::SetResult("NoSuchFunction", STATUS_FAILED));
}

TEST_F(PelgraneTest, ARefusedCallChangesNothing) {
  ASSERT_EQ(SetLogGenerateConfig(1, 0, 1, 0, 0, 1, 10, "tenant", "manager"), STATUS_OK);
  sim::SetResult(EngineFunction::SetLogGenerateConfig, STATUS_FAILED);
  EXPECT_EQ(SetLogGenerateConfig(0, 0, 0, 0, 0, 0, 99, "other", "other"), STATUS_FAILED);
  EXPECT_EQ(sim::Settings().log.logSizeMB, 10);

  sim::SetSequenceNumbers("D0001", 1, 1);
  sim::SetResult(EngineFunction::GetDealerwiseSequenceNumbers, STATUS_FAILED);
  // An address that is not null and is never followed; it shows that a refused call sets the
  // caller's pointer to null instead of leaving it alone.
  CThreadSafePtrList* list = reinterpret_cast<CThreadSafePtrList*>(0x1);
  EXPECT_EQ(GetDealerwiseSequenceNumbers(list), STATUS_FAILED);
  EXPECT_EQ(list, nullptr);

  sim::SetResult(EngineFunction::StartFIXEngineDLL, STATUS_FAILED);
  EXPECT_EQ(StartFIXEngineDLL(), STATUS_FAILED);
  EXPECT_EQ(sim::RunState(), EngineRunState::Idle);

  sim::SetBroadcastDelay(40);
  sim::SetResult(EngineFunction::GetBCastDelayTimeInterval, STATUS_FAILED);
  std::int32_t delay = 123;
  EXPECT_EQ(GetBCastDelayTimeInterval(delay), STATUS_FAILED);
  // Unlike the list pointer above, the delay keeps the caller's value on a refusal, so a caller
  // must look at the result before using it.
  EXPECT_EQ(delay, 123);
}

TEST_F(PelgraneTest, TheEngineRemembersWhatTheGatewaySet) {
  ASSERT_EQ(InitializeFixEngineErrorLoggerThread(), STATUS_OK);
  ASSERT_EQ(SetLogGenerateConfig(1, 2, 3, 4, 5, 6, 50, "tenant-1", "manager-9"), STATUS_OK);
  // The second call replaces all seven numbers, while its null texts leave the earlier ones in
  // force.
  ASSERT_EQ(SetLogGenerateConfig(0, 1, 0, 1, 0, 1, 20, nullptr, nullptr), STATUS_OK);
  int oms = -1, tarven = -1, login = -1, request = -1, response = -1, drainer = -1;
  std::int32_t size = -1;
  ASSERT_EQ(GetLogGenerateConfig(oms, tarven, login, request, response, drainer, size), STATUS_OK);
  EXPECT_EQ((std::vector<int>{oms, tarven, login, request, response, drainer, size}),
            (std::vector<int>{0, 1, 0, 1, 0, 1, 20}));

  char userId[16];
  std::memset(userId, 'U', sizeof userId);  // a full field without a terminator
  ASSERT_EQ(SetBCASTLOGConfig(1, userId, 7, 42), STATUS_OK);
  SetVXBcastEnable(1);
  SetIsNewPassEncryptKey(-1);
  SetLocalIPAddrToEngineDLL("10.0.0.7");

  const EngineSettings settings = sim::Settings();
  EXPECT_TRUE(settings.errorLoggerStarted);
  EXPECT_EQ(settings.log.tenantId, "tenant-1");  // a null text keeps the last one
  EXPECT_EQ(settings.log.managerInstanceId, "manager-9");
  EXPECT_EQ(settings.broadcastLog.enabled, 1);
  EXPECT_EQ(settings.broadcastLog.userId, std::string(16, 'U'));
  EXPECT_EQ(settings.broadcastLog.marketSegmentId, 7);
  EXPECT_EQ(settings.broadcastLog.token, 42);
  EXPECT_EQ(settings.vxBcastEnable, 1);
  EXPECT_EQ(settings.isNewPassEncryptKey, -1);
  EXPECT_EQ(settings.localAddress, "10.0.0.7");

  // The journal keeps the arguments of the latest call as passed: the seven numbers in their
  // order, and a null text as an empty optional, although the settings still hold "tenant-1".
  const auto logCall = sim::Calls(EngineFunction::SetLogGenerateConfig).back();
  EXPECT_EQ(logCall.numbers, (std::vector<std::int64_t>{0, 1, 0, 1, 0, 1, 20}));
  ASSERT_EQ(logCall.texts.size(), 2u);
  EXPECT_FALSE(logCall.texts[0].has_value());
}

TEST_F(PelgraneTest, ADelayRequestSetsTheDelayTheEngineReportsBack) {
  // Wraps the text as the gateway does: a request record is placed in an envelope, and the whole
  // envelope is sent.
  const auto sendDelay = [](const char* text) {
    BroadcastDelayRequest request;
    CopyBoundedText(request.delayText, text);
    EngineMessage message;
    message.SetPayload(&request, sizeof request);
    return SendMessageToEngineFromGateway(reinterpret_cast<const char*>(&message), 5197);
  };
  ASSERT_EQ(sendDelay("1500"), STATUS_OK);
  std::int32_t delay = 0;
  ASSERT_EQ(GetBCastDelayTimeInterval(delay), STATUS_OK);
  EXPECT_EQ(delay, 1500);
  // No text, a trailing letter and a number beyond the 32-bit maximum of 2147483647 are not usable
  // delays. The call still answers STATUS_OK, and the engine keeps 1500.
  for (const char* bad : {"", "12x", "99999999999"}) {
    ASSERT_EQ(sendDelay(bad), STATUS_OK);
    ASSERT_EQ(GetBCastDelayTimeInterval(delay), STATUS_OK);
    EXPECT_EQ(delay, 1500) << bad;
  }
  const auto last = sim::LastCall(EngineFunction::SendMessageToEngineFromGateway);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->RequestCode(), ENGINE_MSG_BCAST_DELAY);
  EXPECT_EQ(+last->As<EngineMessage>().payloadLength, 187u);
  // The journal shows what was sent, even though the engine did not take it over as its delay.
  EXPECT_EQ(std::string(FieldText(last->EnvelopePayload<BroadcastDelayRequest>().delayText)),
            "99999999999");
}

// A version callback that holds the event thread until a Reset has begun (the
// reset unregisters first, then waits for the event in hand), so the events reported
// after it are surely pending when the reset comes. When asked, it registers every
// callback again while the reset waits, as another gateway thread might.
struct HeldEventThread {
  // Set by the callback once it has the first event in hand. Like the other two flags it is
  // atomic, because the test thread and the event thread share it without a lock.
  std::atomic<bool> holding{false};
  // The callback's last step. If it is set when Reset returns, the reset did wait for the event in
  // hand.
  std::atomic<bool> finished{false};
  std::atomic<bool> registerDuringReset{false};
} g_held;

StatusWord HoldUntilReset(const char* text, int size) {
  // Records the text first, so "v0" is in the list of versions however the reset turns out.
  OnVersion(text, size);
  g_held.holding = true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The callback's own registration serves as the signal: it vanishes when the reset begins. The
  // limit of ten seconds keeps a reset that never comes from hanging the event thread.
  while (sim::HasCallback(EngineCallbackKind::Version) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Runs after the reset has unregistered everything but before it can return, since the reset is
  // still waiting for this very callback.
  if (g_held.registerDuringReset) RegisterLikeTheGateway();
  g_held.finished = true;
  return STATUS_OK;
}

// Reports "v0" to HoldUntilReset, then 99 more versions, and resets once "v0" is in hand.
void ResetWhileAnEventIsInHand(bool registerDuringReset) {
  // The flags are global and keep their values from an earlier test, so they are cleared before
  // the callback can run.
  g_held.holding = false;
  g_held.finished = false;
  g_held.registerDuringReset = registerDuringReset;
  ASSERT_EQ(SetVerInformationCallbackFunction(HoldUntilReset), STATUS_OK);
  // The event thread stays inside the callback for "v0", so "v1" to "v99" cannot be delivered
  // before the reset.
  for (int i = 0; i < 100; ++i) sim::ReportVersion("v" + std::to_string(i));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!g_held.holding && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  ASSERT_TRUE(g_held.holding);
  // The two sides wait for each other in turn: the callback waits for the reset to unregister it,
  // and the reset then waits for the callback to return.
  sim::Reset();
}

TEST_F(PelgraneTest, ResetWaitsForTheEventInHandAndForgetsEverything) {
  ASSERT_EQ(RegisterLikeTheGateway(), STATUS_OK);
  // This refusal, the threshold and the table handed out below give the reset something to forget;
  // each is checked again afterwards.
  sim::SetResult(EngineFunction::StopFIXEngine, STATUS_FAILED);
  sim::SetThrottlingThreshold("D1", 5);
  CThreadSafeHash* table = nullptr;
  std::int32_t count = 0;
  ASSERT_EQ(GetDealerwiseThrottlingConfiguration(table, count), STATUS_OK);
  ResetWhileAnEventIsInHand(false);
  EXPECT_TRUE(g_held.finished);  // the reset returned only after the event in hand

  EXPECT_FALSE(sim::HasCallback(EngineCallbackKind::Version));
  EXPECT_TRUE(sim::Journal().empty());
  EXPECT_TRUE(sim::Deliveries().empty());
  EXPECT_FALSE(sim::IsThrottlingTableHandedOut());
  EXPECT_FALSE(sim::ThrottlingThreshold("D1"));
  // The refusal set at the start would still answer STATUS_FAILED if the reset had kept it.
  EXPECT_EQ(StopFIXEngine(), STATUS_OK);

  // Nothing reported before the reset reaches a callback registered after it.
  sim::KeepDeliveries(true);
  ASSERT_EQ(SetVerInformationCallbackFunction(OnVersion), STATUS_OK);
  sim::ReportVersion("after");
  ASSERT_TRUE(sim::WaitUntilDelivered());
  // Only "after" is recorded. Any of the 99 versions pending at the reset would raise this count.
  EXPECT_EQ(sim::Deliveries().size(), 1u);
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  // "v0" was recorded by the held callback and "after" by the one registered later; nothing in
  // between got through.
  EXPECT_EQ(g_seen.versions, (std::vector<std::string>{"v0", "after"}));
}

TEST_F(PelgraneTest, ACallbackRegisteredWhileAResetWaitsGetsNoPendingEventAndDoesNotSurvive) {
  ResetWhileAnEventIsInHand(true);
  ASSERT_TRUE(g_held.finished);
  for (const EngineCallbackKind kind : {EngineCallbackKind::Error, EngineCallbackKind::Information,
                                        EngineCallbackKind::Version, EngineCallbackKind::Recovery}) {
    // The held callback registered all four kinds during the reset, so the reset must clear them
    // once more after its wait.
    EXPECT_FALSE(sim::HasCallback(kind)) << static_cast<int>(kind);
  }
  sim::KeepDeliveries(true);
  ReportOneOfEachKind();
  ASSERT_TRUE(sim::WaitUntilDelivered());
  const auto deliveries = sim::Deliveries();
  ASSERT_EQ(deliveries.size(), 4u);
  // The four events are recorded although no callback took them, which confirms by delivery what
  // HasCallback answered above.
  for (const EngineDelivery& delivery : deliveries) EXPECT_FALSE(delivery.delivered);
  std::lock_guard<std::mutex> lock(g_seen.mutex);
  // OnVersion was registered while "v1" to "v99" were still pending and would have added them to
  // this list, so "v0" alone shows that they were dropped.
  EXPECT_EQ(g_seen.versions, std::vector<std::string>{"v0"});
}

}  // namespace
