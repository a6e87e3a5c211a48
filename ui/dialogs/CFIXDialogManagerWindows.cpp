/*
 * Builds the two managed dialogs for the dialog manager, handing each the main window's message
 * sink, and passes plain text boxes to the prompter.
 */
#include "ui/dialogs/CFIXDialogManagerWindows.h"

#include <new>

#include "ui/dialogs/CConnectionHistoryDlg.h"
#include "ui/dialogs/CQtMessageBoxPrompter.h"
#include "ui/dialogs/CUserwiseThrottlingConfiguration.h"

CFIXDialogManagerWindows::CFIXDialogManagerWindows(CPostedMessageSink* mainWindow,
                                                   CQtMessageBoxPrompter* prompter)
    : m_pcMainWindow(mainWindow), m_pcPrompter(prompter) {}

std::unique_ptr<CManagedDialog> CFIXDialogManagerWindows::CreateConnectionHistoryDlg() {
  // Running out of memory is reported as a null pointer, which the caller must test for; any other
  // exception passes through.
  try {
    return std::make_unique<CConnectionHistoryDlg>(m_pcMainWindow);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::unique_ptr<CManagedDialog>
CFIXDialogManagerWindows::CreateUserwiseThrottlingConfigurationDlg() {
  try {
    return std::make_unique<CUserwiseThrottlingConfiguration>(m_pcMainWindow, m_pcPrompter);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void CFIXDialogManagerWindows::ShowMessageBox(const std::string& text) {
  if (m_pcPrompter != nullptr) m_pcPrompter->PostMessageBox(text, MessageBoxIcon::None);
}
