// CFIXDialogManagerWindows: the Qt side of the dialog manager. It makes the
// connection-history and throttling dialogs, parentless so that the application's
// main window owns them, and shows the manager's boxes through the prompter. The
// dialogs post their closing messages to the main window's queue once they are gone.
// Interface thread only.
#pragma once

#include <cstdint>

#include "core/CFIXDialogManager.h"

class CPostedMessageSink;
class CQtMessageBoxPrompter;

// Posted to the main window when a dialog is gone, wParam and lParam 0.
inline constexpr std::uint32_t WM_DESTROY_CONNECTION_HISTORY_LOG = 0x7E9;
inline constexpr std::uint32_t WM_DESTROY_THROTTLING_CONFIGURATION_DLG = 0x7EA;

class CFIXDialogManagerWindows : public CDialogWindows {
 public:
  // mainWindow: the main window's queue; prompter: boxes and questions. Either may be
  // null (the message or box is then dropped, a question answered No); both outlive
  // this object and the dialogs it makes.
  CFIXDialogManagerWindows(CPostedMessageSink* mainWindow, CQtMessageBoxPrompter* prompter);

  std::unique_ptr<CManagedDialog> CreateConnectionHistoryDlg() override;
  std::unique_ptr<CManagedDialog> CreateUserwiseThrottlingConfigurationDlg() override;
  void ShowMessageBox(const std::string& text) override;

 private:
  CPostedMessageSink* const m_pcMainWindow;
  CQtMessageBoxPrompter* const m_pcPrompter;
};
