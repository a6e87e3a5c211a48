// The main frame over a real moderator and the stand-in engine: the enabling rules,
// the keys, Stop, Close, the messages posted from the engine's threads, the
// automatic start, the outside request to stop and close, and the title.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <csignal>
#include <string>
#include <vector>

#include "core/CAncillaryDrainer.h"
#include "core/StatusBarWindows.h"
#include "engine/EngineSimulator.h"
#include "tests/ui/frame/MainFrameTestSite.h"
#include "ui/dialogs/CBcastServerReconnectDlg.h"
#include "ui/dialogs/CDisconnectClient.h"
#include "ui/dialogs/CLogGeneratorInfo.h"
#include "ui/frame/CStopAndCloseSignal.h"
#include "ui/statusbar/CFIXStatusBar.h"
#include "ui/statusbar/CFIXStatusBarPane.h"

namespace {

// The tests compare these lines whole with what the frame asked, showed or wrote, so each
// character counts, including the blank at the end of the refusal and the wording of the last stop
// line.
constexpr const char* kStopQuestion = "Do you want to stop TARVEN Gateway?";
constexpr const char* kRefusal = "Stop ULMA-TARVEN Server before exiting. ";
constexpr const char* kFirstStopLine = "Please wait while the TARVEN Gateway exits...";
constexpr const char* kLastStopLine = "TARVEN Gateway stopped succesfully...";

// Each item's enabled state, '1' or '0', in menu order.
std::string EnabledStates(CMainFrame& frame) {
  // The string's positions follow MainMenuItems(), so a row of expected digits holds only while
  // that order does. The first two places are Start and Stop, which other tests cut out with
  // substr(0, 2).
  std::string states;
  for (const MainMenuItem& item : MainMenuItems()) {
    states += frame.Action(item.id)->isEnabled() ? '1' : '0';
  }
  return states;
}

std::string TextOf(CMainFrame& frame, std::uint32_t id) {
  return frame.Action(id)->text().toStdString();
}

// Matches a whole line, not a part of one, so a text with an extra blank or number in it does not
// count as found.
bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Compares against what Messages() makes of the log lines, so the expected text is the bare
// message.
bool Logged(const std::vector<std::string>& lines, const std::string& text) {
  return Contains(Messages(lines), text);
}

// The moderator takes the component by address. The by-value parameter serves as that storage,
// which lets callers pass a plain constant.
void SetComponent(CFIXModerator& moderator, int component, int state) {
  moderator.SetComponentImage(&component, state);
}

int ConnectedFlag(CFIXModerator& moderator, int component) {
  // Starting from -1 keeps an answer that was not filled in apart from both real values, 0 for
  // down and 1 for up.
  int state = -1;
  moderator.GetComponentImage(&component, &state);
  return state;
}

// A dealer event through the frame, as the engine's callback posts it.
void PostDealerEvent(CMainFrame& frame, std::uint32_t newsMISFlag) {
  // The dealer's names are fixed because the callers here need just the flag: the news item's
  // enabled state depends on it, and this event is how the tests bring it into the moderator.
  DealerEvent event;
  event.dealerId = "D1";
  event.groupId = "G1";
  event.dealerKey = "D1G1";
  event.newsMISFlag = newsMISFlag;
  PostedMessage message;
  message.message = WM_CONNECT_EVENT_INFO;
  // The message owns the record through the unique pointer, and lParam carries the record's size
  // beside it.
  message.record = std::make_unique<InfoMessage>(EngineSimulator::MakeInfoMessage(event));
  message.lParam = sizeof(InfoMessage);
  // Handled directly instead of through the frame's queue, so the flag is already set when this
  // returns and no event loop has to run first.
  frame.HandlePostedMessage(message);
}

// Shortcuts are matched against the active window, so a simulated F5 or F6 would go nowhere if the
// frame were merely visible. The ASSERT is why this returns void; when it fails it leaves this
// helper, not the calling test.
void ShowActive(CMainFrame& frame) {
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
}

// --- The enabling rules ----------------------------------------------------------

struct EnablingCase {
  const char* name;
  // False empties the shared moderator pointer just before the refresh. The other columns are
  // still applied first, but the frame can then no longer read them.
  bool moderator;
  std::uint32_t gateway;
  std::uint32_t connectionLog, sequenceLog, history, throttling;
  // When this is 0 the broadcast item is grey and keeps its first text "&Connect", whatever the
  // link's state. When it is 1 the text follows the link: "Connect" or "Disconnect", without the
  // ampersand.
  std::int16_t bcastEnable;
  // Governs whether the news item is enabled, not its text: the row with flag 0 and the news link
  // up expects a grey item that reads "NewsDisconnect".
  std::uint32_t newsMIS;
  int broadcastLink, newsLink;  // component states
  const char* enabled;          // Start Stop Close ConnLogs SeqLog History GenLog Throttling
                                // Disconnect Bcast Delay News Trans NonTrans
  const char* broadcastText;
  const char* newsText;
};

// One-letter names keep a case on two lines of the table. O alone greys a window's command while
// the gateway runs; N, G and C leave it on offer.
constexpr std::uint32_t N = WINDOW_STATE_NONE, O = WINDOW_STATE_OPEN, G = WINDOW_STATE_OPENING,
                        C = WINDOW_STATE_CLOSED;

// To read a row, match the digits to the order given in the struct. "idle" is 10100010101011:
// Start, Close, Generate Log, Disconnect, Delay and both recoveries are on, while Stop, the four
// window commands, Bcast and News are off. Starting and stopped differ from it in the first digit
// alone, so Start is offered in the idle state and not again after a stop.
const EnablingCase kEnablingCases[] = {
    {"idle", true, GATEWAY_STATE_IDLE, N, N, N, N, 0, 0, 0, 0, "10100010101011", "&Connect",
     "NewsConnect"},
    {"starting", true, GATEWAY_STATE_STARTING, N, N, N, N, 0, 0, 0, 0, "00100010101011",
     "&Connect", "NewsConnect"},
    {"stopped", true, GATEWAY_STATE_STOPPED, N, N, N, N, 0, 0, 0, 0, "00100010101011",
     "&Connect", "NewsConnect"},
    {"running, links named up", true, GATEWAY_STATE_RUNNING, N, N, N, N, 1, 1, 1, 1,
     "01111111111111", "Disconnect", "NewsDisconnect"},
    {"running, every window open", true, GATEWAY_STATE_RUNNING, O, O, O, O, 1, 0, 0, 1,
     "01100010111011", "Connect", "NewsDisconnect"},
    {"running, windows opening or closed", true, GATEWAY_STATE_RUNNING, G, C, G, C, 0, 1, 1, 0,
     "01111111101111", "&Connect", "NewsConnect"},
    {"running, only the connection log open", true, GATEWAY_STATE_RUNNING, O, N, C, G, 0, 0, 0,
     0, "01101111101011", "&Connect", "NewsConnect"},
    {"no moderator", false, GATEWAY_STATE_RUNNING, O, O, O, O, 0, 0, 0, 0, "11111111111111",
     "&Connect", "NewsConnect"},
};

TEST(MainFrame, EnablesEachCommandAndNamesTheBroadcastItemsFromTheModeratorsWords) {
  for (const EnablingCase& row : kEnablingCases) {
    SCOPED_TRACE(row.name);
    // A fresh site for each row keeps texts and states from leaking into the next one. This
    // matters for the broadcast text, which stays "&Connect" only as long as nothing has rewritten
    // it.
    MainFrameSite site;
    CFIXModerator& moderator = site.Moderator();
    site.SetBCastEnable(row.bcastEnable);
    PostDealerEvent(site.Frame(), row.newsMIS);
    // Confirms that the event reached the moderator before the news column is judged; otherwise a
    // lost event would look like a wrong enabling rule.
    ASSERT_EQ(moderator.GetNewsMISFlag(), row.newsMIS);
    SetComponent(moderator, COMPONENT_BROADCAST, row.broadcastLink);
    SetComponent(moderator, COMPONENT_NEWS_BROADCAST, row.newsLink);
    moderator.SetGatewayState(row.gateway);
    moderator.SetConnectionLogViewState(row.connectionLog);
    moderator.SetSequenceNumberLogViewState(row.sequenceLog);
    moderator.SetConnectionHistoryDlgState(row.history);
    moderator.SetThrottlingDlgState(row.throttling);
    // Emptied last, because the setters above work through the reference and the frame reads the
    // pointer. Without a moderator the refresh leaves the items as they were made: all enabled,
    // with their first texts.
    if (!row.moderator) m_pcFIXModerator.store(nullptr);

    site.Frame().UpdateCommandStates();
    EXPECT_EQ(EnabledStates(site.Frame()), row.enabled);
    EXPECT_EQ(TextOf(site.Frame(), ID_BROADCAST_CONNECT_DISCONNECT_MENU), row.broadcastText);
    EXPECT_EQ(TextOf(site.Frame(), ID_NEWS_BROADCAST_CONNECT_DISCONNECT_MENU), row.newsText);
    // Put back before the site goes out of scope, so that its teardown and the next row find the
    // pointer set.
    m_pcFIXModerator.store(&moderator);
  }
}

TEST(MainFrame, TheMenusHoldEveryItemWithItsTextAndTheKeys) {
  MainFrameSite site;
  CMainFrame& frame = site.Frame();
  EXPECT_EQ(TextOf(frame, ID_FIXMAIN_START_MENU), "&Start         \tF5");
  EXPECT_EQ(TextOf(frame, ID_FIXMAIN_STOP_MENU), "St&op          \tF6");
  // In a menu text the part after the tab is only displayed and binds no key. The working shortcut
  // is therefore checked separately, on the action that KeyAction returns.
  EXPECT_EQ(frame.KeyAction(ID_FIXMAIN_START_MENU)->shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_EQ(frame.KeyAction(ID_FIXMAIN_STOP_MENU)->shortcut(), QKeySequence(Qt::Key_F6));
  const std::vector<std::pair<MainMenuPopup, std::vector<std::string>>> menus = {
      {MainMenuPopup::Gateway, {"&Start         \tF5", "St&op          \tF6", "&Close"}},
      {MainMenuPopup::Logs,
       {"&Connection Logs", "&Sequence Number Log", "Connection &History", "Generate Log"}},
      {MainMenuPopup::Configuration, {"&Throttling Byte Count", "Disconnect Client"}},
      {MainMenuPopup::Broadcast, {"&Connect", "Bcast Delay", "NewsConnect"}},
      {MainMenuPopup::Recovery, {"Transactional ", "NonTransactional "}},
  };
  const std::vector<std::string> titles = {"&TARVEN Gateway", "&Logs", "&Configuration",
                                           "&Broadcast", "Recovery"};
  for (const auto& [popup, texts] : menus) {
    QMenu* menu = frame.Popup(popup);
    // The titles are picked by the enumerator's value and not by the loop's position, so the list
    // above must stay in the order of the MainMenuPopup values.
    EXPECT_EQ(menu->title().toStdString(), titles[static_cast<std::size_t>(popup)]);
    std::vector<std::string> shown;
    for (QAction* action : menu->actions()) shown.push_back(action->text().toStdString());
    EXPECT_EQ(shown, texts);
  }
  // Opening a menu applies the rules: the gateway started meanwhile.
  site.Moderator().SetGatewayState(GATEWAY_STATE_RUNNING);
  // Emitting the signal by hand runs what opening the menu would run, without a popup that has to
  // be dismissed. UpdateCommandStates is not called here, so the two changed items prove that the
  // menu's own handler applies the rules.
  emit frame.Popup(MainMenuPopup::Gateway)->aboutToShow();
  EXPECT_FALSE(frame.Action(ID_FIXMAIN_START_MENU)->isEnabled());
  EXPECT_TRUE(frame.Action(ID_FIXMAIN_STOP_MENU)->isEnabled());
}

// --- F5 and F6 -------------------------------------------------------------------

struct KeyCase {
  std::uint32_t gateway;
  Qt::Key key;
  bool started;  // the start was asked for
  bool asked;    // the stop question was asked
};

TEST(MainFrame, F5StartsOnlyWhenIdleAndF6AsksOnlyWhileRunning) {
  const KeyCase cases[] = {
      {GATEWAY_STATE_IDLE, Qt::Key_F5, true, false},
      {GATEWAY_STATE_STARTING, Qt::Key_F5, false, false},
      {GATEWAY_STATE_RUNNING, Qt::Key_F5, false, false},
      {GATEWAY_STATE_STOPPED, Qt::Key_F5, false, false},
      {GATEWAY_STATE_IDLE, Qt::Key_F6, false, false},
      {GATEWAY_STATE_STARTING, Qt::Key_F6, false, false},
      {GATEWAY_STATE_RUNNING, Qt::Key_F6, false, true},
      {GATEWAY_STATE_STOPPED, Qt::Key_F6, false, false},
  };
  for (const KeyCase& row : cases) {
    SCOPED_TRACE(testing::Message() << "state " << row.gateway << " key " << row.key);
    MainFrameSite site;
    CFIXModerator& moderator = site.Moderator();
    ShowActive(site.Frame());
    // Setting the state does not by itself refresh the frame's actions, hence the explicit update
    // before the key is pressed.
    moderator.SetGatewayState(row.gateway);
    site.Frame().UpdateCommandStates();
    QTest::keyClick(&site.Frame(), row.key);
    // The moderator sets the starting state itself when it queues the start.
    EXPECT_EQ(moderator.GetGatewayState(), row.started ? GATEWAY_STATE_STARTING : row.gateway);
    // No answer is prepared for the question, and an unanswered question counts as no. That is why
    // the F6 row in the running state still expects the gateway to be running afterwards.
    EXPECT_EQ(site.Boxes().asked.size(), row.asked ? 1U : 0U);
    const std::vector<std::string> lines = site.LogLines();
    // A key pressed in the wrong state has to be ignored quietly. An attempt that was made and
    // then refused would leave this line in the log.
    EXPECT_FALSE(Logged(lines, "OnStartFIXGateway failed."));
  }
}

TEST(MainFrame, ACommandChecksItsRuleWhenItRunsWhateverTheMenuLastShowed) {
  MainFrameSite site;
  CFIXModerator& moderator = site.Moderator();
  ShowActive(site.Frame());
  // F5 twice before the menu is refreshed: the second finds the gateway starting.
  QTest::keyClick(&site.Frame(), Qt::Key_F5);
  ASSERT_EQ(moderator.GetGatewayState(), GATEWAY_STATE_STARTING);
  // Forces the menu item out of date, so that the action's enabled flag cannot be what stops the
  // second F5. Only the check made when the command runs is left to do it.
  site.Frame().Action(ID_FIXMAIN_START_MENU)->setEnabled(true);
  QTest::keyClick(&site.Frame(), Qt::Key_F5);
  // F6 while idle, with the menu still showing a running gateway.
  moderator.SetGatewayState(GATEWAY_STATE_IDLE);
  site.Frame().Action(ID_FIXMAIN_STOP_MENU)->setEnabled(true);
  QTest::keyClick(&site.Frame(), Qt::Key_F6);
  EXPECT_TRUE(site.Boxes().asked.empty());
  // The second F5 finds the state at starting and would leave it there, so the state cannot show
  // whether a start was tried again. The log line can.
  EXPECT_FALSE(Logged(site.LogLines(), "OnStartFIXGateway failed."));
}

// The request worker sets running, and the recovery check idle, without the frame
// hearing of it: the key must follow the state at once, not at the next tick.
TEST(MainFrame, TheKeysFollowAStateSetOnAnotherThreadAtOnce) {
  struct Case {
    std::uint32_t before, after;
    Qt::Key key;
    bool started, asked;
  };
  const Case cases[] = {
      {GATEWAY_STATE_STARTING, GATEWAY_STATE_RUNNING, Qt::Key_F6, false, true},
      {GATEWAY_STATE_STARTING, GATEWAY_STATE_IDLE, Qt::Key_F5, true, false},
      {GATEWAY_STATE_RUNNING, GATEWAY_STATE_IDLE, Qt::Key_F5, true, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(testing::Message() << row.before << " to " << row.after << " key " << row.key);
    MainFrameSite site;
    CFIXModerator& moderator = site.Moderator();
    ShowActive(site.Frame());
    moderator.SetGatewayState(row.before);
    // Fixes the actions to the earlier state, so the following key press meets a frame whose items
    // are out of date.
    site.Frame().UpdateCommandStates();
    // The join makes sure the new state is written before the key is pressed, yet nothing tells
    // the frame about it. For starting to running, F6 must ask although the Stop item was last
    // refreshed as grey.
    std::thread([&] { moderator.SetGatewayState(row.after); }).join();
    QTest::keyClick(&site.Frame(), row.key);
    EXPECT_EQ(moderator.GetGatewayState(), row.started ? GATEWAY_STATE_STARTING : row.after);
    EXPECT_EQ(site.Boxes().asked.size(), row.asked ? 1U : 0U);
  }
}

// The frame's modeless dialogs pass F5 and F6 on to it; a modal dialog does not.
TEST(MainFrame, TheKeysReachTheFrameFromItsModelessDialogsOnly) {
  for (const std::uint32_t command : {ID_LOG_GENERATE_INFO_MENU,
                                      ID_BROADCAST_CONNECT_DISCONNECT_MENU,
                                      ID_NEWS_BROADCAST_CONNECT_DISCONNECT_MENU}) {
    SCOPED_TRACE(command);
    MainFrameSite site;
    CFIXModerator& moderator = site.Moderator();
    site.SetBCastEnable(1);
    PostDealerEvent(site.Frame(), 1);  // the news item needs the news flag
    ShowActive(site.Frame());
    // No refresh is needed before the command below, since a command checks the moderator's state
    // itself when it runs.
    moderator.SetGatewayState(GATEWAY_STATE_RUNNING);
    site.Frame().ExecuteCommand(command);
    QDialog* dialog = nullptr;
    // The frame can have dialogs as children that are not on the screen, so the one just opened is
    // picked out by being visible.
    for (QDialog* child : site.Frame().findChildren<QDialog*>()) {
      if (child->isVisible()) dialog = child;
    }
    ASSERT_NE(dialog, nullptr);
    // Activation arrives as an event from the window system, some time after the dialog is shown.
    // A key sent before that would be matched against the frame, and the test would pass without
    // touching the dialog.
    ASSERT_TRUE(ServeUntil([&] { return QApplication::activeWindow() == dialog; }));
    // The key goes to the control that would get it from a keyboard, which also shows that the
    // control does not swallow it. A dialog with no focused control receives the key itself.
    QWidget* focus = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;

    QTest::keyClick(focus, Qt::Key_F6);
    EXPECT_EQ(site.Boxes().asked, std::vector<std::string>{kStopQuestion});
    // The question above went unanswered, so the gateway is still running. F5 needs the idle
    // state, which is set here directly.
    moderator.SetGatewayState(GATEWAY_STATE_IDLE);
    QTest::keyClick(focus, Qt::Key_F5);
    EXPECT_EQ(moderator.GetGatewayState(), GATEWAY_STATE_STARTING);
  }
  MainFrameSite site;
  CFIXModerator& moderator = site.Moderator();
  ShowActive(site.Frame());
  moderator.SetGatewayState(GATEWAY_STATE_RUNNING);
  bool sawModal = false;
  // Queued before the command, because ExecuteCommand does not return until the modal dialog
  // closes. The timer then fires inside the dialog's own event loop, the one place where the test
  // can act while the dialog is up.
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    // The result is kept and checked after the command returns. It proves that the key was sent to
    // an active modal dialog, without which the empty list of questions would mean nothing.
    sawModal = ServeUntil([&] { return QApplication::activeWindow() == modal; });
    QTest::keyClick(modal, Qt::Key_F6);
    // Ends the dialog's loop and so lets ExecuteCommand return.
    modal->close();
  });
  site.Frame().ExecuteCommand(ID_DISCONNECT_CLIENT_MENU);
  EXPECT_TRUE(sawModal);
  EXPECT_TRUE(site.Boxes().asked.empty());
  EXPECT_EQ(moderator.GetGatewayState(), GATEWAY_STATE_RUNNING);
}

// --- Stop --------------------------------------------------------------------------

struct StopCase {
  bool answer;
  StatusWord engineAnswer;
};

TEST(MainFrame, StopAnsweredYesTakesTheGatewayDownWhateverTheEngineSaysAndNoChangesNothing) {
  const StopCase cases[] = {{true, STATUS_OK}, {true, STATUS_FAILED}, {false, STATUS_OK}};
  for (const StopCase& row : cases) {
    SCOPED_TRACE(testing::Message() << "yes " << row.answer << " engine " << row.engineAnswer);
    // A new site also starts the simulator's call counts afresh: the second row expects one
    // StopFIXEngine call, not two, and the third expects none.
    MainFrameSite site;
    CFIXModerator& moderator = site.Moderator();
    site.SetBCastEnable(1);
    // The three links are raised first so that their fall can be seen. Left down, they would look
    // the same whether the stop had lowered them or not.
    for (int component : {COMPONENT_RECOVERY, COMPONENT_BROADCAST, COMPONENT_NEWS_BROADCAST}) {
      SetComponent(moderator, component, 1);
    }
    moderator.SetGatewayState(GATEWAY_STATE_RUNNING);
    EngineSimulator::SetResult(EngineFunction::StopFIXEngine, row.engineAnswer);
    site.Boxes().answers = {row.answer};

    site.Frame().ExecuteCommand(ID_FIXMAIN_STOP_MENU);

    EXPECT_EQ(site.Boxes().asked, std::vector<std::string>{kStopQuestion});
    const std::vector<std::string> lines = site.StatusLines();
    // The value expected of the links after the answer: 0 once stopped, 1 when the question was
    // declined and nothing may have moved.
    const int down = row.answer ? 0 : 1;
    for (int component : {COMPONENT_RECOVERY, COMPONENT_BROADCAST, COMPONENT_NEWS_BROADCAST}) {
      EXPECT_EQ(site.ComponentShown(component), down) << component;
    }
    EXPECT_EQ(ConnectedFlag(moderator, COMPONENT_BROADCAST), down);
    if (!row.answer) {
      EXPECT_TRUE(lines.empty());
      EXPECT_EQ(moderator.GetGatewayState(), GATEWAY_STATE_RUNNING);
      EXPECT_EQ(EngineSimulator::CallCount(EngineFunction::StopFIXEngine), 0U);
      EXPECT_TRUE(moderator.GetAncillaryDrainer()->IsFrameworkStarted());
      continue;
    }
    // Guards front() and back(), which need a line to refer to. Two is the minimum because the
    // first and the last line are different texts; other lines may stand between them.
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines.front(), kFirstStopLine);
    EXPECT_EQ(lines.back(), kLastStopLine);
    EXPECT_EQ(EngineSimulator::CallCount(EngineFunction::StopFIXEngine), 1U);
    // The stop also ends the drainer's framework. The declined case above shows that it was
    // running before, so this is a change and not the state the site began with.
    EXPECT_FALSE(moderator.GetAncillaryDrainer()->IsFrameworkStarted());
    EXPECT_EQ(moderator.GetGatewayState(), GATEWAY_STATE_STOPPED);
    site.Frame().UpdateCommandStates();
    // Both Start and Stop are grey, since a stopped gateway is not started again in the same run.
    // Close is the way on from here.
    EXPECT_EQ(EnabledStates(site.Frame()).substr(0, 2), "00");
  }
}

// --- Close -------------------------------------------------------------------------

// How the window is asked to close: the command, the close box, or the close the
// start posts when the machine is not the gateway's.
enum class CloseWay { Command, CloseBox, Posted };

TEST(MainFrame, CloseAndTheCloseBoxAreRefusedWhileRunningAndCloseInAnyOtherState) {
  for (const CloseWay way : {CloseWay::Command, CloseWay::CloseBox, CloseWay::Posted}) {
    for (const std::uint32_t state : {GATEWAY_STATE_IDLE, GATEWAY_STATE_RUNNING,
                                      GATEWAY_STATE_STOPPED, GATEWAY_STATE_STARTING}) {
      SCOPED_TRACE(testing::Message() << "way " << static_cast<int>(way) << " state " << state);
      MainFrameSite site;
      site.Frame().show();
      // Only the state is set and no start is queued. Closing in the starting state therefore has
      // nothing to wait for here; the case with a start in hand has its own test further down.
      site.Moderator().SetGatewayState(state);
      if (way == CloseWay::CloseBox) site.Frame().close();
      if (way == CloseWay::Command) site.Frame().ExecuteCommand(ID_FIXMAIN_CLOSE_MENU);
      if (way == CloseWay::Posted) {
        // Sent through the frame's message queue, as the start does it, so the close is carried
        // out when the queue is served and not inside this call.
        PostedMessage message;
        message.message = WM_CLOSE;
        ASSERT_TRUE(site.Frame().PostedMessages().PostMessage(std::move(message)));
      }
      ServePending();
      ServePending();  // the box the posted close raised
      const bool running = state == GATEWAY_STATE_RUNNING;
      // Of the four states only running keeps the window. Across the three ways that makes 12
      // cases, three of them refused, each with the refusal shown once.
      EXPECT_EQ(site.Frame().isVisible(), running);
      EXPECT_EQ(site.Boxes().shown,
                running ? std::vector<std::string>{kRefusal} : std::vector<std::string>{});
    }
  }
}

// The start's box comes before its close: the window waits until the box is
// answered, so the program never runs on with a box and no window.
TEST(MainFrame, ThePostedCloseWaitsForTheBoxBeforeIt) {
  MainFrameSite site;
  site.Frame().show();
  site.Moderator().SetGatewayState(GATEWAY_STATE_IDLE);
  // A box as the interface's presenter shows it: on the frame, not waited for.
  auto* box = new QMessageBox(QMessageBox::NoIcon, "TARVEN Gateway",
                              "Current machine is not mapped to the TARVEN Gateway.", QMessageBox::Ok,
                              &site.Frame());
  box->setAttribute(Qt::WA_DeleteOnClose);
  // open() returns at once, unlike exec(), so the test can go on to post the close while the box
  // is still up.
  box->open();
  PostedMessage message;
  message.message = WM_CLOSE;
  ASSERT_TRUE(site.Frame().PostedMessages().PostMessage(std::move(message)));
  ServePending();
  // One pass could miss a close that is put off and tried again a little later. The pause followed
  // by another pass gives such a retry the chance to go wrong while the box is open.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  ServePending();
  EXPECT_TRUE(site.Frame().isVisible()) << "closed under the open box";
  EXPECT_TRUE(box->isVisible());
  // Answering also disposes of the box, because of WA_DeleteOnClose. The pointer must not be used
  // after this line, so the box's visibility is checked before it.
  box->accept();
  EXPECT_TRUE(ServeUntil([&] { return !site.Frame().isVisible(); }));
}

TEST(MainFrame, AfterStopTheCloseBoxEndsTheProgramAndWithoutAModeratorNothingCloses) {
  MainFrameSite site;
  site.Frame().show();
  site.Moderator().SetGatewayState(GATEWAY_STATE_RUNNING);
  site.Boxes().answers = {true};
  site.Frame().ExecuteCommand(ID_FIXMAIN_STOP_MENU);
  // The gateway is stopped by now, a state in which the window may close. The refusal that follows
  // can thus come only from the missing moderator.
  m_pcFIXModerator.store(nullptr);
  site.Frame().close();
  EXPECT_TRUE(site.Frame().isVisible());
  m_pcFIXModerator.store(&site.Moderator());
  // The same call as before now succeeds, with nothing changed but the pointer.
  site.Frame().close();
  EXPECT_FALSE(site.Frame().isVisible());
}

// --- The timer -----------------------------------------------------------------

TEST(MainFrame, TheTickRefreshesThePanesAndLogsWhatItCannotDo) {
  MainFrameSite site;
  CFIXStatusBar* bar = site.Frame().StatusBars().Bar(StatusBarKind::Information);
  ASSERT_NE(bar, nullptr);
  // Blanked first, so that the text found after the tick must have been written by it and not left
  // over from the frame's creation.
  bar->SetPaneText(0, QString());
  site.Frame().OnTimer(REFRESH_TIMER_ID);
  EXPECT_EQ(bar->Pane(0)->Text().toStdString(), "Users Connected : 0");
  // The client ports come from the database at start: a secure port of 0 is left out.
  EXPECT_EQ(bar->Pane(2)->Text().toStdString(), "Port : 0");
  EXPECT_EQ(bar->Pane(3)->Text().toStdString(), "Server IP Address : 10.1.1.1");
  EXPECT_EQ(bar->Pane(4)->Text().toStdString(), "Server Port : 7000");
  // Checked just for having some text, as its content is not fixed by the test's setup.
  EXPECT_FALSE(bar->Pane(5)->Text().isEmpty());
  // The window's own one-second timer runs the same refresh.
  bar->SetPaneText(0, QString());
  // The pane was blanked again, so its text can return only through the timer. The wait has to
  // outlast the one-second interval.
  site.Frame().StartRefreshTimer();
  EXPECT_TRUE(ServeUntil([&] { return !bar->Pane(0)->Text().isEmpty(); }));
  // An identifier the handler does not know falls through to its default case, which leaves a line
  // in the log and does no refresh.
  site.Frame().OnTimer(7);
  m_pcFIXModerator.store(nullptr);
  site.Frame().OnTimer(REFRESH_TIMER_ID);
  m_pcFIXModerator.store(&site.Moderator());
  const std::vector<std::string> lines = site.LogLines();
  EXPECT_TRUE(Logged(lines, "Default case in switch."));
  EXPECT_TRUE(Logged(lines, "FIXModerator null."));
  EXPECT_FALSE(Logged(lines, "RefreshTime failed."));
}

TEST(MainFrame, ServerAddressCopiesAtMostThirtyTwoCharactersWithoutATerminator) {
  char buffer[33] = {};
  // Filling all 33 places makes both limits visible: a 33rd character or a closing zero would
  // overwrite the last 'x'.
  std::fill(buffer, buffer + 33, 'x');
  EXPECT_EQ(CopyServerIPAddress("0123456789012345678901234567890123456789", buffer), STATUS_OK);
  // The source has 40 characters, of which the first 32 arrive, ending in "01". The length is
  // given explicitly because the buffer has no terminator to stop at. A caller has to keep room
  // for one and set it.
  EXPECT_EQ(std::string(buffer, 33), "01234567890123456789012345678901x");
  EXPECT_EQ(CopyServerIPAddress("1.2.3.4", nullptr), STATUS_FAILED);
}

// --- Messages from the engine's threads ------------------------------------------

struct LinkCase {
  EngineLink link;
  int component;
};

TEST(MainFrame, ALinkStateFromAnEngineThreadSetsItsComponentUpOnlyForStatusOne) {
  const LinkCase links[] = {{EngineLink::Oms, COMPONENT_RECOVERY},
                            {EngineLink::Broadcast, COMPONENT_BROADCAST},
                            {EngineLink::NewsBroadcast, COMPONENT_NEWS_BROADCAST}};
  for (const LinkCase& row : links) {
    SCOPED_TRACE(row.component);
    MainFrameSite site;
    site.SetBCastEnable(1);
    site.Moderator().SetGatewayState(GATEWAY_STATE_RUNNING);
    // The order matters: 2 must bring down what 1 raised, and the second 1 raises it again so that
    // 0 also has something to bring down. With 1, 2, 0 the last step would pass without doing
    // anything.
    for (const std::uint32_t status : {1U, 2U, 1U, 0U}) {
      SCOPED_TRACE(status);
      EngineSimulator::ReportLinkEvent(row.link, status);
      // This covers the engine's side only: the callback has run and posted its message. The frame
      // handles it when its own thread serves the queue, which is why the next check waits in
      // ServeUntil.
      ASSERT_TRUE(EngineSimulator::WaitUntilDelivered());
      const int expected = status == 1 ? 1 : 0;
      EXPECT_TRUE(ServeUntil([&] { return site.ComponentShown(row.component) == expected; }));
      if (row.component != COMPONENT_RECOVERY) {
        EXPECT_EQ(ConnectedFlag(site.Moderator(), row.component), expected);
      }
    }
    site.Frame().UpdateCommandStates();
    // The last status was 0, so the link is down and the item offers to connect. For the OMS row
    // the broadcast item is read, which no event has touched; it says "Connect" because broadcast
    // is enabled.
    EXPECT_EQ(TextOf(site.Frame(), row.component == COMPONENT_NEWS_BROADCAST
                                       ? ID_NEWS_BROADCAST_CONNECT_DISCONNECT_MENU
                                       : ID_BROADCAST_CONNECT_DISCONNECT_MENU),
              row.component == COMPONENT_NEWS_BROADCAST ? "NewsConnect" : "Connect");
  }
}

TEST(MainFrame, TheEnginesStopTakesTheGatewayDownWithoutAQuestionOrStatusLines) {
  MainFrameSite site;
  CFIXModerator& moderator = site.Moderator();
  site.SetBCastEnable(1);
  SetComponent(moderator, COMPONENT_BROADCAST, 1);
  moderator.SetGatewayState(GATEWAY_STATE_RUNNING);
  // Unlike the Stop command, this begins on the engine's side. The frame still calls StopFIXEngine
  // once and lowers the links, but asks nothing and writes neither of the two stop lines.
  EngineSimulator::ReportEngineStopped();
  ASSERT_TRUE(EngineSimulator::WaitUntilDelivered());
  ASSERT_TRUE(ServeUntil([&] { return moderator.GetGatewayState() == GATEWAY_STATE_STOPPED; }));
  EXPECT_TRUE(site.Boxes().asked.empty());
  EXPECT_FALSE(Contains(site.StatusLines(), kFirstStopLine));
  EXPECT_FALSE(Contains(site.StatusLines(), kLastStopLine));
  EXPECT_EQ(EngineSimulator::CallCount(EngineFunction::StopFIXEngine), 1U);
  EXPECT_EQ(site.ComponentShown(COMPONENT_BROADCAST), 0);
  // Read without a refresh by the test, so handling the engine's stop has to update the commands
  // too.
  EXPECT_EQ(EnabledStates(site.Frame()).substr(0, 2), "00");
}

TEST(MainFrame, PostedRecordsAreHandledOrFreedWithoutAModerator) {
  MainFrameSite site;
  m_pcFIXModerator.store(nullptr);
  for (const std::uint32_t number : {WM_CONNECT_EVENT_INFO, WM_BCAST_CONNECT_INFO,
                                     WM_NEWS_BCAST_CONNECT_INFO, WM_OMS_CONNECT_INFO}) {
    PostedMessage message;
    message.message = number;
    message.record = std::make_unique<InfoMessage>(EngineSimulator::MakeInfoMessage({}));
    // Without a moderator the handler returns -1, but it has taken the record all the same. The
    // pointer must be empty afterwards, or the record would stay with the message.
    EXPECT_EQ(site.Frame().HandlePostedMessage(message), -1) << number;
    EXPECT_EQ(message.record, nullptr) << number;
  }
  m_pcFIXModerator.store(&site.Moderator());
  const std::vector<std::string> messages = Messages(site.LogLines());
  // Four messages, four lines: each refused message is logged once.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "FIXModerator null."), 4);
}

// --- Windows closing ---------------------------------------------------------------

struct ClosedCase {
  std::uint32_t message;
  // The moderator's setter and getter are held as member pointers, so one loop body can drive four
  // windows whose states live in separate fields.
  StatusWord (CFIXModerator::*set)(std::uint32_t);
  std::uint32_t (CFIXModerator::*get)() const;
  std::uint32_t command;
};

TEST(MainFrame, AClosedMessageMarksItsWindowClosedAndOffersItsCommandAgain) {
  const ClosedCase cases[] = {
      {WM_CONNECTION_LOG_CLOSED, &CFIXModerator::SetConnectionLogViewState,
       &CFIXModerator::GetConnectionLogViewState, ID_FIXMAIN_CONNECTIONLOGS_MENU},
      {WM_SEQUENCE_NUMBER_LOG_CLOSED, &CFIXModerator::SetSequenceNumberLogViewState,
       &CFIXModerator::GetSequenceNumberLogViewState, ID_LOGS_SEQUENCENUMBERLOG},
      {WM_DESTROY_CONNECTION_HISTORY_LOG, &CFIXModerator::SetConnectionHistoryDlgState,
       &CFIXModerator::GetConnectionHistoryDlgState, ID_CONNECTION_HISTORY_LOG_MENU},
      {WM_DESTROY_THROTTLING_CONFIGURATION_DLG, &CFIXModerator::SetThrottlingDlgState,
       &CFIXModerator::GetThrottlingDlgState, ID_THROTTLING_BYTE_CONFIGURATION_MENU},
  };
  for (const ClosedCase& row : cases) {
    SCOPED_TRACE(row.message);
    MainFrameSite site;
    CFIXModerator& moderator = site.Moderator();
    moderator.SetGatewayState(GATEWAY_STATE_RUNNING);
    (moderator.*row.set)(WINDOW_STATE_OPEN);
    site.Frame().UpdateCommandStates();
    // Shows that the command really was grey while its window was open; if it had been enabled
    // from the start, the last check would prove nothing.
    ASSERT_FALSE(site.Frame().Action(row.command)->isEnabled());
    PostedMessage message;
    message.message = row.message;
    ASSERT_TRUE(site.Frame().PostedMessages().PostMessage(std::move(message)));
    ASSERT_TRUE(ServeUntil([&] { return (moderator.*row.get)() == WINDOW_STATE_CLOSED; }));
    // Nothing here calls UpdateCommandStates, so the handler of the closed message must offer the
    // command again itself.
    EXPECT_TRUE(site.Frame().Action(row.command)->isEnabled());
    // The sequence log has one more duty than the others: its number list is the engine's and has
    // to be given back when the window closes.
    if (row.message == WM_SEQUENCE_NUMBER_LOG_CLOSED) {
      EXPECT_EQ(EngineSimulator::CallCount(EngineFunction::CleanSequenceNumberList), 1U);
    }
  }
}

// --- The title and the recovery item ---------------------------------------------------

TEST(MainFrame, TheTitleShowsTheEnginesVersionTrimmedOnceReportedAndKeepsIt) {
  MainFrameSite site;
  CMainFrame& frame = site.Frame();
  const std::string withoutVersion = "TarvenGateway [TARVEN Gateway North] [L1]";
  frame.SetApplicationTitle("");
  EXPECT_EQ(frame.windowTitle().toStdString(), withoutVersion);
  // The blanks and the tab around the number must be gone from the title. A known version also
  // changes the last bracket from [L1] to [L1-E].
  EngineSimulator::ReportVersion("  5.1.0 \t");
  ASSERT_TRUE(EngineSimulator::WaitUntilDelivered());
  const std::string withVersion = "TarvenGateway [TARVEN Gateway North] Ver [5.1.0] [L1-E]";
  EXPECT_TRUE(ServeUntil([&] { return frame.windowTitle().toStdString() == withVersion; }))
      << frame.windowTitle().toStdString();
  frame.SetApplicationTitle("");
  EXPECT_EQ(frame.windowTitle().toStdString(), withVersion);
  // A version of blanks only is stored trimmed, that is empty: no version again.
  frame.SetApplicationTitle("   ");
  EXPECT_EQ(frame.windowTitle().toStdString(), withoutVersion);
  // The version is kept in the moderator, so without one a new version can be neither stored nor
  // shown and the title stays as it was.
  m_pcFIXModerator.store(nullptr);
  frame.SetApplicationTitle("6.0");
  EXPECT_EQ(frame.windowTitle().toStdString(), withoutVersion);
  m_pcFIXModerator.store(&site.Moderator());
}

// Nothing but the frame writes its title, so painting needs no refresh of it; the MDI
// area adds a maximised log window's title to it, as an MDI frame does, and takes it
// away again.
TEST(MainFrame, TheTitleKeepsItsFormThroughTheLogWindowsAndAVersionReportedMeanwhile) {
  MainFrameSite site;
  CMainFrame& frame = site.Frame();
  frame.resize(800, 600);
  frame.show();
  site.Moderator().SetGatewayState(GATEWAY_STATE_RUNNING);
  frame.ExecuteCommand(ID_FIXMAIN_CONNECTIONLOGS_MENU);
  frame.ExecuteCommand(ID_LOGS_SEQUENCENUMBERLOG);
  const QString base = QStringLiteral("TarvenGateway [TARVEN Gateway North] [L1]");
  QMdiSubWindow* log = nullptr;
  for (QMdiSubWindow* window : frame.MdiArea()->subWindowList()) {
    // repaint() paints at once instead of queueing an update, so any change that painting made to
    // the title would be there by the comparison below.
    window->widget()->repaint();
    // Both log windows are open, and the connection log is found by its title. That title is also
    // the text expected in the frame's own title once the window is maximised.
    if (window->windowTitle() == "Connection Log View.") log = window;
  }
  ServePending();
  EXPECT_EQ(frame.windowTitle(), base);
  ASSERT_NE(log, nullptr);
  log->showMaximized();
  ServePending();
  EXPECT_EQ(frame.windowTitle(), base + " - [Connection Log View.]");
  // Reported while the log is maximised, so the frame rewrites its title with the log's suffix in
  // place. The suffix must appear once, after the new version.
  EngineSimulator::ReportVersion("5.1.0");
  ASSERT_TRUE(EngineSimulator::WaitUntilDelivered());
  const QString withVersion =
      QStringLiteral("TarvenGateway [TARVEN Gateway North] Ver [5.1.0] [L1-E]");
  EXPECT_TRUE(ServeUntil(
      [&] { return frame.windowTitle() == withVersion + " - [Connection Log View.]"; }))
      << frame.windowTitle().toStdString();
  // Closing takes the suffix away and must bring back the title with the version, not the one from
  // before the log was maximised.
  log->close();
  ServePending();
  EXPECT_EQ(frame.windowTitle(), withVersion);
}

TEST(MainFrame, RecoveryCodeZeroFromTheEngineGreysNonTransactionalForTheRestOfTheRun) {
  MainFrameSite site;
  CMainFrame& frame = site.Frame();
  // A code other than 0 leaves nothing to wait for. The version sent after it acts as a marker:
  // once it shows in the title, the code before it has been handled, and the item must still be
  // enabled.
  EngineSimulator::ReportRecoveryCode(3);
  EngineSimulator::ReportVersion("marker");
  ASSERT_TRUE(EngineSimulator::WaitUntilDelivered());
  ASSERT_TRUE(ServeUntil([&] { return frame.windowTitle().contains("marker"); }));
  EXPECT_TRUE(frame.Action(ID_NON_TRANSACTIONAL_RECOVERY)->isEnabled());
  EngineSimulator::ReportRecoveryCode(0);
  ASSERT_TRUE(EngineSimulator::WaitUntilDelivered());
  ASSERT_TRUE(
      ServeUntil([&] { return !frame.Action(ID_NON_TRANSACTIONAL_RECOVERY)->isEnabled(); }));
  // A later code other than 0 must not undo the greying. The explicit refresh below matters as
  // well, since it applies the ordinary rules, under which this item is enabled in each gateway
  // state.
  EngineSimulator::ReportRecoveryCode(5);
  ASSERT_TRUE(EngineSimulator::WaitUntilDelivered());
  ServePending();
  frame.UpdateCommandStates();
  EXPECT_FALSE(frame.Action(ID_NON_TRANSACTIONAL_RECOVERY)->isEnabled());
  // The command does nothing once greyed.
  frame.ExecuteCommand(ID_NON_TRANSACTIONAL_RECOVERY);
  EXPECT_FALSE(Logged(site.LogLines(), "OnStartNonTransRecovery failed."));
}

// --- The automatic start and the outside request to stop and close ------------------

TEST(MainFrame, TheAutomaticStartRunsOnceAtTheFirstIdleRefreshOfThePortPane) {
  MainFrameSite site;
  CFIXModerator& moderator = site.Moderator();
  g_bAutoStart = 1;
  // A fresh site is idle, so this first refresh is the moment the automatic start waits for. The
  // flag is cleared in the same call, which is what limits it to one start.
  site.Frame().UpdateInformationPanes();
  EXPECT_EQ(g_bAutoStart, 0);
  EXPECT_EQ(moderator.GetGatewayState(), GATEWAY_STATE_STARTING);
  // Lets the start run to its end, seen by the stopped framework or the failure line, so that the
  // idle state forced next is not mixed up with a start still in hand.
  ASSERT_TRUE(ServeUntil([&] { return !moderator.GetAncillaryDrainer()->IsFrameworkStarted() ||
                                      Contains(site.StatusLines(), "Failed to start the TARVEN Gateway..."); }));
  moderator.SetGatewayState(GATEWAY_STATE_IDLE);
  // The gateway is idle again, so the state would allow another start. Neither a direct refresh
  // nor a tick may make one.
  site.Frame().UpdateInformationPanes();
  site.Frame().OnTimer(REFRESH_TIMER_ID);
  EXPECT_EQ(moderator.GetGatewayState(), GATEWAY_STATE_IDLE);
}

TEST(MainFrame, SigtermWhileRunningStopsTheGatewayAndClosesTheWindow) {
  MainFrameSite site;
  CFIXModerator& moderator = site.Moderator();
  // Declared after the site, so it is destroyed first and does not outlive the message queue it
  // points to.
  CStopAndCloseSignal signal(&site.Frame().PostedMessages());
  // Has to hold before the signal is raised: with no handler in place, SIGTERM's default action
  // would end the whole test program.
  ASSERT_TRUE(signal.IsInstalled());
  site.Frame().show();
  moderator.SetGatewayState(GATEWAY_STATE_RUNNING);
  ASSERT_EQ(std::raise(SIGTERM), 0);
  ASSERT_TRUE(ServeUntil([&] { return !site.Frame().isVisible(); }));
  EXPECT_EQ(moderator.GetGatewayState(), GATEWAY_STATE_STOPPED);
  EXPECT_EQ(EngineSimulator::CallCount(EngineFunction::StopFIXEngine), 1U);
  // The same request through the menu would ask first, and a plain close would be refused while
  // running. The signal does neither: it stops the gateway once and then closes the window.
  EXPECT_TRUE(site.Boxes().asked.empty());
  EXPECT_TRUE(site.Boxes().shown.empty());
}

// A modal dialog's own loop would keep the program up once the window closed.
TEST(MainFrame, SigtermWithAModalDialogOpenClosesTheDialogAndTheWindow) {
  for (const std::uint32_t command :
       {ID_CONNECTION_HISTORY_LOG_MENU, ID_THROTTLING_BYTE_CONFIGURATION_MENU, ID_DISCONNECT_CLIENT_MENU}) {
    SCOPED_TRACE(command);
    MainFrameSite site;
    CFIXModerator& moderator = site.Moderator();
    CStopAndCloseSignal signal(&site.Frame().PostedMessages());
    ASSERT_TRUE(signal.IsInstalled());
    site.Frame().show();
    moderator.SetGatewayState(GATEWAY_STATE_RUNNING);
    bool signalled = false, leftOpen = false;
    // Raised from inside the dialog's event loop, because the command below does not return while
    // the dialog is open.
    QTimer::singleShot(0, [&] { signalled = std::raise(SIGTERM) == 0; });
    // Only so that a fault fails the test instead of hanging it.
    QTimer::singleShot(5000, [&] {
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        leftOpen = true;
        dialog->close();
      }
    });
    site.Frame().ExecuteCommand(command);
    EXPECT_TRUE(signalled);
    EXPECT_FALSE(leftOpen);
    // The dialog has gone by now, but the window may close a little later, so the loop is served
    // until it does.
    EXPECT_TRUE(ServeUntil([&] { return !site.Frame().isVisible(); }));
    EXPECT_EQ(moderator.GetGatewayState(), GATEWAY_STATE_STOPPED);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

// --- Closing while the gateway starts ---------------------------------------------------

TEST(MainFrame, ClosingDuringASlowStartWaitsForTheStartAndStopsAnEngineItStarted) {
  for (const bool bySignal : {false, true}) {
    for (const bool startSucceeds : {false, true}) {
      SCOPED_TRACE(testing::Message() << "SIGTERM " << bySignal << " start succeeds "
                                      << startSucceeds);
      MainFrameSite site;
      CFIXModerator& moderator = site.Moderator();
      CStopAndCloseSignal signal(&site.Frame().PostedMessages());
      // These are written by the worker in the hook and read by the test's thread, hence atomics.
      std::atomic<bool> startBegun{false};
      std::atomic<bool> startEnded{false};
      std::atomic<std::size_t> stopsBeforeStartEnded{0};
      // The start's first line holds the worker, so the start is in hand when the
      // window closes. A start that gets through sets the running state; standing in
      // for the engine start, the hook sets it.
      site.StatusView().onLine = [&](const std::string& text) {
        // The hook is called for each status line, and only the start's first one may hold the
        // worker.
        if (text != "Starting the TARVEN Gateway...") return;
        startBegun.store(true);
        EngineSimulator::ReportLinkEvent(EngineLink::Oms, 1);  // posted meanwhile
        EngineSimulator::WaitUntilDelivered();
        // Keeps the start in hand long enough for the close or the signal to arrive in the middle
        // of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (startSucceeds) moderator.SetGatewayState(GATEWAY_STATE_RUNNING);
        // Counted before startEnded is set, so any stop included in this number came while the
        // start was still in hand.
        stopsBeforeStartEnded.store(EngineSimulator::CallCount(EngineFunction::StopFIXEngine));
        startEnded.store(true);
      };
      site.Frame().show();
      site.Frame().ExecuteCommand(ID_FIXMAIN_START_MENU);
      ASSERT_EQ(moderator.GetGatewayState(), GATEWAY_STATE_STARTING);
      // Closing any earlier could come before the worker has picked up the start, which would be a
      // different case.
      ASSERT_TRUE(ServeUntil([&] { return startBegun.load(); }));
      if (bySignal) {
        ASSERT_EQ(std::raise(SIGTERM), 0);
        ASSERT_TRUE(ServeUntil([&] { return !site.Frame().isVisible(); }));
      } else {
        // close() does its waiting inside the call, serving posted messages meanwhile, so the
        // checks below can follow at once. The signal only posts a request and needs the loop
        // above.
        site.Frame().close();
      }
      EXPECT_TRUE(startEnded.load());
      EXPECT_FALSE(site.Frame().isVisible());
      EXPECT_FALSE(moderator.GetAncillaryDrainer()->IsFrameworkStarted());
      // The link event posted during the wait was served by the waiting interface
      // thread, before an engine the start left running was stopped.
      EXPECT_EQ(site.ComponentShown(COMPONENT_RECOVERY), startSucceeds || bySignal ? 0 : 1);
      // Nothing stops the engine before the start in hand has ended.
      EXPECT_EQ(stopsBeforeStartEnded.load(), 0U);
      // The engine is stopped in three of the four cases. A plain close after a failed start finds
      // nothing running: there is no stop call, the state is left at starting and the recovery
      // component stays up. The signal stops the engine even then.
      EXPECT_EQ(EngineSimulator::CallCount(EngineFunction::StopFIXEngine) > 0,
                startSucceeds || bySignal);
      EXPECT_EQ(moderator.GetGatewayState(), startSucceeds || bySignal ? GATEWAY_STATE_STOPPED
                                                                       : GATEWAY_STATE_STARTING);
      // The hook refers to local variables that are destroyed before the site, so it is removed
      // while they still exist.
      site.StatusView().onLine = nullptr;
    }
  }
}


// --- Commands that open windows ---------------------------------------------------------

// Closes the log window of `kind` as the operator's close box does.
void CloseLogWindow(CMainFrame& frame, const char* className) {
  // The class name is looked for both on the inner widget and on the MDI window itself, so either
  // arrangement is found. subWindowList() returns its own list, so closing a window does not
  // disturb the loop.
  for (QMdiSubWindow* window : frame.MdiArea()->subWindowList()) {
    if (window->widget() != nullptr && window->widget()->inherits(className)) window->close();
    if (window->inherits(className)) window->close();
  }
}

TEST(MainFrame, TheLogWindowsOpenOnceUntilTheirFramesClose) {
  MainFrameSite site;
  CFIXModerator& moderator = site.Moderator();
  moderator.SetGatewayState(GATEWAY_STATE_RUNNING);
  // Gives the engine's list one dealer, so the sequence log has something to show.
  EngineSimulator::SetSequenceNumbers("D1", 5, 6);
  site.Frame().resize(800, 600);
  site.Frame().show();
  // The area already holds a window before the logs are opened, so the counts are taken relative
  // to this one.
  const int before = site.Frame().MdiArea()->subWindowList().size();

  site.Frame().ExecuteCommand(ID_FIXMAIN_CONNECTIONLOGS_MENU);
  EXPECT_EQ(moderator.GetConnectionLogViewState(), WINDOW_STATE_OPEN);
  EXPECT_FALSE(site.Frame().Action(ID_FIXMAIN_CONNECTIONLOGS_MENU)->isEnabled());
  site.Frame().ExecuteCommand(ID_LOGS_SEQUENCENUMBERLOG);
  EXPECT_EQ(moderator.GetSequenceNumberLogViewState(), WINDOW_STATE_OPEN);
  // Opening the sequence log takes the number list from the engine, and closing it must return it;
  // the opposite is checked after the close.
  EXPECT_TRUE(EngineSimulator::IsSequenceNumberListHandedOut());
  EXPECT_FALSE(site.Frame().Action(ID_LOGS_SEQUENCENUMBERLOG)->isEnabled());
  EXPECT_EQ(site.Frame().MdiArea()->subWindowList().size(), before + 2);
  EXPECT_TRUE(site.Frame().windowTitle().startsWith("TarvenGateway ["));

  CloseLogWindow(site.Frame(), "CSequenceNumberLogFrame");
  // The closed state is set by a posted message, not by close() itself, so it has to be waited
  // for.
  ASSERT_TRUE(ServeUntil(
      [&] { return moderator.GetSequenceNumberLogViewState() == WINDOW_STATE_CLOSED; }));
  EXPECT_FALSE(EngineSimulator::IsSequenceNumberListHandedOut());
  // The two left are tiled one above the other, each the area's full width.
  int shown = 0;
  for (QMdiSubWindow* window : site.Frame().MdiArea()->subWindowList()) {
    // A closed window can still be listed, so hidden ones are passed over. What remains is the
    // window from before and the connection log.
    if (!window->isVisible()) continue;
    ++shown;
    EXPECT_EQ(window->x(), 0);
    EXPECT_EQ(window->width(), site.Frame().MdiArea()->viewport()->width());
  }
  EXPECT_EQ(shown, 2);
  CloseLogWindow(site.Frame(), "CConnectionLogFrame");
  ASSERT_TRUE(
      ServeUntil([&] { return moderator.GetConnectionLogViewState() == WINDOW_STATE_CLOSED; }));
  EXPECT_TRUE(site.Frame().Action(ID_FIXMAIN_CONNECTIONLOGS_MENU)->isEnabled());
  EXPECT_TRUE(site.Frame().Action(ID_LOGS_SEQUENCENUMBERLOG)->isEnabled());
}

TEST(MainFrame, ALogCommandThatCannotOpenItsWindowSaysWhyAndStaysOffered) {
  MainFrameSite site;
  CFIXModerator& moderator = site.Moderator();
  moderator.SetGatewayState(GATEWAY_STATE_RUNNING);
  CFIXMultiDocViewManager* views = m_pcFIXMultiDocViewManager;
  // Takes away the manager that makes the log windows, so both commands fail on the way. It is put
  // back before the last command, which must succeed.
  m_pcFIXMultiDocViewManager = nullptr;
  site.Frame().ExecuteCommand(ID_FIXMAIN_CONNECTIONLOGS_MENU);
  site.Frame().ExecuteCommand(ID_LOGS_SEQUENCENUMBERLOG);
  m_pcFIXMultiDocViewManager = views;
  // The two commands fail at different points: the connection log is already marked as opening,
  // while the sequence log is still unmarked. Neither state is open, so both items stay enabled
  // and the operator can try again.
  EXPECT_EQ(moderator.GetConnectionLogViewState(), WINDOW_STATE_OPENING);
  EXPECT_EQ(moderator.GetSequenceNumberLogViewState(), WINDOW_STATE_NONE);
  EXPECT_TRUE(site.Frame().Action(ID_FIXMAIN_CONNECTIONLOGS_MENU)->isEnabled());
  EXPECT_TRUE(site.Frame().Action(ID_LOGS_SEQUENCENUMBERLOG)->isEnabled());
  // The sequence-number walk over an empty engine list says so and still opens.
  site.Frame().ExecuteCommand(ID_LOGS_SEQUENCENUMBERLOG);
  EXPECT_EQ(moderator.GetSequenceNumberLogViewState(), WINDOW_STATE_OPEN);
  const std::vector<std::string> lines = site.LogLines();
  EXPECT_TRUE(Logged(lines, "OpenConnectionLogView failed."));
  EXPECT_TRUE(Logged(lines, "GetSequenceNumberLogView failed."));
  EXPECT_TRUE(Logged(lines, "No dealer in list"));
}

TEST(MainFrame, TheModalDialogsRunFromTheirCommandsAndAreClosedByTheirMessages) {
  for (const std::uint32_t command :
       {ID_CONNECTION_HISTORY_LOG_MENU, ID_THROTTLING_BYTE_CONFIGURATION_MENU}) {
    SCOPED_TRACE(command);
    MainFrameSite site;
    CFIXModerator& moderator = site.Moderator();
    moderator.SetGatewayState(GATEWAY_STATE_RUNNING);
    const bool history = command == ID_CONNECTION_HISTORY_LOG_MENU;
    auto state = [&] {
      return history ? moderator.GetConnectionHistoryDlgState() : moderator.GetThrottlingDlgState();
    };
    std::uint32_t stateWhileShown = 0;
    QTimer::singleShot(0, [&] {
      // While a modal dialog is up its state is opening, not open. It is read before the dialog is
      // closed, as afterwards it would already be on its way to closed.
      stateWhileShown = state();
      if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
    });
    site.Frame().ExecuteCommand(command);
    EXPECT_EQ(stateWhileShown, WINDOW_STATE_OPENING);
    // The command has returned, but the message that marks the dialog closed may still be in the
    // queue.
    EXPECT_TRUE(ServeUntil([&] { return state() == WINDOW_STATE_CLOSED; }));
    EXPECT_TRUE(site.Frame().Action(command)->isEnabled());
  }
}

TEST(MainFrame, DisconnectClientAndBcastDelayRunAFreshDialogInTheirModeInAnyState) {
  // No gateway state is set, so both commands run in a fresh site's idle state, where they are
  // enabled as in the other states.
  MainFrameSite site;
  for (const auto& [command, mode] :
       {std::pair{ID_DISCONNECT_CLIENT_MENU, DISCONNECT_MODE_CLIENT},
        std::pair{ID_BCAST_DELAY_MENU, DISCONNECT_MODE_BCAST_DELAY}}) {
    SCOPED_TRACE(command);
    std::int16_t shownMode = 0;
    QTimer::singleShot(0, [&] {
      // The cast also checks the dialog's type: both commands use CDisconnectClient and differ in
      // its mode alone. With any other dialog shownMode would stay 0 and the comparison would
      // fail.
      if (auto* dialog = qobject_cast<CDisconnectClient*>(QApplication::activeModalWidget())) {
        shownMode = dialog->m_nMode;
        dialog->close();
      }
    });
    site.Frame().ExecuteCommand(command);
    EXPECT_EQ(shownMode, mode);
  }
}

TEST(MainFrame, TheModelessDialogsAreMadeOnceAndShownAgain) {
  MainFrameSite site;
  site.SetBCastEnable(1);
  site.Moderator().SetGatewayState(GATEWAY_STATE_RUNNING);
  // The second round meets dialogs that exist already. It has to show those again, so the search
  // below must find one of each type and not two.
  for (int round = 0; round < 2; ++round) {
    site.Frame().ExecuteCommand(ID_BROADCAST_CONNECT_DISCONNECT_MENU);
    site.Frame().ExecuteCommand(ID_LOG_GENERATE_INFO_MENU);
  }
  const QList<CBcastServerReconnectDlg*> reconnect =
      site.Frame().findChildren<CBcastServerReconnectDlg*>();
  const QList<CLogGeneratorInfo*> log = site.Frame().findChildren<CLogGeneratorInfo*>();
  ASSERT_EQ(reconnect.size(), 1);
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(reconnect.front()->isVisible());
  EXPECT_TRUE(log.front()->isVisible());
}

TEST(MainFrame, TheRecoveryCommandsQueueTheirRequestsInAnyState) {
  MainFrameSite site;
  site.Frame().ExecuteCommand(ID_TRANSACTIONAL_RECOVERY);
  site.Frame().ExecuteCommand(ID_NON_TRANSACTIONAL_RECOVERY);
  // The commands only queue their requests, so the engine calls follow later and are waited for.
  // The counts must be exactly 1, as a request carried out twice would start a recovery twice.
  EXPECT_TRUE(ServeUntil([] {
    return EngineSimulator::CallCount(EngineFunction::StartTransRecoveryManuallyDLL) == 1 &&
           EngineSimulator::CallCount(EngineFunction::StartNonTransRecoveryManuallyDLL) == 1;
  }));
}

}  // namespace
