// The log settings dialog over a running gateway: the engine's settings shown when
// it is made, the enabling of the filter and file-size edits, the 1 to 100 MB rule
// and the broadcast-log filter as the engine receives them, Cancel reloading from the
// engine while Esc and the close box show what was last taken, and no paste into the
// file size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Pelgrane.h"
#include "tests/ui/dialogs/OperatorRequestTestSite.h"
#include "ui/dialogs/CLogGeneratorInfo.h"
#include "ui/dialogs/COperatorRequestDialogs.h"

namespace {

// Types key by key, so length limits and key filters apply as they do for an operator; setting the
// text would skip them. An empty text just clears the edit. A disabled edit can be cleared but
// takes no keys, so tests must tick the matching switch first.
void Type(QLineEdit& edit, const QString& text) {
  edit.clear();
  QTest::keyClicks(&edit, text);
}

// The order of the fields matters: values are given by position, and Numbers lists them in the
// order in which the engine's journal records the call.
struct LogSettings {
  int oms, tarven, loginLogoff, request, response, drainer;
  std::int32_t sizeMB;
};

void SetEngineLogSettings(const LogSettings& s) {
  SetLogGenerateConfig(s.oms, s.tarven, s.loginLogoff, s.request, s.response, s.drainer, s.sizeMB,
                       nullptr, nullptr);
  // Drops the call just made from the journal, so that the calls counted later are the dialog's
  // own.
  EngineSimulator::ClearJournal();
}

// What the dialog's controls show, as the engine's settings would read.
LogSettings Shown(const CLogGeneratorInfo& dialog) {
  // The size reads as 0 when the edit is empty or holds no valid number.
  return {dialog.OMSLogCheck().isChecked(),         dialog.TarvenLogCheck().isChecked(),
          dialog.LoginLogoffLogCheck().isChecked(), dialog.RequestLogCheck().isChecked(),
          dialog.ResponseLogCheck().isChecked(),    dialog.DrainerLogCheck().isChecked(),
          dialog.FileSizeEdit().text().toInt()};
}

// Flattens the settings into the type the journal uses, so they can be compared with a recorded
// call or with each other, and a mismatch prints its values.
std::vector<std::int64_t> Numbers(const LogSettings& s) {
  return {s.oms, s.tarven, s.loginLogoff, s.request, s.response, s.drainer, s.sizeMB};
}

// Switches on and off are mixed, so two switches swapped by mistake are likely to show.
constexpr LogSettings kLoaded{1, 0, 1, 0, 1, 1, 20};

TEST(CLogGeneratorInfo, ShowsTheEnginesSettingsAndEnablesTheEditsByTheirSwitches) {
  // Run with the drainer log off and on, because that switch alone decides whether the file size
  // can be edited.
  for (int drainer : {0, 1}) {
    SCOPED_TRACE(drainer);
    OperatorRequestSite site;
    SetEngineLogSettings({1, 0, 1, 0, 1, drainer, 20});
    CLogGeneratorInfo dialog(&site.MainWindow(), &site.Prompter());
    EXPECT_EQ(Numbers(Shown(dialog)), Numbers({1, 0, 1, 0, 1, drainer, 20}));
    EXPECT_EQ(dialog.FileSizeEdit().text(), "20");
    EXPECT_EQ(dialog.FileSizeEdit().isEnabled(), drainer == 1);
    EXPECT_FALSE(dialog.BcastLogCheck().isChecked());
    for (QLineEdit* edit :
         {&dialog.UserIdEdit(), &dialog.MarketSegmentIdEdit(), &dialog.TokenEdit()}) {
      EXPECT_FALSE(edit->isEnabled());
    }
    EXPECT_EQ(dialog.UserIdEdit().maxLength(), 10);
    EXPECT_EQ(dialog.MarketSegmentIdEdit().maxLength(), 9);
    EXPECT_EQ(dialog.TokenEdit().maxLength(), 9);

    // The click flips the loaded state, so the size edit must now be enabled exactly when it was
    // disabled before.
    dialog.DrainerLogCheck().click();
    EXPECT_EQ(dialog.FileSizeEdit().isEnabled(), drainer == 0);
    dialog.BcastLogCheck().click();
    for (QLineEdit* edit :
         {&dialog.UserIdEdit(), &dialog.MarketSegmentIdEdit(), &dialog.TokenEdit()}) {
      EXPECT_TRUE(edit->isEnabled());
    }
    dialog.BcastLogCheck().click();
    EXPECT_FALSE(dialog.TokenEdit().isEnabled());
    // Ticking and unticking changes only the controls; nothing goes to the engine before OK.
    EXPECT_TRUE(EngineSimulator::Calls(EngineFunction::SetLogGenerateConfig).empty());
  }
}

struct FileSizeCase {
  const char* typed;
  bool accepted;
};

TEST(CLogGeneratorInfo, OkTakesAFileSizeOf1To100MegabytesOnly) {
  // Both limits are tested from inside and outside. The last value is 4294967296 + 50, so a
  // conversion cut to 32 bits would give 50 and wrongly pass.
  const FileSizeCase cases[] = {
      {"0", false},   {"1", true}, {"100", true},
      {"101", false}, {"", false}, {"4294967346", false}};  // past 32 bits, not wrapped to 50
  for (const FileSizeCase& row : cases) {
    SCOPED_TRACE(row.typed);
    OperatorRequestSite site;
    SetEngineLogSettings(kLoaded);
    COperatorRequestDialogs dialogs(&site.MainWindow(), &site.Prompter());
    CLogGeneratorInfo* dialog = dialogs.ShowLogGenerateDlg();
    Type(dialog->FileSizeEdit(), row.typed);
    dialog->OkButton().click();

    const auto set = EngineSimulator::Calls(EngineFunction::SetLogGenerateConfig);
    const auto filter = EngineSimulator::Calls(EngineFunction::SetBCASTLOGConfig);
    // A refused size stops OK before anything is sent: neither the switches nor the filter reach
    // the engine, and the dialog stays up for a correction.
    if (!row.accepted) {
      EXPECT_EQ(site.Boxes(), std::vector<std::string>{"File size should be 1 to 100 MB"});
      EXPECT_TRUE(set.empty());
      EXPECT_TRUE(filter.empty());
      EXPECT_TRUE(dialog->isVisible());
      continue;
    }
    EXPECT_TRUE(site.Boxes().empty());
    ASSERT_EQ(set.size(), 1u);
    // Only the size was edited, so the other six values must go back to the engine as they were
    // loaded.
    LogSettings applied = kLoaded;
    applied.sizeMB = std::stoi(row.typed);
    EXPECT_EQ(set[0].numbers, Numbers(applied));
    // The two text arguments are passed as null, which the journal records as absent and not as
    // empty.
    EXPECT_EQ(set[0].texts, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}));
    ASSERT_EQ(filter.size(), 1u);
    // The filter is sent even when its box is not ticked, as zeros and an empty user id, so the
    // engine is told that it is off.
    EXPECT_EQ(filter[0].numbers, (std::vector<std::int64_t>{0, 0, 0}));
    EXPECT_EQ(filter[0].texts, (std::vector<std::optional<std::string>>{std::string()}));
    EXPECT_FALSE(dialog->isVisible());
  }
}

struct FilterCase {
  const char* name;
  bool checked;
  const char* userId;
  const char* segment;
  const char* token;
  bool refused;
  // Empty in the refused rows, where no filter call is recorded to compare with.
  std::vector<std::int64_t> numbers;  // enabled, segment, token
  std::string userSent;
};

TEST(CLogGeneratorInfo, TheBroadcastLogFilterNeedsAUserId) {
  // The user id is trimmed before it is tested, so three blanks count as none, and it is sent in
  // capitals: " usr1 " arrives as USR1. An empty segment or token is sent as 0.
  const FilterCase cases[] = {
      {"blanks only", true, "   ", "12", "345", true, {}, ""},
      {"empty", true, "", "", "", true, {}, ""},
      {"trimmed, no segment or token", true, " usr1 ", "", "", false, {1, 0, 0}, "USR1"},
      {"segment and token", true, "usr1", "12", "345", false, {1, 12, 345}, "USR1"},
      {"ten characters", true, "abcdefghij", "9", "8", false, {1, 9, 8}, "ABCDEFGHIJ"},
      {"not checked", false, "", "", "", false, {0, 0, 0}, ""},
  };
  for (const FilterCase& row : cases) {
    SCOPED_TRACE(row.name);
    OperatorRequestSite site;
    SetEngineLogSettings(kLoaded);
    CLogGeneratorInfo dialog(&site.MainWindow(), &site.Prompter());
    dialog.show();
    // Ticked first in all rows, because the three edits are disabled until then and would take no
    // keys.
    dialog.BcastLogCheck().click();
    Type(dialog.UserIdEdit(), row.userId);
    Type(dialog.MarketSegmentIdEdit(), row.segment);
    Type(dialog.TokenEdit(), row.token);
    // Unticks again only after the typing, which leaves the filter off for this row.
    if (!row.checked) dialog.BcastLogCheck().click();
    dialog.OkButton().click();

    // This holds for the refused rows too: when the missing user id is noticed the switches have
    // already been sent, unlike a refused file size, which sends nothing.
    EXPECT_EQ(EngineSimulator::Calls(EngineFunction::SetLogGenerateConfig).size(), 1u)
        << "the log switches are applied first";
    const auto filter = EngineSimulator::Calls(EngineFunction::SetBCASTLOGConfig);
    if (row.refused) {
      EXPECT_EQ(site.Boxes(), std::vector<std::string>{"User Id Must Be entered"});
      EXPECT_TRUE(filter.empty());
      EXPECT_TRUE(dialog.isVisible());
      continue;
    }
    EXPECT_TRUE(site.Boxes().empty());
    ASSERT_EQ(filter.size(), 1u);
    EXPECT_EQ(filter[0].numbers, row.numbers);
    EXPECT_EQ(filter[0].texts, (std::vector<std::optional<std::string>>{row.userSent}));
    // Reads the engine's own settings, to show that the filter was kept and not just passed in a
    // call.
    const BroadcastLogFilter kept = EngineSimulator::Settings().broadcastLog;
    EXPECT_EQ(kept.userId, row.userSent);
    EXPECT_FALSE(dialog.isVisible());
  }
}

struct DiscardCase {
  const char* name;
  std::function<void(CLogGeneratorInfo&)> leave;
};

TEST(CLogGeneratorInfo, CancelReloadsFromTheEngineWhileEscAndCloseShowWhatWasLastTaken) {
  // Differs from the loaded settings in all seven values, so the dialog's source can be told from
  // any one of them.
  constexpr LogSettings kChangedInEngine{0, 1, 0, 1, 0, 0, 30};
  const DiscardCase cases[] = {
      {"Esc", [](CLogGeneratorInfo& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
      {"close box", [](CLogGeneratorInfo& dialog) { dialog.close(); }},
  };
  for (const DiscardCase& row : cases) {
    SCOPED_TRACE(row.name);
    OperatorRequestSite site;
    SetEngineLogSettings(kLoaded);
    COperatorRequestDialogs dialogs(&site.MainWindow(), &site.Prompter());
    CLogGeneratorInfo* dialog = dialogs.ShowLogGenerateDlg();
    // Changed after the dialog has loaded, so from here the engine and the dialog disagree: 20 MB
    // in the dialog, 30 in the engine.
    SetEngineLogSettings(kChangedInEngine);

    dialog->OMSLogCheck().click();
    // 77 is neither the loaded nor the engine's size, so it would give away an edit that survived
    // the discard.
    Type(dialog->FileSizeEdit(), "77");
    row.leave(*dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Numbers(Shown(*dialog)), Numbers(kLoaded)) << "the edits are discarded";

    // The same pointer proves that the dialog was hidden and is reused, which is why its values
    // outlive the closing.
    ASSERT_EQ(dialogs.ShowLogGenerateDlg(), dialog);
    EXPECT_EQ(Numbers(Shown(*dialog)), Numbers(kLoaded)) << "shown again, not loaded again";
    dialog->OMSLogCheck().click();
    Type(dialog->FileSizeEdit(), "77");
    dialog->CancelButton().click();
    EXPECT_FALSE(dialog->isVisible());
    // Now the 30 MB set appear, which Esc and the close box left unread.
    EXPECT_EQ(Numbers(Shown(*dialog)), Numbers(kChangedInEngine)) << "loaded again";
    EXPECT_FALSE(dialog->FileSizeEdit().isEnabled()) << "the engine's drainer log is off";
    // None of the three ways out may send anything; the calls that prepared the engine were
    // cleared from the journal.
    EXPECT_TRUE(EngineSimulator::Calls(EngineFunction::SetLogGenerateConfig).empty());
    EXPECT_TRUE(EngineSimulator::Calls(EngineFunction::SetBCASTLOGConfig).empty());
  }
}

// The engine does not report its broadcast-log filter: Cancel shows the filter the
// dialog last gave it, not what the operator ticked or typed since.
TEST(CLogGeneratorInfo, CancelShowsTheBroadcastLogFilterTheEngineHolds) {
  struct Case {
    const char* name;
    bool appliedFirst;  // a filter for USR1, 12, 345 given with OK before
  };
  // Run with and without an earlier filter, since Cancel must fall back to blank controls in one
  // case and to the accepted filter in the other.
  for (const Case& row : {Case{"never given", false}, Case{"given before", true}}) {
    SCOPED_TRACE(row.name);
    OperatorRequestSite site;
    SetEngineLogSettings(kLoaded);
    COperatorRequestDialogs dialogs(&site.MainWindow(), &site.Prompter());
    CLogGeneratorInfo* dialog = dialogs.ShowLogGenerateDlg();
    if (row.appliedFirst) {
      dialog->BcastLogCheck().click();
      Type(dialog->UserIdEdit(), "usr1");
      Type(dialog->MarketSegmentIdEdit(), "12");
      Type(dialog->TokenEdit(), "345");
      dialog->OkButton().click();
      ASSERT_FALSE(dialog->isVisible());
      ASSERT_EQ(dialogs.ShowLogGenerateDlg(), dialog);
    }
    // The operator changes the filter, then thinks better of it.
    dialog->BcastLogCheck().click();
    // The click before this flips the box. With a filter given it unticks and the id is only
    // cleared, which works on a disabled edit; with none given it ticks, so usr2 can be typed.
    Type(dialog->UserIdEdit(), row.appliedFirst ? "" : "usr2");
    dialog->CancelButton().click();
    ASSERT_EQ(dialogs.ShowLogGenerateDlg(), dialog);

    // The expected values come from the engine's settings, so the id is compared as held there,
    // USR1, and not as it was typed.
    const BroadcastLogFilter held = EngineSimulator::Settings().broadcastLog;
    EXPECT_EQ(held.enabled, row.appliedFirst ? 1 : 0);
    EXPECT_EQ(dialog->BcastLogCheck().isChecked(), held.enabled == 1);
    EXPECT_EQ(dialog->UserIdEdit().text().toStdString(), held.userId);
    EXPECT_EQ(dialog->MarketSegmentIdEdit().text(), row.appliedFirst ? "12" : "");
    EXPECT_EQ(dialog->TokenEdit().text(), row.appliedFirst ? "345" : "");
    EXPECT_EQ(dialog->UserIdEdit().isEnabled(), held.enabled == 1);
    // OK now gives the engine the filter it already holds, and asks for nothing.
    EngineSimulator::ClearJournal();
    // In the run with no earlier filter, a box left ticked without an id would bring up the
    // question for one here.
    dialog->OkButton().click();
    EXPECT_TRUE(site.Boxes().empty());
    EXPECT_FALSE(dialog->isVisible());
    const BroadcastLogFilter after = EngineSimulator::Settings().broadcastLog;
    EXPECT_EQ(after.enabled, held.enabled);
    EXPECT_EQ(after.userId, held.userId);
  }
}

TEST(CLogGeneratorInfo, AFailedEngineReadLeavesTheValuesTheDialogHad) {
  OperatorRequestSite site;
  SetEngineLogSettings(kLoaded);
  // Stays in force for the whole test, so the read that Cancel makes later fails as well.
  EngineSimulator::SetResult(EngineFunction::GetLogGenerateConfig, STATUS_FAILED);
  CLogGeneratorInfo dialog(&site.MainWindow(), &site.Prompter());
  // The engine holds 20 MB and four switches on, so these values can only be the dialog's own: the
  // drainer log alone, and 100 MB.
  EXPECT_EQ(Numbers(Shown(dialog)), Numbers({0, 0, 0, 0, 0, 1, 100})) << "as made";
  EXPECT_EQ(dialog.FileSizeEdit().text(), "100");

  dialog.show();
  dialog.TarvenLogCheck().click();
  // OK makes these the last values taken. The second Cancel cannot read the engine and falls back
  // to them, not to the values the dialog was made with.
  Type(dialog.FileSizeEdit(), "20");
  dialog.OkButton().click();
  ASSERT_FALSE(dialog.isVisible());
  dialog.show();
  dialog.CancelButton().click();
  EXPECT_EQ(Numbers(Shown(dialog)), Numbers({0, 1, 0, 0, 0, 1, 20})) << "as last taken";
}

TEST(CLogGeneratorInfo, WithoutAModeratorTheUserIdIsCutToItsField) {
  OperatorRequestSite site;
  // The pointer is null only while the dialog is constructed; it is put back at once, so showing
  // the dialog and OK run with a moderator as usual.
  m_pcFIXModerator.store(nullptr);  // nothing is loaded, so the edits have no limits
  CLogGeneratorInfo dialog(&site.MainWindow(), &site.Prompter());
  m_pcFIXModerator.store(&site.Moderator());
  dialog.show();
  dialog.BcastLogCheck().click();
  // Twenty letters, more than the 10 the edit takes once it is loaded, so the cut has to happen
  // when the id is sent.
  Type(dialog.UserIdEdit(), "abcdefghijklmnopqrst");
  dialog.OkButton().click();
  const auto filter = EngineSimulator::Calls(EngineFunction::SetBCASTLOGConfig);
  ASSERT_EQ(filter.size(), 1u);
  // The first 15 letters, a to o, in capitals; the other five are dropped without a message.
  EXPECT_EQ(filter[0].texts,
            (std::vector<std::optional<std::string>>{std::string("ABCDEFGHIJKLMNO")}));
}

TEST(CLogGeneratorInfo, NothingCanBePastedIntoTheFileSize) {
  OperatorRequestSite site;
  SetEngineLogSettings(kLoaded);
  CLogGeneratorInfo dialog(&site.MainWindow(), &site.Prompter());
  dialog.show();
  // Enables the token edit, which serves below as the comparison for an edit that does take a
  // paste.
  dialog.BcastLogCheck().click();
  QApplication::clipboard()->setText("55");

  Type(dialog.FileSizeEdit(), "1");
  QTest::keyClick(&dialog.FileSizeEdit(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(dialog.FileSizeEdit().text(), "1");
  Type(dialog.TokenEdit(), "1");
  QTest::keyClick(&dialog.TokenEdit(), Qt::Key_V, Qt::ControlModifier);
  // The typed 1 followed by the pasted 55. This proves that the clipboard and the shortcut work
  // here, so the unchanged file size is the edit's own doing.
  EXPECT_EQ(dialog.TokenEdit().text(), "155") << "the other edits take a paste";

  // Sends the edit a right-click's event and tells whether a menu came up. The menu is closed and
  // pending events are served before returning, so it cannot be taken for the next edit's menu;
  // after that the pointer is only compared with null.
  const auto menuOn = [](QLineEdit& edit) {
    QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(2, 2), edit.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&edit, &press);
    QWidget* menu = QApplication::activePopupWidget();
    if (menu != nullptr) menu->close();
    ServePending();
    return menu != nullptr;
  };
  EXPECT_FALSE(menuOn(dialog.FileSizeEdit())) << "no menu, so no Paste";
  // Shows that the helper does detect a menu, without which the check on the file size would prove
  // nothing.
  EXPECT_TRUE(menuOn(dialog.TokenEdit()));
}

}  // namespace
