// The messages posted to the main frame: dealer events and link states from the
// engine's threads, the engine's stop, the closing of the log windows and dialogs,
// and the outside request to stop and close.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <cstring>

#include "core/CFIXModerator.h"
#include "core/StatusBarWindows.h"
#include "engine/Pelgrane.h"
#include "ui/dialogs/CQtMessageBoxPrompter.h"
#include "ui/frame/CMainFrame.h"
#include "ui/frame/MainFrameLog.h"

namespace {
// The connection status of the event's UIConnectionStatus.
constexpr std::size_t kLinkStatusOffset = 74;
static_assert(kLinkStatusOffset + sizeof(std::uint32_t) <= sizeof(InfoMessage));

// Dismisses every modal dialog and box that is open, the topmost first.
void DismissModalWindows() {
  QWidget* last = nullptr;
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (modal == last) return;  // one that will not go is left, rather than looping
    last = modal;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  }
}

std::uint32_t LinkStatusOf(const InfoMessage& record) {
  std::uint32_t status = 0;
  std::memcpy(&status, reinterpret_cast<const unsigned char*>(&record) + kLinkStatusOffset,
              sizeof status);
  return status;
}
}  // namespace

bool CMainFrame::event(QEvent* event) {
  if (event->type() != CPostedMessageEvent::EventType()) return QMainWindow::event(event);
  HandlePostedMessage(static_cast<CPostedMessageEvent*>(event)->Message());
  return true;
}

std::intptr_t CMainFrame::HandlePostedMessage(PostedMessage& message) {
  std::intptr_t answer = 0;
  switch (message.message) {
    case WM_CONNECTION_LOG_CLOSED:
      OnConnectionLogClosedMsg();
      break;
    case WM_SEQUENCE_NUMBER_LOG_CLOSED:
      OnSequenceNumberLogClosedMsg();
      break;
    case WM_CONNECT_EVENT_INFO:
      answer = OnConnectEventInfoMsg(message);
      break;
    case WM_BCAST_CONNECT_INFO:
      answer = OnLinkStateMsg(message, COMPONENT_BROADCAST);
      break;
    case WM_NEWS_BCAST_CONNECT_INFO:
      answer = OnLinkStateMsg(message, COMPONENT_NEWS_BROADCAST);
      break;
    case WM_OMS_CONNECT_INFO:
      answer = OnLinkStateMsg(message, COMPONENT_RECOVERY);
      break;
    case WM_FIX_ENGINE_STOPPED:
      OnFIXEngineStopMsg();
      break;
    case WM_STOP_AND_CLOSE:
      OnStopAndCloseMsg();
      break;
    case WM_CLOSE:  // posted by the start when the machine is not the gateway's
      CloseOnceBoxesAreAnswered();
      break;
    case WM_DESTROY_CONNECTION_HISTORY_LOG:
    case WM_DESTROY_THROTTLING_CONFIGURATION_DLG:
      OnDestroyDialog(message.message);
      break;
    default:
      break;
  }
  // Whatever the handler left is freed here, not with the event.
  message.record.reset();
  message.block.clear();
  UpdateCommandStates();
  return answer;
}

void CMainFrame::OnConnectionLogClosedMsg() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return;
  moderator->SetConnectionLogViewState(WINDOW_STATE_CLOSED);
  moderator->RemoveLoggedOffDealers();
  TileChildren();
  SetApplicationTitle("");
}

void CMainFrame::OnSequenceNumberLogClosedMsg() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return;
  moderator->SetSequenceNumberLogViewState(WINDOW_STATE_CLOSED);
  SetApplicationTitle("");
  moderator->CleanSequenceNumberList();
  TileChildren();
}

std::intptr_t CMainFrame::OnConnectEventInfoMsg(PostedMessage& message) {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) {
    LogMainFrameFailure("OnConnectEventInfoMsg", -9950, SEVERITY_VERY_HIGH, "FIXModerator null.");
    message.record.reset();
    return -1;
  }
  if (moderator->ProcessPostedInformation(std::move(message.record),
                                          static_cast<std::uint32_t>(message.lParam),
                                          message.sessionMode) == STATUS_FAILED) {
    LogMainFrameFailure("OnConnectEventInfoMsg", -9950, SEVERITY_VERY_HIGH,
                        "ProcessPostedInformation failed.");
    return -1;
  }
  return 0;
}

std::intptr_t CMainFrame::OnLinkStateMsg(PostedMessage& message, int component) {
  const char* fn = component == COMPONENT_RECOVERY    ? "OnOMSConnectInfoMsg"
                   : component == COMPONENT_BROADCAST ? "OnBCastConnectInfoMsg"
                                                      : "OnNewsBCastConnectInfoMsg";
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) {
    LogMainFrameFailure(fn, -9950, SEVERITY_VERY_HIGH, "FIXModerator null.");
    message.record.reset();
    return -1;
  }
  if (message.record) {
    const int state = LinkStatusOf(*message.record) == 1 ? 1 : 0;
    moderator->SetComponentImage(&component, state);
  }
  message.record.reset();
  return 0;
}

void CMainFrame::OnFIXEngineStopMsg() {
  ::StopFIXEngine();
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator != nullptr) TakeGatewayDown(*moderator);
}

void CMainFrame::OnStopAndCloseMsg() {
  // A start in hand ends first, so the engine it may start is stopped below.
  FinishStartInHand();
  OnFIXEngineStopMsg();
  // A modal dialog runs a loop of its own, which would keep the program up after the
  // window closed.
  DismissModalWindows();
  OnFixmainCloseMenu();
}

// The start posts its box before the close: the operator answers the box, then the
// window closes. Closed under an open box, the window would be gone while the box
// kept the program running, deaf to a later stop-and-close. The box's wake may come
// after the close, so the boxes posted so far are shown first.
void CMainFrame::CloseOnceBoxesAreAnswered() {
  if (m_stServices.prompter != nullptr) m_stServices.prompter->ShowPendingBoxes();
  if (QApplication::activeModalWidget() == nullptr) {
    close();
    return;
  }
  QTimer::singleShot(100, this, [this] { CloseOnceBoxesAreAnswered(); });
}

void CMainFrame::OnDestroyDialog(std::uint32_t message) {
  const bool history = message == WM_DESTROY_CONNECTION_HISTORY_LOG;
  const char* fn = history ? "OnDestroyConnectionHistoryLog" : "OnDestroyThrottlingConfigurationDlg";
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) {
    LogMainFrameFailure(fn, -9950, SEVERITY_LOW, "FIXModerator null.");
    return;
  }
  if (history) {
    if (moderator->DestroyConnectionHistoryDialog() == STATUS_FAILED) {
      LogMainFrameFailure(fn, -10000, SEVERITY_HIGH, "DestroyEventUIDDialog failed.");
      return;
    }
    moderator->SetConnectionHistoryDlgState(WINDOW_STATE_CLOSED);
    return;
  }
  if (moderator->DestroyThrottlingConfigurationDlg() == STATUS_FAILED) {
    LogMainFrameFailure(fn, -10000, SEVERITY_HIGH, "DestroyThrottlingConfigurationDlg failed.");
    return;
  }
  moderator->SetThrottlingDlgState(WINDOW_STATE_CLOSED);
}
