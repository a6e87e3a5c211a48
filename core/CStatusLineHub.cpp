#include "core/CStatusLineHub.h"

#include <mutex>

#include "core/AgentLink.h"
#include "foundation/CUtilityManager.h"
#include "foundation/ErrorReport.h"
#include "foundation/LogTime.h"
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

  const std::string line = FormatTimeField(LocalNow()) + " | " + text;
  const std::int32_t length = static_cast<std::int32_t>(line.size());
  frontEnd->LogErrorString(line.c_str(), &length);
  if (status == STATUS_FAILED) {
    report.Report(-9950, SEVERITY_HIGH, "DisplayStatusInformation failed");
    return STATUS_FAILED;
  }
  return status;
}
