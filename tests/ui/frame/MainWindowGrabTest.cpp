// One grab of a main window holding the three views: the row fill, the list's
// background below the rows, white text, and the highlight of a selected row, as
// sampled pixel colours. It runs outside the thread checker: Qt converts the grabbed
// image on its own pool threads, whose locks the checker cannot see.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QPixmap>
#include <algorithm>
#include <string>

#include "engine/DealerRecords.h"
#include "foundation/BoundedText.h"
#include "tests/support/LogSite.h"
#include "tests/ui/ViewTestSupport.h"
#include "ui/views/CFIXConnectionLogView.h"
#include "ui/views/CFIXMultiDocViewManager.h"
#include "ui/views/CFIXSequenceNumberLogView.h"
#include "ui/views/CFIXStatusView.h"

namespace {

DealerSequenceNumberInfo Numbers(const char* dealer, std::uint32_t incoming,
                                 std::uint32_t outgoing) {
  DealerSequenceNumberInfo info;
  CopyBoundedText(info.dealerId, dealer);
  info.incomingNumber = incoming;
  info.outgoingNumber = outgoing;
  return info;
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
  ASSERT_TRUE(ServeUntil([&] { return log->Rows().rowCount() == 1 && status->Lines().rowCount() == 3; }));

  // Three windows side by side.
  main.window.resize(480, 260);
  int left = 0;
  for (QMdiSubWindow* frame : main.area->subWindowList(QMdiArea::CreationOrder)) {
    frame->showNormal();
    frame->setGeometry(left, 0, 160, 260);
    left += 160;
  }
  main.window.show();
  // The status view has the focus and its second row is selected.
  QApplication::setActiveWindow(&main.window);
  main.area->setActiveSubWindow(main.area->subWindowList(QMdiArea::CreationOrder).front());
  status->setFocus();
  status->selectRow(1);
  ServePending();
  ASSERT_TRUE(status->hasFocus());
  const QImage image = main.window.grab().toImage();
  ASSERT_FALSE(image.isNull());

  const QColor rowFill(0x4A, 0x4A, 0x4A);
  for (const CDisplayView* view : {static_cast<const CDisplayView*>(status),
                                   static_cast<const CDisplayView*>(log),
                                   static_cast<const CDisplayView*>(numbers)}) {
    ASSERT_GE(view->viewport()->height(), view->rowHeight(0) * 2) << "the tiles are too small";
    // Inside row 0, at the right end of its first cell where no text reaches, and
    // below the last row, where the list's background shows.
    const int middle = view->rowViewportPosition(0) + view->rowHeight(0) / 2;
    const int cellEnd = std::min(view->columnWidth(0), view->viewport()->width()) - 3;
    EXPECT_EQ(Sampled(image, main.window, *view, {cellEnd, middle}), rowFill);
    EXPECT_EQ(Sampled(image, main.window, *view, {3, view->viewport()->height() - 2}), rowFill);
    // Some text was drawn on row 0: a pixel brighter than the fill.
    bool text = false;
    for (int x = 2; x < 60 && !text; ++x) {
      text = Sampled(image, main.window, *view, {x, middle}).lightness() > 0x90;
    }
    EXPECT_TRUE(text);
  }
  // The selected row is filled with the highlight colour and keeps its white text.
  const int selectedMiddle = status->rowViewportPosition(1) + status->rowHeight(1) / 2;
  const QColor highlight = status->palette().color(QPalette::Highlight);
  ASSERT_NE(highlight, rowFill);
  EXPECT_EQ(Sampled(image, main.window, *status,
                    {std::min(status->columnWidth(0), status->viewport()->width()) - 3,
                     selectedMiddle}),
            highlight);
  int white = 0;
  for (int x = 2; x < 60; ++x) {
    white += Sampled(image, main.window, *status, {x, selectedMiddle}) == QColor(Qt::white);
  }
  EXPECT_GT(white, 0);
  moderator->SetConnectionLogViewState(WINDOW_STATE_OPEN);
}

}  // namespace
