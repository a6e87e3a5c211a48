#include "core/CStatusLineHub.h"

#include <cstdio>
#include <mutex>

#include "core/AgentLink.h"
#include "foundation/CUtilityManager.h"
#include "foundation/ErrorReport.h"
#include "platform/Clock.h"

namespace {
constexpr const char* kClassName = "CFIXGatewayApp";
constexpr const char* kFunctionName = "DisplayStatusStringInListView";
}  // namespace

CStatusLineHub::CStatusLineHub(CStatusViewSink* view, AgentLink* agentLink)
    : m_pcView(view), m_pcAgentLink(agentLink) {}

StatusWord CStatusLineHub::DisplayStatusStringInListView(const std::string& text, int logFlag,
                                                         int statusType) {
  ErrorReport report(kClassName, kFunctionName);
  CUtilityManager* frontEnd = m_pcUtilityManager.load();
  if (frontEnd == nullptr) return STATUS_FAILED;
  if (m_pcView == nullptr) {
    report.Report(-9950, SEVERITY_HIGH, "Status view pointer null.");
    return STATUS_FAILED;
  }
  // One line at a time: the view, the agent and the log see the same order.
  std::lock_guard lock(m_csLines);
  const StatusWord status = m_pcView->DisplayStatusInformation(text, 0);
  // A failed agent send is the agent link's own line; the status line was shown.
  if ((statusType == 2 || statusType == 3) && m_pcAgentLink != nullptr) {
    m_pcAgentLink->SendStatusLine(text, statusType);
  }
  if (logFlag != 1) return status;

  const std::optional<LocalTime> local = LocalNow();
  char prefix[64] = {};
  std::snprintf(prefix, sizeof prefix, "%0*ld : %0*ld : %0*ld %s ", 2,
                local ? static_cast<long>(local->hour) : -1L, 2,
                local ? static_cast<long>(local->minute) : -1L, 2,
                local ? static_cast<long>(local->second) : -1L, "|");
  // The prefix holds at most 24 characters.
  const std::string line = std::string(prefix).substr(0, 24) + text;
  const std::int32_t length = static_cast<std::int32_t>(line.size());
  frontEnd->LogErrorString(line.c_str(), &length);
  if (status == STATUS_FAILED) {
    report.Report(-9950, SEVERITY_HIGH, "DisplayStatusInformation failed");
    return STATUS_FAILED;
  }
  return status;
}
