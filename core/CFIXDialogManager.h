// CFIXDialogManager: opens the connection-history and throttling dialogs on demand,
// runs each modally and deletes it, one dialog of a kind at a time. The moderator
// owns it; the dialogs themselves are the interface's, made through CDialogWindows,
// which the interface hands in once it has its main window. Interface thread only.
#pragma once

#include <memory>
#include <string>

#include "foundation/StatusWord.h"

// One dialog as the manager drives it.
class CManagedDialog {
 public:
  virtual ~CManagedDialog() = default;
  // Initialises the dialog and runs it modally; returns once the operator closed it.
  virtual void RunModal() = 0;
  // Shows afresh what the dialog reads; STATUS_FAILED when it cannot.
  virtual StatusWord Refresh() = 0;
};

// The interface's side of the manager: it makes the dialogs and shows its boxes.
class CDialogWindows {
 public:
  virtual ~CDialogWindows() = default;
  // A new dialog, not yet shown; null when it cannot be created.
  virtual std::unique_ptr<CManagedDialog> CreateConnectionHistoryDlg() = 0;
  virtual std::unique_ptr<CManagedDialog> CreateUserwiseThrottlingConfigurationDlg() = 0;
  // An OK box over the main window; never waited for.
  virtual void ShowMessageBox(const std::string& text) = 0;
};

class CFIXDialogManager {
 public:
  CFIXDialogManager();
  // Deletes each dialog still present.
  virtual ~CFIXDialogManager();
  CFIXDialogManager(const CFIXDialogManager&) = delete;
  CFIXDialogManager& operator=(const CFIXDialogManager&) = delete;

  // The interface's windows; null (the default) makes every Show fail as a dialog
  // that cannot be created. They outlive the manager or are taken away first.
  void SetDialogWindows(CDialogWindows* windows) { m_pcWindows = windows; }

  // frame: the main frame, only tested for null. Runs the dialog modally and
  // deletes it; STATUS_OK at once when that dialog is running already.
  StatusWord ShowConnectionHistoryDlg(const void* frame);
  StatusWord ShowUserwiseThrottlingConfigurationDlg(const void* frame);
  // Delete the dialog when one is left; always STATUS_OK.
  StatusWord DestroyConnectionHistoryDlg();
  StatusWord DestroyUserwiseThrottlingConfigurationDlg();
  // The offered refreshes of a running dialog; STATUS_FAILED when none runs.
  StatusWord RefreshConnectionHistoryDlg();
  StatusWord RefreshUserwiseThrottlingConfigurationDlg();

  bool HasConnectionHistoryDlg() const { return m_pcConnectionHistoryDlg != nullptr; }
  bool HasUserwiseThrottlingConfigurationDlg() const {
    return m_pcUserwiseThrottlingConfigurationDlg != nullptr;
  }

 private:
  using DialogFactory = std::unique_ptr<CManagedDialog> (CDialogWindows::*)();

  StatusWord InitializeDataMember();
  StatusWord CleanUp();
  StatusWord ShowDialog(std::unique_ptr<CManagedDialog>& dialog, DialogFactory create,
                        const void* frame, const char* functionName);
  static StatusWord RefreshDialog(CManagedDialog* dialog);

  std::unique_ptr<CManagedDialog> m_pcConnectionHistoryDlg;
  std::unique_ptr<CManagedDialog> m_pcUserwiseThrottlingConfigurationDlg;
  CDialogWindows* m_pcWindows = nullptr;
};
