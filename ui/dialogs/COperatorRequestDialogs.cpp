/*
 * Keeps one guarded pointer per modeless dialog and creates a dialog when that pointer is null,
 * then sends new and existing ones alike through ShowAgain. The disconnect dialog bypasses this
 * and lives on the stack for one run.
 */
#include "ui/dialogs/COperatorRequestDialogs.h"

#include "ui/dialogs/CDisconnectClient.h"

namespace {

// showNormal() also restores a minimized dialog; raise() and activateWindow() then bring forward
// one that was already open behind others.
template <class Dialog>
Dialog* ShowAgain(Dialog* dialog) {
  dialog->showNormal();
  dialog->raise();
  dialog->activateWindow();
  return dialog;
}

}  // namespace

COperatorRequestDialogs::COperatorRequestDialogs(QWidget* mainWindow, CMessageBoxPrompter* prompter)
    : m_pcMainWindow(mainWindow), m_pcPrompter(prompter) {}

CBcastServerReconnectDlg* COperatorRequestDialogs::ShowBroadcastReconnectDlg() {
  // The main window owns the dialog.
  if (m_pcBroadcastDlg.isNull()) m_pcBroadcastDlg = new CBcastServerReconnectDlg(m_pcMainWindow);
  return ShowAgain(m_pcBroadcastDlg.data());
}

CBcastServerReconnectDlg* COperatorRequestDialogs::ShowNewsBroadcastReconnectDlg() {
  // QPointer becomes null when its dialog is deleted, so this covers both never made and already
  // gone.
  if (m_pcNewsBroadcastDlg.isNull()) {
    m_pcNewsBroadcastDlg = new CBcastServerReconnectDlg(m_pcMainWindow, 1);
  }
  return ShowAgain(m_pcNewsBroadcastDlg.data());
}

CLogGeneratorInfo* COperatorRequestDialogs::ShowLogGenerateDlg() {
  if (m_pcLogGenerateDlg.isNull()) {
    m_pcLogGenerateDlg = new CLogGeneratorInfo(m_pcMainWindow, m_pcPrompter);
  }
  return ShowAgain(m_pcLogGenerateDlg.data());
}

void COperatorRequestDialogs::RunDisconnectClient(std::int16_t mode) {
  CDisconnectClient dialog;
  dialog.m_nMode = mode;
  dialog.exec();
}
