// The shared list view and the sequence-number view: fitting a text to its column,
// and the numbers as the engine keeps them shown minus one.
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <string>

#include "engine/DealerRecords.h"
#include "foundation/BoundedText.h"
#include "tests/support/LogSite.h"
#include "tests/ui/ViewTestSupport.h"
#include "ui/views/CFIXMultiDocViewManager.h"
#include "ui/views/CFIXSequenceNumberLogView.h"

namespace {

// Fixed metrics: every character is 10 pixels wide, so "..." is 30.
int TenPixelsEach(const QString& text) { return 10 * static_cast<int>(text.size()); }

// A text fits when its width plus the offset is no more than the column width. Ten characters at
// 10 pixels with offset 4 need 104, so a width of 104 shows them whole and 103 does not.
struct FitCase {
  const char* name;
  QString text;
  int columnWidth;
  int offset;
  QString expected;
};

TEST(DisplayView, FitTextWithEllipsis) {
  const QString ten = QStringLiteral("abcdefghij");
  // The longest head that fits together with its dots is kept. At width 84 and offset 12,
  // "abcd..." needs 82 while "abcde..." would need 92. The first character stays even when it does
  // not fit: "a..." needs 44 pixels with offset 4 but is still the result for a width of 40.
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
    // The measuring function is passed in, so the results depend on no installed font.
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

TEST(SequenceNumberLogView, NumbersAreShownMinusOneInUnsigned32BitArithmetic) {
  CFIXSequenceNumberLogView view;
  // The raw numbers sit at the edges of the range. 0 minus one wraps to 4294967295, 4294967295
  // becomes 4294967294, and 100 becomes 99.
  const DealerSequenceNumberInfo rows[] = {Numbers("D0", 0, 1), Numbers("D1", 1, 0),
                                           Numbers("ABCDE", 4294967295u, 100)};
  for (const auto& row : rows) EXPECT_EQ(view.UpdateSequenceNumberLogView(&row), STATUS_OK);
  // A null pointer is refused and adds no row, so the count checked below stays at three.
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
  // The status window was opened first, so the newest window is the last in creation order.
  QMdiSubWindow* frame = main.area->subWindowList(QMdiArea::CreationOrder).back();
  EXPECT_EQ(frame->windowTitle(), "Sequence Number Log View.");
  EXPECT_FALSE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(manager.OpenSequenceNumberLogView(), STATUS_OK);
  // The three are the status window, the first number window and the one just opened. Reusing the
  // existing number window would leave two.
  EXPECT_EQ(main.area->subWindowList().size(), 3);
}

}  // namespace
