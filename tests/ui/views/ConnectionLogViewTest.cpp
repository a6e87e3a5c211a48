// The connection-log window: keys and texts of its rows in both modes, the time of
// an event in summer and in winter, the mode change while it is open, the failures
// of its feeds, and closing it while records are still queued.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "engine/EngineSimulator.h"
#include "foundation/BoundedText.h"
#include "foundation/CThreadSafeHash.h"
#include "tests/support/LogSite.h"
#include "tests/ui/ViewTestSupport.h"
#include "ui/CPostedMessageEvent.h"
#include "ui/views/CFIXConnectionLogView.h"
#include "ui/views/CFIXMultiDocViewManager.h"
#include "ui/views/CFIXSequenceNumberLogView.h"

namespace {

// The mode travels with each record, so one view can hold rows keyed both ways. The view's
// constructor flag is a separate choice that settles only whether the list has a Session ID
// column.
constexpr std::uint16_t kKeyMode = 0;
constexpr std::uint16_t kSessionMode = 1;

// Session and time default to empty and zero, since most cases depend only on group, dealer and
// status. The texts are copied into the record's own fields, so the arguments may be temporaries
// such as id.c_str().
UIConnectionStatus Record(const char* group, const char* dealer, std::uint32_t status,
                          const char* session = "", std::uint32_t time = 0) {
  UIConnectionStatus record;
  CopyBoundedText(record.groupId, group);
  CopyBoundedText(record.dealerId, dealer);
  CopyBoundedText(record.sessionId, session);
  record.status = status;
  record.time = time;
  return record;
}

// The rows as shown, each "cell|cell|...", the time column left out.
std::vector<std::string> ShownRows(const ConnectionLogModel& model) {
  std::vector<std::string> rows;
  for (int row = 0; row < model.rowCount(); ++row) {
    std::string shown;
    // Column 0 holds the time, so the cells start at 1. An empty last cell still leaves its
    // separator: a row without a session id reads "G1|D1|Logged in|" in a five-column list and
    // "G1|D1|Logged in" in a four-column one, so comparing rows also checks the number of columns.
    for (int column = 1; column < model.columnCount(); ++column) {
      if (column > 1) shown += '|';
      shown += model.data(model.index(row, column)).toString().toStdString();
    }
    rows.push_back(shown);
  }
  return rows;
}

// Feeds the view and serves until the display thread's changes are all shown; the
// last record of every case is a marker row that shows when everything before it has.
void FeedAndWait(CFIXConnectionLogView& view, const std::vector<UIConnectionStatus>& records,
                 std::uint16_t mode) {
  // The ASSERT macros return from the function they stand in, which is why this helper returns
  // void. A failure here ends the helper but not the test that called it.
  for (const UIConnectionStatus& record : records) {
    ASSERT_EQ(view.RefreshConnectionLogView(&record, mode), STATUS_OK);
  }
  // The marker carries a session id as well. With an empty one it would share the row of other
  // records without a session id in session mode, and would never appear as a row of its own.
  const UIConnectionStatus end = Record("END", "END", 1, "END");
  ASSERT_EQ(view.RefreshConnectionLogView(&end, mode), STATUS_OK);
  ASSERT_TRUE(ServeUntil([&] {
    const ConnectionLogModel& model = view.Rows();
    // Waiting for END in the last row works because a new key is appended while a known key
    // changes its row in place. A list that already ends with END meets the condition at once, so
    // a second feed into the same view proves something only after a clear.
    const int last = model.rowCount() - 1;
    return last >= 0 && model.data(model.index(last, 1)).toString() == "END";
  }));
}

struct KeyCase {
  const char* name;
  std::uint16_t mode;
  // Records are fed in this order, and the expected rows follow the first arrival of each key. In
  // the second case D1 comes back third with status 3, so its text changes in row 0 and no third
  // row appears.
  std::vector<UIConnectionStatus> records;
  std::vector<std::string> rows;  // before the END row
};

TEST(ConnectionLogView, RowKeysAndTextsInBothModes) {
  LogSite site;
  const KeyCase cases[] = {
      {"the same dealer id in two groups gives two rows",
       kKeyMode,
       {Record("G1", "D1", 1), Record("G2", "D1", 1)},
       {"G1|D1|Logged in", "G2|D1|Logged in"}},
      {"the same key updates its row with the later status",
       kKeyMode,
       {Record("G1", "D1", 1), Record("G2", "D2", 1), Record("G1", "D1", 3)},
       {"G1|D1|Logged off", "G2|D2|Logged in"}},
      {"in session mode every session id has its row, the group and dealer do not count",
       kSessionMode,
       {Record("G1", "D1", 1, "S1"), Record("G1", "D1", 1, "S2"), Record("G9", "D9", 2, "S1")},
       {"G1|D1|Logoff in progress|S1", "G1|D1|Logged in|S2"}},
      {"records with an empty session id share one row",
       kSessionMode,
       {Record("G1", "D1", 1), Record("G2", "D2", 3)},
       {"G1|D1|Logged off|"}},
      {"statuses 0 to 6 to their texts",
       kKeyMode,
       {Record("G", "S0", 0), Record("G", "S1", 1), Record("G", "S2", 2), Record("G", "S3", 3),
        Record("G", "S4", 4), Record("G", "S5", 5), Record("G", "S6", 6)},
       {"G|S0|", "G|S1|Logged in", "G|S2|Logoff in progress", "G|S3|Logged off",
        "G|S4|Msg download is in progress", "G|S5|Login is in progress", "G|S6|"}},
  };
  for (const KeyCase& test : cases) {
    // Every case gets a view of its own, so no key is left over from the case before. The flag
    // follows the mode, which gives the session cases their fourth cell in the expected strings.
    CFIXConnectionLogView view(test.mode == kSessionMode);
    FeedAndWait(view, test.records, test.mode);
    std::vector<std::string> rows = ShownRows(view.Rows());
    rows.pop_back();
    EXPECT_EQ(rows, test.rows) << test.name;
  }
}

// A window opened in session mode has the Session ID column; a record that arrived
// outside session mode leaves the cell empty.
TEST(ConnectionLogView, TheSessionIdIsShownOnlyForRecordsThatArrivedInSessionMode) {
  LogSite site;
  CFIXConnectionLogView view(true);
  // This record does carry the id S1. Its cell must stay empty because it is fed in key mode, not
  // because there is nothing to show.
  const UIConnectionStatus keyed = Record("G1", "D1", 1, "S1");
  ASSERT_EQ(view.RefreshConnectionLogView(&keyed, kKeyMode), STATUS_OK);
  FeedAndWait(view, {Record("G2", "D2", 1, "S2")}, kSessionMode);
  std::vector<std::string> rows = ShownRows(view.Rows());
  rows.pop_back();
  EXPECT_EQ(rows, (std::vector<std::string>{"G1|D1|Logged in|", "G2|D2|Logged in|S2"}));
}

TEST(ConnectionLogView, TheEventsWallTimeIsShownInSummerAsInWinter) {
  LogSite site;
  // Berlin keeps summer time, so the January and July stamps fall under different offsets. Both
  // are built from the wall time 14:07:09, and a conversion that applied the wrong offset would
  // show one of them an hour off.
  ScopedTimeZone zone("Europe/Berlin");
  CFIXConnectionLogView view(false);
  FeedAndWait(view,
              {Record("G", "WINTER", 1, "", WallStamp(2023, 1, 15, 14, 7, 9)),
               Record("G", "SUMMER", 1, "", WallStamp(2023, 7, 15, 14, 7, 9)),
               Record("G", "MARCH", 1, "", WallStamp(2023, 3, 5, 8, 0, 0))},
              kKeyMode);
  const ConnectionLogModel& model = view.Rows();
  // The time is read straight from column 0, which ShownRows leaves out. The March record adds a
  // one-digit day and hour to check the padding with zeros.
  const auto time = [&](int row) { return model.data(model.index(row, 0)).toString().toStdString(); };
  EXPECT_EQ(time(0), "Jan-15-2023 14:07:09");
  EXPECT_EQ(time(1), "Jul-15-2023 14:07:09");
  EXPECT_EQ(time(2), "Mar-05-2023 08:00:00");
}

TEST(ConnectionLogView, FeedFailuresAreLoggedAndCopiesBeforeABadEntryWaitForTheNextWake) {
  LogSite site;
  CFIXConnectionLogView view(false);
  CThreadSafeHash empty;
  // The feed is overloaded for a map and for a single record, so a bare nullptr would be
  // ambiguous. The cast picks the overload under test.
  EXPECT_EQ(view.RefreshConnectionLogView(static_cast<CThreadSafeHash*>(nullptr), kKeyMode),
            STATUS_FAILED);
  EXPECT_EQ(view.RefreshConnectionLogView(&empty, kKeyMode), STATUS_FAILED);
  EXPECT_EQ(view.RefreshConnectionLogView(static_cast<const UIConnectionStatus*>(nullptr), kKeyMode),
            STATUS_FAILED);

  UIConnectionStatus first = Record("G1", "D1", 1);
  UIConnectionStatus after = Record("G1", "D3", 1);
  CThreadSafeHash map;
  map.SetAt("D1", &first);
  map.SetAt("D2", nullptr);
  map.SetAt("D3", &after);
  // The walk stops at the null entry for D2. D1 has been copied by then, D3 is not reached, and
  // the call reports failure without waking the display thread for the copy it made.
  EXPECT_EQ(view.RefreshConnectionLogView(&map, kKeyMode), STATUS_FAILED);
  // The condition is never true, so the loop is served for the full 50 milliseconds. That gives a
  // wrongly woken display thread time to add its row before the count is checked.
  ServeUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(view.Rows().rowCount(), 0) << "no wake after a bad entry";
  // No records are given, so only the marker is fed. Its wake also brings out the waiting copy of
  // D1, which was queued first and therefore stands above END.
  FeedAndWait(view, {}, kKeyMode);
  EXPECT_EQ(ShownRows(view.Rows()), (std::vector<std::string>{"G1|D1|Logged in", "END|END|Logged in"}));

  // Four failing calls give four lines in the order of the calls: null map, empty map, null
  // record, null entry in a map. The successful feeds add none.
  EXPECT_EQ(Messages(site.LogLines()),
            (std::vector<std::string>{"Paremeter null", "No dealer in list",
                                      "UI ConnectionStatus is null", "Dealer is NULL"}));
}

TEST(ConnectionLogView, TheOfferedRowUpdateAndClearKeepTheRowsInOrder) {
  LogSite site;
  CFIXConnectionLogView view(false);
  FeedAndWait(view, {Record("G1", "D1", 1)}, kKeyMode);
  // This key is already in row 0, so that row changes from logged in to logged off. The next
  // record has a new key and goes below END, which shows that the marker is an ordinary row to the
  // view.
  const UIConnectionStatus update = Record("G1", "D1", 3);
  const UIConnectionStatus added = Record("G2", "D2", 5);
  EXPECT_EQ(view.UpdateConnectionLogRow(&update, kKeyMode), STATUS_OK);
  EXPECT_EQ(view.UpdateConnectionLogRow(&added, kKeyMode), STATUS_OK);
  // The rows are read without serving the event loop, so the row update has to take effect within
  // the call itself, unlike the queued feed.
  EXPECT_EQ(ShownRows(view.Rows()), (std::vector<std::string>{"G1|D1|Logged off", "END|END|Logged in",
                                                              "G2|D2|Login is in progress"}));
  // Clearing has to forget the keys along with the rows. A key still remembered would send the
  // next record for G1 and D1 to a row that is no longer there.
  EXPECT_EQ(view.ClearConnectionLogView(), STATUS_OK);
  EXPECT_EQ(view.Rows().rowCount(), 0);
  FeedAndWait(view, {Record("G1", "D1", 1)}, kKeyMode);
  EXPECT_EQ(ShownRows(view.Rows()), (std::vector<std::string>{"G1|D1|Logged in", "END|END|Logged in"}))
      << "a known key before the clear is a new row at row 0 after it";
}

TEST(ConnectionLogView, AWholeMapIsShownInSlicesWithTurnsOfTheEventLoopBetween) {
  LogSite site;
  CFIXConnectionLogView view(false);
  constexpr int kDealers = 20000;
  std::vector<UIConnectionStatus> records;
  // The map keeps pointers to the elements of this vector. Without the reservation a growing
  // vector would move its elements and leave the earlier entries dangling.
  records.reserve(kDealers);
  CThreadSafeHash map;
  for (int dealer = 0; dealer < kDealers; ++dealer) {
    const std::string id = "D" + std::to_string(dealer);
    records.push_back(Record("G", id.c_str(), 1));
    map.SetAt(id.c_str(), &records.back());
  }
  ASSERT_EQ(view.RefreshConnectionLogView(&map, kKeyMode), STATUS_OK);

  // A zero timer runs once in every turn; the first turn that sees some rows shown
  // queues one more record, which must come after the whole map.
  const ConnectionLogModel& rows = view.Rows();
  const UIConnectionStatus late = Record("LATE", "LATE", 1);
  std::vector<int> seen;
  bool lateSent = false;
  QTimer turns;
  QObject::connect(&turns, &QTimer::timeout, [&] {
    seen.push_back(rows.rowCount());
    // The count is above zero for the first time, so the map has been handed over and part of it
    // is shown. The flag keeps later turns from sending the record again, which would otherwise
    // happen on each turn until the timer stops.
    if (!lateSent && seen.back() > 0) {
      lateSent = true;
      view.RefreshConnectionLogView(&late, kKeyMode);
    }
  });
  turns.start(0);
  // The extra one is the late record, so the wait ends only when both the map and the record sent
  // during its display are shown.
  ASSERT_TRUE(ServeUntil([&] { return rows.rowCount() == kDealers + 1; })) << rows.rowCount();
  turns.stop();

  // One count strictly between 0 and 20000 is enough to prove that the loop turned between two
  // slices. If the whole map were added in a single turn, the timer would see only 0 or at least
  // 20000.
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                          [](int shown) { return shown > 0 && shown < kDealers; }))
      << "the event loop turned only before or after the whole map";
  // A step of 997 checks 21 rows, from 0 to 19940, instead of all 20000. Column 2 is the dealer
  // id, so row 997 must read D997 if the order of insertion was kept.
  for (int row = 0; row < kDealers; row += 997) {
    ASSERT_EQ(rows.data(rows.index(row, 2)).toString().toStdString(), "D" + std::to_string(row));
  }
  // Rows 0 to 19999 belong to the map, so index 20000 is the first one after it.
  EXPECT_EQ(rows.data(rows.index(kDealers, 2)).toString(), "LATE");
}

// The frame a view sits in.
QMdiSubWindow* FrameOf(QWidget* view) {
  // The search starts at the widget itself and climbs through its parents, so it finds the frame
  // however deeply the view is nested. A widget outside any frame gives null, as does a null
  // argument.
  for (QWidget* widget = view; widget != nullptr; widget = widget->parentWidget()) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(widget)) return frame;
  }
  return nullptr;
}

// A main window with the status window bound, a moderator feeding the manager.
struct OpenWindows {
  // Members are destroyed in reverse order. The moderator is declared after the manager whose
  // address it holds and so goes first, while the log site outlives everything that may still
  // write a line.
  LogSite site;
  MainWindowWithArea main;
  CFIXMultiDocViewManager manager;
  RecordingPostedSink posted;
  PublishedModerator moderator{&manager};

  OpenWindows() {
    manager.SetMainWindow(&posted, [] {});
    // The status window must exist before the framework call, which looks for it in the area in
    // order to bind it. EXPECT is used because the ASSERT macros return from the function and
    // cannot be used in a constructor.
    EXPECT_EQ(manager.OpenStatusWindow(main.area), STATUS_OK);
    EXPECT_EQ(manager.CreateMultiDocViewFramework(main.area), STATUS_OK);
  }
  // The Connection Logs command's steps.
  CFIXConnectionLogView* OpenConnectionLog() {
    // The state has to be set before the feed, because the manager ignores a refresh when the
    // window is neither open nor opening. OPEN follows only after the whole map has been handed
    // over.
    moderator->SetConnectionLogViewState(WINDOW_STATE_OPENING);
    EXPECT_EQ(manager.OpenConnectionLogView(), STATUS_OK);
    // The result is left unchecked on purpose: with no dealers yet the map is empty, and the feed
    // reports failure and logs "No dealer in list" although the window has opened properly.
    manager.RefreshConnectionLogView(moderator->GetDealerwiseConnectionStatus());
    moderator->SetConnectionLogViewState(WINDOW_STATE_OPEN);
    return manager.GetConnectionLogView();
  }
  bool Shows(CFIXConnectionLogView* view, const std::vector<std::string>& rows) {
    // The rows must match exactly, with no extra ones, at some moment within five seconds. A wrong
    // list therefore fails only after the full wait.
    return ServeUntil([&] { return ShownRows(view->Rows()) == rows; }, std::chrono::seconds(5));
  }
};

TEST(ConnectionLogView, EachRecordIsKeyedInTheModeItArrivedIn) {
  OpenWindows windows;
  CFIXConnectionLogView* view = windows.OpenConnectionLog();
  ASSERT_NE(view, nullptr);
  // The marker has reached the engine's thread, but these events were posted before it.
  windows.moderator.ReportSessionMode(true);
  // The engine is now in session mode while the next two events still carry key mode. If the mode
  // were read from the engine at display time, both records would get the key S1 and share a
  // single row.
  ASSERT_EQ(windows.moderator->GetEngineInfoFlag(), 1);
  ASSERT_EQ(windows.moderator.PostedDealerEvent("G1", "D1", 1, kKeyMode, "S1"), STATUS_OK);
  ASSERT_EQ(windows.moderator.PostedDealerEvent("G2", "D1", 1, kKeyMode, "S1"), STATUS_OK);
  EXPECT_TRUE(windows.Shows(view, {"G1|D1|Logged in", "G2|D1|Logged in"}))
      << "keyed G1_D1 and G2_D1, not both S1";
}

TEST(ConnectionLogView, TheModeChangesWhileTheWindowIsOpen) {
  OpenWindows windows;
  ASSERT_EQ(windows.moderator.PostedDealerEvent("G1", "D1", 1, kKeyMode), STATUS_OK);
  CFIXConnectionLogView* view = windows.OpenConnectionLog();
  ASSERT_NE(view, nullptr);
  // The four columns are time, group, dealer and status. The window was opened before session mode
  // began, so it has no fifth.
  EXPECT_EQ(view->Rows().columnCount(), 4);
  ASSERT_TRUE(windows.Shows(view, {"G1|D1|Logged in"})) << "the whole map on opening";

  windows.moderator.ReportSessionMode(true);
  // The keys S1 and S2 match nothing in the list, whose only row was keyed by group and dealer.
  // That row therefore keeps its old status, and each event adds a row, giving three for the same
  // dealer.
  ASSERT_EQ(windows.moderator.PostedDealerEvent("G1", "D1", 3, kSessionMode, "S1"), STATUS_OK);
  ASSERT_EQ(windows.moderator.PostedDealerEvent("G1", "D1", 1, kSessionMode, "S2"), STATUS_OK);
  EXPECT_TRUE(windows.Shows(view, {"G1|D1|Logged in", "G1|D1|Logged off", "G1|D1|Logged in"}))
      << "new rows by session id, and no Session ID column to show them";
  EXPECT_EQ(view->Rows().columnCount(), 4);

  // Reopened, the list has the column and starts empty at row 0 with the whole map.
  QMdiSubWindow* frame = FrameOf(view);
  ASSERT_NE(frame, nullptr);
  frame->close();
  // Closing only starts the removal, and serving the pending events completes it. Without this
  // step the old view could still be around when the log is opened again.
  ServePending();
  CFIXConnectionLogView* reopened = windows.OpenConnectionLog();
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->Rows().columnCount(), 5);
  EXPECT_EQ(reopened->Rows().headerData(4, Qt::Horizontal).toString(), "Session ID");
  // Reopening feeds the stored map in the mode that holds now, not in the mode each record first
  // arrived in. The earlier event had no session id, so its key is the empty text, and the other
  // two keep S1 and S2.
  EXPECT_TRUE(windows.Shows(reopened, {"G1|D1|Logged in|", "G1|D1|Logged off|S1", "G1|D1|Logged in|S2"}))
      << "the old record has no session id: in session mode it is the empty key's row";
}

TEST(ConnectionLogView, TheManagerFeedsOnlyAnOpenWindowAndLogsWhatItCannotFeed) {
  OpenWindows windows;
  const UIConnectionStatus record = Record("G1", "D1", 1);
  CFIXMultiDocViewManager& manager = windows.manager;
  EXPECT_EQ(manager.RefreshConnectionLogView(static_cast<CThreadSafeHash*>(nullptr)), STATUS_FAILED);
  EXPECT_EQ(manager.RefreshConnectionLogView(static_cast<const UIConnectionStatus*>(nullptr)),
            STATUS_FAILED);
  // Neither open nor opening: nothing to do.
  EXPECT_EQ(manager.RefreshConnectionLogView(&record), STATUS_OK);
  windows.moderator->SetConnectionLogViewState(WINDOW_STATE_CLOSED);
  EXPECT_EQ(manager.RefreshConnectionLogView(&record), STATUS_OK);
  // Open, but no window.
  windows.moderator->SetConnectionLogViewState(WINDOW_STATE_OPEN);
  // The state says open but the lookup finds no view, so this call fails and logs two lines: the
  // lookup's own, then the manager's. The direct lookup that follows logs the first of them again.
  EXPECT_EQ(manager.RefreshConnectionLogView(&record), STATUS_FAILED);
  EXPECT_EQ(manager.GetConnectionLogView(), nullptr);

  // Each refresh brings the connection log to the front.
  CFIXConnectionLogView* view = windows.OpenConnectionLog();
  ASSERT_NE(view, nullptr);
  // Here the call is made for its side effect: it opens a sequence-number window, which takes the
  // front place from the connection log.
  windows.manager.GetSequenceNumberLogView();
  EXPECT_NE(windows.main.area->currentSubWindow(), FrameOf(view));
  EXPECT_EQ(manager.RefreshConnectionLogView(&record), STATUS_OK);
  EXPECT_EQ(windows.main.area->currentSubWindow(), FrameOf(view));

  // This manager was never given an area, so it has nothing to open a window in.
  CFIXMultiDocViewManager unbound;
  EXPECT_EQ(unbound.OpenConnectionLogView(), STATUS_FAILED);

  std::vector<std::string> messages = Messages(windows.site.LogLines());
  // The moderator's own construction lines come first.
  messages.erase(messages.begin(),
                 std::find(messages.begin(), messages.end(), "DealerwiseConnectionStatus null."));
  EXPECT_EQ(messages, (std::vector<std::string>{"DealerwiseConnectionStatus null.",
                                                "UIConnectionStatus null.", "First Doc position.",
                                                "GetConnectionLogView failed.",
                                                "First Doc position.", "No dealer in list",
                                                "DocManager null."}));
}

void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  // The event is delivered directly and handled before the call returns, so the target needs
  // neither focus nor an active window. The event stays owned by this function and can live on the
  // stack.
  QCoreApplication::sendEvent(target, &press);
}

TEST(ChildFrames, EscAndCtrlF4CloseALogWindowAndPostItsMessageOnceWhileTheStatusWindowStays) {
  OpenWindows windows;
  CFIXConnectionLogView* log = windows.OpenConnectionLog();
  ASSERT_NE(log, nullptr);
  // The guarded pointer turns null when the frame is destroyed, which lets the test check the
  // deletion without touching a dead object.
  QPointer<QMdiSubWindow> logFrame = FrameOf(log);
  ASSERT_TRUE(logFrame);
  EXPECT_FALSE(logFrame->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(logFrame->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(logFrame->windowTitle(), "Connection Log View.");

  PressKey(log, Qt::Key_Escape);
  // The second Esc and the close call arrive before the event loop has turned, so the window is
  // asked to close three times in a row. The view must still exist to receive the key, and only
  // one closed message may be posted.
  PressKey(log, Qt::Key_Escape);
  logFrame->close();
  ServePending();
  EXPECT_TRUE(logFrame.isNull()) << "frame and view are gone";
  EXPECT_EQ(windows.moderator->GetConnectionLogViewState(), WINDOW_STATE_CLOSED);
  EXPECT_EQ(windows.posted.messages, std::vector<std::uint32_t>{WM_CONNECTION_LOG_CLOSED});

  CFIXSequenceNumberLogView* numbers = windows.manager.GetSequenceNumberLogView();
  ASSERT_NE(numbers, nullptr);
  QPointer<QMdiSubWindow> numbersFrame = FrameOf(numbers);
  PressKey(numbers, Qt::Key_F4, Qt::ControlModifier);
  ServePending();
  EXPECT_TRUE(numbersFrame.isNull());
  EXPECT_EQ(windows.moderator->GetSequenceNumberLogViewState(), WINDOW_STATE_CLOSED);
  EXPECT_EQ(windows.posted.messages,
            (std::vector<std::uint32_t>{WM_CONNECTION_LOG_CLOSED, WM_SEQUENCE_NUMBER_LOG_CLOSED}));

  // The status window ignores its close box and keys.
  QMdiSubWindow* status = windows.main.area->subWindowList(QMdiArea::CreationOrder).front();
  // A false result means that the window refused the close event. It must also post nothing, so
  // the list still holds the two messages of the log windows at the end.
  EXPECT_FALSE(status->close());
  PressKey(status->widget(), Qt::Key_Escape);
  ServePending();
  EXPECT_EQ(windows.main.area->subWindowList().size(), 1);
  EXPECT_TRUE(status->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(windows.posted.messages.size(), 2u);
}

// Esc closes a log window whatever modifier is held with it, in the view or the frame.
TEST(ChildFrames, EscWithAnyModifierClosesALogWindow) {
  const Qt::KeyboardModifiers modifiers[] = {Qt::ShiftModifier, Qt::ControlModifier,
                                             Qt::AltModifier,
                                             Qt::ShiftModifier | Qt::ControlModifier};
  for (const Qt::KeyboardModifiers modifier : modifiers) {
    for (const bool toFrame : {false, true}) {
      SCOPED_TRACE(testing::Message() << "modifiers " << modifier.toInt() << " frame " << toFrame);
      // The log window is gone after each key press, so all eight combinations of four modifiers
      // and two targets start from new windows.
      OpenWindows windows;
      CFIXConnectionLogView* log = windows.OpenConnectionLog();
      ASSERT_NE(log, nullptr);
      QPointer<QMdiSubWindow> frame = FrameOf(log);
      // The frame and the view are unrelated pointer types to the conditional operator, so one of
      // them is cast to their common base.
      PressKey(toFrame ? static_cast<QWidget*>(frame.data()) : log, Qt::Key_Escape, modifier);
      ServePending();
      EXPECT_TRUE(frame.isNull());
      EXPECT_EQ(windows.posted.messages, std::vector<std::uint32_t>{WM_CONNECTION_LOG_CLOSED});
    }
  }
}

TEST(ChildFrames, ClosingTheConnectionLogWhileRecordsAreQueuedFreesThemAndLeavesNoThread) {
  OpenWindows windows;
  // The baseline is taken after the fixture is complete, so it includes the threads that the
  // fixture itself started. Each open log window adds one, and that one must end with it.
  const int threadsBefore = ThreadCount();
  for (int round = 0; round < 3; ++round) {
    CFIXConnectionLogView* view = windows.OpenConnectionLog();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ThreadCount(), threadsBefore + 1);
    CThreadSafeHash map;
    std::vector<UIConnectionStatus> records;
    // The map points into the vector here too, so it must not reallocate while it is being filled.
    records.reserve(20000);
    for (int dealer = 0; dealer < 20000; ++dealer) {
      const std::string id = std::to_string(dealer);
      records.push_back(Record("G", id.c_str(), 1));
      map.SetAt(id.c_str(), &records.back());
    }
    // Records pour in; some are shown, most are still queued or handed over.
    for (int refresh = 0; refresh < 5; ++refresh) {
      // Five refreshes of 20000 records queue 100000 in each round. One pass of the event loop
      // after each lets some of them through, so the window closes with work at different stages.
      ASSERT_EQ(windows.manager.RefreshConnectionLogView(&map), STATUS_OK);
      QCoreApplication::processEvents();
    }
    PressKey(view, Qt::Key_Escape);
    ServePending();
    EXPECT_EQ(windows.manager.GetConnectionLogView(), nullptr);
  }
  EXPECT_EQ(ThreadCount(), threadsBefore);
  // Three rounds post one closed message each. A close that was reported twice, or lost under
  // load, would change the count.
  EXPECT_EQ(windows.posted.messages.size(), 3u);
}

}  // namespace
