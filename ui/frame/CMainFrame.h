// CMainFrame: the gateway's main window, a QMainWindow around the MDI area of the
// status view and the log windows. It carries the main menu and F5/F6, decides in
// one function which commands are enabled and what the two broadcast items read,
// runs the commands, handles the messages posted to it (dealer events, link states,
// the engine's stop, the closing of log windows and dialogs, the outside request to
// stop and close), refreshes the panes of the information bar every second and
// composes the window title. It holds no gateway state: every state word is the
// moderator's, read through m_pcFIXModerator. Interface thread only.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/OperatorInterface.h"
#include "foundation/StatusWord.h"
#include "ui/CPostedMessageEvent.h"
#include "ui/dialogs/CFIXDialogManagerWindows.h"
#include "ui/dialogs/COperatorRequestDialogs.h"
#include "ui/frame/MainFrameCommands.h"
#include "ui/statusbar/CFIXStatusBarWindows.h"

class CFIXModerator;
class CQtMessageBoxPrompter;
class CStatusLineHub;
class QAction;
class QMdiArea;
class QMenu;

// Set by the command line "auto": the first idle refresh of the port pane starts
// the gateway and clears it.
extern int g_bAutoStart;

// The release tags of the window title: without and with the engine's version.
inline constexpr const char* kTitleReleaseTag = "L1";
inline constexpr const char* kTitleReleaseTagWithVersion = "L1-E";

// Copies at most 32 characters of `source` into `buffer`, adding no terminator;
// STATUS_FAILED for a null buffer (or a null source).
StatusWord CopyServerIPAddress(const char* source, char* buffer);

// What the frame reaches besides the moderator and the view manager. Each may be
// null: without a prompter no question is asked (Stop is answered No) and no box
// is shown, without a hub the status lines are dropped. Both outlive the frame.
struct CMainFrameServices {
  CQtMessageBoxPrompter* prompter = nullptr;
  CStatusLineHub* statusLines = nullptr;
};

class CMainFrame : public QMainWindow {
 public:
  explicit CMainFrame(CMainFrameServices services = {});
  ~CMainFrame() override;
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  QMdiArea* MdiArea() const { return m_pcMdiArea; }
  // The two status bars on this window, for the moderator's status bar manager.
  CFIXStatusBarWindows& StatusBars() { return m_cStatusBars; }
  // This window's queue for its own dialogs. What may outlive the window (the
  // moderator, the view manager) posts through a CQtPostedMessageSink of its own.
  CPostedMessageSink& PostedMessages() { return m_cPostedMessages; }
  // Hands the frame's dialog windows to the moderator's dialog manager; call once
  // the moderator exists (the constructor does when it exists already).
  void BindModerator();
  // The one-second refresh (REFRESH_TIMER_ID).
  void StartRefreshTimer();

  // The menu's action of a command id, null for an unknown id.
  QAction* Action(std::uint32_t id) const;
  // The action of a command's key (F5, F6), null for a command without one.
  QAction* KeyAction(std::uint32_t id) const;
  QMenu* Popup(MainMenuPopup popup) const;

  // Runs a command as the menu and the keys do: its enabling rule is checked again
  // first, so a command that is not enabled now does nothing.
  void ExecuteCommand(std::uint32_t id);
  // Every action's enabled state and text from the moderator's words; run when a
  // menu opens, on every tick, after every command and every posted message.
  void UpdateCommandStates();
  // The pane texts of the information bar (and, once, the automatic start).
  void UpdateInformationPanes();
  // The timer's handling for a timer id.
  void OnTimer(std::uint32_t timerId);
  // The handling of one posted message; the record is freed on every path.
  std::intptr_t HandlePostedMessage(PostedMessage& message);

  // Empty: keep the stored version; any other text is stored trimmed. Always STATUS_OK.
  StatusWord SetApplicationTitle(const std::string& version);
  // Code 0 greys the NonTransactional item for the rest of the run. Always STATUS_OK.
  StatusWord DisableNonTransactionalRecoveryMenu(short code);

 protected:
  bool event(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateActions();
  void BuildMenus();
  // Whether the command's rule allows it now (as UpdateCommandStates left the action).
  bool IsCommandEnabled(std::uint32_t id);
  // Makes F5 and F6 work while `window` (a modeless dialog of the frame) is active.
  void LetKeysReachFrame(QWidget* window);
  void RunCommand(std::uint32_t id);

  // Commands.
  void OnFixmainStartMenu();
  void OnFixmainStopMenu();
  void OnFixmainCloseMenu();
  void OnFixmainConnectionlogsMenu();
  void OnLogsSequencenumberlog();
  void OnConnectionHistoryLogMenu();
  void OnThrottlingByteConfigurationMenu();
  void OnModelessDialog(std::uint32_t id);
  void OnDisconnectClientMenu(std::int16_t mode);
  void OnTransactionalRecovery();
  void OnNonTransactionalRecovery();

  // Messages.
  void OnConnectionLogClosedMsg();
  void OnSequenceNumberLogClosedMsg();
  std::intptr_t OnConnectEventInfoMsg(PostedMessage& message);
  std::intptr_t OnLinkStateMsg(PostedMessage& message, int component);
  void OnFIXEngineStopMsg();
  void OnStopAndCloseMsg();
  void CloseOnceBoxesAreAnswered();
  void OnDestroyDialog(std::uint32_t message);

  // Steps 3 to 5 of Stop: the worker ended, the three components down, stopped.
  void TakeGatewayDown(CFIXModerator& moderator);
  // Whether the window may close now; the refusal box while running.
  bool MayClose();
  // Before the window goes while a start is in hand: the start ends first, and an
  // engine it started is stopped.
  void FinishStartInHand();
  void DisplayStatusLine(const std::string& text);
  void TileChildren();

  const CMainFrameServices m_stServices;
  QMdiArea* m_pcMdiArea = nullptr;  // owned by the window
  CFIXStatusBarWindows m_cStatusBars{this};
  CQtPostedMessageSink m_cPostedMessages{this};
  CFIXDialogManagerWindows m_cDialogWindows;
  COperatorRequestDialogs m_cOperatorDialogs;
  std::map<std::uint32_t, QAction*> m_mActions;  // owned by the window
  QList<QAction*> m_lKeyActions;                 // owned by the window
  std::array<QMenu*, MAIN_MENU_POPUP_COUNT> m_apPopups{};
  int m_iRefreshTimer = 0;  // Qt's id of the refresh timer, 0 before it starts
  std::string m_strEngineVersion;
  bool m_bNonTransactionalRecoveryDisabled = false;
  bool m_bClosing = false;
};
