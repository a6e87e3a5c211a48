// Whole-program runs of the built gateway, each in a working folder of its own made
// from the demo site, under Qt's offscreen platform.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/AgentLinkSettings.h"
#include "config/CRegistry.h"
#include "tests/core/AgentListener.h"
#include "tests/e2e/GatewayProcess.h"
#include "tests/support/TestSite.h"

namespace fs = std::filesystem;

namespace {


// The request worker's first line, logged near the end of start-up.
const std::string kWorkerStarted = "| Thread's message queue created. |";

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

bool HasLineEndingWith(const std::vector<std::string>& lines, const std::string& text) {
  return HasLinesInOrder(lines, {text});
}

class GatewayRun : public ::testing::Test {
 protected:
  // A fresh demo site in its own folder.
  fs::path Site(const std::string& name) {
    const fs::path folder = root_ / name;
    std::string why;
    EXPECT_TRUE(MakeDemoSite(folder, &why)) << why;
    return folder;
  }

  // The agent-link key of a site's registry file, holding just these values.
  static void WriteAgentKey(const fs::path& site,
                            const std::vector<std::pair<std::string, std::string>>& values) {
    const std::string file = (site / "registry").string();
    setenv("TARVEN_REGISTRY_FILE", file.c_str(), 1);
    CRegistry key;
    ASSERT_EQ(key.CreateKey(HKEY_LOCAL_MACHINE, kAgentLinkKey), 0);
    for (const auto& [name, text] : values) ASSERT_EQ(key.SetStringValue(name, text), 0);
  }

  TemporaryFolder folder_{"e2e"};
  const fs::path root_ = folder_.Path();
};

// SIGTERM is the outside request to stop and close: the engine is stopped, the
// request worker ends and the window closes, so the program ends normally.
TEST_F(GatewayRun, AutoInAnyCaseStartsTheGatewayAndSigtermStopsAndClosesIt) {
  for (const std::string word : {"auto", "AUTO", "aUtO"}) {
    SCOPED_TRACE(word);
    const fs::path site = Site(word);
    GatewayProcess gateway(site, {word});
    ASSERT_TRUE(gateway.Started());
    ASSERT_TRUE(gateway.WaitForLogLine("Successfully Started the ULMA-TARVEN Gateway."))
        << Joined(gateway.LogLines()) << gateway.Stderr();
    std::string missing;
    EXPECT_TRUE(HasLinesInOrder(gateway.LogLines(), StartRoadLines(), &missing))
        << "missing " << missing << "\n" << Joined(gateway.LogLines());

    gateway.Signal(SIGTERM);
    EXPECT_EQ(gateway.WaitForExit(), 0) << gateway.Stderr();
    const auto lines = gateway.LogLines();
    EXPECT_TRUE(HasLinesInOrder(lines, {"Successfully Started the ULMA-TARVEN Gateway.",
                                        "| Thread terminated. |"}))
        << Joined(lines);
  }
}

TEST_F(GatewayRun, OtherCommandLinesStartNothing) {
  // Each runs at once in its own folder; none may start the gateway by itself.
  const std::vector<std::vector<std::string>> commandLines = {
      {"auto", "x"}, {"auto "}, {" auto"}, {"autostart"}, {}};
  std::vector<std::unique_ptr<GatewayProcess>> gateways;
  for (std::size_t i = 0; i < commandLines.size(); ++i) {
    gateways.push_back(
        std::make_unique<GatewayProcess>(Site("line" + std::to_string(i)), commandLines[i]));
  }
  // The request worker starts late in start-up; the first idle refresh, which would
  // run the automatic start, follows at once. A second more leaves room for a tick.
  for (auto& gateway : gateways) {
    ASSERT_TRUE(gateway->WaitForLogLine(kWorkerStarted)) << gateway->Stderr();
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  for (std::size_t i = 0; i < gateways.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(gateways[i]->WaitForExit(std::chrono::milliseconds(0))) << "it ended by itself";
    gateways[i]->Signal(SIGTERM);
    EXPECT_EQ(gateways[i]->WaitForExit(), 0) << gateways[i]->Stderr();
    EXPECT_FALSE(HasLineEndingWith(gateways[i]->LogLines(), "Starting the TARVEN Gateway..."));
  }
}

// A machine its database does not map: the start's box stays up and the window
// with it; SIGTERM then still stops and closes, and the program ends.
TEST_F(GatewayRun, OnAMachineTheDatabaseDoesNotMapSigtermStillEndsTheProgram) {
  const fs::path site = Site("unmapped");
  const std::string emptied = "sqlite3 '" + (site / "gateway.db").string() + "' 'DELETE FROM tbl_FIXConfiguration;'";
  ASSERT_EQ(std::system(emptied.c_str()), 0);
  GatewayProcess gateway(site, {"auto"});
  ASSERT_TRUE(gateway.WaitForLogLine("Current machine is not mapped to the TARVEN Gateway (IsFIXMachineIPValid failed)."))
      << Joined(gateway.LogLines()) << gateway.Stderr();
  EXPECT_FALSE(gateway.WaitForExit(std::chrono::milliseconds(500))) << "it ended under its box";
  gateway.Signal(SIGTERM);
  EXPECT_EQ(gateway.WaitForExit(std::chrono::seconds(10)), 0) << gateway.Stderr();
}

// The last line of a text, without its line end.
std::string LastLine(const std::string& text) {
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
  const auto newline = trimmed.rfind('\n');
  return newline == std::string::npos ? trimmed : trimmed.substr(newline + 1);
}

TEST_F(GatewayRun, AMissingStartupFileEndsStartUpWithItsLinesAndAFailureExit) {
  const fs::path site = Site("nostartup");
  fs::remove(site / "StartupConfig.xml");
  GatewayProcess gateway(site, {"auto"});
  EXPECT_EQ(gateway.WaitForExit(), 1) << gateway.Stderr();
  const auto lines = gateway.LogLines();
  std::string missing;
  EXPECT_TRUE(HasLinesInOrder(lines,
                              {"CFIXModerator | CFIXModerator Constructor | High Severity | "
                               "InitialiseDataMembers failed.",
                               "CFIXModerator | InitializeFIXGatewayModerator | High Severity | "
                               "FetchInformationFromXML failed.",
                               "CFIXGatewayApp | InitializeFIXGatewayModerator | High Severity | "
                               "InitializeFIXGatewayModerator failed."},
                              &missing))
      << "missing " << missing << "\n" << Joined(lines);
  EXPECT_FALSE(HasLineEndingWith(lines, "Starting the TARVEN Gateway..."));
}

// Whoever started the gateway learns on its terminal where to read why the start-up
// failed: one line that names the error log, which holds the failure.
TEST_F(GatewayRun, AFailedStartUpNamesTheErrorLogOnStandardError) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> spoil;
  };
  const std::vector<Case> cases = {
      {"a missing start-up file", [](const fs::path& site) { fs::remove(site / "StartupConfig.xml"); }},
      {"a broken application file",
       [](const fs::path& site) {
         std::ofstream(site / "ApplicationConfig.xml", std::ios::trunc) << "<ApplicationConfig><unclosed>";
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const fs::path site = Site("failed" + std::to_string(&test - cases.data()));
    test.spoil(site);
    GatewayProcess gateway(site, {});
    EXPECT_EQ(gateway.WaitForExit(), 1) << gateway.Stderr();
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(site / "FixLogs")) logs.push_back(entry.path());
    ASSERT_EQ(logs.size(), 1u);
    const fs::path log = fs::canonical(logs[0]);
    EXPECT_EQ(LastLine(gateway.Stderr()),
              "TarvenGateway: start-up failed; the reason is in the error log " + log.string())
        << gateway.Stderr();
    EXPECT_TRUE(HasLineEndingWith(gateway.LogLines(), "InitializeFIXGatewayModerator failed."))
        << Joined(gateway.LogLines());
  }
}

// Without a display Qt cannot start and would abort; that is one line on standard
// error naming what is missing, exit 1, and no crash dump. A platform that fails to
// start for another reason is no crash either.
TEST_F(GatewayRun, NoDisplayIsOneLineAndExit1NotACrash) {
  const std::vector<std::string> allDisplays = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    std::vector<std::string> removed;
    std::string line;
  };
  const std::string noDisplay =
      "TarvenGateway: no display to show the window on: set DISPLAY (or WAYLAND_DISPLAY), or "
      "QT_QPA_PLATFORM=offscreen to run without a window, or start it with scripts/run.sh, which "
      "serves the window over VNC on 127.0.0.1 with a password.";
  const std::vector<Case> cases = {
      {"nothing set", {}, allDisplays, noDisplay},
      {"all empty", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, {}, noDisplay},
      {"a platform Qt does not have", {{"QT_QPA_PLATFORM", "nosuchplatform"}}, {},
       "TarvenGateway: the display could not be opened (QT_QPA_PLATFORM=nosuchplatform): check "
       "DISPLAY or QT_QPA_PLATFORM, or start it with scripts/run.sh."},
      {"a display nobody serves", {{"DISPLAY", ":5917"}}, {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
       "TarvenGateway: the display could not be opened (DISPLAY=:5917): check DISPLAY or "
       "QT_QPA_PLATFORM, or start it with scripts/run.sh."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const fs::path site = Site("display" + std::to_string(&test - cases.data()));
    GatewayProcess gateway(site, {"auto"}, test.environment, test.removed);
    EXPECT_EQ(gateway.WaitForExit(), 1) << gateway.Stderr();
    EXPECT_EQ(LastLine(gateway.Stderr()), test.line) << gateway.Stderr();
    EXPECT_FALSE(fs::exists(site / "CrashDumps"));
    EXPECT_FALSE(fs::exists(site / "FixLogs")) << "start-up went on";
  }
}

// A second SIGTERM or SIGINT while the gateway stops is the same request: the stop
// runs to its end and the program ends with 0, never by the signal. Two at once, two
// 1 ms apart, and one every millisecond until the end; each a few rounds, since
// where a signal lands in the stop varies.
TEST_F(GatewayRun, MoreStopSignalsDuringTheStopAreTheSameRequest) {
  struct Case {
    const char* what;
    std::chrono::microseconds gap;
    bool untilTheEnd;
  };
  const std::vector<Case> cases = {
      {"two at once", std::chrono::microseconds(0), false},
      {"two 1 ms apart", std::chrono::microseconds(1000), false},
      {"one every millisecond until the end", std::chrono::microseconds(1000), true},
  };
  for (const Case& test : cases) {
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE(std::string(test.what) + ", round " + std::to_string(round));
      const fs::path site = Site("stop" + std::to_string(&test - cases.data()) + "-" + std::to_string(round));
      GatewayProcess gateway(site, {"auto"});
      ASSERT_TRUE(gateway.WaitForLogLine("Successfully Started the ULMA-TARVEN Gateway."))
          << gateway.Stderr();
      const pid_t pid = gateway.Pid();
      // Sent with kill() directly: the process is not reaped until WaitForExit.
      const int second = round % 2 == 0 ? SIGINT : SIGTERM;
      kill(pid, SIGTERM);
      std::this_thread::sleep_for(test.gap);
      kill(pid, second);
      if (test.untilTheEnd) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Looked at without reaping, so the pid is never another process's.
        auto ended = [pid] {
          siginfo_t info{};
          return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                 info.si_pid == pid;
        };
        while (!ended() && std::chrono::steady_clock::now() < deadline) {
          kill(pid, second);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      EXPECT_EQ(gateway.WaitForExit(), 0) << gateway.Stderr();
      EXPECT_TRUE(HasLinesInOrder(gateway.LogLines(), {"Successfully Started the ULMA-TARVEN Gateway.",
                                                       "| Thread terminated. |"}))
          << Joined(gateway.LogLines());
    }
  }
}

TEST_F(GatewayRun, TheAgentFromTheRegistryGetsTheOpeningRequestsAndTheAgentLines) {
  AgentListener agent;
  ASSERT_NE(agent.Port(), 0);
  const fs::path site = Site("agent");
  WriteAgentKey(site, {{"ConnectToHost", "1"},
                       {"HostIP", "127.0.0.1"},
                       {"HostPort", std::to_string(agent.Port())}});
  GatewayProcess gateway(site, {"auto"});
  ASSERT_TRUE(agent.Accept(20000)) << gateway.Stderr();
  const auto initialise = agent.ReadFrame(5000);
  const auto connect = agent.ReadFrame(5000);
  ASSERT_TRUE(initialise && connect);
  // The request codes, little-endian, lead each request.
  EXPECT_EQ(initialise->substr(0, 2), std::string("\x10\x27", 2));  // 10000
  EXPECT_EQ(connect->substr(0, 2), std::string("\x12\x27", 2));     // 10002
  EXPECT_NE(connect->find("127.0.0.1"), std::string::npos);

  // The start's one agent line: its text with current state "1".
  const auto line = agent.ReadFrame(20000);
  ASSERT_TRUE(line) << Joined(gateway.LogLines());
  EXPECT_NE(line->find("Starting the TARVEN Gateway..."), std::string::npos) << *line;
  EXPECT_NE(line->find("\"1\""), std::string::npos) << *line;

  ASSERT_TRUE(gateway.WaitForLogLine("Successfully Started the ULMA-TARVEN Gateway."));
  EXPECT_TRUE(HasLinesInOrder(gateway.LogLines(),
                              {"Connected to ULMA Agent.", "Starting the TARVEN Gateway..."}));
  gateway.Signal(SIGTERM);
  EXPECT_EQ(gateway.WaitForExit(), 0);
}

TEST_F(GatewayRun, AnAgentThatIsNotThereIsLoggedAndTheStartGoesOn) {
  const fs::path site = Site("noagent");
  WriteAgentKey(site, {{"ConnectToHost", "1"},
                       {"HostIP", "127.0.0.1"},
                       {"HostPort", std::to_string(AgentListener::FreePort())}});
  GatewayProcess gateway(site, {"auto"});
  ASSERT_TRUE(gateway.WaitForLogLine("Successfully Started the ULMA-TARVEN Gateway."))
      << Joined(gateway.LogLines());
  EXPECT_TRUE(HasLineEndingWith(gateway.LogLines(), "Connect to Host Failed."));
  gateway.Signal(SIGTERM);
  EXPECT_EQ(gateway.WaitForExit(), 0);
}

TEST_F(GatewayRun, MissingRegistryValuesAreWrittenBackAsZero) {
  const fs::path site = Site("registry");
  WriteAgentKey(site, {{"Buffer_256", "512"}});
  GatewayProcess gateway(site, {});
  // The values are read back before the request worker starts.
  ASSERT_TRUE(gateway.WaitForLogLine(kWorkerStarted)) << gateway.Stderr();
  gateway.Signal(SIGTERM);
  ASSERT_EQ(gateway.WaitForExit(), 0) << gateway.Stderr();

  CRegistry key;
  ASSERT_EQ(key.OpenKey(HKEY_LOCAL_MACHINE, kAgentLinkKey), 0);
  char buffer[257] = {};
  ASSERT_EQ(key.GetStringValue("Buffer_256", buffer, 256), 0);
  EXPECT_STREQ(buffer, "512");
  for (const char* name : {"Buffer_1024", "Buffer_128", "HostIP", "HostPort", "ConnectToHost",
                           "TCPConnectApiMsgIntializeRequest", "AutoReconnectTime"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(key.GetStringValue(name, buffer, 256), 0);
    EXPECT_STREQ(buffer, "0");
  }
}

#ifndef TARVEN_SANITIZER_BUILD
// A crash signal in the running gateway: the guardian's core of the whole process in
// CrashDumps, the notice naming it, and the crash's exit code, whatever signals come
// meanwhile.
TEST_F(GatewayRun, ACrashWritesTheDumpShowsTheNoticeAndEndsWith237) {
  const fs::path site = Site("crash");
  GatewayProcess gateway(site, {"auto"});
  ASSERT_TRUE(gateway.WaitForLogLine("Successfully Started the ULMA-TARVEN Gateway."))
      << gateway.Stderr();
  gateway.Signal(SIGSEGV);
  // While the core is written, stop requests reach none of the gateway's handlers:
  // no stop-and-close runs, the exit code stays the crash's.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
    kill(gateway.Pid(), i % 2 == 0 ? SIGTERM : SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(gateway.WaitForExit(std::chrono::seconds(60)), 237) << gateway.Stderr();
  EXPECT_FALSE(HasLineEndingWith(gateway.LogLines(), "| Thread terminated. |"))
      << Joined(gateway.LogLines());

  std::vector<fs::path> dumps;
  for (const auto& entry : fs::directory_iterator(site / "CrashDumps")) dumps.push_back(entry.path());
  ASSERT_EQ(dumps.size(), 1u);
  const std::string name = dumps[0].filename().string();
  EXPECT_EQ(name.rfind("TarvenGateway64.exe_", 0), 0u) << name;
  EXPECT_EQ(dumps[0].extension(), ".DMP");
  EXPECT_EQ(fs::status(dumps[0]).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  std::ifstream core(dumps[0], std::ios::binary);
  char magic[4] = {};
  core.read(magic, 4);
  EXPECT_EQ(std::string(magic, 4), "\x7f" "ELF");
  const std::string notice = "Application - TarvenGateway64.exe  Crashed | DumpPath: ./CrashDumps/" +
                             name + ". ";
  EXPECT_NE(gateway.Stderr().find(notice), std::string::npos) << gateway.Stderr();
}
#endif

}  // namespace
