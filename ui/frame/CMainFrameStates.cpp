// The main frame's enabling rules, the information bar's pane texts, the timer and
// the window title.
#include <QAction>
#include <QTimerEvent>
#include <cstring>
#include <optional>

#include "core/CFIXModerator.h"
#include "core/PaneTime.h"
#include "core/StatusBarWindows.h"
#include "foundation/BoundedText.h"
#include "ui/frame/CMainFrame.h"
#include "ui/frame/MainFrameLog.h"

namespace {

// The enabled state and the text of one action; a null text leaves the text.
struct CommandState {
  bool enabled = true;
  const char* text = nullptr;
};

// The text of a broadcast item from its link state: 0 and 1 name it, any other
// value (or a failed look-up) leaves it.
const char* LinkText(CFIXModerator& moderator, int component, const char* down, const char* up) {
  int state = -1;
  if (moderator.GetComponentImage(&component, &state) == STATUS_FAILED) return nullptr;
  if (state == 0) return down;
  if (state == 1) return up;
  return nullptr;
}

// Works out one command's state from the moderator's words as they stand now. Start needs the idle
// state and Stop the running one, so a gateway state that is neither greys both.
CommandState RuleOf(std::uint32_t id, CFIXModerator& moderator, bool nonTransactionalDisabled) {
  const bool running = moderator.GetGatewayState() == GATEWAY_STATE_RUNNING;
  switch (id) {
    case ID_FIXMAIN_START_MENU:
      return {moderator.GetGatewayState() == GATEWAY_STATE_IDLE};
    case ID_FIXMAIN_STOP_MENU:
      return {running};
    case ID_FIXMAIN_CONNECTIONLOGS_MENU:
      return {running && moderator.GetConnectionLogViewState() != WINDOW_STATE_OPEN};
    // Offered under their neighbours' rule: the windows they open are built.
    case ID_LOGS_SEQUENCENUMBERLOG:
      return {running && moderator.GetSequenceNumberLogViewState() != WINDOW_STATE_OPEN};
    case ID_CONNECTION_HISTORY_LOG_MENU:
      return {running && moderator.GetConnectionHistoryDlgState() != WINDOW_STATE_OPEN};
    case ID_THROTTLING_BYTE_CONFIGURATION_MENU:
      return {running && moderator.GetThrottlingDlgState() != WINDOW_STATE_OPEN};
    case ID_BROADCAST_CONNECT_DISCONNECT_MENU:
      // This return carries no text, so a broadcast item greyed here keeps the wording it last
      // had. The news item below gets its text from the link state even while it is disabled.
      if (moderator.GetApplicationConstants().BCastEnable == 0) return {false};
      return {true, LinkText(moderator, COMPONENT_BROADCAST, "Connect", "Disconnect")};
    case ID_NEWS_BROADCAST_CONNECT_DISCONNECT_MENU:
      return {moderator.GetNewsMISFlag() != 0,
              LinkText(moderator, COMPONENT_NEWS_BROADCAST, "NewsConnect", "NewsDisconnect")};
    case ID_NON_TRANSACTIONAL_RECOVERY:
      return {!nonTransactionalDisabled};
    // Close, Generate Log, Disconnect Client, Bcast Delay and transactional recovery have no rule
    // of their own and stay enabled in every gateway state.
    default:
      return {true};
  }
}

}  // namespace

void CMainFrame::UpdateCommandStates() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  for (const auto& [id, action] : m_mActions) {
    // The defaults stand when there is no moderator: the action is enabled and its text is left
    // alone. Only the NonTransactional item still follows the frame's own flag.
    CommandState state;
    if (moderator != nullptr) {
      state = RuleOf(id, *moderator, m_bNonTransactionalRecoveryDisabled);
    } else if (id == ID_NON_TRANSACTIONAL_RECOVERY) {
      state.enabled = !m_bNonTransactionalRecoveryDisabled;
    }
    action->setEnabled(state.enabled);
    if (state.text != nullptr) action->setText(QString::fromLatin1(state.text));
  }
}

StatusWord CMainFrame::DisableNonTransactionalRecoveryMenu(short code) {
  if (code == 0) {
    m_bNonTransactionalRecoveryDisabled = true;
    // Greys the item at once instead of at the next tick or menu opening. A code other than 0
    // changes nothing and does not enable the item again.
    UpdateCommandStates();
  }
  return STATUS_OK;
}

StatusWord CopyServerIPAddress(const char* source, char* buffer) {
  if (buffer == nullptr || source == nullptr) return STATUS_FAILED;
  // The buffer must hold 32 bytes. A nine-character source copies nine bytes and a longer one is
  // cut at 32, so the caller has to zero the buffer first to get a terminated text.
  std::memcpy(buffer, source, strnlen(source, 32));
  return STATUS_OK;
}

void CMainFrame::UpdateInformationPanes() {
  auto setPane = [this](int pane, const QString& text) {
    m_cStatusBars.SetPaneText(StatusBarKind::Information, pane, text.toStdString());
  };
  // The time pane shows the time with or without a moderator.
  if (const std::optional<LocalTime> now = LocalNow()) {
    setPane(5, QString::fromStdString(MonthDayYearTimeText(*now)));
  }
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return;
  setPane(0, QStringLiteral("Users Connected : %1").arg(moderator->GetConnectionCount(1)));
  std::string address;
  moderator->GetLocalIpAddressString(address);
  setPane(1, QStringLiteral("IP Address : %1").arg(QString::fromStdString(address)));

  std::uint16_t port = 0;
  std::uint16_t securePort = 0;
  moderator->GetClientPort(&port);
  moderator->GetClientSecurePort(&securePort);
  // A secure port of 0 drops that half of the text: 9000 with 0 reads "Port : 9000", and 9000 with
  // 9443 reads "Port : 9000 / Secure Port : 9443".
  const QString portText =
      securePort != 0 ? QStringLiteral("Port : %1 / Secure Port : %2").arg(port).arg(securePort)
                      : QStringLiteral("Port : %1").arg(port);
  if (g_bAutoStart == 1) {
    // Cleared before the start runs, so no later refresh, nor one made during the start, can begin
    // a second one. The direct call goes round ExecuteCommand, hence the state update after it.
    // The port text was composed earlier, so pane 2 shows the ports as read before the start until
    // the next refresh.
    g_bAutoStart = 0;
    OnFixmainStartMenu();
    UpdateCommandStates();
  }
  setPane(2, portText);

  const SocketInformation server = moderator->GetServerSocket();
  // One byte more than the 32 that can be copied, all zeroed, because CopyServerIPAddress writes
  // no terminator.
  char serverAddress[33] = {};
  CopyServerIPAddress(server.ipAddress, serverAddress);
  setPane(3, QStringLiteral("Server IP Address : %1").arg(QString::fromLatin1(serverAddress)));
  setPane(4, QStringLiteral("Server Port : %1").arg(server.port));
}

void CMainFrame::timerEvent(QTimerEvent* event) {
  // Qt hands out its timer ids at run time, so the stored one is translated to the fixed id
  // OnTimer knows. Other ids are passed on unchanged.
  OnTimer(event->timerId() == m_iRefreshTimer ? REFRESH_TIMER_ID
                                              : static_cast<std::uint32_t>(event->timerId()));
}

void CMainFrame::OnTimer(std::uint32_t timerId) {
  if (timerId != REFRESH_TIMER_ID) {
    LogMainFrameFailure("OnTimer", -10000, SEVERITY_LOW, "Default case in switch.");
    return;
  }
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) {
    LogMainFrameFailure("OnTimer", -9950, SEVERITY_VERY_HIGH, "FIXModerator null.");
    return;
  }
  // A refresh that fails is logged and the tick goes on, so the panes and the command states are
  // still updated.
  if (moderator->RefreshTime() == STATUS_FAILED) {
    LogMainFrameFailure("OnTimer", -10000, SEVERITY_LOW, "RefreshTime failed.");
  }
  if (moderator->RefreshUsersConnected() == STATUS_FAILED) {
    LogMainFrameFailure("OnTimer", -10000, SEVERITY_LOW, "RefreshTime failed.");
  }
  UpdateInformationPanes();
  UpdateCommandStates();
}

// Composes the title anew on each call, so an empty version serves as a plain refresh. For example
// " 4.2 " is stored as "4.2" and shown as "Ver [4.2]" with the longer release tag.
StatusWord CMainFrame::SetApplicationTitle(const std::string& version) {
  // Any version given is stored trimmed, so one of blanks only clears it.
  if (!version.empty()) {
    m_strEngineVersion = QString::fromStdString(version).trimmed().toStdString();
  }
  // Without a moderator the title stays as it is, but the version is already stored and appears
  // with the next call that finds one.
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return STATUS_OK;
  // VXNAME may fill its array without a terminator, so strnlen stops at the array's size and the
  // local copy has one byte more.
  char name[sizeof(ApplicationConstants::VXNAME) + 1] = {};
  CopyBoundedText(name, std::string_view(moderator->GetApplicationConstants().VXNAME,
                                         strnlen(moderator->GetApplicationConstants().VXNAME,
                                                 sizeof(ApplicationConstants::VXNAME))));
  const QString product = QString::fromLatin1(name);
  if (m_strEngineVersion.empty()) {
    setWindowTitle(QStringLiteral("TarvenGateway [%1] [%2]")
                       .arg(product, QString::fromLatin1(kTitleReleaseTag)));
  } else {
    // Passing the texts to one arg call fills the places in a single pass, so a "%2" inside the
    // product name is not itself replaced.
    setWindowTitle(QStringLiteral("TarvenGateway [%1] Ver [%2] [%3]")
                       .arg(product, QString::fromStdString(m_strEngineVersion),
                            QString::fromLatin1(kTitleReleaseTagWithVersion)));
  }
  return STATUS_OK;
}
