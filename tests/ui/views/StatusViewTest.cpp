// The status window: binding the view, status lines from several threads through
// the hub in the order of the calls with the time of each call, the failures before
// binding, and the 259-character cut.
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/CStatusLineHub.h"
#include "tests/support/LogSite.h"
#include "tests/support/TestSite.h"
#include "tests/ui/ViewTestSupport.h"
#include "ui/models/DisplayTimeText.h"
#include "ui/views/CFIXMultiDocViewManager.h"
#include "ui/views/CFIXStatusView.h"

namespace {

QString Cell(const StatusLineModel& model, int row, int column) {
  return model.data(model.index(row, column)).toString();
}

TEST(StatusView, LinesFromSeveralThreadsArriveCompleteInCallOrderWithTheTimeOfEachCall) {
  LogSite site;
  // The clock stands still unless the test moves it, so every expected time follows from the
  // number of calls made.
  FixedClock clock(2024, 3, 15, 9, 5, 3);
  MainWindowWithArea main;
  CFIXMultiDocViewManager manager;
  ASSERT_EQ(manager.OpenStatusWindow(main.area), STATUS_OK);
  ASSERT_EQ(manager.CreateMultiDocViewFramework(main.area), STATUS_OK);
  CStatusLineHub hub(&manager, nullptr);

  // Each call advances the clock by a second, so every line has its own time; the
  // order lock only lets the test know the order of the calls.
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 250;
  std::mutex order;
  // The senders write this list under the order lock. The checks read it without the lock, which
  // is sound because they run only after all senders have been joined.
  std::vector<std::pair<std::string, std::int64_t>> calls;
  std::atomic<int> finished{0};
  std::vector<std::thread> senders;
  for (int thread = 0; thread < kThreads; ++thread) {
    senders.emplace_back([&, thread] {
      for (int line = 0; line < kLinesEach; ++line) {
        // The lock covers the clock step, the call and the note of it together. Released in
        // between, another thread could advance the clock or send its line first, and the list
        // would no longer match the rows.
        std::lock_guard lock(order);
        clock.Advance(1);
        const std::string text = "thread " + std::to_string(thread) + " line " + std::to_string(line);
        EXPECT_EQ(hub.DisplayStatusStringInListView(text, 0, -1), STATUS_OK);
        calls.emplace_back(text, clock.Seconds());
      }
      ++finished;
    });
  }
  // The interface thread adds lines while the senders go on.
  auto* view = qobject_cast<CFIXStatusView*>(main.area->subWindowList().front()->widget());
  ASSERT_NE(view, nullptr);
  const StatusLineModel& lines = view->Lines();
  const bool complete = ServeUntil([&] {
    return finished.load() == kThreads && lines.rowCount() == kThreads * kLinesEach;
  });
  // The result of the wait is kept and checked only after the joins. Returning from the test with
  // a thread still joinable would end the whole program through std::terminate.
  for (std::thread& sender : senders) sender.join();
  ASSERT_TRUE(complete) << lines.rowCount() << " rows";
  // One more turn lets a surplus line appear, so the second count can catch a line that was
  // delivered twice.
  ServePending();
  ASSERT_EQ(lines.rowCount(), kThreads * kLinesEach) << "no line twice";

  for (int row = 0; row < lines.rowCount(); ++row) {
    const auto& [text, seconds] = calls[static_cast<std::size_t>(row)];
    ASSERT_EQ(Cell(lines, row, 1).toStdString(), text) << "row " << row;
    ASSERT_EQ(Cell(lines, row, 0).toStdString(), StatusLineTimeText(seconds)) << "row " << row;
  }
  EXPECT_EQ(Cell(lines, 0, 0), "09:05:04  15:03:2024");
  // The thousandth call comes 1000 seconds after 09:05:03. That is 16 minutes and 40 seconds
  // later, hence 09:21:43.
  EXPECT_EQ(Cell(lines, 999, 0), "09:21:43  15:03:2024");
}

TEST(StatusView, AMillionLinesPendingAtOnceAreAddedInSlicesWithTurnsOfTheEventLoopBetween) {
  LogSite site;
  MainWindowWithArea main;
  CFIXMultiDocViewManager manager;
  ASSERT_EQ(manager.OpenStatusWindow(main.area), STATUS_OK);
  ASSERT_EQ(manager.CreateMultiDocViewFramework(main.area), STATUS_OK);
  auto* view = qobject_cast<CFIXStatusView*>(main.area->subWindowList().front()->widget());
  ASSERT_NE(view, nullptr);
  const StatusLineModel& lines = view->Lines();

  // Every line is pending before the interface thread turns again.
  constexpr int kLines = 1000000;
  for (int line = 0; line < kLines; ++line) {
    // The loop does not serve events, so the lines pile up behind the call. The nonzero time is
    // taken as given, whereas 0 would ask for the current time.
    ASSERT_EQ(manager.DisplayStatusInformation(std::to_string(line), 1), STATUS_OK);
  }
  // A zero timer runs once in every turn; the first turn that sees some of the lines
  // shown sends one more, which must come after them all.
  std::vector<int> seen;
  bool lateSent = false;
  QTimer turns;
  QObject::connect(&turns, &QTimer::timeout, [&] {
    seen.push_back(lines.rowCount());
    // All the lines were sent before the timer started, so a line sent from here is behind every
    // one of them and must end up in the last row.
    if (!lateSent && seen.back() > 0) {
      lateSent = true;
      manager.DisplayStatusInformation("late", 1);
    }
  });
  turns.start(0);
  ASSERT_TRUE(ServeUntil([&] { return lines.rowCount() == kLines + 1; })) << lines.rowCount();
  turns.stop();

  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                          [](int rows) { return rows > 0 && rows < kLines; }))
      << "the event loop turned only before or after the whole million";
  // The step of 9973 checks 101 rows and ends at row 997300. The last row of the million is
  // therefore checked separately.
  for (int row = 0; row < kLines; row += 9973) {
    ASSERT_EQ(Cell(lines, row, 1).toStdString(), std::to_string(row)) << "row " << row;
  }
  EXPECT_EQ(Cell(lines, kLines - 1, 1).toStdString(), std::to_string(kLines - 1));
  EXPECT_EQ(Cell(lines, kLines, 1), "late");
}

TEST(StatusView, ALineBeforeBindingFailsAndTheBindingFailuresAreLogged) {
  LogSite site;
  MainWindowWithArea main;
  CFIXMultiDocViewManager manager;
  EXPECT_EQ(manager.DisplayStatusInformation("too early", 0), STATUS_FAILED);
  EXPECT_EQ(manager.CreateMultiDocViewFramework(nullptr), STATUS_FAILED);
  EXPECT_EQ(manager.ExtractViewFromDocManager(), STATUS_FAILED);
  // An area without the status window: nothing to bind.
  EXPECT_EQ(manager.CreateMultiDocViewFramework(main.area), STATUS_FAILED);
  EXPECT_EQ(manager.DisplayStatusInformation("still too early", 0), STATUS_FAILED);
  // Other windows can be opened although the framework call failed, so the manager has kept the
  // area from that attempt.
  EXPECT_EQ(manager.OpenSequenceNumberLogView(), STATUS_OK);
  EXPECT_EQ(manager.InitializeFIXStatusView(ViewKind::SequenceNumberLog), STATUS_OK)
      << "a list view that is not the status view binds nothing and is no failure";
  EXPECT_EQ(manager.DisplayStatusInformation("not bound", 0), STATUS_FAILED);

  // Once the window is there the binding holds and lines are shown.
  ASSERT_EQ(manager.OpenStatusWindow(main.area), STATUS_OK);
  // The same manager is used again, so an earlier failure must not stop a later binding from
  // succeeding.
  ASSERT_EQ(manager.CreateMultiDocViewFramework(main.area), STATUS_OK);
  EXPECT_EQ(manager.DisplayStatusInformation("shown", 0), STATUS_OK);

  const std::vector<std::string> messages = Messages(site.LogLines());
  // The first line and the last two come from the three refused status texts, and the five between
  // them from the failed binding attempts. Opening the number window and passing its kind to the
  // binding add nothing.
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "DisplayView null.",
                          "DocManager null.",
                          "DocTemplate null.",
                          "First Doc position.",
                          "Initializing FIXStatusView failed.",
                          "InitializeFIXStatusView failed.",
                          "DisplayView null.",
                          "DisplayView null.",
                      }));
}

TEST(StatusView, LinesQueuedForAViewThatWentAreLoggedAndLaterLinesFail) {
  LogSite site;
  MainWindowWithArea main;
  CFIXMultiDocViewManager manager;
  ASSERT_EQ(manager.OpenStatusWindow(main.area), STATUS_OK);
  ASSERT_EQ(manager.CreateMultiDocViewFramework(main.area), STATUS_OK);
  // Success here means only that the line was queued. It is shown when this thread next serves
  // events, and by then the view has been deleted.
  EXPECT_EQ(manager.DisplayStatusInformation("queued", 0), STATUS_OK);
  // Deleting the frame deletes the view inside it, because Qt parents own their children. The
  // queued line finds no view when it is delivered and is logged, while the next call already
  // fails on the calling side.
  delete main.area->subWindowList().front();
  ServePending();
  EXPECT_EQ(manager.DisplayStatusInformation("after", 0), STATUS_FAILED);
  EXPECT_EQ(Messages(site.LogLines()),
            (std::vector<std::string>{"DisplayInfo failed.", "DisplayView null."}));
}

TEST(StatusView, AStatusTextIsCutTo259CharactersAndTimeZeroMeansNow) {
  // The clock stands on the last seconds of a year, so the line given time 0 must show exactly
  // this moment.
  FixedClock clock(2023, 12, 31, 23, 59, 58);
  CFIXStatusView view;
  // The view is used without a manager or an event loop, so the lines are in the list as soon as
  // the call returns. A text of 300 characters loses its last 41 and gets no dots in their place.
  EXPECT_EQ(view.AddStatusLine(std::string(300, 'x'), 0), STATUS_OK);
  EXPECT_EQ(view.AddStatusLine("given time", WallStamp(2024, 1, 2, 3, 4, 5)), STATUS_OK);
  const StatusLineModel& lines = view.Lines();
  ASSERT_EQ(lines.rowCount(), 2);
  EXPECT_EQ(Cell(lines, 0, 1), QString(259, 'x'));
  EXPECT_EQ(Cell(lines, 0, 0), "23:59:58  31:12:2023");
  // Day and month differ in this stamp, so the text shows that the day comes first: January 2
  // reads 02:01:2024.
  EXPECT_EQ(Cell(lines, 1, 0), "03:04:05  02:01:2024");
  EXPECT_EQ(lines.headerData(0, Qt::Horizontal).toString(), "Time");
  EXPECT_EQ(lines.headerData(1, Qt::Horizontal).toString(), "Message");
  EXPECT_EQ(view.columnWidth(0), 150);
  EXPECT_EQ(view.columnWidth(1), 700);
}

}  // namespace
