// The moderator's pass-throughs to the dialog manager.
#include "core/CFIXDialogManager.h"
#include "core/CFIXModerator.h"
#include "foundation/ErrorReport.h"

namespace {

constexpr const char* kClassName = "CFIXModerator";

}  // namespace

StatusWord CFIXModerator::ShowConnectionHistoryDlg(const void* frame) {
  ErrorReport report(kClassName, "ShowConnectionHistoryDlg");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (frame == nullptr) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "Mainframe null.");
    return STATUS_FAILED;
  }
  if (!m_pcDialogManager) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "DialogManager null.");
    return STATUS_FAILED;
  }
  if (m_pcDialogManager->ShowConnectionHistoryDlg(frame) == STATUS_FAILED) {
    report.Report(-10000, SEVERITY_VERY_HIGH, "ShowEventUIDlg failed.");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

StatusWord CFIXModerator::DestroyConnectionHistoryDialog() {
  ErrorReport report(kClassName, "DestroyConnectionHistoryDialog");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (!m_pcDialogManager) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "DialogManager null.");
    return STATUS_FAILED;
  }
  if (m_pcDialogManager->DestroyConnectionHistoryDlg() == STATUS_FAILED) {
    report.Report(-10000, SEVERITY_VERY_HIGH, "DestroyEventUIDDialog failed.");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

StatusWord CFIXModerator::ShowThrottlingConfigurationDlg(const void* frame) {
  ErrorReport report(kClassName, "ShowThrottlingConfigurationDlg");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (frame == nullptr) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "Mainframe null.");
    return STATUS_FAILED;
  }
  if (!m_pcDialogManager) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "DialogManager null.");
    return STATUS_FAILED;
  }
  if (m_pcDialogManager->ShowUserwiseThrottlingConfigurationDlg(frame) == STATUS_FAILED) {
    report.Report(-10000, SEVERITY_VERY_HIGH, "ShowUserwiseThrottlingConfigurationDlg failed.");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

StatusWord CFIXModerator::DestroyThrottlingConfigurationDlg() {
  ErrorReport report(kClassName, "DestroyThrottlingConfigurationDlg");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (!m_pcDialogManager) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "DialogManager null.");
    return STATUS_FAILED;
  }
  if (m_pcDialogManager->DestroyUserwiseThrottlingConfigurationDlg() == STATUS_FAILED) {
    report.Report(-10000, SEVERITY_VERY_HIGH, "DestroyThrottlingConfigurationDlg failed.");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

StatusWord CFIXModerator::RefreshConnectionHistoryDlg() {
  if (!m_pcDialogManager) return STATUS_FAILED;
  return m_pcDialogManager->RefreshConnectionHistoryDlg();
}
