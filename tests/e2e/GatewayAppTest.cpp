// The application object run in this process on the demo site, so that its windows
// can be looked at: the automatic start fills the status view with the start's lines
// in order, the demo's engine script fills the connection log and lets the news
// reconnect dialog be opened, and SIGTERM stops and
// closes the window. With TARVEN_SCREENSHOT set, the main window is saved there as a PNG.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/CFIXModerator.h"
#include "engine/EngineSimulator.h"
#include "foundation/CUtilityManager.h"
#include "tests/e2e/GatewayProcess.h"
#include "ui/CFIXGatewayApp.h"
#include "ui/dialogs/CAboutDlg.h"
#include "ui/dialogs/CBcastServerReconnectDlg.h"
#include "ui/dialogs/CQtMessageBoxPrompter.h"
#include "ui/frame/CMainFrame.h"
#include "ui/frame/MainFrameCommands.h"
#include "ui/views/CFIXConnectionLogView.h"
#include "ui/views/CFIXMultiDocViewManager.h"
#include "ui/views/CFIXStatusView.h"

namespace fs = std::filesystem;

namespace {

// Every test here runs the interface headless.
[[maybe_unused]] const bool kHeadless = setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;

bool Serve(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Boxes are kept, never shown; every question is answered Yes.
class KeptBoxes : public CMessageBoxPresenter {
 public:
  void ShowMessage(QWidget*, const QString&, const QString& text, MessageBoxIcon) override {
    texts.push_back(text.toStdString());
  }
  bool AskYesNo(QWidget*, const QString&, const QString& text) override {
    texts.push_back(text.toStdString());
    return true;
  }
  std::vector<std::string> texts;
};

template <class View>
View* FindView(CMainFrame& frame) {
  for (QMdiSubWindow* window : frame.MdiArea()->subWindowList()) {
    if (auto* view = qobject_cast<View*>(window->widget())) return view;
  }
  return nullptr;
}

std::vector<std::string> Column(const QAbstractItemModel& model, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < model.rowCount(); ++row) {
    texts.push_back(model.data(model.index(row, column)).toString().toStdString());
  }
  return texts;
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(GatewayApp, TheAutomaticStartFillsTheViewsAndSigtermStopsAndClosesTheWindow) {
  char pattern[] = "/tmp/tarven-app-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path site = fs::path(pattern) / "site";
  std::string why;
  ASSERT_TRUE(MakeDemoSite(site, &why)) << why;
  for (const auto& [name, value] : SiteEnvironment(site)) setenv(name.c_str(), value.c_str(), 1);
  setenv("TARVEN_ENGINE_SCRIPT", (site / "engine-script.txt").c_str(), 1);
  const fs::path previous = fs::current_path();
  fs::current_path(site);

  KeptBoxes boxes;
  {
    CFIXGatewayApp app;
    char program[] = "TarvenGateway";
    char word[] = "Auto";
    char* argv[] = {program, word, nullptr};
    app.SetCommandLine(2, argv);
    app.SetCrashHandlerDisabled(true);
    app.SetMessageBoxPresenter(&boxes);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.MainFrame();
    EXPECT_TRUE(frame.isMaximized());

    // The command line opens one status view, whatever it held.
    EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 1);
    auto* status = FindView<CFIXStatusView>(frame);
    ASSERT_NE(status, nullptr);
    const QAbstractItemModel& lines = status->Lines();
    ASSERT_TRUE(Serve([&] { return Contains(Column(lines, 1), "Successfully Started the ULMA-TARVEN Gateway."); },
                      std::chrono::seconds(30)))
        << "status view:\n" << ::testing::PrintToString(Column(lines, 1));
    const std::vector<std::string> shown = Column(lines, 1);
    std::string missing;
    EXPECT_TRUE(HasLinesInOrder(shown, StartRoadLines(), &missing))
        << "missing " << missing;

    // The demo's dealers reach the connection log.
    frame.ExecuteCommand(ID_FIXMAIN_CONNECTIONLOGS_MENU);
    CFIXConnectionLogView* log = nullptr;
    EXPECT_TRUE(Serve([&] {
      log = FindView<CFIXConnectionLogView>(frame);
      return log != nullptr && log->model() != nullptr && log->model()->rowCount() >= 3;
    }, std::chrono::seconds(40)));
    // The demo's dealers carry the news flag: NewsConnect can be used and opens the
    // news reconnect dialog, while the broadcast item stays off (BCastEnable is 0).
    frame.UpdateCommandStates();
    ASSERT_NE(frame.Action(ID_NEWS_BROADCAST_CONNECT_DISCONNECT_MENU), nullptr);
    EXPECT_TRUE(frame.Action(ID_NEWS_BROADCAST_CONNECT_DISCONNECT_MENU)->isEnabled());
    EXPECT_FALSE(frame.Action(ID_BROADCAST_CONNECT_DISCONNECT_MENU)->isEnabled());
    frame.ExecuteCommand(ID_NEWS_BROADCAST_CONNECT_DISCONNECT_MENU);
    CBcastServerReconnectDlg* news = nullptr;
    EXPECT_TRUE(Serve([&] {
      for (auto* dialog : frame.findChildren<CBcastServerReconnectDlg*>()) {
        if (dialog->NewsFlag() == 1 && dialog->isVisible()) news = dialog;
      }
      return news != nullptr;
    }, std::chrono::seconds(5)));
    if (news != nullptr) news->close();

    // Big enough to read: three quarters of the area.
    ASSERT_NE(log, nullptr);
    const QSize client = frame.MdiArea()->viewport()->size();
    EXPECT_EQ(log->parentWidget()->size(), client * 3 / 4);
    const QImage shot = frame.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (const char* path = std::getenv("TARVEN_SCREENSHOT")) {
      Serve([] { return false; }, std::chrono::seconds(2));
      EXPECT_TRUE(frame.grab().save(QString::fromLocal8Bit(path), "PNG"));
    }

    // The outside request to stop and close, as the service manager sends it.
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    EXPECT_TRUE(Serve([&] { return !frame.isVisible(); }, std::chrono::seconds(30)));
    EXPECT_EQ(m_pcFIXModerator.load()->GetGatewayState(), GATEWAY_STATE_STOPPED);
    EXPECT_EQ(EngineSimulator::RunState(), EngineRunState::Stopped);
    app.ExitInstance();
    EXPECT_EQ(m_pcFIXModerator.load(), nullptr);
    EXPECT_EQ(m_pcFIXMultiDocViewManager, nullptr);
    EXPECT_EQ(m_pcUtilityManager.load(), nullptr);
  }
  fs::current_path(previous);
  std::error_code ignored;
  fs::remove_all(pattern, ignored);
}

// Qt is made from the program's name alone: its own options on the gateway's command
// line (here -reverse, which would mirror the interface, and -platform) take no
// effect, and the platform comes from QT_QPA_PLATFORM. The start-up itself may fail:
// the folder has no site.
TEST(GatewayApp, QtsOwnCommandLineOptionsTakeNoEffect) {
  const std::vector<std::vector<std::string>> lines = {{"-reverse"}, {"-platform", "minimal"},
                                                       {"-reverse", "-platform", "minimal"}};
  char pattern[] = "/tmp/tarven-app-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path previous = fs::current_path();
  fs::current_path(pattern);
  for (const auto& line : lines) {
    SCOPED_TRACE(::testing::PrintToString(line));
    std::vector<std::string> texts{"TarvenGateway"};
    texts.insert(texts.end(), line.begin(), line.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    KeptBoxes boxes;
    CFIXGatewayApp app;
    app.SetCommandLine(static_cast<int>(texts.size()), argv.data());
    app.SetCrashHandlerDisabled(true);
    app.SetMessageBoxPresenter(&boxes);
    app.InitInstance();
    ASSERT_NE(QApplication::instance(), nullptr);
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(QCoreApplication::arguments(), QStringList{"TarvenGateway"});
    // Qt took nothing out of the program's own arguments.
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(argv[i], texts[i].data());
    app.ExitInstance();
  }
  fs::current_path(previous);
  std::error_code ignored;
  fs::remove_all(pattern, ignored);
}

TEST(GatewayApp, ASecondInstanceIsRefusedWithABeepAndItsBox) {
  char pattern[] = "/tmp/tarven-app-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  setenv("XDG_RUNTIME_DIR", pattern, 1);
  int argc = 1;
  char program[] = "TarvenGateway";
  char* argv[] = {program, nullptr};
  QApplication qt(argc, argv);
  KeptBoxes boxes;
  CFIXGatewayApp first;
  CFIXGatewayApp second;
  second.SetMessageBoxPresenter(&boxes);
  EXPECT_EQ(first.CheckSingleInstance(), STATUS_OK);
  EXPECT_EQ(second.CheckSingleInstance(), STATUS_FAILED);
  EXPECT_EQ(boxes.texts, std::vector<std::string>{"Instance of TARVEN Gateway already running."});
  {
    CFIXGatewayApp third;  // the refused one let go of nothing the first holds
    third.SetMessageBoxPresenter(&boxes);
    EXPECT_EQ(third.CheckSingleInstance(), STATUS_FAILED);
  }
  std::error_code ignored;
  fs::remove_all(pattern, ignored);
}

TEST(GatewayApp, TheAboutBoxNamesTheProgramAndItsVersion) {
  int argc = 1;
  char program[] = "TarvenGateway";
  char* argv[] = {program, nullptr};
  QApplication qt(argc, argv);
  CAboutDlg about;
  EXPECT_EQ(about.windowTitle(), "About TarvenGateway");
  auto* version = about.findChild<QLabel*>("version");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text(), "TarvenGateway Version 1.0");
}

}  // namespace
