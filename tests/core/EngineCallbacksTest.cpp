// The engine's callbacks as the stand-in engine fires them from its event thread:
// information records of every type and size, error records, the version and the
// recovery code; the posted records' ownership; the session mode each event keeps;
// exceptions stopped at the callbacks; the moderator deleted while events pour in;
// dealer events from several producer threads; and the requests the moderator
// sends to the engine, read back from its journal.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/CFIXConnectionInfoManager.h"
#include "core/CFIXModerator.h"
#include "engine/EngineRequests.h"
#include "engine/EngineSimulator.h"
#include "foundation/BoundedText.h"
#include "tests/core/RecordingOperatorInterface.h"
#include "tests/support/LogSite.h"

namespace {

// What the moderator logs when it is built in a folder without configuration files.
const std::vector<std::string> kConstructionLines = {
    "Configuration failed: StartupConfig.xml: Could not parse data dictionary file: the file "
      "does not exist",
    "Failed to allocate menory for Config Files.", "InitialiseDataMembers failed."};

// The messages after those lines, which must come first.
std::vector<std::string> AfterConstruction(const std::vector<std::string>& messages) {
  if (messages.size() < kConstructionLines.size()) return messages;
  EXPECT_TRUE(std::equal(kConstructionLines.begin(), kConstructionLines.end(), messages.begin()));
  return std::vector<std::string>(messages.begin() + static_cast<long>(kConstructionLines.size()),
                                  messages.end());
}

// A moderator published as m_pcFIXModerator with its callbacks registered.
class EngineCallbacksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineSimulator::Reset();
    EngineSimulator::KeepDeliveries(true);
    moderator = std::make_unique<CFIXModerator>(ui.Seams());
    m_pcFIXModerator.store(moderator.get());
    ASSERT_EQ(moderator->InitialiseFIXEngineCallBack(), STATUS_OK);
  }
  void TearDown() override {
    moderator.reset();
    EngineSimulator::Reset();
  }
  // What the interface thread does with each posted dealer event.
  void DeliverDealerEvents() {
    for (PostedMessage& posted : ui.mainWindow.Take()) {
      if (posted.message != WM_CONNECT_EVENT_INFO) continue;  // dropped: freed with the event
      moderator->ProcessPostedInformation(std::move(posted.record),
                                          static_cast<std::uint32_t>(posted.lParam),
                                          posted.sessionMode);
    }
  }
  std::vector<std::string> LoggedMessages() {
    std::vector<std::string> messages;
    for (const std::string& line : site.LogLines()) messages.push_back(MessageOf(line));
    return messages;
  }

  LogSite site;
  RecordingOperatorInterface ui;
  std::unique_ptr<CFIXModerator> moderator;
};

// 300 bytes with a recognisable pattern, the event code at byte 0.
std::vector<unsigned char> RawRecord(std::int16_t code) {
  std::vector<unsigned char> bytes(300);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
  std::memcpy(bytes.data(), &code, sizeof code);
  return bytes;
}

}  // namespace

// Every type at sizes 248, 300, 0 and -1: the copy holds the first bytes up to 248
// (a negative size copies 248), the rest as constructed; lParam is the size passed;
// the message follows the copied code; dealer-type copies carry the flag 1.
TEST_F(EngineCallbacksTest, InformationRecordsOfEveryTypeAndSize) {
  const std::vector<std::int16_t> codes = {INFO_TYPE_DEALER_STATUS, INFO_TYPE_DEALER_REMOVED,
                                           INFO_TYPE_BCAST_CONNECT, INFO_TYPE_NEWS_BCAST_CONNECT,
                                           INFO_TYPE_FIX_ENGINE_STOPPED, INFO_TYPE_OMS_CONNECT, 7};
  const std::map<std::int16_t, std::uint32_t> messageOf = {
      {INFO_TYPE_BCAST_CONNECT, WM_BCAST_CONNECT_INFO},
      {INFO_TYPE_NEWS_BCAST_CONNECT, WM_NEWS_BCAST_CONNECT_INFO},
      {INFO_TYPE_OMS_CONNECT, WM_OMS_CONNECT_INFO},
      {INFO_TYPE_FIX_ENGINE_STOPPED, WM_FIX_ENGINE_STOPPED}};
  const std::vector<int> sizes = {248, 300, 0, -1};
  for (std::int16_t code : codes) {
    for (int size : sizes) EngineSimulator::ReportRawInformation(RawRecord(code), size);
  }
  ASSERT_TRUE(EngineSimulator::WaitUntilDelivered());
  for (const EngineDelivery& delivery : EngineSimulator::Deliveries()) {
    EXPECT_EQ(delivery.answer, STATUS_OK);
    EXPECT_EQ(delivery.thread, EngineSimulator::EventThreadId());
  }

  const auto posted = ui.mainWindow.Messages();
  ASSERT_EQ(posted.size(), codes.size() * sizes.size());
  std::size_t at = 0;
  for (std::int16_t code : codes) {
    for (int size : sizes) {
      SCOPED_TRACE("code " + std::to_string(code) + ", size " + std::to_string(size));
      const auto& message = posted[at++];
      const std::size_t copied = size < 0 ? 248 : std::min(size, 248);
      const std::int16_t seen = copied > 0 ? code : std::int16_t{INFO_TYPE_DEALER_STATUS};
      const auto known = messageOf.find(seen);
      EXPECT_EQ(message.message, known == messageOf.end() ? WM_CONNECT_EVENT_INFO : known->second);
      if (seen == INFO_TYPE_FIX_ENGINE_STOPPED) {
        EXPECT_EQ(message.record, nullptr);
        EXPECT_EQ(message.lParam, 0);
        continue;
      }
      EXPECT_EQ(message.lParam, size);
      ASSERT_NE(message.record, nullptr);
      InfoMessage expected;
      const auto raw = RawRecord(code);
      std::memcpy(static_cast<void*>(&expected), raw.data(), copied);
      if (known == messageOf.end()) expected.connection.flag = 1;
      EXPECT_EQ(std::memcmp(message.record, &expected, sizeof expected), 0);
    }
  }
}

// Events queued before a marker keep the mode they arrived in, the marker's own
// event takes the new mode, later events too; the interface drains them only after.
TEST_F(EngineCallbacksTest, QueuedEventsKeepTheModeTheyArrivedIn) {
  EngineSimulator::ReportDealerEvent({.dealerKey = "K1", .sessionId = "S1"});
  EngineSimulator::ReportSessionMode(true, {.dealerKey = "K2", .sessionId = "S2"});
  EngineSimulator::ReportDealerEvent({.dealerKey = "K3", .sessionId = "S3"});
  EngineSimulator::ReportSessionMode(false, {.dealerKey = "K4", .status = 2, .sessionId = "S4"});
  EngineSimulator::ReportDealerEvent({.dealerKey = "K5", .sessionId = "S5"});
  ASSERT_TRUE(EngineSimulator::WaitUntilDelivered());
  DeliverDealerEvents();

  std::vector<std::string> keys;
  CThreadSafeHash* map = moderator->GetDealerwiseConnectionStatus();
  for (const char* key : {"K1", "S2", "S3", "K4", "K5", "S1", "K2", "K3", "S4", "S5"}) {
    void* value = nullptr;
    if (map->Lookup(key, value)) keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"K1", "S2", "S3", "K4", "K5"}));
  EXPECT_EQ(moderator->GetConnectionCount(1), 4);
  EXPECT_EQ(moderator->GetEngineInfoFlag(), 0);
}

// A posted record belongs to its event: refused posts, dropped events and events
// whose bookkeeping fails all free it (the leak check of the sanitizer run says so).
TEST_F(EngineCallbacksTest, PostedRecordsAreFreedDeliveredOrNot) {
  EngineSimulator::ReportDealerEvent({.dealerKey = "K1"});
  EngineSimulator::ReportLinkEvent(EngineLink::Oms, 1);
  EngineSimulator::ReportDealerEvent({.groupId = "absent", .type = INFO_TYPE_DEALER_REMOVED});
  ASSERT_TRUE(EngineSimulator::WaitUntilDelivered());
  DeliverDealerEvents();  // the link event is dropped, the removal fails
  EXPECT_EQ(moderator->ProcessPostedInformation(nullptr, 0, 0), STATUS_FAILED);

  ui.mainWindow.Refuse();
  EngineSimulator::ReportDealerEvent({.dealerKey = "K2"});
  EngineSimulator::ReportLinkEvent(EngineLink::Broadcast, 1);
  ASSERT_TRUE(EngineSimulator::WaitUntilDelivered());
  for (const EngineDelivery& delivery : EngineSimulator::Deliveries()) {
    EXPECT_EQ(delivery.answer, STATUS_OK);  // the callback never fails for a lost post
  }
  EXPECT_EQ(ui.mainWindow.Messages().size(), 0u);
  EXPECT_EQ(moderator->GetConnectionCount(1), 1);
  const auto messages = LoggedMessages();
  EXPECT_EQ(AfterConstruction(messages),
            (std::vector<std::string>{"Dealer not found in list.",
                                      "ProcessInformationReceived failed", "Parameter NULL"}));
}

// Error records: only size 293 with type 1 to 3 reaches the view, unlogged, its
// text cut to 256 characters; a wrong size is logged and refused.
TEST_F(EngineCallbacksTest, ErrorRecordSizesAndTexts) {
  struct Case {
    std::int16_t type;
    std::string text;
    int size;
    StatusWord answer;
  };
  const std::vector<Case> cases = {
      {1, "engine says one", 293, STATUS_OK},
      {2, "agent \"quoted\" two", 293, STATUS_OK},
      {3, std::string(300, 'x'), 293, STATUS_OK},
      {0, "type 0", 293, STATUS_OK},
      {4, "type 4", 293, STATUS_OK},
      {1, "short record", 292, STATUS_FAILED},
      {1, "long record", 294, STATUS_FAILED},
      {1, "no size", 0, STATUS_FAILED},
  };
  for (const Case& item : cases) {
    RenderInfoInGUIMsg message;
    message.statusType = item.type;
    CopyBoundedText(message.text, item.text);
    EngineSimulator::ReportRawError(message, item.size);
  }
  ASSERT_TRUE(EngineSimulator::WaitUntilDelivered());
  const auto deliveries = EngineSimulator::Deliveries();
  ASSERT_EQ(deliveries.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(deliveries[i].answer, cases[i].answer);
  EXPECT_EQ(ui.view.Lines(), (std::vector<std::string>{"engine says one", "agent \"quoted\" two",
                                                       std::string(256, 'x')}));
  const auto messages = LoggedMessages();
  EXPECT_EQ(AfterConstruction(messages),
            (std::vector<std::string>{"size mismatch.", "size mismatch.", "size mismatch."}));
}

// The version and the recovery code reach the main frame's entry points; the version
// is read within the size the engine passed and never past it.
TEST_F(EngineCallbacksTest, VersionAndRecoveryReachTheMainFrame) {
  EngineSimulator::ReportVersion("1.2.3");
  EngineSimulator::ReportRecoveryCode(0);
  EngineSimulator::ReportRecoveryCode(5);
  ASSERT_TRUE(EngineSimulator::WaitUntilDelivered());
  const char unterminated[5] = {'4', '.', '5', '.', '6'};
  EXPECT_EQ(CFIXModerator::VerInformationReceived(unterminated, 5), STATUS_OK);
  EXPECT_EQ(CFIXModerator::VerInformationReceived("7.8.9-tail", 5), STATUS_OK);
  EXPECT_EQ(CFIXModerator::VerInformationReceived("ignored", -1), STATUS_OK);
  EXPECT_EQ(CFIXModerator::VerInformationReceived(nullptr, 3), STATUS_FAILED);
  EXPECT_EQ(ui.mainFrame.Calls(),
            (std::vector<std::string>{"SetApplicationTitle(1.2.3)",
                                      "DisableNonTransactionalRecoveryMenu(0)",
                                      "DisableNonTransactionalRecoveryMenu(5)",
                                      "SetApplicationTitle(4.5.6)", "SetApplicationTitle(7.8.9)",
                                      "SetApplicationTitle()"}));
  EXPECT_EQ(ui.mainWindow.Messages().size(), 0u);
}

// Each request travels whole: 5197 bytes, the envelope code, the payload length and
// the payload's own bytes, zero after it.
TEST_F(EngineCallbacksTest, RequestEnvelopesCarryTheirPayloadBytes) {
  ThrottlingUpdateRecord throttling;
  CopyBoundedText(throttling.dealerId, "DLR01");
  throttling.threshold = 4096;
  throttling.action = THROTTLING_ACTION_UPDATE;
  DisconnectClientRequest disconnect;
  CopyBoundedText(disconnect.userId, "USER1");
  CopyBoundedText(disconnect.groupId, "GRP1");
  BroadcastDelayRequest delay;
  CopyBoundedText(delay.delayText, "250");

  auto send = [&](const void* payload, std::uint32_t length) {
    EngineMessage message;
    message.SetPayload(payload, length);
    return moderator->SendMessageToEngine(&message);
  };
  EXPECT_EQ(send(&throttling, sizeof throttling), STATUS_OK);
  EXPECT_EQ(send(&disconnect, sizeof disconnect), STATUS_OK);
  EXPECT_EQ(send(&delay, sizeof delay), STATUS_OK);
  EXPECT_EQ(moderator->SendMessageToEngine(nullptr), STATUS_FAILED);
  EngineSimulator::SetResult(EngineFunction::SendMessageToEngineFromGateway, STATUS_FAILED);
  EXPECT_EQ(send(&delay, sizeof delay), STATUS_FAILED);

  struct Expected {
    std::uint16_t code;
    const void* payload;
    std::size_t length;
  };
  const std::vector<Expected> expected = {
      {ENGINE_MSG_THROTTLING_UPDATE, &throttling, sizeof throttling},
      {ENGINE_MSG_DISCONNECT_CLIENT, &disconnect, sizeof disconnect},
      {ENGINE_MSG_BCAST_DELAY, &delay, sizeof delay},
      {ENGINE_MSG_BCAST_DELAY, &delay, sizeof delay}};
  const auto calls = EngineSimulator::Calls(EngineFunction::SendMessageToEngineFromGateway);
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& buffer = calls[i].buffer;
    ASSERT_EQ(buffer.size(), 5197u);
    EXPECT_EQ(calls[i].numbers, (std::vector<std::int64_t>{5197}));
    EXPECT_EQ(calls[i].RequestCode(), expected[i].code);
    const auto envelope = calls[i].As<EngineMessage>();
    EXPECT_EQ(+envelope.header.code, ENGINE_MSG_ENVELOPE);
    EXPECT_EQ(+envelope.payloadLength, expected[i].length);
    EXPECT_EQ(std::memcmp(buffer.data() + 36, expected[i].payload, expected[i].length), 0);
    for (std::size_t b = 36 + expected[i].length; b < buffer.size(); ++b) ASSERT_EQ(buffer[b], 0);
    for (std::size_t b = 2; b < 32; ++b) ASSERT_EQ(buffer[b], 0);
  }
}

// The broadcast reconnect stores the server asked for (the broadcast request in the
// server socket record, the news one in the news-broadcast record) and sends only
// while the gateway runs, the same target included.
TEST_F(EngineCallbacksTest, BroadcastReconnectStoresTheTargetAndSendsWhileRunning) {
  auto request = [](std::uint16_t code, const char* address, std::uint32_t tcp, std::uint32_t udp) {
    BroadcastReconnectRequest made;
    made.code = code;
    CopyBoundedText(made.address, address);
    made.tcpPort = tcp;
    made.udpPort = udp;
    return made;
  };
  auto first = request(ENGINE_MSG_BCAST_RECONNECT, "192.168.100.200", 7000, 7001);
  EXPECT_EQ(moderator->SendBroadcastReconnectRequest(&first), STATUS_OK);
  auto second = request(ENGINE_MSG_BCAST_RECONNECT, "10.1.1.1", 0x18000 + 80, 81);
  EXPECT_EQ(moderator->SendBroadcastReconnectRequest(&second), STATUS_OK);
  EXPECT_EQ(EngineSimulator::CallCount(EngineFunction::SendMessageToEngineFromGateway), 0u);
  SocketInformation server = moderator->GetServerSocket();
  EXPECT_EQ(std::string(server.tcpIpAddress), "10.1.1.1");
  EXPECT_EQ(+server.tcpPort, 0x8000u + 80);  // the low 16 bits
  EXPECT_EQ(+server.udpPort, 81u);

  moderator->SetGatewayState(GATEWAY_STATE_RUNNING);
  EXPECT_EQ(moderator->SendBroadcastReconnectRequest(&second), STATUS_OK);  // same target: sent
  auto news = request(ENGINE_MSG_NEWS_BCAST_RECONNECT, "10.2.2.2", 9000, 9001);
  EXPECT_EQ(moderator->SendBroadcastReconnectRequest(&news), STATUS_OK);
  auto unknown = request(ENGINE_MSG_BCAST_DELAY, "10.3.3.3", 1, 2);
  EXPECT_EQ(moderator->SendBroadcastReconnectRequest(&unknown), STATUS_FAILED);
  EXPECT_EQ(moderator->SendBroadcastReconnectRequest(nullptr), STATUS_FAILED);

  server = moderator->GetServerSocket();
  EXPECT_EQ(std::string(server.tcpIpAddress), "10.1.1.1");
  const SocketInformation newsSocket = moderator->GetNewsBroadcastSocket();
  EXPECT_EQ(std::string(newsSocket.tcpIpAddress), "10.2.2.2");
  EXPECT_EQ(+newsSocket.tcpPort, 9000u);
  EXPECT_EQ(+newsSocket.udpPort, 9001u);

  const auto calls = EngineSimulator::Calls(EngineFunction::SendMessageToEngineFromGateway);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].RequestCode(), ENGINE_MSG_BCAST_RECONNECT);
  EXPECT_EQ(calls[1].RequestCode(), ENGINE_MSG_NEWS_BCAST_RECONNECT);
  EXPECT_EQ(+calls[0].As<EngineMessage>().payloadLength, 68u);
  EXPECT_EQ(std::memcmp(calls[0].buffer.data() + 36, &second, 68), 0);
  EXPECT_EQ(std::memcmp(calls[1].buffer.data() + 36, &news, 68), 0);
}

// The pass-throughs to the engine's tables answer what the engine answers and log
// their failure lines; the bookkeeping's list getters add their own line.
TEST_F(EngineCallbacksTest, PassThroughsForwardAndLogTheirFailures) {
  EngineSimulator::SetBroadcastDelay(375);
  EngineSimulator::SetSequenceNumbers("DLR01", 5, 6);
  std::int32_t delay = 0;
  EXPECT_EQ(moderator->GetBCastDelayTime(delay), STATUS_OK);
  EXPECT_EQ(delay, 375);
  CThreadSafePtrList* sequenceNumbers = nullptr;
  EXPECT_EQ(moderator->GetDealerwiseSequenceNumbers(sequenceNumbers), STATUS_OK);
  ASSERT_NE(sequenceNumbers, nullptr);
  EXPECT_EQ(sequenceNumbers->GetCount(), 1);
  EXPECT_EQ(moderator->CleanSequenceNumberList(), STATUS_OK);
  EXPECT_FALSE(EngineSimulator::IsSequenceNumberListHandedOut());
  CThreadSafeHash* throttling = nullptr;
  std::int32_t count = -1;
  EXPECT_EQ(moderator->GetDealerwiseThrottlingConfiguration(throttling, count), STATUS_OK);
  moderator->CleanThrottlingConfiguration();
  EXPECT_FALSE(EngineSimulator::IsThrottlingTableHandedOut());
  int switches[6] = {};
  std::int32_t logSize = 0;
  EXPECT_EQ(moderator->GetLogGenerateConfig(switches[0], switches[1], switches[2], switches[3],
                                            switches[4], switches[5], logSize),
            STATUS_OK);

  for (EngineFunction function :
       {EngineFunction::GetBCastDelayTimeInterval, EngineFunction::GetDealerwiseSequenceNumbers,
        EngineFunction::CleanSequenceNumberList, EngineFunction::GetLogGenerateConfig,
        EngineFunction::GetDealerwiseThrottlingConfiguration}) {
    EngineSimulator::SetResult(function, STATUS_FAILED);
  }
  EXPECT_EQ(moderator->GetBCastDelayTime(delay), STATUS_FAILED);
  EXPECT_EQ(moderator->GetDealerwiseSequenceNumbers(sequenceNumbers), STATUS_FAILED);
  EXPECT_EQ(moderator->CleanSequenceNumberList(), STATUS_FAILED);
  EXPECT_EQ(moderator->GetLogGenerateConfig(switches[0], switches[1], switches[2], switches[3],
                                            switches[4], switches[5], logSize),
            STATUS_FAILED);
  EXPECT_EQ(moderator->GetDealerwiseThrottlingConfiguration(throttling, count), STATUS_FAILED);

  CThreadSafePtrList* list = nullptr;
  EXPECT_EQ(moderator->GetDealerConnectionHistory("K1", list), STATUS_FAILED);
  EXPECT_EQ(moderator->GetDealerIdListFromGroupId(nullptr, list), STATUS_FAILED);
  EXPECT_EQ(moderator->GetConnectionCount(1), 0);
  EXPECT_NE(moderator->GetDealerHistoryMap(), nullptr);
  EXPECT_NE(moderator->GetGroupDealerMap(), nullptr);

  const auto messages = LoggedMessages();
  EXPECT_EQ(AfterConstruction(messages),
            (std::vector<std::string>{"GetBCastDelayTime failed",
                                      "GetDealerwiseSequenceNumbers failed",
                                      "CleanSequenceNumberList failed",
                                      "GetLogGenerateConfig failed", "No connection history found.",
                                      "GetDealerConnectionHistory failed.", "Parameter null."}));
}

// An exception inside a callback (here an allocation that fails in the interface's
// seam) stops at the callback's boundary: it is logged under the callback's name
// and the engine is answered STATUS_FAILED; nothing reaches the engine's C side.
TEST_F(EngineCallbacksTest, ExceptionsStopAtTheCallbackBoundary) {
  ui.view.ThrowFromCalls(true);
  ui.mainWindow.ThrowFromCalls(true);
  ui.mainFrame.ThrowFromCalls(true);
  InfoMessage record = EngineSimulator::MakeInfoMessage({.dealerKey = "K1"});
  RenderInfoInGUIMsg error;
  error.statusType = 2;
  CopyBoundedText(error.text, "engine text");
  struct Case {
    const char* function;
    std::function<StatusWord()> call;
  };
  const std::vector<Case> cases = {
      {"InformationReceived",
       [&] {
         return CFIXModerator::InformationReceived(reinterpret_cast<char*>(&record), sizeof record);
       }},
      {"ProcessErrorInfoInGUI",
       [&] { return CFIXModerator::ProcessErrorInfoInGUI(&error, sizeof error); }},
      {"VerInformationReceived", [] { return CFIXModerator::VerInformationReceived("1.2.3", 5); }},
      {"RecoveryInformationReceived", [] { return CFIXModerator::RecoveryInformationReceived(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    StatusWord answer = STATUS_OK;
    EXPECT_NO_THROW(answer = c.call());
    EXPECT_EQ(answer, STATUS_FAILED);
  }

  std::vector<std::string> escaped;
  for (const std::string& line : site.LogLines()) {
    if (MessageOf(line) != "Exception in engine callback: std::bad_alloc") continue;
    for (const Case& c : cases) {
      if (line.find(std::string("| CFIXModerator | ") + c.function + " |") != std::string::npos) {
        escaped.push_back(c.function);
      }
    }
  }
  EXPECT_EQ(escaped, (std::vector<std::string>{"InformationReceived", "ProcessErrorInfoInGUI",
                                               "VerInformationReceived",
                                               "RecoveryInformationReceived"}));
  EXPECT_TRUE(ui.view.Lines().empty());
  EXPECT_TRUE(ui.mainWindow.Messages().empty());
}

// The moderator is deleted while the engine's thread keeps delivering events of
// every kind, round after round: each deletion waits for the callback in hand,
// nothing reaches the interface after it, and every record posted before stays
// whole with the window (the sanitizer runs check the rest: no use after free, no
// leak, no race).
TEST_F(EngineCallbacksTest, DeletedWhileCallbacksAreInFlight) {
  // The engine's producer, stopped and joined whatever the test's outcome.
  struct Pouring {
    std::atomic<bool> on{true};
    std::atomic<int> batches{0};
    std::thread thread;
    ~Pouring() {
      on.store(false);
      if (thread.joinable()) thread.join();
    }
  } pouring;
  pouring.thread = std::thread([&pouring] {
    for (int i = 0; pouring.on.load(); ++i) {
      for (int j = 0; j < 20; ++j) {
        const std::string key = std::to_string((i * 20 + j) % 1000);
        EngineSimulator::ReportDealerEvent({.dealerKey = key});
        EngineSimulator::ReportLinkEvent(EngineLink::Broadcast, 1);
        EngineSimulator::ReportError(2, "line " + key);
        EngineSimulator::ReportVersion("9." + key);
        EngineSimulator::ReportRecoveryCode(1);
      }
      EngineSimulator::WaitUntilDelivered();
      pouring.batches.fetch_add(1);
    }
  });

  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (!moderator) {
      moderator = std::make_unique<CFIXModerator>(ui.Seams());
      m_pcFIXModerator.store(moderator.get());
    }
    ASSERT_TRUE(ui.mainWindow.WaitForCount(ui.mainWindow.Messages().size() + 50));
    moderator.reset();
    EXPECT_EQ(m_pcFIXModerator.load(), nullptr);
    const std::size_t posted = ui.mainWindow.Messages().size();
    const std::size_t lines = ui.view.Lines().size();
    const std::size_t frameCalls = ui.mainFrame.Calls().size();
    // Events go on arriving after the moderator has gone, and reach nothing.
    const int after = pouring.batches.load() + 2;
    while (pouring.batches.load() < after) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ui.mainWindow.Messages().size(), posted);
    EXPECT_EQ(ui.view.Lines().size(), lines);
    EXPECT_EQ(ui.mainFrame.Calls().size(), frameCalls);
  }
  EXPECT_GT(ui.view.Lines().size(), 0u);
  EXPECT_GT(ui.mainFrame.Calls().size(), 0u);
  for (const auto& message : ui.mainWindow.Messages()) {
    if (message.message != WM_CONNECT_EVENT_INFO) continue;
    EXPECT_EQ(+message.record->connection.flag, 1u);
  }
}

// Several threads report dealer events through the engine while the interface
// thread applies what is posted: the dealer map, every dealer's history, the group
// lists and the logged-in count are exactly what was sent. Each dealer belongs to
// one producer, so its own events keep their order.
TEST_F(EngineCallbacksTest, DealerEventsFromSeveralProducers) {
  constexpr int kProducers = 4;
  constexpr int kDealers = 25;  // per producer
  auto key = [](int producer, int dealer) {
    char text[8];
    std::snprintf(text, sizeof text, "D%d%02d", producer, dealer);
    return std::string(text);
  };
  constexpr std::uint32_t kIn = CONNECTION_STATUS_LOGGED_IN;
  constexpr std::uint32_t kOff = CONNECTION_STATUS_LOGGED_OFF;
  // Round by round over a producer's dealers: in, off, in, and off again for odd ones.
  auto history = [&](int dealer) {
    return dealer % 2 == 0 ? std::vector<std::uint32_t>{kIn, kOff, kIn}
                           : std::vector<std::uint32_t>{kIn, kOff, kIn, kOff};
  };

  std::atomic<bool> producing{true};
  std::thread interfaceThread([&] {
    for (;;) {
      const bool last = !producing.load();
      DeliverDealerEvents();
      if (last) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (std::size_t round = 0; round < 4; ++round) {
        for (int d = 0; d < kDealers; ++d) {
          const auto statuses = history(d);
          if (round >= statuses.size()) continue;
          EngineSimulator::ReportDealerEvent({.dealerId = "U" + key(p, d),
                                              .groupId = "G" + std::to_string(p),
                                              .dealerKey = key(p, d),
                                              .status = statuses[round],
                                              .time = static_cast<std::uint32_t>(round + 1)});
        }
      }
    });
  }
  for (std::thread& producer : producers) producer.join();
  ASSERT_TRUE(EngineSimulator::WaitUntilDelivered());
  producing.store(false);
  interfaceThread.join();

  int loggedIn = 0;
  CThreadSafeHash* dealers = moderator->GetDealerwiseConnectionStatus();
  ASSERT_NE(dealers, nullptr);
  EXPECT_EQ(dealers->GetCount(), kProducers * kDealers);
  for (int p = 0; p < kProducers; ++p) {
    std::ptrdiff_t groupLength = 0;
    for (int d = 0; d < kDealers; ++d) {
      SCOPED_TRACE(key(p, d));
      const auto expected = history(d);
      groupLength += static_cast<std::ptrdiff_t>(expected.size());
      if (expected.back() == kIn) ++loggedIn;
      void* value = nullptr;
      ASSERT_TRUE(dealers->Lookup(key(p, d).c_str(), value));
      UIConnectionStatus stored;
      std::memcpy(static_cast<void*>(&stored), value, sizeof stored);
      EXPECT_EQ(+stored.status, expected.back());
      EXPECT_EQ(std::string(stored.dealerId), "U" + key(p, d));

      CThreadSafePtrList* list = nullptr;
      ASSERT_EQ(moderator->GetDealerConnectionHistory(key(p, d).c_str(), list), STATUS_OK);
      std::vector<std::uint32_t> seen;
      std::vector<std::uint32_t> times;
      for (POSITION at = list->GetHeadPosition(); at != nullptr;) {
        UIConnectionStatus copy;
        std::memcpy(static_cast<void*>(&copy), list->GetNext(at), sizeof copy);
        // Packed fields: copied out, never bound to a reference.
        const std::uint32_t status = copy.status;
        const std::uint32_t time = copy.time;
        seen.push_back(status);
        times.push_back(time);
      }
      EXPECT_EQ(seen, expected);
      // Round r's event carries the time r + 1: each copy in its place.
      std::vector<std::uint32_t> rounds(expected.size());
      for (std::size_t r = 0; r < rounds.size(); ++r) rounds[r] = static_cast<std::uint32_t>(r + 1);
      EXPECT_EQ(times, rounds);
    }
    CThreadSafePtrList* group = nullptr;
    ASSERT_EQ(moderator->GetDealerIdListFromGroupId(("G" + std::to_string(p)).c_str(), group),
              STATUS_OK);
    EXPECT_EQ(group->GetCount(), groupLength);
  }
  EXPECT_EQ(moderator->GetConnectionCount(1), loggedIn);
  EXPECT_EQ(loggedIn, kProducers * 13);
  EXPECT_EQ(LoggedMessages(), kConstructionLines);
}
