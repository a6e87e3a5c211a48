// The dialog manager through the moderator's pass-throughs: every way of closing a
// dialog ends its run with the state word closed, a Show while the dialog runs opens
// nothing, and the failures answer and log as they should.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "core/CFIXDialogManager.h"
#include "core/GatewayState.h"
#include "tests/ui/DialogTestSupport.h"
#include "ui/ProgramIcon.h"
#include "ui/dialogs/CConnectionHistoryDlg.h"
#include "ui/dialogs/CUserwiseThrottlingConfiguration.h"
#include "ui/dialogs/DialogIcons.h"

namespace {

// Sends the key to the widget that holds the focus inside the dialog, as a keyboard would. A key
// that widget ignores travels up through its parents to the dialog, which is how Esc and Enter get
// there. With no focus widget the dialog itself receives the key.
void PressKey(QDialog& dialog, Qt::Key key) {
  QWidget* focused = dialog.focusWidget();
  QTest::keyClick(focused != nullptr ? focused : &dialog, key);
}

// Counts the top-level widgets of the type that still exist, hidden ones included, so a result of
// 0 means the dialogs were destroyed and not merely hidden.
template <class Dialog>
int DialogsOpen() {
  int open = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<Dialog*>(widget) != nullptr) ++open;
  }
  return open;
}

struct CloseCase {
  const char* name;
  DialogKind kind;
  std::function<void(QDialog&)> close;
  // The one message the frame is expected to handle for this way of closing.
  std::uint32_t closingMessage;
};

TEST(CFIXDialogManager, EveryWayOfClosingADialogLeavesItsStateWordClosed) {
  const std::vector<CloseCase> cases = {
      {"history, Esc", DialogKind::ConnectionHistory,
       [](QDialog& dialog) { PressKey(dialog, Qt::Key_Escape); }, WM_DESTROY_CONNECTION_HISTORY_LOG},
      {"history, Enter", DialogKind::ConnectionHistory,
       [](QDialog& dialog) { PressKey(dialog, Qt::Key_Return); }, WM_DESTROY_CONNECTION_HISTORY_LOG},
      {"history, close box", DialogKind::ConnectionHistory, [](QDialog& dialog) { dialog.close(); },
       WM_DESTROY_CONNECTION_HISTORY_LOG},
      {"throttling, Esc", DialogKind::Throttling,
       [](QDialog& dialog) { PressKey(dialog, Qt::Key_Escape); },
       WM_DESTROY_THROTTLING_CONFIGURATION_DLG},
      {"throttling, close box", DialogKind::Throttling, [](QDialog& dialog) { dialog.close(); },
       WM_DESTROY_THROTTLING_CONFIGURATION_DLG},
  };
  // The cases share no state: each has its own site, and so its own frame, queue and log.
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    DialogSite site;
    // The threshold and the dealer event are set up for both kinds alike, so the cases differ only
    // in the kind of dialog and the way it is closed.
    EngineSimulator::SetThrottlingThreshold("DLR01", 500);
    site.ReportDealerEvent("G1", "DLR01", CONNECTION_STATUS_LOGGED_IN, 100, "10.0.0.1");
    bool ran = false;
    ASSERT_EQ(site.frame.RunCommand(c.kind,
                                    [&](QDialog& dialog) {
                                      ran = true;
                                      c.close(dialog);
                                      // Whatever else the loop serves before the
                                      // run returns must not see the dialog closed.
                                      ServePending();
                                    }),
              STATUS_OK);
    // Without this check, a run that never called the lambda could be taken for a dialog that
    // closed properly.
    EXPECT_TRUE(ran);
    // The run has returned and still the word says open: closing only queues a message, and the
    // word changes when the frame handles it. The next call delivers that message.
    EXPECT_EQ(site.frame.State(c.kind), WINDOW_STATE_OPEN) << "before the closing message";
    ServePending();
    // Comparing the whole vector also catches a second closing message, not only a missing one.
    EXPECT_EQ(site.frame.handled, std::vector<std::uint32_t>{c.closingMessage});
    EXPECT_EQ(site.frame.handledAfterCommand, std::vector<bool>{true});
    EXPECT_EQ(site.frame.State(c.kind), WINDOW_STATE_CLOSED);
    EXPECT_FALSE(site.Moderator().GetDialogManager()->HasConnectionHistoryDlg());
    EXPECT_FALSE(site.Moderator().GetDialogManager()->HasUserwiseThrottlingConfigurationDlg());
    EXPECT_EQ(DialogsOpen<QDialog>(), 0);
    // Matters for the throttling cases: closing must give the engine's table back whichever way
    // the dialog was left.
    EXPECT_FALSE(EngineSimulator::IsThrottlingTableHandedOut());
  }
}

// Renders the icon to an image because icons have no comparison of their own, while images compare
// by their pixels.
QImage SmallImage(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

// Each dialog shows its own small icon, neither the other's nor the program's.
TEST(CFIXDialogManager, EachDialogRunsWithItsOwnSmallIcon) {
  const std::pair<DialogKind, const QIcon*> cases[] = {
      {DialogKind::ConnectionHistory, &ConnectionHistoryIcon()},
      {DialogKind::Throttling, &ThrottlingIcon()}};
  for (const auto& [kind, expected] : cases) {
    SCOPED_TRACE(static_cast<int>(kind));
    DialogSite site;
    QImage shown;
    ASSERT_EQ(site.frame.RunCommand(kind,
                                    [&](QDialog& dialog) {
                                      // The image is taken while the dialog runs, since the dialog
                                      // is gone once the command returns.
                                      shown = SmallImage(dialog.windowIcon());
                                      dialog.reject();
                                    }),
              STATUS_OK);
    // Two null images compare equal, so without this a dialog with no icon could match an expected
    // icon that failed to load.
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown, SmallImage(*expected));
  }
  // The loop would also pass if all three icons were the same picture; these three comparisons
  // rule that out pair by pair.
  EXPECT_NE(SmallImage(ConnectionHistoryIcon()), SmallImage(ThrottlingIcon()));
  EXPECT_NE(SmallImage(ConnectionHistoryIcon()), SmallImage(ProgramIcon()));
  EXPECT_NE(SmallImage(ThrottlingIcon()), SmallImage(ProgramIcon()));
}

TEST(CFIXDialogManager, AShowWhileTheDialogRunsOpensNothingAndEnterLeavesTheThrottlingDialogOpen) {
  DialogSite site;
  EngineSimulator::SetThrottlingThreshold("DLR01", 500);
  // Both words start as failed, so a lambda that never ran cannot look like success.
  StatusWord again = STATUS_FAILED;
  StatusWord refreshed = STATUS_FAILED;
  int historyDialogs = 0;
  ASSERT_EQ(site.frame.RunCommand(DialogKind::ConnectionHistory,
                                  [&](QDialog& dialog) {
                                    // Called from inside the running dialog, so this second Show
                                    // is nested in the first. It must answer OK at once; the count
                                    // taken below proves that it made no second dialog.
                                    again = site.Moderator().ShowConnectionHistoryDlg(&site.frame);
                                    refreshed = site.Moderator().RefreshConnectionHistoryDlg();
                                    historyDialogs = DialogsOpen<CConnectionHistoryDlg>();
                                    dialog.reject();
                                  }),
            STATUS_OK);
  EXPECT_EQ(again, STATUS_OK);
  EXPECT_EQ(refreshed, STATUS_OK);
  EXPECT_EQ(historyDialogs, 1);

  bool openAfterEnter = false;
  StatusWord throttlingRefreshed = STATUS_FAILED;
  ASSERT_EQ(site.frame.RunCommand(DialogKind::Throttling,
                                  [&](QDialog& dialog) {
                                    // Enter closes the history dialog but must leave this one
                                    // open, so visibility is read right after the key and the
                                    // dialog is then closed by reject.
                                    PressKey(dialog, Qt::Key_Return);
                                    openAfterEnter = dialog.isVisible();
                                    throttlingRefreshed = site.Moderator()
                                                              .GetDialogManager()
                                                              ->RefreshUserwiseThrottlingConfigurationDlg();
                                    dialog.reject();
                                  }),
            STATUS_OK);
  EXPECT_TRUE(openAfterEnter);
  EXPECT_EQ(throttlingRefreshed, STATUS_OK);
  // Delivers the closing messages still waiting, without which the state words could still read
  // open.
  ServePending();
  EXPECT_EQ(site.frame.State(DialogKind::ConnectionHistory), WINDOW_STATE_CLOSED);
  EXPECT_EQ(site.frame.State(DialogKind::Throttling), WINDOW_STATE_CLOSED);
}

// A dialog that cannot be made.
class FailingWindows : public CFIXDialogManagerWindows {
 public:
  using CFIXDialogManagerWindows::CFIXDialogManagerWindows;
  // A null pointer is how the factory reports that no dialog could be made; both overrides fail
  // alike, so both Show paths can be tested.
  std::unique_ptr<CManagedDialog> CreateConnectionHistoryDlg() override { return nullptr; }
  std::unique_ptr<CManagedDialog> CreateUserwiseThrottlingConfigurationDlg() override {
    return nullptr;
  }
};

TEST(CFIXDialogManager, FailuresAnswerFailedAndSayWhy) {
  DialogSite site;
  CFIXModerator& moderator = site.Moderator();
  CFIXDialogManager& manager = *moderator.GetDialogManager();
  FailingWindows failing(&site.frameQueue, &site.prompter);
  // From here on the manager holds a pointer to a local object, which is why the site's own
  // windows are put back before the test ends.
  manager.SetDialogWindows(&failing);

  // The first two calls fail on the null frame before any dialog is tried: each leaves a log line
  // but no box. The next two pass a frame and fail in the factory, which gives the two boxes and
  // the other two log lines.
  EXPECT_EQ(moderator.ShowConnectionHistoryDlg(nullptr), STATUS_FAILED);
  EXPECT_EQ(manager.ShowUserwiseThrottlingConfigurationDlg(nullptr), STATUS_FAILED);
  EXPECT_EQ(moderator.ShowConnectionHistoryDlg(&site.frame), STATUS_FAILED);
  EXPECT_EQ(moderator.ShowThrottlingConfigurationDlg(&site.frame), STATUS_FAILED);
  // With no dialog running, Refresh answers failed while Destroy answers OK, and neither adds a
  // log line, as the comparison of the last lines shows.
  EXPECT_EQ(moderator.RefreshConnectionHistoryDlg(), STATUS_FAILED);
  EXPECT_EQ(manager.RefreshUserwiseThrottlingConfigurationDlg(), STATUS_FAILED);
  EXPECT_EQ(moderator.DestroyConnectionHistoryDialog(), STATUS_OK);
  EXPECT_EQ(moderator.DestroyThrottlingConfigurationDlg(), STATUS_OK);
  manager.SetDialogWindows(&site.windows);
  ServePending();

  EXPECT_EQ(site.boxes.shown,
            (std::vector<std::string>{"Create Dialog failed...", "Create Dialog failed..."}));
  EXPECT_TRUE(site.frame.handled.empty()) << "no dialog was made, none closed";
  const std::vector<std::string> logged = Messages(site.log.LogLines());
  const std::vector<std::string> expected = {
      "Mainframe null.",
      "MainFrame null .",
      "ShowEventUIDlg failed.",
      "ShowUserwiseThrottlingConfigurationDlg failed.",
  };
  // Guards the subtraction below: with fewer than four lines the start of the range would lie
  // before the first one.
  ASSERT_GE(logged.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(logged.end() - static_cast<std::ptrdiff_t>(expected.size()),
                                     logged.end()),
            expected)
      << "the moderator's construction lines come first";
}

}  // namespace
