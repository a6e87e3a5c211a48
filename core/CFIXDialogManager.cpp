/*
 * Both Show calls go through ShowDialog, which gets the slot to fill and a pointer to the
 * CDialogWindows method that makes the dialog. The slot stays filled for as long as RunModal runs,
 * and the Refresh calls find the running dialog there. Closing the dialog empties the slot again,
 * so the next Show builds a new one.
 */
#include "core/CFIXDialogManager.h"

#include "foundation/ErrorReport.h"

namespace {

constexpr const char* kClassName = "CFIXDialogManager";

}  // namespace

CFIXDialogManager::CFIXDialogManager() {
  if (InitializeDataMember() == STATUS_FAILED && ErrorReport::HasFrontEnd()) {
    ErrorReport report(kClassName, "CFIXDialogManager");
    report.Report(-10000, SEVERITY_LOW, "InitializeDataMember failed.");
  }
}

CFIXDialogManager::~CFIXDialogManager() {
  if (CleanUp() == STATUS_FAILED && ErrorReport::HasFrontEnd()) {
    ErrorReport report(kClassName, "~CFIXDialogManager");
    report.Report(-10000, SEVERITY_HIGH, "CleanUp failed.");
  }
}

StatusWord CFIXDialogManager::InitializeDataMember() {
  m_pcConnectionHistoryDlg.reset();
  m_pcUserwiseThrottlingConfigurationDlg.reset();
  return STATUS_OK;
}

StatusWord CFIXDialogManager::CleanUp() {
  m_pcConnectionHistoryDlg.reset();
  m_pcUserwiseThrottlingConfigurationDlg.reset();
  return STATUS_OK;
}

StatusWord CFIXDialogManager::ShowDialog(std::unique_ptr<CManagedDialog>& dialog,
                                         DialogFactory create, const void* frame,
                                         const char* functionName) {
  ErrorReport report(kClassName, functionName);
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (frame == nullptr) {
    report.Report(-9950, SEVERITY_VERY_HIGH, "MainFrame null .");
    return STATUS_FAILED;
  }
  // A filled slot means that an earlier ShowDialog is still inside RunModal, so creating another
  // dialog would delete the running one. The frame test comes first: a null frame fails even then.
  if (dialog) return STATUS_OK;
  // Without windows the slot stays empty and takes the same failure path as a factory that
  // returned null, only without the box.
  if (m_pcWindows != nullptr) dialog = (m_pcWindows->*create)();
  if (!dialog) {
    if (m_pcWindows != nullptr) m_pcWindows->ShowMessageBox("Create Dialog failed...");
    return STATUS_FAILED;
  }
  dialog->RunModal();
  // This has to follow RunModal, since it deletes the dialog; a slot left filled would make later
  // Show calls return at the test above.
  dialog.reset();
  return STATUS_OK;
}

StatusWord CFIXDialogManager::ShowConnectionHistoryDlg(const void* frame) {
  return ShowDialog(m_pcConnectionHistoryDlg, &CDialogWindows::CreateConnectionHistoryDlg, frame,
                    "ShowConnectionHistoryDlg");
}

StatusWord CFIXDialogManager::ShowUserwiseThrottlingConfigurationDlg(const void* frame) {
  return ShowDialog(m_pcUserwiseThrottlingConfigurationDlg,
                    &CDialogWindows::CreateUserwiseThrottlingConfigurationDlg, frame,
                    "ShowUserwiseThrottlingConfigurationDlg");
}

StatusWord CFIXDialogManager::DestroyConnectionHistoryDlg() {
  m_pcConnectionHistoryDlg.reset();
  return STATUS_OK;
}

StatusWord CFIXDialogManager::DestroyUserwiseThrottlingConfigurationDlg() {
  m_pcUserwiseThrottlingConfigurationDlg.reset();
  return STATUS_OK;
}

StatusWord CFIXDialogManager::RefreshDialog(CManagedDialog* dialog) {
  // An empty slot is the ordinary case of no open dialog, so it is answered without a log line.
  if (dialog == nullptr) return STATUS_FAILED;
  dialog->Refresh();
  return STATUS_OK;
}

StatusWord CFIXDialogManager::RefreshConnectionHistoryDlg() {
  return RefreshDialog(m_pcConnectionHistoryDlg.get());
}

StatusWord CFIXDialogManager::RefreshUserwiseThrottlingConfigurationDlg() {
  return RefreshDialog(m_pcUserwiseThrottlingConfigurationDlg.get());
}
