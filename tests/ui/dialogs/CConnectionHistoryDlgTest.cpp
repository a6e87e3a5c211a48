// The connection-history dialog over a short script of dealer events: each dealer
// listed once, its rows oldest first with the status and time of day shown as the
// operator sees them, a group stored in small letters found, and empty lists before
// any event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GatewayState.h"
#include "tests/ui/DialogTestSupport.h"
#include "ui/dialogs/CConnectionHistoryDlg.h"

namespace {

std::vector<std::string> Items(const QComboBox& list) {
  std::vector<std::string> items;
  for (int item = 0; item < list.count(); ++item) items.push_back(list.itemText(item).toStdString());
  return items;
}

// Each row "dealer|address|status|time".
std::vector<std::string> Rows(const ConnectionHistoryModel& model) {
  // Takes the display text of every cell, so the comparisons see what the operator would see and
  // not the stored values.
  std::vector<std::string> rows;
  for (int row = 0; row < model.rowCount(); ++row) {
    std::string shown;
    for (int column = 0; column < model.columnCount(); ++column) {
      if (column > 0) shown += '|';
      shown += model.data(model.index(row, column)).toString().toStdString();
    }
    rows.push_back(shown);
  }
  return rows;
}

// Acts as the operator picking an entry. Setting the index in code does not emit activated, which
// Qt keeps for user choices, so the signal is emitted by hand. A missing text fails the test but
// returns only from this helper.
void Choose(QComboBox& list, const QString& text) {
  const int item = list.findText(text);
  ASSERT_GE(item, 0) << text.toStdString();
  list.setCurrentIndex(item);
  emit list.activated(item);
}

constexpr std::uint32_t kNineFifteen = 9 * 3600 + 15 * 60 + 7;  // 09:15:07 on day 0

// The events are reported with DLR02 before DLR01, so the sorted dealer list cannot come from
// arrival order alone. DLR01 has three events, the last a day (86400 seconds) after its first, to
// show that the date plays no part in the time column.
TEST(CConnectionHistoryDlg, ListsEachDealerOnceWithItsEventsOldestFirst) {
  DialogSite site;
  site.ReportDealerEvent("G1", "DLR02", CONNECTION_STATUS_LOGGED_IN, kNineFifteen, "10.0.0.2");
  site.ReportDealerEvent("G1", "DLR01", CONNECTION_STATUS_LOGGED_IN, kNineFifteen + 60, "10.0.0.1");
  site.ReportDealerEvent("G1", "DLR01", CONNECTION_STATUS_LOGGED_OFF, kNineFifteen + 3600,
                         "10.0.0.1");
  site.ReportDealerEvent("G1", "DLR01", CONNECTION_STATUS_LOGGED_IN, kNineFifteen + 60 + 86400,
                         "10.0.0.9");
  site.ReportDealerEvent("G2", "DLR03", CONNECTION_STATUS_LOGGED_IN, 0, "10.0.0.3");

  CConnectionHistoryDlg dialog(nullptr);
  EXPECT_EQ(dialog.WindowState(), WINDOW_STATE_NONE);
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.WindowState(), WINDOW_STATE_OPEN);
  EXPECT_EQ(Items(dialog.GroupList()), (std::vector<std::string>{"G1", "G2"}));
  // Initialising selects the first group and its first dealer and loads that dealer's rows,
  // without any choice by the operator.
  EXPECT_EQ(dialog.GroupList().currentText(), "G1");
  EXPECT_EQ(Items(dialog.DealerList()), (std::vector<std::string>{"DLR01", "DLR02"}))
      << "sorted, each dealer once";
  EXPECT_EQ(dialog.DealerList().currentText(), "DLR01");
  EXPECT_EQ(Rows(dialog.HistoryRows()), (std::vector<std::string>{
                                            "DLR01|10.0.0.1|Logged In|09:16:07",
                                            "DLR01|10.0.0.1|Logged Off|10:15:07",
                                            "DLR01|10.0.0.9|Logged In|09:16:07",
                                        }))
      << "a day later shows the same time of day";

  const ConnectionHistoryModel& model = dialog.HistoryRows();
  std::vector<std::string> headers;
  for (int column = 0; column < model.columnCount(); ++column) {
    headers.push_back(model.headerData(column, Qt::Horizontal).toString().toStdString());
  }
  EXPECT_EQ(headers, (std::vector<std::string>{"Dealer ID", "IP Address", "Connection Status",
                                               "Time"}));
  std::vector<int> widths;
  for (int column = 0; column < model.columnCount(); ++column) {
    widths.push_back(dialog.HistoryList().columnWidth(column));
  }
  // Pixel widths in the order of the headers above.
  EXPECT_EQ(widths, (std::vector<int>{65, 100, 102, 82}));

  Choose(dialog.DealerList(), "DLR02");
  EXPECT_EQ(Rows(dialog.HistoryRows()),
            (std::vector<std::string>{"DLR02|10.0.0.2|Logged In|09:15:07"}));
  // Choosing a group refills the dealer list and also replaces the history with that of the
  // group's first dealer. The event's stamp of 0 shows as midnight.
  Choose(dialog.GroupList(), "G2");
  EXPECT_EQ(Items(dialog.DealerList()), (std::vector<std::string>{"DLR03"}));
  EXPECT_EQ(Rows(dialog.HistoryRows()),
            (std::vector<std::string>{"DLR03|10.0.0.3|Logged In|00:00:00"}));

  // Called directly, since the dialog was initialised without a modal loop.
  dialog.OnCancel();
  EXPECT_EQ(dialog.HistoryRows().rowCount(), 0) << "closing frees every row";
  EXPECT_EQ(dialog.WindowState(), WINDOW_STATE_CLOSED);
}

// The capitals exist only in the two lists: the rows still show the dealer id as stored, "abc12".
// A lookup by the displayed "GRPA" or "ABC12" would therefore not match the stored bytes.
TEST(CConnectionHistoryDlg, AGroupStoredInSmallLettersIsShownInCapitalsAndFindsItsDealers) {
  DialogSite site;
  site.ReportDealerEvent("grpa", "abc12", CONNECTION_STATUS_LOGGED_IN, 3600, "10.1.1.1");
  site.ReportDealerEvent("grpa", "abc12", CONNECTION_STATUS_LOGGED_OFF, 7200, "10.1.1.1");

  CConnectionHistoryDlg dialog(nullptr);
  dialog.OnInitDialog();
  EXPECT_EQ(Items(dialog.GroupList()), (std::vector<std::string>{"GRPA"}));
  EXPECT_EQ(Items(dialog.DealerList()), (std::vector<std::string>{"ABC12"}));
  EXPECT_EQ(Rows(dialog.HistoryRows()), (std::vector<std::string>{
                                            "abc12|10.1.1.1|Logged In|01:00:00",
                                            "abc12|10.1.1.1|Logged Off|02:00:00",
                                        }));
}

// The group id and the dealer key are looked up as the engine's bytes; only the
// lists decode them, byte for character.
TEST(CConnectionHistoryDlg, KeysWithBytesFrom0x80FindTheirDealersAndHistory) {
  struct Case {
    const char* group;
    const char* dealerKey;
    const char* groupShown;
  };
  // The literal "D\xC9" "1" is split because a hex escape takes in every hex digit that follows,
  // so the 1 would become part of it. The bytes C3 A9 would be one character in UTF-8 but must
  // stay two bytes in the key. The group byte C9 shows as U+00C9, one character for one byte.
  const Case cases[] = {{"G1", "D\xC9" "1", "G1"},
                        {"G1", "K\xC3\xA9", "G1"},
                        {"G\xC9", "DLR01", "G\u00C9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dealerKey);
    // A new site for each case resets the engine and starts a new moderator, so the events of one
    // case do not appear in the next.
    DialogSite site;
    site.ReportDealerEvent(c.group, "DLR01", CONNECTION_STATUS_LOGGED_IN, 60, "10.0.0.1",
                           c.dealerKey);
    site.ReportDealerEvent(c.group, "DLR01", CONNECTION_STATUS_LOGGED_OFF, 120, "10.0.0.1",
                           c.dealerKey);
    CConnectionHistoryDlg dialog(nullptr);
    dialog.OnInitDialog();
    EXPECT_EQ(Items(dialog.GroupList()), std::vector<std::string>{c.groupShown});
    // The list shows the dealer id and not the key, so the expected entry is the same in all three
    // cases.
    EXPECT_EQ(Items(dialog.DealerList()), std::vector<std::string>{"DLR01"});
    EXPECT_EQ(Rows(dialog.HistoryRows()), (std::vector<std::string>{
                                              "DLR01|10.0.0.1|Logged In|00:01:00",
                                              "DLR01|10.0.0.1|Logged Off|00:02:00",
                                          }));
  }
}

// Having nothing to select must not stop the initialisation: the dialog still reaches the open
// state.
TEST(CConnectionHistoryDlg, BeforeAnyDealerEventEveryListStaysEmpty) {
  DialogSite site;
  CConnectionHistoryDlg dialog(nullptr);
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.GroupList().count(), 0);
  EXPECT_EQ(dialog.DealerList().count(), 0);
  EXPECT_EQ(dialog.HistoryRows().rowCount(), 0);
  EXPECT_EQ(dialog.WindowState(), WINDOW_STATE_OPEN);
}

TEST(CConnectionHistoryDlg, TheOfferedRefreshShowsEventsThatCameWhileItWasOpen) {
  DialogSite site;
  site.ReportDealerEvent("G1", "DLR01", CONNECTION_STATUS_LOGGED_IN, 60, "10.0.0.1");
  CConnectionHistoryDlg dialog(nullptr);
  // The dialog has not been initialised yet, so the refresh is refused although the dealer already
  // has an event.
  EXPECT_EQ(dialog.RefreshConnectionHistory(), STATUS_FAILED) << "only while open";
  dialog.OnInitDialog();
  // Reported after the lists were filled. The open dialog keeps its one row until the refresh
  // reads the history again, which then gives two rows and still lists the dealer once.
  site.ReportDealerEvent("G1", "DLR01", CONNECTION_STATUS_LOGGED_OFF, 120, "10.0.0.1");
  EXPECT_EQ(dialog.HistoryRows().rowCount(), 1) << "a snapshot until refreshed";
  EXPECT_EQ(dialog.RefreshConnectionHistory(), STATUS_OK);
  EXPECT_EQ(Items(dialog.DealerList()), (std::vector<std::string>{"DLR01"}));
  EXPECT_EQ(Rows(dialog.HistoryRows()), (std::vector<std::string>{
                                            "DLR01|10.0.0.1|Logged In|00:01:00",
                                            "DLR01|10.0.0.1|Logged Off|00:02:00",
                                        }));
}

}  // namespace
