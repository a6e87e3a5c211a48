/*
 * Plays the main frame's part around a modal dialog and builds the site the dialog runs in.
 * RunCommand blocks in the dialog's modal loop while a queued callback acts on the dialog, and
 * event() handles the closing messages that end its life. The two share commandRunning_ and the
 * moderator's state words, so the order in which they run shows in handledAfterCommand.
 */
#include "tests/ui/DialogTestSupport.h"

#include <QApplication>
#include <QTimer>

#include "core/CFIXDialogManager.h"
#include "core/GatewayState.h"

StatusWord MainFrameStandIn::RunCommand(DialogKind kind,
                                        std::function<void(QDialog&)> whileRunning) {
  SetState(kind, WINDOW_STATE_OPENING);
  // Queued before the Show call, which does not return until the dialog closes; the zero delay
  // lets the callback run once the modal loop turns.
  QTimer::singleShot(0, [whileRunning] {
    QDialog* dialog = ActiveDialog();
    if (dialog != nullptr) whileRunning(*dialog);
  });
  commandRunning_ = true;
  const StatusWord shown = kind == DialogKind::ConnectionHistory
                               ? moderator_.ShowConnectionHistoryDlg(this)
                               : moderator_.ShowThrottlingConfigurationDlg(this);
  commandRunning_ = false;
  if (shown == STATUS_FAILED) return shown;
  // A closing message handled inside the modal loop would have its closed state overwritten here,
  // so the message has to arrive after the command returns.
  SetState(kind, WINDOW_STATE_OPEN);
  return STATUS_OK;
}

std::uint32_t MainFrameStandIn::State(DialogKind kind) const {
  return kind == DialogKind::ConnectionHistory ? moderator_.GetConnectionHistoryDlgState()
                                               : moderator_.GetThrottlingDlgState();
}

void MainFrameStandIn::SetState(DialogKind kind, std::uint32_t state) {
  if (kind == DialogKind::ConnectionHistory) {
    moderator_.SetConnectionHistoryDlgState(state);
  } else {
    moderator_.SetThrottlingDlgState(state);
  }
}

bool MainFrameStandIn::event(QEvent* event) {
  if (event->type() != CPostedMessageEvent::EventType()) return QObject::event(event);
  const std::uint32_t message = static_cast<CPostedMessageEvent*>(event)->Message().message;
  handled.push_back(message);
  handledAfterCommand.push_back(!commandRunning_);
  if (message == WM_DESTROY_CONNECTION_HISTORY_LOG &&
      moderator_.DestroyConnectionHistoryDialog() != STATUS_FAILED) {
    SetState(DialogKind::ConnectionHistory, WINDOW_STATE_CLOSED);
  }
  if (message == WM_DESTROY_THROTTLING_CONFIGURATION_DLG &&
      moderator_.DestroyThrottlingConfigurationDlg() != STATUS_FAILED) {
    SetState(DialogKind::Throttling, WINDOW_STATE_CLOSED);
  }
  return true;
}

DialogSite::DialogSite() {
  EngineSimulator::Reset();
  moderator->GetDialogManager()->SetDialogWindows(&windows);
}

DialogSite::~DialogSite() {
  // The windows object is destroyed before the moderator, so the dialog manager must let go of it
  // first. Pending messages are then served while the frame and moderator still exist.
  if (moderator->GetDialogManager() != nullptr) {
    moderator->GetDialogManager()->SetDialogWindows(nullptr);
  }
  ServePending();
  EngineSimulator::Reset();
}

// Without a dealer key the first five characters of the id serve: "DEALER07" gives "DEALE", and
// "DLR01" stays whole.
void DialogSite::ReportDealerEvent(const std::string& groupId, const std::string& dealerId,
                                   std::uint32_t status, std::uint32_t time,
                                   const std::string& address, const std::string& dealerKey) {
  ::DealerEvent event{.dealerId = dealerId,
                      .groupId = groupId,
                      .dealerKey = dealerKey.empty() ? dealerId.substr(0, 5) : dealerKey,
                      .status = status,
                      .address = address,
                      .time = time};
  auto message = std::make_unique<InfoMessage>(EngineSimulator::MakeInfoMessage(event));
  moderator->ProcessPostedInformation(std::move(message), sizeof(InfoMessage), 0);
}

QDialog* ActiveDialog() { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); }
