// AgentLink: the application object's side of the monitoring-agent link: it
// creates the wrapper, builds and sends the initialise and connect requests at
// start-up, and turns status lines of types 2 and 3 into the agent's JSON status
// text. The application object owns one for the whole run and hands it the
// agent-link registry values before start-up.
//
// Threads: the start-up steps (ConnectAtStartUp and the three steps it runs) run on
// the interface thread before any other thread sends. SendToHost and
// SendStatusLine may then be called from any thread, one status line at a time
// under the status hub's lock. The callback handlers run on the library's thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "config/AgentLinkSettings.h"
#include "core/CTCPConnectWrapper.h"
#include "foundation/StatusWord.h"

class AgentLink {
 public:
  // The size of the buffer FormatHostStatusMessage fills, and the longest text.
  static constexpr std::size_t kStatusBufferSize = 1025;
  static constexpr std::size_t kStatusTextLimit = 1024;

  explicit AgentLink(AgentLinkSettings settings = {});
  AgentLink(const AgentLink&) = delete;
  AgentLink& operator=(const AgentLink&) = delete;

  // Replaces the registry values; only before start-up.
  void SetSettings(AgentLinkSettings settings) { settings_ = std::move(settings); }
  const AgentLinkSettings& Settings() const { return settings_; }

  // The start-up step: with ConnectToHost 1, initialise, register the callbacks and
  // connect, stopping at the first step that does not answer 1; logs the failed
  // step or "Connected to ULMA Agent.". Any other ConnectToHost does nothing.
  void ConnectAtStartUp();

  // Creates the wrapper (once) and sends the initialise request: the answer, 1 on
  // success; STATUS_FAILED without a wrapper.
  std::int16_t InitializeHost();
  // The wrapper's callback registration; STATUS_FAILED without a wrapper.
  std::int16_t SetHostCallbacks();
  // Builds and sends the connect request from HostIP and HostPort; STATUS_FAILED
  // without a wrapper.
  std::int16_t ConnectToHost();
  // Sends one text; STATUS_FAILED without a wrapper, a buffer or a length.
  std::int16_t SendToHost(char* data, std::uint16_t length);

  // Builds the agent's status text for a status line into `buffer`, which holds
  // kStatusBufferSize bytes: at most kStatusTextLimit characters and a zero, always
  // valid JSON (a long line is cut inside its status value). 0 for a null buffer,
  // else 1.
  static std::int16_t FormatHostStatusMessage(char* buffer, std::string_view statusText,
                                              std::string_view currentState);

  // The status hub's agent step for one line: types 2 and 3 are built (current
  // state "1" and "2") and sent, and the answer is the send's (or, when nothing
  // could be built, the builder's) as a status word; any other type sends nothing
  // and answers STATUS_OK. With a wrapper, the first failed send of an outage is
  // logged ("Send to Host Failed."), also when no send ever went out; the next one
  // only after a send has gone out again. Without a wrapper nothing is logged.
  StatusWord SendStatusLine(std::string_view text, int statusType);

  // The library's notices; the gateway does nothing with them.
  static std::int16_t OnHostConnMsg(char* data, std::int16_t length);
  static std::int16_t OnHostRecvMsg(char* data, std::int16_t length);
  static std::int16_t OnHostErrorMsg(char* data, std::int16_t length);

  // The agent's text for six known status lines (compared without regard to case):
  // STATUS_OK and `out` set, else STATUS_FAILED and `out` untouched.
  static StatusWord GetHostStateText(std::string* out, std::string_view statusText);

  // The wrapper, once InitializeHost has created it; null before.
  CTCPConnectWrapper* Wrapper() const { return m_pcTCPConnectWrapper.get(); }

 private:
  AgentLinkSettings settings_;
  // Created at start-up, kept for the rest of the run.
  std::unique_ptr<CTCPConnectWrapper> m_pcTCPConnectWrapper;
  // Set while sends fail, so an outage is logged once.
  std::atomic<bool> sendFailing_{false};
};
