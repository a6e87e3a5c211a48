// The moderator's pass-throughs to the status bar manager.
#include "core/CFIXModerator.h"
#include "core/CFIXStatusBarManager.h"
#include "foundation/ErrorReport.h"

namespace {

constexpr const char* kClassName = "CFIXModerator";

}  // namespace

// Without a front end this fails before anything is reported. A failed creation is reported here
// again with the manager's own reports, one for each level the failure passes through.
StatusWord CFIXModerator::CreateStatusBarFramework() {
  ErrorReport report(kClassName, "CreateStatusBarFramework");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (!m_pcStatusBarManager) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "StatusBarManager null .");
    return STATUS_FAILED;
  }
  if (m_pcStatusBarManager->CreateNInitializeXchangeStatusBar() == STATUS_FAILED) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "CreateNInitializeXchangeStatusBar Failed.");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

// Adds no report of its own: the manager already reports an unknown component or a failed setter,
// so only a null manager fails silently here.
StatusWord CFIXModerator::SetComponentImage(int* component, int state) {
  if (!m_pcStatusBarManager) return STATUS_FAILED;
  return m_pcStatusBarManager->SetComponentImage(component, state);
}

StatusWord CFIXModerator::GetComponentImage(int* component, int* state) {
  if (!m_pcStatusBarManager) return STATUS_FAILED;
  return m_pcStatusBarManager->GetComponentImage(component, state);
}

StatusWord CFIXModerator::RefreshTime() {
  ErrorReport report(kClassName, "RefreshTime");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (!m_pcStatusBarManager) {
    report.Report(-10000, SEVERITY_VERY_HIGH, "StatusBarManager null");
    return STATUS_FAILED;
  }
  if (m_pcStatusBarManager->UpdateTimePane() == STATUS_FAILED) {
    report.Report(-10000, SEVERITY_VERY_HIGH, "RefreshTime failed");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

// STATUS_OK does not prove that the pane changed, because the manager also returns it while the
// bars have not been created. Only a missing manager or the manager's own answer makes this fail.
StatusWord CFIXModerator::RefreshUsersConnected() {
  if (!m_pcStatusBarManager) return STATUS_FAILED;
  return m_pcStatusBarManager->UpdateUsersConnectedPane();
}
