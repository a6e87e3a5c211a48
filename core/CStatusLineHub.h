// CStatusLineHub: the one way status lines reach the operator. Any thread hands a
// line in; under one lock, in arrival order, the hub passes it to the status view
// (which only queues it for the interface thread, so no caller waits for that
// thread), sends lines of types 2 and 3 to the monitoring agent when a link is
// installed, and with log flag 1 writes "HH : MM : SS | text" to the error log.
// The view and the agent link are installed before any thread sends and outlive the hub.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/StatusWord.h"
#include "platform/CriticalSection.h"

class AgentLink;

// The status view's queue (the view manager's DisplayStatusInformation): it takes a
// copy of the line for the interface thread and returns without waiting for it.
class CStatusViewSink {
 public:
  virtual ~CStatusViewSink() = default;
  // time 0 stamps the line with the current time.
  virtual StatusWord DisplayStatusInformation(const std::string& text, std::uint32_t time) = 0;
};

class CStatusLineHub {
 public:
  CStatusLineHub(CStatusViewSink* view, AgentLink* agentLink);
  CStatusLineHub(const CStatusLineHub&) = delete;
  CStatusLineHub& operator=(const CStatusLineHub&) = delete;

  // One status line (CFIXGatewayApp::DisplayStatusStringInListView): the view's status,
  // or STATUS_FAILED without a logging front end or a view.
  StatusWord DisplayStatusStringInListView(const std::string& text, int logFlag, int statusType);

 private:
  CStatusViewSink* const m_pcView;
  AgentLink* const m_pcAgentLink;
  CCriticalSection m_csLines;
};
