// The monitoring-agent link over real loopback sockets: a stand-in agent receives the
// initialise and connect requests and the JSON status texts byte for byte; texts stay
// valid JSON whatever the line holds; an agent that goes away or stops reading costs
// at most the send time-out and never stops the gateway.
#include "core/AgentLink.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/AgentRecords.h"
#include "core/CStatusLineHub.h"
#include "core/CTCPConnectWrapper.h"
#include "engine/Corvelle.h"
#include "platform/TcpClient.h"
#include "tests/core/AgentListener.h"
#include "tests/support/LogSite.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string StatusText(const std::string& escapedStatus, const char* currentState) {
  return "{\t\t\"instanceId\": 1,\t\t\"status\": \"" + escapedStatus +
         "\",\t\t\"statusType\": \"Success\",\t\t\"currentState\": \"" + currentState +
         "\"\t\t}";
}

std::string Bytes(const void* data, std::size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

std::string LittleEndian(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

// Class, function and message of an error-log line.
struct LogFields {
  std::string className, functionName, message;
};

LogFields FieldsOf(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = line.find(" | ", start)) != std::string::npos; start = at + 3) {
    parts.push_back(line.substr(start, at - start));
  }
  parts.push_back(line.substr(start));
  if (parts.size() < 7) return {"?", "?", line};
  return {parts[3], parts[4], parts[6]};
}

std::vector<std::string> MessagesOf(const std::vector<std::string>& lines) {
  std::vector<std::string> messages;
  for (const auto& line : lines) messages.push_back(FieldsOf(line).message);
  return messages;
}

// The status view behind the hub: records the lines it is handed.
class LineRecorder : public CStatusViewSink {
 public:
  StatusWord DisplayStatusInformation(const std::string& text, std::uint32_t) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(text);
    return STATUS_OK;
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Every test starts and ends with the process's link closed and default time-outs.
class AgentLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLibrary();
    site_ = std::make_unique<LogSite>();
  }
  void TearDown() override { ResetLibrary(); }
  static void ResetLibrary() {
    ::DeinitializeHost(nullptr, 0);
    ::SetTCPConnectTimeouts(CORVELLE_CONNECT_TIMEOUT_MS, CORVELLE_SEND_TIMEOUT_MS);
  }

  // A link connected to `agent`, whose two opening frames have been read.
  void ConnectTo(AgentListener& agent, AgentLink& link) {
    link.SetSettings({1, "127.0.0.1", agent.Port()});
    link.ConnectAtStartUp();
    ASSERT_TRUE(agent.Accept());
    ASSERT_TRUE(agent.ReadFrame());
    ASSERT_TRUE(agent.ReadFrame());
  }

  // A fresh error log in a fresh working directory.
  void FreshLog() {
    site_.reset();
    site_ = std::make_unique<LogSite>();
  }

  std::unique_ptr<LogSite> site_;
};

TEST_F(AgentLinkTest, RequestsAndStatusTextsArriveByteForByte) {
  FixedClock clock(2026, 12, 18, 9, 5, 7);
  const auto seconds = static_cast<std::uint32_t>(clock.Seconds());
  AgentListener agent;
  ASSERT_NE(agent.Port(), 0);
  AgentLink link({1, "127.0.0.1", agent.Port()});
  link.ConnectAtStartUp();
  ASSERT_TRUE(agent.Accept());

  const std::string name = "ZizArerEziZozUrer";
  EXPECT_EQ(agent.ReadFrame(), LittleEndian(10000, 2) + LittleEndian(97, 2) +
                                   LittleEndian(seconds, 4) + name + std::string(89 - 17, '\0'));
  const std::string address = "127.0.0.1";
  EXPECT_EQ(agent.ReadFrame(), LittleEndian(10002, 2) + LittleEndian(43, 2) +
                                   LittleEndian(seconds, 4) + address +
                                   std::string(33 - address.size(), '\0') +
                                   LittleEndian(agent.Port(), 2));

  EXPECT_EQ(link.SendStatusLine("Starting the TARVEN Gateway...", 2), 1);
  EXPECT_EQ(link.SendStatusLine("not for the agent", 1), STATUS_OK);
  EXPECT_EQ(link.SendStatusLine("not for the agent either", -1), STATUS_OK);
  EXPECT_EQ(link.SendStatusLine("OMS link down", 3), 1);
  EXPECT_EQ(link.SendStatusLine("Engine said \"halt\"\tnow", 3), 1);
  EXPECT_EQ(agent.ReadFrame(), StatusText("Starting the TARVEN Gateway...", "1"));
  EXPECT_EQ(agent.ReadFrame(), StatusText("OMS link down", "2"));
  EXPECT_EQ(agent.ReadFrame(), StatusText("Engine said \\\"halt\\\"\\tnow", "2"));
  EXPECT_FALSE(agent.ReadFrame(100));

  const auto lines = site_->LogLines();
  ASSERT_EQ(lines.size(), 1u);
  const LogFields fields = FieldsOf(lines[0]);
  EXPECT_EQ(fields.message, "Connected to ULMA Agent.");
  EXPECT_EQ(fields.className, "");
  EXPECT_EQ(fields.functionName, "");
}

// Status lines through the hub reach a real agent: types 2 and 3, from any thread,
// as the agent's text with current state "1" and "2", in the order the view got
// them; types 1 and -1 stay away from the agent, and log flag 0 keeps a line out of
// the error log whatever its type.
TEST_F(AgentLinkTest, TheHubSendsTypes2And3ToTheAgent) {
  FixedClock clock(2026, 12, 18, 9, 5, 7);
  AgentListener agent;
  AgentLink link;
  ASSERT_NO_FATAL_FAILURE(ConnectTo(agent, link));
  LineRecorder view;
  CStatusLineHub hub(&view, &link);

  EXPECT_EQ(hub.DisplayStatusStringInListView("Starting the TARVEN Gateway...", 1, 2), STATUS_OK);
  EXPECT_EQ(hub.DisplayStatusStringInListView("Checking the Database connection for OMS...", 1, -1),
            STATUS_OK);
  EXPECT_EQ(hub.DisplayStatusStringInListView("engine says one", 0, 1), STATUS_OK);
  EXPECT_EQ(hub.DisplayStatusStringInListView("engine \"link\" down", 0, 3), STATUS_OK);
  // Lines of type 2 from several threads at once: each reaches the agent whole.
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&hub, t] {
      for (int i = 0; i < 25; ++i) {
        hub.DisplayStatusStringInListView("worker " + std::to_string(t) + " line " +
                                              std::to_string(i),
                                          1, 2);
      }
    });
  }
  for (std::thread& sender : senders) sender.join();

  EXPECT_EQ(agent.ReadFrame(), StatusText("Starting the TARVEN Gateway...", "1"));
  EXPECT_EQ(agent.ReadFrame(), StatusText("engine \\\"link\\\" down", "2"));
  // The agent sees the threads' lines in the order the view saw them.
  const std::vector<std::string> shown = view.Lines();
  ASSERT_EQ(shown.size(), 104u);
  for (std::size_t i = 4; i < shown.size(); ++i) {
    EXPECT_EQ(agent.ReadFrame(), StatusText(shown[i], "1"));
  }
  EXPECT_FALSE(agent.ReadFrame(100));

  const std::vector<std::string> messages = MessagesOf(site_->LogLines());
  ASSERT_EQ(messages.size(), 103u);
  EXPECT_EQ(messages[0], "Connected to ULMA Agent.");
  EXPECT_EQ(messages[1], "09 : 05 : 07 | Starting the TARVEN Gateway...");
  EXPECT_EQ(messages[2], "09 : 05 : 07 | Checking the Database connection for OMS...");
}

// Without an agent the hub answers the view's status: with no link installed, with a
// link never configured (no library call, nothing logged), and with a configured
// link whose agent is not there, which logs "Send to Host Failed." once for the
// outage and never "DisplayStatusInformation failed".
TEST_F(AgentLinkTest, WithoutAnAgentTheHubAnswersTheViewsStatus) {
  struct Case {
    const char* name;
    bool installed;
    AgentLinkSettings settings;
    std::vector<std::string> logged;
  };
  const std::uint16_t freePort = AgentListener::FreePort();
  const Case cases[] = {
      {"no link installed", false, {}, {}},
      {"link not configured", true, {0, "127.0.0.1", freePort}, {}},
      {"agent unreachable", true, {1, "127.0.0.1", freePort},
       {"Connect to Host Failed.", "Send to Host Failed."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLibrary();
    FreshLog();
    FixedClock clock(2026, 12, 18, 9, 5, 7);
    AgentLink link(c.settings);
    link.ConnectAtStartUp();
    LineRecorder view;
    CStatusLineHub hub(&view, c.installed ? &link : nullptr);
    for (int type : {2, 3, 2}) {
      EXPECT_EQ(hub.DisplayStatusStringInListView("type " + std::to_string(type), 1, type),
                STATUS_OK);
      EXPECT_EQ(hub.DisplayStatusStringInListView("engine " + std::to_string(type), 0, type),
                STATUS_OK);
    }
    EXPECT_EQ(view.Lines().size(), 6u);
    // The status lines of log flag 1 are logged behind their time, the rest are the link's.
    const std::vector<std::string> lines = site_->LogLines();
    std::vector<std::string> errors;
    std::vector<std::string> statusLines;
    for (const std::string& line : lines) {
      (FieldsOf(line).className == "?" ? statusLines : errors).push_back(line);
    }
    EXPECT_EQ(MessagesOf(errors), c.logged);
    EXPECT_EQ(statusLines, (std::vector<std::string>{"09 : 05 : 07 | type 2", "09 : 05 : 07 | type 3",
                                                     "09 : 05 : 07 | type 2"}));
  }
}

TEST_F(AgentLinkTest, ConnectRequestCutsTheAddressAndKeepsTheLowPortBits) {
  struct Case {
    std::string hostIP;
    std::uint32_t hostPort;
    std::string address;
    std::uint16_t port;
  };
  const std::string forty = "1234567890123456789012345678901234567890";
  const Case cases[] = {
      {"127.0.0.1", 5000, "127.0.0.1", 5000},
      {forty, 1, forty.substr(0, 32), 1},
      {"10.0.0.1", 70000, "10.0.0.1", 4464},
      {"", 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostIP);
    const AgentConnectRequest request = MakeAgentConnectRequest(c.hostIP, c.hostPort);
    const std::string bytes = Bytes(&request, sizeof request);
    EXPECT_EQ(bytes.substr(0, 4), LittleEndian(10002, 2) + LittleEndian(43, 2));
    EXPECT_EQ(bytes.substr(8, 33), c.address + std::string(33 - c.address.size(), '\0'));
    EXPECT_EQ(bytes[40], '\0');
    EXPECT_EQ(bytes.substr(41, 2), LittleEndian(c.port, 2));
  }
}

TEST_F(AgentLinkTest, QuotesAndControlCharactersStayValidJson) {
  struct Case {
    std::string line;
    std::string parsedStatus;
  };
  const Case cases[] = {
      {"He said \"stop\"", "He said \"stop\""},
      {"C:\\FixLogs\\", "C:\\FixLogs\\"},
      {"tab\there, line\r\nbreak", "tab\there, line\r\nbreak"},
      {"bell\x07 unit\x1f start\x01 del\x7f", "bell\x07 unit\x1f start\x01 del\x7f"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
      {"latin-1 caf\xe9!", "latin-1 caf\xef\xbf\xbd!"},  // not UTF-8: replaced
      {std::string("zero\0after", 10), "zero"},          // the text ends at its zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    char buffer[AgentLink::kStatusBufferSize] = {};
    ASSERT_EQ(AgentLink::FormatHostStatusMessage(buffer, c.line, "2"), 1);
    const auto json = nlohmann::json::parse(buffer, nullptr, /*allow_exceptions=*/false);
    ASSERT_FALSE(json.is_discarded()) << buffer;
    EXPECT_EQ(json.at("instanceId"), 1);
    EXPECT_EQ(json.at("status"), c.parsedStatus);
    EXPECT_EQ(json.at("statusType"), "Success");
    EXPECT_EQ(json.at("currentState"), "2");
  }
}

TEST_F(AgentLinkTest, LongLinesAreCutInsideTheStatusAndStayValidJson) {
  std::string euros;
  for (int i = 0; i < 400; ++i) euros += "\xe2\x82\xac";
  const std::string lines[] = {
      std::string(2000, 'x'),  std::string(1024, '"'), std::string(600, '\x01'),
      std::string(1023, '\\'), euros,                  "short" + std::string(990, 'y'),
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line.substr(0, 8));
    char buffer[AgentLink::kStatusBufferSize];
    std::memset(buffer, 'Z', sizeof buffer);
    ASSERT_EQ(AgentLink::FormatHostStatusMessage(buffer, line, "1"), 1);
    const std::size_t length = strnlen(buffer, sizeof buffer);
    ASSERT_LE(length, 1024u);
    EXPECT_GE(length, 1024u - 5);  // at most one escape sequence short of full
    EXPECT_TRUE(std::string_view(buffer, length).ends_with("\"currentState\": \"1\"\t\t}"));
    const auto json = nlohmann::json::parse(buffer, buffer + length, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << buffer;
    const std::string status = json.at("status");
    EXPECT_FALSE(status.empty());
    // A head of the line, except that a character cut by the 1024-byte limit is replaced.
    const std::string head = status.substr(0, status.rfind("\xef\xbf\xbd"));
    EXPECT_EQ(line.compare(0, head.size(), head), 0);
  }
}

TEST_F(AgentLinkTest, AnAgentThatGoesAwayLeavesTheGatewayRunning) {
  AgentListener agent;
  AgentLink link;
  ASSERT_NO_FATAL_FAILURE(ConnectTo(agent, link));
  ASSERT_EQ(link.SendStatusLine("before", 2), 1);
  ASSERT_EQ(agent.ReadFrame(), StatusText("before", "1"));

  agent.CloseConnection();
  int firstFailure = -1;
  for (int i = 0; i < 5 && firstFailure < 0; ++i) {
    if (link.SendStatusLine("after " + std::to_string(i), 3) == STATUS_FAILED) firstFailure = i;
  }
  ASSERT_GE(firstFailure, 0);
  EXPECT_LE(firstFailure, 1);
  EXPECT_EQ(::GetTCPConnectChannelStatus(), 0);
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    EXPECT_EQ(link.SendStatusLine("still down", 2), STATUS_FAILED);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
  }
  // One line for the outage, however many sends failed.
  EXPECT_EQ(MessagesOf(site_->LogLines()),
            (std::vector<std::string>{"Connected to ULMA Agent.", "Send to Host Failed."}));
}

TEST_F(AgentLinkTest, AnAgentThatStopsReadingCostsAtMostTheSendTimeOut) {
  constexpr int kSendTimeout = 300;
  ASSERT_EQ(::SetTCPConnectTimeouts(1000, kSendTimeout), 1);
  AgentListener agent(/*receiveBuffer=*/4096);
  AgentLink link;
  ASSERT_NO_FATAL_FAILURE(ConnectTo(agent, link));

  const std::string line(1000, 's');
  auto slowest = Clock::duration::zero();
  auto failedSend = Clock::duration::zero();
  bool failed = false;
  for (int i = 0; i < 50000 && !failed; ++i) {
    const auto start = Clock::now();
    failed = link.SendStatusLine(line, 2) == STATUS_FAILED;
    const auto took = Clock::now() - start;
    slowest = std::max(slowest, took);
    if (failed) failedSend = took;
  }
  ASSERT_TRUE(failed) << "the agent's buffers never filled";
  EXPECT_GE(failedSend, std::chrono::milliseconds(kSendTimeout - 50));
  EXPECT_LT(slowest, std::chrono::milliseconds(kSendTimeout + 700));
  const auto start = Clock::now();
  EXPECT_EQ(link.SendStatusLine(line, 3), STATUS_FAILED);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(MessagesOf(site_->LogLines()),
            (std::vector<std::string>{"Connected to ULMA Agent.", "Send to Host Failed."}));
}

TEST_F(AgentLinkTest, StartUpLogsTheStepThatFailed) {
  struct Case {
    const char* name;
    AgentLinkSettings settings;
    bool wrapperCreated;
    std::vector<std::string> startUpLines;
  };
  const std::uint16_t freePort = AgentListener::FreePort();
  const Case cases[] = {
      {"nothing listens", {1, "127.0.0.1", freePort}, true, {"Connect to Host Failed."}},
      {"registry default address", {1, "0", freePort}, true, {"Connect to Host Failed."}},
      {"link not configured", {0, "127.0.0.1", freePort}, false, {}},
      {"other value", {2, "127.0.0.1", freePort}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLibrary();
    FreshLog();
    AgentLink link(c.settings);
    link.ConnectAtStartUp();
    EXPECT_EQ(link.Wrapper() != nullptr, c.wrapperCreated);
    EXPECT_EQ(::GetTCPConnectChannelStatus(), 0);
    // Lines are still handed over and fail; without a wrapper nothing is logged.
    EXPECT_EQ(link.SendStatusLine("Starting the TARVEN Gateway...", 2), STATUS_FAILED);
    std::vector<std::string> expected = c.startUpLines;
    if (c.wrapperCreated) expected.push_back("Send to Host Failed.");
    EXPECT_EQ(MessagesOf(site_->LogLines()), expected);
  }
}

TEST_F(AgentLinkTest, AChannelAlreadyUpIsNotInitialisedAgain) {
  AgentListener agent;
  CTCPConnectWrapper wrapper;
  // A request the library refuses shows whether the library was asked at all.
  char refused[97] = {};
  EXPECT_EQ(wrapper.InitializeHost(refused, sizeof refused), -1);
  AgentLink link;
  ASSERT_NO_FATAL_FAILURE(ConnectTo(agent, link));
  EXPECT_EQ(wrapper.GetChannelStatus(), 1);
  EXPECT_EQ(wrapper.InitializeHost(refused, sizeof refused), 1);
  EXPECT_EQ(link.InitializeHost(), 1);
}

TEST_F(AgentLinkTest, MissingBuffersAndAMissingWrapperCallNoLibrary) {
  CTCPConnectWrapper wrapper;
  char buffer[97] = {};
  using Call = std::int16_t (CTCPConnectWrapper::*)(char*, std::int16_t);
  for (Call call : {&CTCPConnectWrapper::InitializeHost, &CTCPConnectWrapper::ConnectToHost,
                    &CTCPConnectWrapper::SendToHost, &CTCPConnectWrapper::DeinitializeHost}) {
    EXPECT_EQ((wrapper.*call)(nullptr, 97), -1);
    EXPECT_EQ((wrapper.*call)(buffer, 0), -1);
    EXPECT_EQ((wrapper.*call)(buffer, -5), -1);
  }
  AgentLink link({1, "127.0.0.1", 1});
  EXPECT_EQ(link.SetHostCallbacks(), -1);
  EXPECT_EQ(link.ConnectToHost(), -1);
  EXPECT_EQ(link.SendToHost(buffer, 5), -1);
  EXPECT_EQ(link.Wrapper(), nullptr);
  EXPECT_EQ(AgentLink::FormatHostStatusMessage(nullptr, "text", "1"), 0);
  EXPECT_TRUE(site_->LogLines().empty());
}

// Below the library's own check for a closed agent: writing into a reset connection
// fails with an error and never raises SIGPIPE, which would end the process.
TEST_F(AgentLinkTest, SendsIntoAClosedConnectionFailWithoutSignal) {
  AgentListener agent;
  TcpClient client;
  EXPECT_EQ(client.Connect("localhost", agent.Port(), 1000), EINVAL);
  EXPECT_EQ(client.Connect("127.0.0.1", AgentListener::FreePort(), 1000), ECONNREFUSED);
  EXPECT_EQ(client.SendAll("x", 1, 100), ENOTCONN);
  ASSERT_EQ(client.Connect("127.0.0.1", agent.Port(), 1000), 0);
  ASSERT_TRUE(agent.Accept());
  ASSERT_EQ(client.SendAll("unread", 6, 100), 0);
  agent.CloseConnection();  // unread data: the agent's side answers with a reset
  std::vector<int> errors;
  for (int i = 0; i < 10 && errors.size() < 3; ++i) {
    if (const int error = client.SendAll("more", 4, 100); error != 0) errors.push_back(error);
  }
  // The reset is reported once; every later write is a broken pipe.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors.back(), EPIPE);
  EXPECT_TRUE(client.PeerClosed());
}

// What the library's thread delivered to the test's callback.
struct Notices {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::string> texts;
  std::vector<std::thread::id> threads;
};
Notices g_notices;

std::int16_t RecordNotice(char* data, std::int16_t length) {
  {
    std::lock_guard<std::mutex> lock(g_notices.mutex);
    g_notices.texts.emplace_back(data, static_cast<std::size_t>(length));
    g_notices.threads.push_back(std::this_thread::get_id());
  }
  g_notices.arrived.notify_all();
  return 0;
}

TEST_F(AgentLinkTest, LibraryCallbacksArriveOnTheLibrarysOwnThread) {
  EXPECT_EQ(::SetCallbackConnMsg(nullptr), -1);
  ASSERT_EQ(::SetCallbackConnMsg(&RecordNotice), 1);
  AgentListener agent;
  AgentInitializeRequest initialize = MakeAgentInitializeRequest(kAgentApplicationName);
  AgentConnectRequest connect = MakeAgentConnectRequest("127.0.0.1", agent.Port());
  ASSERT_EQ(::InitializeHost(reinterpret_cast<char*>(&initialize), sizeof initialize), 1);
  ASSERT_EQ(::ConnectToHost(reinterpret_cast<char*>(&connect), sizeof connect), 1);
  {
    std::unique_lock<std::mutex> lock(g_notices.mutex);
    ASSERT_TRUE(g_notices.arrived.wait_for(lock, std::chrono::seconds(2),
                                           [] { return !g_notices.texts.empty(); }));
    EXPECT_EQ(g_notices.texts.front(), "Connected");
    EXPECT_NE(g_notices.threads.front(), std::this_thread::get_id());
  }
  // The gateway's own handlers take over again and ignore what comes.
  EXPECT_EQ(CTCPConnectWrapper().SetCallbacks(), 1);
}

TEST_F(AgentLinkTest, KnownStatusLinesHaveAnAgentText) {
  const std::pair<const char*, const char*> known[] = {
      {"starting the tarven gateway...", "Starting the TARVEN Gateway..."},
      {"Full download start...", "Full download start..."},
      {"FULL DOWNLOAD END...", "Full download end..."},
      {"Intraday start up...", "Intraday start up..."},
      {"msg_download_request", "VX Login Success,Message Download Start"},
      {"END_OF_LIMIT_DOWNLOAD", "Tarven Gateway Startup Completed"},
  };
  for (const auto& [status, agentText] : known) {
    std::string out;
    EXPECT_EQ(AgentLink::GetHostStateText(&out, status), STATUS_OK);
    EXPECT_EQ(out, agentText);
  }
  std::string untouched = "kept";
  EXPECT_EQ(AgentLink::GetHostStateText(&untouched, "Starting the TARVEN Gateway"), STATUS_FAILED);
  EXPECT_EQ(untouched, "kept");
}

}  // namespace
