// The moderator's pass-throughs to the dialog manager.
#include "core/CFIXDialogManager.h"
#include "core/CFIXModerator.h"
#include "foundation/ErrorReport.h"

namespace {

// Opens, closes and refreshes two operator dialogs through the dialog manager. Four of the five
// methods hand a small lambda to one shared helper, which runs the checks, makes the call and logs
// its failure; the refresh goes to the manager directly. The frame pointer is only compared with
// null here and otherwise passed along as it came.
constexpr const char* kClassName = "CFIXModerator";

// The steps every pass-through shares: the front end, the main frame where the
// dialog needs one, the manager, then the call, whose failure has its own text.
template <class Call>
StatusWord PassToDialogManager(const char* function, bool needsFrame, const void* frame,
                               CFIXDialogManager* manager, Call call, const char* failureText) {
  ErrorReport report(kClassName, function);
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (needsFrame && frame == nullptr) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "Mainframe null.");
    return STATUS_FAILED;
  }
  // The callers pass `m_pcDialogManager.get()`, which is null while no manager is owned, so this
  // test has to come before `*manager` below.
  if (manager == nullptr) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "DialogManager null.");
    return STATUS_FAILED;
  }
  // Any answer other than STATUS_FAILED reaches the caller as STATUS_OK.
  if (call(*manager) == STATUS_FAILED) {
    report.Report(-10000, SEVERITY_VERY_HIGH, failureText);
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

}  // namespace

StatusWord CFIXModerator::ShowConnectionHistoryDlg(const void* frame) {
  return PassToDialogManager(
      "ShowConnectionHistoryDlg", true, frame, m_pcDialogManager.get(),
      [frame](CFIXDialogManager& manager) { return manager.ShowConnectionHistoryDlg(frame); },
      "ShowEventUIDlg failed.");
}

StatusWord CFIXModerator::DestroyConnectionHistoryDialog() {
  // Closing needs no parent window: `false` switches the frame test off, so the null beside it is
  // not reported.
  return PassToDialogManager(
      "DestroyConnectionHistoryDialog", false, nullptr, m_pcDialogManager.get(),
      [](CFIXDialogManager& manager) { return manager.DestroyConnectionHistoryDlg(); },
      "DestroyEventUIDDialog failed.");
}

StatusWord CFIXModerator::ShowThrottlingConfigurationDlg(const void* frame) {
  return PassToDialogManager(
      "ShowThrottlingConfigurationDlg", true, frame, m_pcDialogManager.get(),
      [frame](CFIXDialogManager& manager) {
        return manager.ShowUserwiseThrottlingConfigurationDlg(frame);
      },
      "ShowUserwiseThrottlingConfigurationDlg failed.");
}

StatusWord CFIXModerator::DestroyThrottlingConfigurationDlg() {
  return PassToDialogManager(
      "DestroyThrottlingConfigurationDlg", false, nullptr, m_pcDialogManager.get(),
      [](CFIXDialogManager& manager) {
        return manager.DestroyUserwiseThrottlingConfigurationDlg();
      },
      "DestroyThrottlingConfigurationDlg failed.");
}

// Goes round the helper: no front-end test, no log line, and the manager's own answer comes back
// unchanged.
StatusWord CFIXModerator::RefreshConnectionHistoryDlg() {
  if (!m_pcDialogManager) return STATUS_FAILED;
  return m_pcDialogManager->RefreshConnectionHistoryDlg();
}
