// The broadcast reconnect and disconnect dialogs over a running gateway: the bytes
// of every request they send, read from the stand-in engine's journal; the
// reconnect dialog's address loaded from the moderator's record and its controls
// following the link state at every paint; the result lines of the disconnect and
// delay dialog, and the delay read again each time it opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/StatusBarWindows.h"
#include "engine/EngineRequests.h"
#include "tests/ui/dialogs/OperatorRequestTestSite.h"
#include "ui/dialogs/CBcastServerReconnectDlg.h"
#include "ui/dialogs/CDisconnectClient.h"
#include "ui/dialogs/CIPAddressEdit.h"
#include "ui/dialogs/COperatorRequestDialogs.h"

namespace {

// The text goes in as key presses, so the edit's own limits apply as they would for an operator;
// setText would raise no key events. An empty text just leaves the edit cleared.
void Type(QLineEdit& edit, const QString& text) {
  edit.clear();
  QTest::keyClicks(&edit, text);
}

// Paints the dialog now, once its window is on the screen.
void Paint(QWidget& dialog) {
  // An unexposed window may have its painting put off, so the wait comes first.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // repaint() paints before it returns, unlike update(), so whatever the dialog sets while
  // painting can be checked on the next line.
  dialog.repaint();
}

// Fills the four parts from left to right, each cleared first, so nothing of the loaded address
// remains.
void TypeAddress(CIPAddressEdit& control, const std::array<const char*, 4>& fields) {
  for (int field = 0; field < 4; ++field) {
    Type(*control.Field(field), QString::fromLatin1(fields[static_cast<std::size_t>(field)]));
  }
}

// The parts are returned as text, so a blank part ("") stays distinct from "0".
std::array<std::string, 4> Fields(const CIPAddressEdit& control) {
  std::array<std::string, 4> fields;
  for (int field = 0; field < 4; ++field) {
    fields[static_cast<std::size_t>(field)] = control.Field(field)->text().toStdString();
  }
  return fields;
}

// The offsets (payload offsets past byte 36) where the two envelopes differ, at most ten.
std::string Differences(const std::vector<unsigned char>& sent,
                        const std::vector<unsigned char>& expected) {
  // Unequal sizes end the comparison here, which keeps the indexing of both buffers below within
  // range.
  if (sent.size() != expected.size()) return "size " + std::to_string(sent.size());
  std::ostringstream out;
  int shown = 0;
  for (std::size_t at = 0; at < sent.size() && shown < 10; ++at) {
    if (sent[at] == expected[at]) continue;
    // The 36 bytes before the payload are reported by their own offset: a difference at byte 43
    // reads "payload 7", the offset passed to U16 in the cases, and one at byte 32 reads "envelope
    // 32".
    out << (at >= 36 ? "payload " + std::to_string(at - 36) : "envelope " + std::to_string(at))
        << ": sent " << int(sent[at]) << ", expected " << int(expected[at]) << "; ";
    ++shown;
  }
  return out.str();
}

// One request: send works a dialog as the operator would, and expected holds the full envelope
// that must come out. Bytes a case doesn't set are expected to be zero.
struct RequestCase {
  const char* name;
  std::function<void(OperatorRequestSite&, COperatorRequestDialogs&)> send;
  ExpectedEnvelope expected;
};

// The reconnect cases share one layout: request code at payload 7, address text at 26, TCP port at
// 59, UDP port at 63, and at 67 a byte that is 0 for connect and 1 for disconnect. The news dialog
// differs by its code, 10138 instead of 10131.
TEST(OperatorRequestDialogs, EachRequestReachesTheEngineAsItsBytes) {
  const RequestCase cases[] = {
      {"broadcast connect, the configured server",
       [](OperatorRequestSite&, COperatorRequestDialogs& dialogs) {
         CBcastServerReconnectDlg* dialog = dialogs.ShowBroadcastReconnectDlg();
         Paint(*dialog);
         dialog->ConnectButton().click();
       },
       ExpectedEnvelope(68)
           .U16(7, 10131)
           .Text(26, "10.1.2.3")
           .U32(59, 9101)
           .U32(63, 9100)
           .U8(67, 0)},
      {"broadcast disconnect",
       [](OperatorRequestSite&, COperatorRequestDialogs& dialogs) {
         CBcastServerReconnectDlg* dialog = dialogs.ShowBroadcastReconnectDlg();
         Paint(*dialog);
         // The broadcast link never shows up (the broadcast switch always starts off),
         // so Disconnect is enabled here by hand to see what it sends.
         dialog->DisconnectButton().setEnabled(true);
         dialog->DisconnectButton().click();
       },
       ExpectedEnvelope(68)
           .U16(7, 10131)
           .Text(26, "10.1.2.3")
           .U32(59, 9101)
           .U32(63, 9100)
           .U8(67, 1)},
      {"news-broadcast connect to a typed server",
       [](OperatorRequestSite&, COperatorRequestDialogs& dialogs) {
         CBcastServerReconnectDlg* dialog = dialogs.ShowNewsBroadcastReconnectDlg();
         Paint(*dialog);
         TypeAddress(dialog->AddressControl(), {"192", "168", "7", "77"});
         Type(dialog->UdpPortEdit(), "9300");
         // 65537 doesn't fit in 16 bits. It must arrive whole as the bytes 1, 0, 1, 0; a port cut
         // to 16 bits would arrive as 1.
         Type(dialog->TcpPortEdit(), "65537");
         dialog->ConnectButton().click();
       },
       ExpectedEnvelope(68)
           .U16(7, 10138)
           .Text(26, "192.168.7.77")
           .U32(59, 65537)
           .U32(63, 9300)
           .U8(67, 0)},
      {"news-broadcast disconnect while its link is up",
       [](OperatorRequestSite& site, COperatorRequestDialogs& dialogs) {
         // The link is raised before the paint, since it is the paint that enables Disconnect;
         // click() on a disabled button does nothing.
         site.SetLink(COMPONENT_NEWS_BROADCAST, true);
         CBcastServerReconnectDlg* dialog = dialogs.ShowNewsBroadcastReconnectDlg();
         Paint(*dialog);
         dialog->DisconnectButton().click();
       },
       ExpectedEnvelope(68)
           .U16(7, 10138)
           .Text(26, "172.16.0.6")
           .U32(59, 9201)
           .U32(63, 9200)
           .U8(67, 1)},
      {"connect with a blank address and blank ports",
       [](OperatorRequestSite&, COperatorRequestDialogs& dialogs) {
         CBcastServerReconnectDlg* dialog = dialogs.ShowBroadcastReconnectDlg();
         Paint(*dialog);
         dialog->AddressControl().ClearAddress();
         dialog->UdpPortEdit().clear();
         dialog->TcpPortEdit().clear();
         dialog->ConnectButton().click();
       },
       ExpectedEnvelope(68).U16(7, 10131).Text(26, "0.0.0.0")},
      {"disconnect a client with a user id of 10 characters",
       [](OperatorRequestSite&, COperatorRequestDialogs&) {
         // Both ids are typed in lower case and expected in upper case. The user id goes at
         // payload 26 and the group id at 42, the reverse of the order in which they are typed.
         CDisconnectClient dialog;
         dialog.m_nMode = DISCONNECT_MODE_CLIENT;
         dialog.show();
         Type(dialog.GroupIdEdit(), "grp01");
         Type(dialog.UserIdEdit(), "abcdefghijkl");  // the edit keeps 10
         dialog.DisconnectButton().click();
       },
       ExpectedEnvelope(187).U16(7, 10134).Text(26, "ABCDEFGHIJ").Text(42, "GRP01")},
      {"broadcast delay of 1500 ms",
       [](OperatorRequestSite&, COperatorRequestDialogs&) {
         // The delay travels as the text "1500", not as a number, at the offset that holds the
         // user id in the disconnect request.
         CDisconnectClient dialog;
         dialog.m_nMode = DISCONNECT_MODE_BCAST_DELAY;
         dialog.show();
         Type(dialog.DelayEdit(), "1500");
         dialog.UpdateButton().click();
       },
       ExpectedEnvelope(187).U16(7, 10135).Text(26, "1500")},
  };
  for (const RequestCase& row : cases) {
    SCOPED_TRACE(row.name);
    // Each case gets a fresh site, so the journal holds only its own request. The site is declared
    // before the dialogs, which use its window and prompter and so must be destroyed first.
    OperatorRequestSite site;
    COperatorRequestDialogs dialogs(&site.MainWindow(), &site.Prompter());
    row.send(site, dialogs);
    const std::vector<std::vector<unsigned char>> sent = SentEnvelopes();
    // Exactly one send: none would make sent[0] below invalid, and a second would mean that one
    // click sent twice. ASSERT stops the test before that index is used.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Differences(sent[0], row.expected.Bytes()), "");
  }
}

// --- The reconnect dialog -------------------------------------------------------------

struct AddressCase {
  // The address text as put into the moderator's record, before the dialog takes it apart.
  const char* stored;
  std::array<std::string, 4> shown;  // all empty: the control is blank
};

// An address that is empty or has fewer than four parts leaves the control blank instead of partly
// filled. A part above 255 wraps: 300 - 256 = 44 and 258 - 256 = 2.
TEST(CBcastServerReconnectDlg, ShowsTheRecordsAddressAndPortsWhenMade) {
  const AddressCase cases[] = {
      {"10.1.2.3", {"10", "1", "2", "3"}},
      {"  10.1.2.3 ", {"10", "1", "2", "3"}},
      {"300.1.2.258", {"44", "1", "2", "2"}},  // each part keeps its low 8 bits
      {"10.1.2.3.4", {"10", "1", "2", "3"}},   // the fourth part ends at its first non-digit
      {"", {"", "", "", ""}},
      {"10.1.2", {"", "", "", ""}},
  };
  for (const AddressCase& row : cases) {
    // Both servers go through the same rows, which shows that each dialog loads the record of its
    // own request code.
    for (std::uint16_t code : {ENGINE_MSG_BCAST_RECONNECT, ENGINE_MSG_NEWS_BCAST_RECONNECT}) {
      SCOPED_TRACE(std::string("\"") + row.stored + "\" " + std::to_string(code));
      OperatorRequestSite site;
      // Stored before the dialog is made, because the address and ports are loaded at that point.
      site.StoreServer(code, row.stored, 7001, 7002);
      const std::uint32_t newsFlag = code == ENGINE_MSG_NEWS_BCAST_RECONNECT ? 1 : 0;
      CBcastServerReconnectDlg dialog(&site.MainWindow(), newsFlag);
      EXPECT_EQ(Fields(dialog.AddressControl()), row.shown);
      // It is enough to look at the first part: in these rows the parts are either all filled or
      // all empty.
      EXPECT_EQ(dialog.AddressControl().IsBlank(), row.shown[0].empty());
      EXPECT_EQ(dialog.TcpPortEdit().text(), "7001");
      EXPECT_EQ(dialog.UdpPortEdit().text(), "7002");
      EXPECT_EQ(dialog.windowTitle(),
                newsFlag == 1 ? "News Broadcast Server Reconnect" : "Broadcast Server Reconnect");
    }
  }
}

// Connect, the address and the ports are enabled together, and Disconnect is their opposite, so
// exactly one of the two buttons can be used at a time.
void ExpectConnected(const CBcastServerReconnectDlg& dialog, bool connected, const char* step) {
  SCOPED_TRACE(step);
  EXPECT_EQ(dialog.ConnectButton().isEnabled(), !connected);
  EXPECT_EQ(dialog.AddressControl().isEnabled(), !connected);
  // The last part is checked as well as the control, since disabling the control has to reach the
  // edits inside it.
  EXPECT_EQ(dialog.AddressControl().Field(3)->isEnabled(), !connected);
  EXPECT_EQ(dialog.UdpPortEdit().isEnabled(), !connected);
  EXPECT_EQ(dialog.TcpPortEdit().isEnabled(), !connected);
  EXPECT_EQ(dialog.DisconnectButton().isEnabled(), connected);
}

// SetLink changes only the link state; the dialog picks it up when it next paints. So a Paint
// stands between each change and its check.
TEST(CBcastServerReconnectDlg, ItsControlsFollowItsLinkStateAtEveryPaint) {
  OperatorRequestSite site;
  CBcastServerReconnectDlg news(&site.MainWindow(), 1);
  CBcastServerReconnectDlg broadcast(&site.MainWindow());
  news.show();
  broadcast.show();
  Paint(news);
  ExpectConnected(news, false, "link down");
  site.SetLink(COMPONENT_NEWS_BROADCAST, true);
  Paint(news);
  ExpectConnected(news, true, "link up");
  // The news link is up at this moment, so a broadcast dialog that read the wrong link would show
  // itself as connected.
  Paint(broadcast);
  ExpectConnected(broadcast, false, "the broadcast dialog reads the broadcast link");
  site.SetLink(COMPONENT_NEWS_BROADCAST, false);
  Paint(news);
  ExpectConnected(news, false, "link down again");
}

TEST(CBcastServerReconnectDlg, OpenedAgainItIsTheSameDialogWithWhatTheOperatorLeftInIt) {
  OperatorRequestSite site;
  COperatorRequestDialogs dialogs(&site.MainWindow(), &site.Prompter());
  CBcastServerReconnectDlg* first = dialogs.ShowBroadcastReconnectDlg();
  ASSERT_TRUE(first->isVisible());
  Type(first->TcpPortEdit(), "1234");
  // Escape hides the dialog without destroying it, so the pointer stays valid and the typed port
  // is kept.
  QTest::keyClick(first, Qt::Key_Escape);
  EXPECT_FALSE(first->isVisible());

  site.StoreServer(ENGINE_MSG_BCAST_RECONNECT, "10.9.9.9", 5555, 5556);
  CBcastServerReconnectDlg* again = dialogs.ShowBroadcastReconnectDlg();
  EXPECT_EQ(again, first);
  EXPECT_TRUE(again->isVisible());
  EXPECT_EQ(again->TcpPortEdit().text(), "1234");
  EXPECT_EQ(Fields(again->AddressControl()), (std::array<std::string, 4>{"10", "1", "2", "3"}));

  again->ConnectButton().click();
  EXPECT_FALSE(again->isVisible()) << "a sent request closes the dialog";
  // Closing by a sent request keeps the input too, just as Escape does.
  EXPECT_EQ(dialogs.ShowBroadcastReconnectDlg()->TcpPortEdit().text(), "1234");

  // The two servers have separate dialogs, each reused on its own, so input for one can't turn up
  // in the other.
  CBcastServerReconnectDlg* news = dialogs.ShowNewsBroadcastReconnectDlg();
  EXPECT_NE(news, first);
  EXPECT_EQ(news->NewsFlag(), 1u);
  EXPECT_EQ(dialogs.ShowNewsBroadcastReconnectDlg(), news);
}

// --- The disconnect and delay dialog ----------------------------------------------------

TEST(CDisconnectClient, TheModeDecidesTheTitleLabelAndControls) {
  OperatorRequestSite site;
  // Set before the delay dialog opens, since it reads the engine's delay when it is shown.
  EngineSimulator::SetBroadcastDelay(700);
  {
    CDisconnectClient dialog;
    // The mode is assigned before show(), which arranges the title and controls to match it.
    dialog.m_nMode = DISCONNECT_MODE_CLIENT;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Disconnect Client");
    EXPECT_EQ(dialog.ValueLabel().text(), "User Id");
    EXPECT_TRUE(dialog.GroupIdLabel().isVisible());
    EXPECT_TRUE(dialog.GroupIdEdit().isVisible());
    EXPECT_TRUE(dialog.UserIdEdit().isVisible());
    EXPECT_TRUE(dialog.DisconnectButton().isVisible());
    EXPECT_FALSE(dialog.UpdateButton().isVisible());
    EXPECT_FALSE(dialog.DelayEdit().isVisible());
    EXPECT_EQ(dialog.GroupIdEdit().maxLength(), 10);
    EXPECT_EQ(dialog.UserIdEdit().maxLength(), 10);
    EXPECT_EQ(dialog.ResultLine().text(), "");
  }
  {
    CDisconnectClient dialog;
    dialog.m_nMode = DISCONNECT_MODE_BCAST_DELAY;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Bcast Delay Time");
    EXPECT_EQ(dialog.ValueLabel().text(), "Delay Time ms");
    EXPECT_FALSE(dialog.GroupIdLabel().isVisible());
    EXPECT_FALSE(dialog.GroupIdEdit().isVisible());
    EXPECT_FALSE(dialog.UserIdEdit().isVisible());
    EXPECT_FALSE(dialog.DisconnectButton().isVisible());
    EXPECT_TRUE(dialog.UpdateButton().isVisible());
    EXPECT_TRUE(dialog.DelayEdit().isVisible());
    EXPECT_EQ(dialog.DelayEdit().maxLength(), 9);
    EXPECT_EQ(dialog.DelayEdit().text(), "700");
    // Opening the dialog also stores the engine's delay in the global, not only in the edit.
    EXPECT_EQ(g_nBcastDelayTime, 700);
  }
}

struct ResultCase {
  const char* name;
  // 1 for disconnecting a client, 2 for the broadcast delay.
  std::int16_t mode;
  const char* groupId;
  // The user id in mode 1, the delay text in mode 2; the group id is not used in mode 2.
  const char* userOrDelay;
  bool engineRefuses;
  bool throughDisconnect;  // the Disconnect command instead of the visible button
  const char* result;
  // Requests that reached the engine. A refused one still counts as 1, while a missing id stops
  // the command before it sends, giving 0.
  std::size_t sends;
  std::int32_t delayAfter;  // g_nBcastDelayTime afterwards; it starts at the engine's 40
};

// The group id is checked before the user id, so "neither" reports the group id. The delay has no
// such check: an empty one is sent and ends up as 0. The global takes the new delay only when the
// engine accepts it, so the refused 1500 leaves it at 40.
TEST(CDisconnectClient, EachCommandShowsItsResultAndTheDialogStaysOpen) {
  const ResultCase cases[] = {
      {"no group id", 1, "", "USER1", false, false, "Group Id Must Be entered", 0, 40},
      {"no user id", 1, "GRP", "", false, false, "User Id Must Be entered", 0, 40},
      {"neither", 1, "", "", false, false, "Group Id Must Be entered", 0, 40},
      {"sent", 1, "GRP", "USER1", false, false, "Disconnect Message Successfully Sent to client.",
       1, 40},
      {"refused", 1, "GRP", "USER1", true, false, "Send Disconnect Message Failed.", 1, 40},
      {"delay set", 2, "", "1500", false, false, "Delay Time Set Successfully", 1, 1500},
      {"empty delay sent too", 2, "", "", false, false, "Delay Time Set Successfully", 1, 0},
      {"delay refused", 2, "", "1500", true, false, "Delay Time Set Failed", 1, 40},
      {"Disconnect in delay mode", 2, "", "250", false, true, "Delay Time Set Successfully", 1,
       250},
  };
  for (const ResultCase& row : cases) {
    SCOPED_TRACE(row.name);
    OperatorRequestSite site;
    EngineSimulator::SetBroadcastDelay(40);
    // The global outlives the dialog and the site, so the 1500, 0 or 250 left by an earlier row
    // must be put back to 40.
    g_nBcastDelayTime = 40;
    CDisconnectClient dialog;
    dialog.m_nMode = row.mode;
    dialog.show();
    // Cleared after show(), so that the journal starts with the command under test.
    EngineSimulator::ClearJournal();
    if (row.engineRefuses) {
      // Only the send is made to fail, and only after the dialog has opened, so the opening itself
      // runs as usual.
      EngineSimulator::SetResult(EngineFunction::SendMessageToEngineFromGateway, STATUS_FAILED);
    }
    if (row.mode == DISCONNECT_MODE_CLIENT) {
      Type(dialog.GroupIdEdit(), row.groupId);
      Type(dialog.UserIdEdit(), row.userOrDelay);
    } else {
      Type(dialog.DelayEdit(), row.userOrDelay);
    }
    // Leftover text proves that each command writes its own result line, even when it sends
    // nothing.
    dialog.ResultLine().setText("earlier result");
    if (row.throughDisconnect) {
      // The button is hidden in delay mode, so the handler is called directly. It must act by the
      // mode and set the delay, not ask for a group id.
      dialog.OnBnClickedDisconnect();
    } else if (row.mode == DISCONNECT_MODE_CLIENT) {
      dialog.DisconnectButton().click();
    } else {
      dialog.UpdateButton().click();
    }
    EXPECT_EQ(dialog.ResultLine().text().toStdString(), row.result);
    EXPECT_EQ(SentEnvelopes().size(), row.sends);
    EXPECT_EQ(g_nBcastDelayTime, row.delayAfter);
    EXPECT_TRUE(dialog.isVisible());
  }
}

// Runs the main window's delay command; `act` works the modal dialog while it runs,
// then it is cancelled. Answers the delay text the dialog showed when it opened.
std::string RunDelayDialog(COperatorRequestDialogs& dialogs,
                           const std::function<void(CDisconnectClient&)>& act) {
  // Returned unchanged if the timer finds no open dialog, so the caller's comparison fails with a
  // readable text.
  std::string shown = "(no dialog)";
  // The timer is armed first because RunDisconnectClient returns only after the dialog is closed.
  // It fires in the dialog's own event loop, while the locals captured by reference are still
  // alive.
  QTimer::singleShot(0, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<CDisconnectClient*>(widget);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      // Read before act runs, so the answer is the delay as loaded, not one typed during the run.
      shown = dialog->DelayEdit().text().toStdString();
      EXPECT_TRUE(dialog->isModal());
      EXPECT_EQ(dialog->ResultLine().text(), "") << "each run has a dialog of its own";
      // An empty function means just look and cancel; calling it without this check would throw
      // std::bad_function_call.
      if (act) act(*dialog);
      // Ends the modal loop. Without it the command below would wait for ever.
      dialog->CancelButton().click();
    }
  });
  dialogs.RunDisconnectClient(DISCONNECT_MODE_BCAST_DELAY);
  return shown;
}

TEST(CDisconnectClient, TheDelayDialogReadsTheEnginesDelayEachTimeItOpens) {
  OperatorRequestSite site;
  COperatorRequestDialogs dialogs(&site.MainWindow(), &site.Prompter());
  EngineSimulator::SetBroadcastDelay(700);
  // The answer is "700" although 1500 is set during this run, since the text is taken as the
  // dialog opens.
  EXPECT_EQ(RunDelayDialog(dialogs,
                           [](CDisconnectClient& dialog) {
                             Type(dialog.DelayEdit(), "1500");
                             dialog.UpdateButton().click();
                             EXPECT_EQ(dialog.ResultLine().text(), "Delay Time Set Successfully");
                           }),
            "700");
  EXPECT_EQ(g_nBcastDelayTime, 1500);
  EXPECT_EQ(EngineSimulator::Settings().broadcastDelay, 1500);
  EXPECT_EQ(RunDelayDialog(dialogs, {}), "1500") << "the engine's delay, read again";

  // Changed in the engine alone, so a dialog that relied on the global would still show 1500.
  EngineSimulator::SetBroadcastDelay(2500);
  EXPECT_EQ(RunDelayDialog(dialogs, {}), "2500");

  // The read fails while the engine holds 9000, so the 2500 shown must come from the last
  // successful read.
  EngineSimulator::SetResult(EngineFunction::GetBCastDelayTimeInterval, STATUS_FAILED);
  EngineSimulator::SetBroadcastDelay(9000);
  EXPECT_EQ(RunDelayDialog(dialogs, {}), "2500") << "a failed read keeps the last value";
}

}  // namespace
