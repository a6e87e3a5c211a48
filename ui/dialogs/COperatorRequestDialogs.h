// COperatorRequestDialogs: the main window's operator request dialogs. The two
// reconnect dialogs and the log dialog are modeless: each is made the first time it
// is asked for, with the main window as parent, and afterwards only shown again, so
// it keeps what the operator left in it; they live as long as the main window. The
// disconnect dialog is made anew for each run and run modally. Interface thread only.
#pragma once

#include <QPointer>
#include <cstdint>

#include "ui/dialogs/CBcastServerReconnectDlg.h"
#include "ui/dialogs/CLogGeneratorInfo.h"

class CMessageBoxPrompter;
class QWidget;

class COperatorRequestDialogs {
 public:
  // mainWindow: the dialogs' parent, which owns them (not null); prompter: for the log
  // dialog's boxes (may be null). Both outlive this object.
  COperatorRequestDialogs(QWidget* mainWindow, CMessageBoxPrompter* prompter);

  // Each makes its dialog the first time, then shows it; the dialog shown.
  CBcastServerReconnectDlg* ShowBroadcastReconnectDlg();
  CBcastServerReconnectDlg* ShowNewsBroadcastReconnectDlg();
  CLogGeneratorInfo* ShowLogGenerateDlg();
  // Runs a fresh disconnect dialog in `mode` (1 disconnect a client, 2 broadcast
  // delay) until it ends; how it ended is not used.
  void RunDisconnectClient(std::int16_t mode);

 private:
  QWidget* const m_pcMainWindow;
  CMessageBoxPrompter* const m_pcPrompter;
  QPointer<CBcastServerReconnectDlg> m_pcBroadcastDlg;
  QPointer<CBcastServerReconnectDlg> m_pcNewsBroadcastDlg;
  QPointer<CLogGeneratorInfo> m_pcLogGenerateDlg;
};
