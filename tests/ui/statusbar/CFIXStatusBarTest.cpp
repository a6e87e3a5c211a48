// The two status bars on a main window, filled by the status bar manager: their
// place and panes, their colour and icons on a grab, the time pane under a German
// locale, and the users pane of a moderator before any dealer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QMainWindow>
#include <QStatusBar>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "config/ApplicationConstants.h"
#include "core/CFIXModerator.h"
#include "core/CFIXStatusBarManager.h"
#include "tests/support/LogSite.h"
#include "tests/support/TestSite.h"
#include "ui/statusbar/CFIXStatusBar.h"
#include "ui/statusbar/CFIXStatusBarPane.h"
#include "ui/statusbar/CFIXStatusBarWindows.h"

namespace {

// The information panes take 1000 pixels in all (150 + 150 + 200 + 200 + 150 + 150), which leaves
// about 300 free at the right, where the grab test samples the bare background at x = 1280.
constexpr int kWindowWidth = 1300;

// A main window with an empty centre, its bars made by a manager over its own words.
struct MainWindowFixture {
  // Zeroing the whole record makes BCastEnable the only setting that can differ between fixtures.
  // The bars do not exist yet: a test calls CreateNInitializeXchangeStatusBar before it uses Bar,
  // which dereferences the pointer unchecked.
  explicit MainWindowFixture(std::int16_t broadcastEnable) {
    std::memset(static_cast<void*>(&constants), 0, sizeof constants);
    constants.BCastEnable = broadcastEnable;
    window.setCentralWidget(new QWidget);  // owned by the window
    window.resize(kWindowWidth, 400);
    window.show();
    manager.SetStatusBarWindows(&windows);
  }
  CFIXStatusBar& Bar(StatusBarKind kind) { return *windows.Bar(kind); }
  QImage Grab() {
    // Pending show, layout and paint events run first, so the grab and later geometry checks see
    // the settled window.
    QApplication::processEvents();
    return window.grab().toImage();
  }

  ApplicationConstants constants;
  std::uint32_t broadcastFlag = 0;
  std::uint32_t newsFlag = 0;
  QMainWindow window;
  CFIXStatusBarWindows windows{&window};
  // The manager keeps addresses of the members above it, so it is declared last: they are ready
  // before it is made and outlive it.
  CFIXStatusBarManager manager{{nullptr, &constants, &broadcastFlag, &newsFlag}};
};

// Window coordinates serve directly as pixel positions in a grab, provided the device pixel ratio
// is 1.
QRect InWindow(QWidget& widget, QMainWindow& window) {
  return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
}

// Pixels of the icon end of a pane (its first 24 columns inside the frame) that
// pass the test.
template <class Test>
int CountIconPixels(const QImage& image, const QRect& pane, Test test) {
  int count = 0;
  // QRect::bottom() is top + height - 1, so a pane at top 0 that is 25 high is scanned from y = 1
  // to 23, leaving out its first and last rows. With left at 0, x runs from 1 to 23.
  for (int y = pane.top() + 1; y < pane.bottom(); ++y) {
    for (int x = pane.left() + 1; x < pane.left() + 24; ++x) {
      if (test(QColor(image.pixel(x, y)))) ++count;
    }
  }
  return count;
}

// The three ranges do not overlap, and the bars' grey (190, 190, 190) passes none of them: its red
// is above 170, but its green is not below 60.
bool Green(const QColor& c) { return c.green() > 140 && c.red() < 60 && c.blue() < 60; }
bool Red(const QColor& c) { return c.red() > 170 && c.green() < 60 && c.blue() < 60; }
bool White(const QColor& c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; }

TEST(CFIXStatusBar, BothBarsStandAtTheBottomWithTheirPanes) {
  for (std::int16_t broadcastEnable : {0, 1}) {
    SCOPED_TRACE(broadcastEnable);
    LogSite site;
    MainWindowFixture fixture(broadcastEnable);
    ASSERT_EQ(fixture.manager.CreateNInitializeXchangeStatusBar(), STATUS_OK);
    // The image is dropped; the call is made for its event processing, without which the
    // rectangles below could be read before the layout is done.
    fixture.Grab();

    CFIXStatusBar& information = fixture.Bar(StatusBarKind::Information);
    CFIXStatusBar& component = fixture.Bar(StatusBarKind::Component);
    const QRect informationRect = InWindow(information, fixture.window);
    const QRect componentRect = InWindow(component, fixture.window);
    EXPECT_LT(informationRect.top(), componentRect.top()) << "the information bar comes first";
    // The window's status bar holds both, with a thin edge of the bars' colour.
    const QRect holder = InWindow(*fixture.window.statusBar(), fixture.window);
    // The bottom of a QRect is its last row inside, so in a window 400 high it is 399.
    EXPECT_EQ(holder.bottom(), fixture.window.height() - 1);
    EXPECT_TRUE(holder.contains(informationRect) && holder.contains(componentRect));
    EXPECT_LE(holder.height() - informationRect.height() - componentRect.height(), 6);
    EXPECT_GE(informationRect.height(), 25);
    EXPECT_GE(componentRect.height(), 25);
    EXPECT_LE(InWindow(*fixture.window.centralWidget(), fixture.window).bottom(),
              informationRect.top());

    const std::vector<int> informationWidths = {150, 150, 200, 200, 150, 150};
    // The count is asserted first because the loop dereferences each pane without a null check.
    ASSERT_EQ(information.PaneCount(), 6);
    for (int pane = 0; pane < 6; ++pane) {
      EXPECT_TRUE(information.Pane(pane)->isVisible()) << pane;
      EXPECT_EQ(information.Pane(pane)->width(), informationWidths[pane]) << pane;
    }
    EXPECT_EQ(information.Pane(5)->Id(), ID_INDICATOR_DATE_TIME);

    struct ComponentPane {
      bool shown;
      int width;
      const char* text;
    };
    // A pane that is not shown keeps its place, so the indexes hold for both settings: the gateway
    // is 0, the broadcast pane 3 and the news pane 4. Hidden panes must also have empty text,
    // while their width is not compared.
    const std::vector<ComponentPane> componentPanes = {
        {true, 110, "TARVEN Gateway"},
        {false, 0, ""},
        {false, 0, ""},
        {broadcastEnable != 0, broadcastEnable != 0 ? 100 : 0,
         broadcastEnable != 0 ? "Broadcast" : ""},
        {true, 100, "NewsBroadcast"}};
    ASSERT_EQ(component.PaneCount(), 5);
    for (int pane = 0; pane < 5; ++pane) {
      const ComponentPane& expected = componentPanes[static_cast<std::size_t>(pane)];
      EXPECT_EQ(component.Pane(pane)->isVisible(), expected.shown) << pane;
      if (expected.shown) {
        EXPECT_EQ(component.Pane(pane)->width(), expected.width) << pane;
      }
      EXPECT_EQ(component.Pane(pane)->Text().toStdString(), expected.text) << pane;
    }
  }
}

TEST(CFIXStatusBar, AGrabShowsTheGreyBarsAndTheComponentIcons) {
  LogSite site;
  // Broadcast is enabled so that pane 3 is visible and its icon can be sampled.
  MainWindowFixture fixture(1);
  ASSERT_EQ(fixture.manager.CreateNInitializeXchangeStatusBar(), STATUS_OK);
  CFIXStatusBar& information = fixture.Bar(StatusBarKind::Information);
  CFIXStatusBar& component = fixture.Bar(StatusBarKind::Component);
  QImage image = fixture.Grab();

  // Past the last pane each bar shows its own background, and so does the edge
  // that holds them.
  const QColor grey(190, 190, 190);
  for (CFIXStatusBar* bar : {&information, &component}) {
    const QRect rect = InWindow(*bar, fixture.window);
    EXPECT_EQ(QColor(image.pixel(kWindowWidth - 20, rect.center().y())), grey);
  }
  const QRect holder = InWindow(*fixture.window.statusBar(), fixture.window);
  EXPECT_EQ(QColor(image.pixel(holder.left(), holder.top())), grey);

  // The clock's face before the time; every component pane starts down.
  auto pane = [&](CFIXStatusBar& bar, int index) {
    return InWindow(*bar.Pane(index), fixture.window);
  };
  EXPECT_GT(CountIconPixels(image, pane(information, 5), White), 40);
  EXPECT_EQ(CountIconPixels(image, pane(information, 0), White), 0);
  for (int index : {0, 3, 4}) {
    EXPECT_GT(CountIconPixels(image, pane(component, index), Red), 20) << index;
    EXPECT_EQ(CountIconPixels(image, pane(component, index), Green), 0) << index;
  }

  // Up turns green, any other state back to red; the images are shared.
  int news = COMPONENT_NEWS_BROADCAST;
  int recovery = COMPONENT_RECOVERY;
  ASSERT_EQ(fixture.manager.SetComponentImage(&news, 1), STATUS_OK);
  ASSERT_EQ(fixture.manager.SetComponentImage(&recovery, 1), STATUS_OK);
  image = fixture.Grab();
  for (int index : {0, 4}) {
    EXPECT_GT(CountIconPixels(image, pane(component, index), Green), 20) << index;
    EXPECT_EQ(CountIconPixels(image, pane(component, index), Red), 0) << index;
  }
  // Pane 3 was not set, so it must still be red: a change to one component leaves the others
  // alone.
  EXPECT_GT(CountIconPixels(image, pane(component, 3), Red), 20);
  EXPECT_EQ(component.Pane(0)->Icon(), component.Pane(4)->Icon());

  // State 2 rather than 0 shows that green depends on the value being 1, not merely on its being
  // nonzero.
  ASSERT_EQ(fixture.manager.SetComponentImage(&news, 2), STATUS_OK);
  image = fixture.Grab();
  EXPECT_GT(CountIconPixels(image, pane(component, 4), Red), 20);
  EXPECT_EQ(CountIconPixels(image, pane(component, 4), Green), 0);
  EXPECT_EQ(component.Pane(3)->Icon(), component.Pane(4)->Icon());
}

TEST(CFIXStatusBar, HidingTheBarsHidesTheirWidgets) {
  LogSite site;
  MainWindowFixture fixture(0);
  ASSERT_EQ(fixture.manager.CreateNInitializeXchangeStatusBar(), STATUS_OK);
  // Both bars start visible, so the first toggle hides the component bar. The holder must vanish
  // only once the information bar is hidden too, and come back with the second toggle, as a Qt
  // widget counts as visible only when its parents are.
  fixture.manager.ToggleComponentStatusBar();
  EXPECT_FALSE(fixture.Bar(StatusBarKind::Component).isVisible());
  EXPECT_TRUE(fixture.Bar(StatusBarKind::Information).isVisible());
  fixture.manager.HideInfoStatusBar();
  EXPECT_FALSE(fixture.window.statusBar()->isVisible()) << "no empty strip is left";
  fixture.manager.ToggleComponentStatusBar();
  EXPECT_TRUE(fixture.Bar(StatusBarKind::Component).isVisible());
  EXPECT_TRUE(fixture.window.statusBar()->isVisible());
}

// scripts/setup.sh generates de_DE.UTF-8; without it the test would not run under
// German, so it fails instead.
TEST(CFIXStatusBar, TheTimePaneKeepsEnglishMonthsUnderAGermanLocale) {
  LogSite site;
  // December tells the languages apart: its short name is "Dec" in English but "Dez" in German.
  FixedClock clock(2026, 12, 17, 13, 47, 36);
  // setlocale returns a pointer to storage that a later call may overwrite, so the name is copied
  // into a string before the locale changes.
  const std::string previousC = std::setlocale(LC_ALL, nullptr);
  const QLocale previousQt;
  // If the locale is missing, the test ends here with neither locale changed, so there is nothing
  // to restore.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
      << "de_DE.UTF-8 is not generated: run scripts/setup.sh";
  // Qt keeps its default locale apart from the C library's, so both are set to German and the text
  // is tested whichever of them formats it.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

  MainWindowFixture fixture(0);
  ASSERT_EQ(fixture.manager.CreateNInitializeXchangeStatusBar(), STATUS_OK);
  EXPECT_EQ(fixture.manager.UpdateTimePane(), STATUS_OK);
  const std::string shown = fixture.Bar(StatusBarKind::Information).Pane(5)->Text().toStdString();

  // The pane's text has been copied out, so both locales are put back before it is compared.
  QLocale::setDefault(previousQt);
  std::setlocale(LC_ALL, previousC.c_str());
  EXPECT_EQ(shown, "Dec-17-2026 13:47:36");
}

TEST(CFIXStatusBar, TheUsersPaneCountsNoDealerBeforeAnyLogsIn) {
  LogSite site;
  QMainWindow window;
  window.setCentralWidget(new QWidget);  // owned by the window
  CFIXStatusBarWindows windows(&window);
  {
    // Without StartupConfig.xml the readers are missing, the managers are not.
    CFIXModerator moderator;
    ASSERT_NE(moderator.GetStatusBarManager(), nullptr);
    moderator.GetStatusBarManager()->SetStatusBarWindows(&windows);
    ASSERT_EQ(moderator.CreateStatusBarFramework(), STATUS_OK);
    EXPECT_EQ(moderator.RefreshUsersConnected(), STATUS_OK);
  }
  // The moderator is already gone at this point; the bars belong to the windows object, which
  // outlives it, and still hold the last text.
  EXPECT_EQ(windows.Bar(StatusBarKind::Information)->Pane(0)->Text().toStdString(),
            "Users Connected : 0");
}

}  // namespace
