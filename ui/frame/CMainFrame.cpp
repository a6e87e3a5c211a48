/*
 * Runs the main window: it builds menus and shortcut keys from one item table and turns each
 * choice into a request to the moderator, the view manager or the operator dialogs. Menu and key
 * both enter ExecuteCommand, which checks the command's current state before RunCommand picks the
 * handler. Handlers load the shared moderator pointer afresh on each call, as it may be null.
 * Stopping the gateway and closing the window during a start meet in TakeGatewayDown, while
 * MayClose decides whether the window may go at all.
 */
#include "ui/frame/CMainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <mutex>

#include "core/CFIXDialogManager.h"
#include "core/CFIXModerator.h"
#include "core/CStatusLineHub.h"
#include "core/StatusBarWindows.h"
#include "engine/DealerRecords.h"
#include "engine/Pelgrane.h"
#include "foundation/CThreadSafePtrList.h"
#include "ui/dialogs/CQtMessageBoxPrompter.h"
#include "ui/frame/MainFrameLog.h"
#include "ui/views/CFIXMultiDocViewManager.h"
#include "ui/views/CFIXSequenceNumberLogView.h"

int g_bAutoStart = 0;

namespace {
constexpr std::int32_t kStatusTypeNone = -1;
}  // namespace

CMainFrame::CMainFrame(CMainFrameServices services)
    : m_stServices(services),
      m_cDialogWindows(&m_cPostedMessages, services.prompter),
      m_cOperatorDialogs(this, services.prompter) {
  m_pcMdiArea = new QMdiArea(this);  // owned by the window
  setCentralWidget(m_pcMdiArea);
  // Must precede BuildMenus, which looks each item's action up with at() and would throw on a
  // missing one.
  CreateActions();
  BuildMenus();
  BindModerator();
  UpdateCommandStates();
  // Sized as the screen, so that the panes' first texts never grow the window: a resize
  // that reached the window manager after showMaximized would take the window out of
  // its maximised state.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) resize(screen->availableSize());
  // The bars refresh their panes when the loop first goes idle, and with every tick.
  QTimer::singleShot(0, this, [this] { UpdateInformationPanes(); });
}

// Withdraws the pointer BindModerator handed out. m_cDialogWindows is a member and dies after this
// body, so the dialog manager would otherwise be left pointing at a destroyed object.
CMainFrame::~CMainFrame() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator != nullptr && moderator->GetDialogManager() != nullptr) {
    moderator->GetDialogManager()->SetDialogWindows(nullptr);
  }
}

// Without a moderator or its dialog manager this does nothing, so the binding happens only in a
// call made once both exist.
void CMainFrame::BindModerator() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator != nullptr && moderator->GetDialogManager() != nullptr) {
    moderator->GetDialogManager()->SetDialogWindows(&m_cDialogWindows);
  }
}

void CMainFrame::StartRefreshTimer() {
  // Zero means no timer is running, so repeated calls do not start a second one.
  if (m_iRefreshTimer == 0) m_iRefreshTimer = startTimer(1000);
}

void CMainFrame::CreateActions() {
  for (const MainMenuItem& item : MainMenuItems()) {
    auto* action = new QAction(QString::fromLatin1(item.text), this);  // owned by the window
    action->setData(item.id);
    // The lambdas capture this copy by value, as they run long after the loop's item reference is
    // gone.
    const std::uint32_t id = item.id;
    connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    m_mActions.emplace(item.id, action);
    if (item.shortcut == nullptr) continue;
    // The key has an action of its own that is never disabled: a disabled action
    // would swallow the key by the state the menu last showed, where the key must
    // follow the rule at the moment it is pressed. The menu shows the key from its text.
    auto* key = new QAction(this);  // owned by the window
    // KeyAction finds the key again by this id.
    key->setData(item.id);
    key->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
    key->setShortcutContext(Qt::WindowShortcut);
    connect(key, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    addAction(key);  // the keys work with the menu closed
    m_lKeyActions.push_back(key);
  }
}

// Popups are created in enumeration order, so the enumerator serves as index into m_apPopups; the
// second loop needs all of them in place. Within a popup the items follow the table's order.
void CMainFrame::BuildMenus() {
  for (int popup = 0; popup < MAIN_MENU_POPUP_COUNT; ++popup) {
    QMenu* menu = menuBar()->addMenu(
        QString::fromLatin1(MainMenuPopupTitle(static_cast<MainMenuPopup>(popup))));
    // Command states can change while the menu is closed, so they are brought up to date just
    // before it shows.
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
    m_apPopups[static_cast<std::size_t>(popup)] = menu;
  }
  for (const MainMenuItem& item : MainMenuItems()) {
    m_apPopups[static_cast<std::size_t>(item.popup)]->addAction(m_mActions.at(item.id));
  }
}

QAction* CMainFrame::Action(std::uint32_t id) const {
  const auto found = m_mActions.find(id);
  return found == m_mActions.end() ? nullptr : found->second;
}

// Gives null for a command without a shortcut as well as for an unknown id.
QAction* CMainFrame::KeyAction(std::uint32_t id) const {
  for (QAction* key : m_lKeyActions) {
    if (key->data().toUInt() == id) return key;
  }
  return nullptr;
}

// Shares the same key actions rather than copies, so a key pressed in that window still ends in
// ExecuteCommand. Passing a window twice does not double the keys, since Qt lists an action once
// per widget.
void CMainFrame::LetKeysReachFrame(QWidget* window) {
  // A window's own actions with the window context fire while that window is active.
  if (window != nullptr) window->addActions(m_lKeyActions);
}

QMenu* CMainFrame::Popup(MainMenuPopup popup) const {
  return m_apPopups[static_cast<std::size_t>(popup)];
}

// Refreshes before it answers, so the result reflects the present state and not what the menu last
// showed. An unknown id counts as disabled.
bool CMainFrame::IsCommandEnabled(std::uint32_t id) {
  UpdateCommandStates();
  QAction* action = Action(id);
  return action != nullptr && action->isEnabled();
}

void CMainFrame::ExecuteCommand(std::uint32_t id) {
  // The menu may have shown an older state: a second F5 finds the gateway starting.
  if (!IsCommandEnabled(id)) return;
  RunCommand(id);
  // The handler may have started or stopped something, so the states are worked out again.
  UpdateCommandStates();
}

// Expects the enabled check to have been made by ExecuteCommand. Three commands share
// OnModelessDialog, which tells them apart by id, and two share OnDisconnectClientMenu, told apart
// by mode. An id without a case does nothing.
void CMainFrame::RunCommand(std::uint32_t id) {
  switch (id) {
    case ID_FIXMAIN_START_MENU:
      return OnFixmainStartMenu();
    case ID_FIXMAIN_STOP_MENU:
      return OnFixmainStopMenu();
    case ID_FIXMAIN_CLOSE_MENU:
      return OnFixmainCloseMenu();
    case ID_FIXMAIN_CONNECTIONLOGS_MENU:
      return OnFixmainConnectionlogsMenu();
    case ID_LOGS_SEQUENCENUMBERLOG:
      return OnLogsSequencenumberlog();
    case ID_CONNECTION_HISTORY_LOG_MENU:
      return OnConnectionHistoryLogMenu();
    case ID_THROTTLING_BYTE_CONFIGURATION_MENU:
      return OnThrottlingByteConfigurationMenu();
    case ID_BROADCAST_CONNECT_DISCONNECT_MENU:
    case ID_NEWS_BROADCAST_CONNECT_DISCONNECT_MENU:
    case ID_LOG_GENERATE_INFO_MENU:
      return OnModelessDialog(id);
    case ID_DISCONNECT_CLIENT_MENU:
      return OnDisconnectClientMenu(1);
    case ID_BCAST_DELAY_MENU:
      return OnDisconnectClientMenu(2);
    case ID_TRANSACTIONAL_RECOVERY:
      return OnTransactionalRecovery();
    case ID_NON_TRANSACTIONAL_RECOVERY:
      return OnNonTransactionalRecovery();
    default:
      return;
  }
}

void CMainFrame::OnFixmainStartMenu() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) {
    LogMainFrameFailure("OnFixmainStartMenu", -9950, SEVERITY_LOW, "FIXModerator null.");
    return;
  }
  if (moderator->OnStartFIXGateway() == STATUS_FAILED) {
    LogMainFrameFailure("OnFixmainStartMenu", -10000, SEVERITY_LOW, "OnStartFIXGateway failed.");
  }
}

void CMainFrame::OnFixmainStopMenu() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return;
  // Without a prompter nobody can confirm, so the answer counts as No and the gateway keeps
  // running.
  const bool yes = m_stServices.prompter != nullptr &&
                   m_stServices.prompter->AskYesNo("Do you want to stop TARVEN Gateway?",
                                                   "ULMA-TARVEN Gateway");
  if (!yes) return;
  DisplayStatusLine("Please wait while the TARVEN Gateway exits...");
  moderator->StopFIXEngine();  // whatever the engine answers, the gateway goes down
  TakeGatewayDown(*moderator);
  DisplayStatusLine("TARVEN Gateway stopped succesfully...");
}

// Shared by the stop command and by a close that caught a start in progress. The order matters:
// the worker is finished first, then the component images are reset, and the stopped state is set
// last, so that this method does not announce a stop while the worker is still busy.
void CMainFrame::TakeGatewayDown(CFIXModerator& moderator) {
  // The interface thread serves posted messages while the worker finishes.
  moderator.ResetAncillaryDrainerFramework();
  for (int component : {COMPONENT_RECOVERY, COMPONENT_BROADCAST, COMPONENT_NEWS_BROADCAST}) {
    // Takes the component number by address; the address is that of the loop's own copy, which
    // lasts for one pass only.
    moderator.SetComponentImage(&component, 0);
  }
  moderator.SetGatewayState(GATEWAY_STATE_STOPPED);
}

void CMainFrame::DisplayStatusLine(const std::string& text) {
  if (m_stServices.statusLines != nullptr) {
    m_stServices.statusLines->DisplayStatusStringInListView(text, 1, kStatusTypeNone);
  }
}

void CMainFrame::OnFixmainCloseMenu() {
  // Asking here first means a refusal shows its message once, since close() and the second check
  // in closeEvent are then not reached.
  if (MayClose()) close();
}

// Refuses while the gateway runs, and also when there is no moderator to ask. A gateway that is
// still starting does not block the close; closeEvent leaves that case to FinishStartInHand.
bool CMainFrame::MayClose() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return false;
  if (moderator->GetGatewayState() == GATEWAY_STATE_RUNNING) {
    if (m_stServices.prompter != nullptr) {
      m_stServices.prompter->PostMessageBox("Stop ULMA-TARVEN Server before exiting. ",
                                            MessageBoxIcon::Information);
    }
    // Refused even without a prompter; only the message is then missing.
    return false;
  }
  return true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // The decision has already been taken, so a further close event is accepted without asking or
  // cleaning up again.
  if (m_bClosing) {
    event->accept();
    return;
  }
  if (!MayClose()) {
    event->ignore();
    return;
  }
  // Set before FinishStartInHand, which can serve posted messages while it waits: a close event
  // arriving then takes the early exit above instead of starting the clean-up a second time.
  m_bClosing = true;
  FinishStartInHand();
  event->accept();
}

void CMainFrame::FinishStartInHand() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr || moderator->GetGatewayState() != GATEWAY_STATE_STARTING) return;
  // The start in hand runs to its end here, not while the moderator is deleted.
  moderator->ResetAncillaryDrainerFramework();
  // The wait is over and the state tells how the start ended. If the gateway came up after all,
  // the engine is stopped and the gateway taken down; in any other state there is no running
  // engine to stop.
  if (moderator->GetGatewayState() == GATEWAY_STATE_RUNNING) {
    ::StopFIXEngine();
    TakeGatewayDown(*moderator);
  }
}

void CMainFrame::TileChildren() {
  if (m_pcMdiArea == nullptr) return;
  // Horizontally: one above the other, each the area's full width.
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* window : m_pcMdiArea->subWindowList()) {
    // Hidden and minimised windows take no share of the height.
    if (window->isVisible() && !window->isMinimized()) windows.push_back(window);
  }
  // Also keeps the division below from dividing by zero.
  if (windows.isEmpty()) return;
  const QRect area = m_pcMdiArea->viewport()->rect();
  // Three windows in an area 605 high get 605 / 3 = 201 each, at 0, 201 and 402, and the last 2
  // pixels stay free. The minimum of 1 covers an area lower than the number of windows.
  const int height = std::max(1, area.height() / static_cast<int>(windows.size()));
  for (int index = 0; index < windows.size(); ++index) {
    // Leaves a maximised state first; restoring after setGeometry could bring the old size back.
    windows[index]->showNormal();
    windows[index]->setGeometry(0, index * height, area.width(), height);
  }
}

// Moves the view state from opening to open around the work. The dealer table is fetched before
// the window is opened, so a missing table opens no empty log. Open is set only after the view has
// been filled; CConnectionLogFrame later sets closed.
void CMainFrame::OnFixmainConnectionlogsMenu() {
  const char* const fn = "OnFixmainConnectionlogsMenu";
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) {
    LogMainFrameFailure(fn, -9950, SEVERITY_LOW, "FIXModerator null.");
    return;
  }
  TileChildren();
  moderator->SetConnectionLogViewState(WINDOW_STATE_OPENING);
  CThreadSafeHash* dealers = moderator->GetDealerwiseConnectionStatus();
  if (dealers == nullptr) {
    LogMainFrameFailure(fn, -10000, SEVERITY_LOW, "GetDealerwiseConnectionStatus failed.");
    return;
  }
  CFIXMultiDocViewManager* views = m_pcFIXMultiDocViewManager;
  if (views == nullptr || views->OpenConnectionLogView() == STATUS_FAILED) {
    LogMainFrameFailure(fn, -10000, SEVERITY_LOW, "OpenConnectionLogView failed.");
    return;
  }
  if (views->RefreshConnectionLogView(dealers) == STATUS_FAILED) {
    LogMainFrameFailure(fn, -10000, SEVERITY_LOW, "RefreshConnectionLogView failed");
    return;
  }
  moderator->SetConnectionLogViewState(WINDOW_STATE_OPEN);
  SetApplicationTitle("");
}

void CMainFrame::OnLogsSequencenumberlog() {
  const char* const fn = "OnLogsSequencenumberlog";
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) {
    LogMainFrameFailure(fn, -9950, SEVERITY_LOW, "FIXModerator null.");
    return;
  }
  TileChildren();
  CFIXMultiDocViewManager* views = m_pcFIXMultiDocViewManager;
  CFIXSequenceNumberLogView* view = views != nullptr ? views->GetSequenceNumberLogView() : nullptr;
  if (view == nullptr) {
    LogMainFrameFailure(fn, -10000, SEVERITY_VERY_HIGH, "GetSequenceNumberLogView failed.");
    return;
  }
  CThreadSafePtrList* list = nullptr;
  // The list comes back through the reference parameter, so both the status and the pointer are
  // checked.
  if (moderator->GetDealerwiseSequenceNumbers(list) == STATUS_FAILED || list == nullptr) {
    LogMainFrameFailure(fn, -10000, SEVERITY_LOW, "GetDealerwiseConnectionStatus failed.");
    return;
  }
  {
    // The engine writes its records under the list's own lock.
    std::lock_guard lock(*list);
    POSITION position = list->GetHeadPosition();
    if (position == nullptr) LogMainFrameFailure(fn, -10000, SEVERITY_LOW, "No dealer in list");
    while (position != nullptr) {
      // GetNext returns the record at the position and moves the position on; it becomes null
      // after the last record, which ends the loop.
      const auto* dealer = static_cast<const DealerSequenceNumberInfo*>(list->GetNext(position));
      if (dealer == nullptr) {
        LogMainFrameFailure(fn, -10000, SEVERITY_LOW, "Dealer is NULL");
        // Ends the walk but not the method: rows already updated stay, and the view still counts
        // as open. An empty list likewise only leaves a log entry.
        break;
      }
      if (view->UpdateSequenceNumberLogView(dealer) == STATUS_FAILED) {
        LogMainFrameFailure(fn, -10000, SEVERITY_LOW, "UpdateConnectionLogView failed");
        break;
      }
    }
  }
  moderator->SetSequenceNumberLogViewState(WINDOW_STATE_OPEN);
}

void CMainFrame::OnConnectionHistoryLogMenu() {
  const char* const fn = "OnConnectionHistoryLogMenu";
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) {
    LogMainFrameFailure(fn, -9950, SEVERITY_LOW, "FIXModerator null.");
    return;
  }
  // Opening is set before the dialog is asked for and open only after it was shown, so the two
  // states tell a request from a success.
  moderator->SetConnectionHistoryDlgState(WINDOW_STATE_OPENING);
  if (moderator->ShowConnectionHistoryDlg(this) == STATUS_FAILED) {
    LogMainFrameFailure(fn, -9950, SEVERITY_LOW, "ShowConnectionHistoryDlg failed.");
    return;
  }
  moderator->SetConnectionHistoryDlgState(WINDOW_STATE_OPEN);
  SetApplicationTitle("");
}

void CMainFrame::OnThrottlingByteConfigurationMenu() {
  const char* const fn = "OnThrottlingByteConfigurationMenu";
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) {
    LogMainFrameFailure(fn, -9950, SEVERITY_LOW, "FIXModerator null.");
    return;
  }
  moderator->SetThrottlingDlgState(WINDOW_STATE_OPENING);
  // The frame passes itself along, and a failure is logged and returns before the open state and
  // the title are touched.
  if (moderator->ShowThrottlingConfigurationDlg(this) == STATUS_FAILED) {
    LogMainFrameFailure(fn, -9950, SEVERITY_LOW, "ShowThrottlingConfigurationDlg failed.");
    return;
  }
  moderator->SetThrottlingDlgState(WINDOW_STATE_OPEN);
  SetApplicationTitle("");
}

void CMainFrame::OnModelessDialog(std::uint32_t id) {
  // The moderator is only a precondition here; the dialogs come from m_cOperatorDialogs. The id
  // picks the handler name for the log entry, with the news broadcast as the remaining case.
  if (m_pcFIXModerator.load() == nullptr) {
    const char* fn = id == ID_BROADCAST_CONNECT_DISCONNECT_MENU ? "OnBroadcastConnectDisconnectMenu"
                     : id == ID_LOG_GENERATE_INFO_MENU         ? "OnLogGenerateInfoMenu"
                                                               : "OnNewsBroadcastConnectDisconnectMenu";
    LogMainFrameFailure(fn, -9950, SEVERITY_LOW, "FIXModerator null.");
    return;
  }
  // Stays null when no dialog results, which LetKeysReachFrame accepts.
  QWidget* shown = nullptr;
  if (id == ID_BROADCAST_CONNECT_DISCONNECT_MENU) {
    shown = m_cOperatorDialogs.ShowBroadcastReconnectDlg();
  }
  if (id == ID_NEWS_BROADCAST_CONNECT_DISCONNECT_MENU) {
    shown = m_cOperatorDialogs.ShowNewsBroadcastReconnectDlg();
  }
  if (id == ID_LOG_GENERATE_INFO_MENU) shown = m_cOperatorDialogs.ShowLogGenerateDlg();
  // F5 and F6 reach the frame from its modeless dialogs, never from a modal one.
  LetKeysReachFrame(shown);
}

// RunCommand passes 1 for ID_DISCONNECT_CLIENT_MENU and 2 for ID_BCAST_DELAY_MENU; one dialog
// routine serves both.
void CMainFrame::OnDisconnectClientMenu(std::int16_t mode) {
  m_cOperatorDialogs.RunDisconnectClient(mode);
}

void CMainFrame::OnTransactionalRecovery() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) {
    LogMainFrameFailure("OnTransactionalRecovery", -9950, SEVERITY_LOW, "FIXModerator null.");
    return;
  }
  // Only an outright failure to start is handled here, and it goes to the log without a message to
  // the operator.
  if (moderator->OnStartTransRecovery() == STATUS_FAILED) {
    LogMainFrameFailure("OnTransactionalRecovery", -10000, SEVERITY_LOW,
                        "OnStartTransRecovery failed.");
  }
}

// Mirrors the transactional command but calls the moderator's other start routine, so the two
// recoveries are started and logged separately.
void CMainFrame::OnNonTransactionalRecovery() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) {
    LogMainFrameFailure("OnNonTransactionalRecovery", -9950, SEVERITY_LOW, "FIXModerator null.");
    return;
  }
  if (moderator->OnStartNonTransRecovery() == STATUS_FAILED) {
    LogMainFrameFailure("OnNonTransactionalRecovery", -10000, SEVERITY_LOW,
                        "OnStartNonTransRecovery failed.");
  }
}
