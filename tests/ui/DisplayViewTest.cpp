// The shared list view and the sequence-number view: fitting a text to its column,
// the numbers as the engine keeps them shown minus one, and the rows as painted.
#include <gtest/gtest.h>

#include <QImage>
#include <QMdiSubWindow>
#include <QPixmap>
#include <string>

#include "engine/DealerRecords.h"
#include "foundation/BoundedText.h"
#include "tests/support/LogSite.h"
#include "tests/ui/ViewTestSupport.h"
#include "ui/CFIXConnectionLogView.h"
#include "ui/CFIXMultiDocViewManager.h"
#include "ui/CFIXSequenceNumberLogView.h"
#include "ui/CFIXStatusView.h"

namespace {

// Fixed metrics: every character is 10 pixels wide, so "..." is 30.
int TenPixelsEach(const QString& text) { return 10 * static_cast<int>(text.size()); }

// Widths and offset are in pixels; the offset is the part of the column that the text must leave
// free.
struct FitCase {
  const char* name;
  QString text;
  int columnWidth;
  int offset;
  QString expected;
};

// With 10 pixels a character, a 103 pixel column less 4 leaves 99: the full text needs 100, so six
// characters and the dots (90) remain. At 84 less 12 there are 72 pixels, enough for four
// characters and the dots (70). The first character is kept even when it and the dots do not fit,
// while an empty text stays empty.
TEST(DisplayView, FitTextWithEllipsis) {
  const QString ten = QStringLiteral("abcdefghij");
  const FitCase cases[] = {
      {"fits exactly", ten, 104, 4, ten},
      {"one pixel short", ten, 103, 4, QStringLiteral("abcdef...")},
      {"one character short", ten, 94, 4, QStringLiteral("abcdef...")},
      {"shortened further", ten, 84, 12, QStringLiteral("abcd...")},
      {"only the first character left", ten, 40, 4, QStringLiteral("a...")},
      {"nothing fits, still the first character", ten, 5, 12, QStringLiteral("a...")},
      {"one character that does not fit", QStringLiteral("a"), 5, 4, QStringLiteral("a...")},
      {"empty", QString(), 0, 12, QString()},
      {"long text cut to its head", QString(300, 'x'), 100, 12, QString(5, 'x') + "..."},
  };
  for (const FitCase& test : cases) {
    EXPECT_EQ(CDisplayView::FitTextWithEllipsis(&TenPixelsEach, test.text, test.columnWidth,
                                                test.offset),
              test.expected)
        << test.name;
  }
}

DealerSequenceNumberInfo Numbers(const char* dealer, std::uint32_t incoming,
                                 std::uint32_t outgoing) {
  DealerSequenceNumberInfo info;
  CopyBoundedText(info.dealerId, dealer);
  info.incomingNumber = incoming;
  info.outgoingNumber = outgoing;
  return info;
}

// Zero is the edge case: taking one from it wraps to 4294967295, while the largest stored number
// shows as 4294967294.
TEST(SequenceNumberLogView, NumbersAreShownMinusOneInUnsigned32BitArithmetic) {
  CFIXSequenceNumberLogView view;
  const DealerSequenceNumberInfo rows[] = {Numbers("D0", 0, 1), Numbers("D1", 1, 0),
                                           Numbers("ABCDE", 4294967295u, 100)};
  for (const auto& row : rows) EXPECT_EQ(view.UpdateSequenceNumberLogView(&row), STATUS_OK);
  // A null row is refused and must add nothing, which the row count of three below confirms.
  EXPECT_EQ(view.UpdateSequenceNumberLogView(nullptr), STATUS_FAILED);

  const SequenceNumberLogModel& model = view.Rows();
  ASSERT_EQ(model.rowCount(), 3);
  const auto cell = [&](int row, int column) {
    return model.data(model.index(row, column)).toString().toStdString();
  };
  EXPECT_EQ(cell(0, 0), "D0");
  EXPECT_EQ(cell(0, 1), "4294967295");
  EXPECT_EQ(cell(0, 2), "0");
  EXPECT_EQ(cell(1, 1), "0");
  EXPECT_EQ(cell(1, 2), "4294967295");
  EXPECT_EQ(cell(2, 0), "ABCDE");
  EXPECT_EQ(cell(2, 1), "4294967294");
  EXPECT_EQ(cell(2, 2), "99");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Incoming Sequence Number");
}

TEST(SequenceNumberLogView, EveryOpenIsANewWindowWithItsTitleAndNoMinimiseOrMaximiseBox) {
  LogSite site;
  MainWindowWithArea main;
  CFIXMultiDocViewManager manager;
  ASSERT_EQ(manager.OpenStatusWindow(main.area), STATUS_OK);
  ASSERT_EQ(manager.CreateMultiDocViewFramework(main.area), STATUS_OK);
  CFIXSequenceNumberLogView* first = manager.GetSequenceNumberLogView();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Rows().rowCount(), 0);
  // In creation order the last subwindow is the frame of the newest view, here the sequence-number
  // view.
  QMdiSubWindow* frame = main.area->subWindowList(QMdiArea::CreationOrder).back();
  EXPECT_EQ(frame->windowTitle(), "Sequence Number Log View.");
  EXPECT_FALSE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(manager.OpenSequenceNumberLogView(), STATUS_OK);
  // The second open adds a third subwindow beside the status window and the first sequence-number
  // view, instead of reusing that view.
  EXPECT_EQ(main.area->subWindowList().size(), 3);
}

// The colour of a point of a view's viewport, as the main window's grab shows it.
QColor Sampled(const QImage& image, const QWidget& window, const CDisplayView& view, QPoint at) {
  return image.pixelColor(view.viewport()->mapTo(&window, at));
}

TEST(MainWindow, OneGrabShowsTheThreeViewsWithTheirRowFill) {
  LogSite site;
  MainWindowWithArea main;
  CFIXMultiDocViewManager manager;
  ASSERT_EQ(manager.OpenStatusWindow(main.area), STATUS_OK);
  ASSERT_EQ(manager.CreateMultiDocViewFramework(main.area), STATUS_OK);
  // Declared after the manager it feeds, so it is destroyed first and does not outlive its view
  // manager.
  PublishedModerator moderator(&manager);
  moderator->SetConnectionLogViewState(WINDOW_STATE_OPENING);
  ASSERT_EQ(manager.OpenConnectionLogView(), STATUS_OK);
  CFIXSequenceNumberLogView* numbers = manager.GetSequenceNumberLogView();
  ASSERT_NE(numbers, nullptr);

  for (int line = 0; line < 3; ++line) {
    ASSERT_EQ(manager.DisplayStatusInformation("line " + std::to_string(line), 0), STATUS_OK);
  }
  const DealerSequenceNumberInfo dealer = Numbers("D1", 7, 9);
  ASSERT_EQ(numbers->UpdateSequenceNumberLogView(&dealer), STATUS_OK);
  ASSERT_EQ(moderator.PostedDealerEvent("G1", "D1", CONNECTION_STATUS_LOGGED_IN, 0), STATUS_OK);
  CFIXConnectionLogView* log = manager.GetConnectionLogView();
  ASSERT_NE(log, nullptr);
  auto* status = qobject_cast<CFIXStatusView*>(
      main.area->subWindowList(QMdiArea::CreationOrder).front()->widget());
  ASSERT_NE(status, nullptr);
  // The samples below are taken on row 0 of each view, so the rows must have arrived before the
  // grab. Waiting serves the event loop, and the test stops here if the rows do not come in time.
  ASSERT_TRUE(ServeUntil([&] { return log->Rows().rowCount() == 1 && status->Lines().rowCount() == 3; }));

  main.area->tileSubWindows();
  main.window.show();
  // Lets the tiling, showing and painting events run, so that the grab sees the final geometry.
  ServePending();
  const QImage image = main.window.grab().toImage();
  ASSERT_FALSE(image.isNull());

  const QColor rowFill(0x4A, 0x4A, 0x4A);
  for (const CDisplayView* view : {static_cast<const CDisplayView*>(status),
                                   static_cast<const CDisplayView*>(log),
                                   static_cast<const CDisplayView*>(numbers)}) {
    // Two row heights leave space below row 0 for the second sample, which is taken near the
    // bottom edge.
    ASSERT_GE(view->viewport()->height(), view->rowHeight(0) * 2) << "the tiles are too small";
    // Inside row 0, at the right end of its first cell where no text reaches, and
    // below the last row, where the list's background shows.
    const int middle = view->rowViewportPosition(0) + view->rowHeight(0) / 2;
    EXPECT_EQ(Sampled(image, main.window, *view, {view->columnWidth(0) - 3, middle}), rowFill);
    EXPECT_EQ(Sampled(image, main.window, *view, {3, view->viewport()->height() - 2}), rowFill);
    // Some text was drawn on row 0: a pixel brighter than the fill.
    bool text = false;
    // Scans one horizontal line through the middle of the row and stops at the first bright pixel.
    // The fill has a lightness of 0x4A, well under the limit of 0x90, so bare background cannot
    // pass as text.
    for (int x = 2; x < 60 && !text; ++x) {
      text = Sampled(image, main.window, *view, {x, middle}).lightness() > 0x90;
    }
    EXPECT_TRUE(text);
  }
  moderator->SetConnectionLogViewState(WINDOW_STATE_OPEN);
}

}  // namespace
