/*
 * Drives the gateway's process from start-up to its exit code. Run calls InitInstance, enters Qt's
 * event loop only when that succeeds, and has ExitInstance take everything apart. Start-up is a
 * chain in which a failed step stops the rest, and later steps use what earlier ones made, often
 * without testing it again. Owned objects sit in unique pointers, while the moderator, the view
 * manager and the utility manager are also published through globals that CleanUp clears. Teardown
 * has two halves, CleanUp and then DestroyInterface; a second pass finds the pointers empty and
 * does nothing.
 */
#include "ui/CFIXGatewayApp.h"

#include <QApplication>
#include <QMessageBox>
#include <QMdiArea>
#include <algorithm>
#include <cctype>
#include <ctime>

#include "core/CFIXModerator.h"
#include "core/CFIXStatusBarManager.h"
#include "core/CStatusLineHub.h"
#include "engine/Pelgrane.h"
#include "foundation/CErrorLogger.h"
#include "foundation/CUtilityManager.h"
#include "foundation/CrashHandler.h"
#include "foundation/ErrorReport.h"
#include "foundation/StandardError.h"
#include "platform/SingleInstanceLock.h"
#include "ui/CPostedMessageEvent.h"
#include "ui/ProgramIcon.h"
#include "ui/QtPlatformStart.h"
#include "ui/dialogs/CAboutDlg.h"
#include "ui/dialogs/CQtMessageBoxPrompter.h"
#include "ui/frame/CMainFrame.h"
#include "ui/frame/CMainFrameCalls.h"
#include "ui/frame/CStopAndCloseSignal.h"
#include "ui/frame/InterfaceWaitService.h"
#include "ui/frame/MainFrameCommands.h"
#include "ui/views/CFIXMultiDocViewManager.h"

namespace {

constexpr char kClassName[] = "CFIXGatewayApp";
constexpr char kApplicationTitle[] = "TarvenGateway";

// Reports at high severity, but only while a logging front end exists; without one the failure
// shows only in the caller's return value.
void LogFailure(const char* function, std::int32_t code, const char* text) {
  ErrorReport report(kClassName, function);
  if (ErrorReport::HasFrontEnd()) report.Report(code, SEVERITY_HIGH, text);
}

bool HasShortcut(std::uint32_t id, const char* key) {
  const auto items = MainMenuItems();
  return std::any_of(items.begin(), items.end(), [&](const MainMenuItem& item) {
    // The null test must come first, since a std::string cannot be built from a null pointer. The
    // comparison is exact, so "f5" would not match "F5".
    return item.id == id && item.shortcut != nullptr && std::string(item.shortcut) == key;
  });
}

}  // namespace

std::string CommandLineText(int argc, char** argv) {
  std::string text;
  // Stops at a null argv or at the first null entry, whatever argc says. The arguments "AUTO" and
  // "x" give "AUTO x".
  for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

bool IsAutoStartCommandLine(const std::string& text) {
  static constexpr char kAuto[] = "auto";
  // sizeof counts the closing zero, so the length wanted is 5 - 1 = 4. "AUTO" passes; "auto " and
  // "-auto" fail here, before any character is compared.
  if (text.size() != sizeof kAuto - 1) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast keeps characters above 127 from reaching tolower as negative values, for which its
    // behaviour is undefined.
    if (std::tolower(static_cast<unsigned char>(text[i])) != kAuto[i]) return false;
  }
  return true;
}

CFIXGatewayApp::CFIXGatewayApp() = default;

CFIXGatewayApp::~CFIXGatewayApp() {
  // A run that never reached ExitInstance still lets go in order.
  CleanUp();
  DestroyInterface();
}

void CFIXGatewayApp::SetCommandLine(int argc, char** argv) {
  m_iArgc = argc;
  m_ppArgv = argv;
  m_strCommandLine = CommandLineText(argc, argv);
}

int CFIXGatewayApp::Run() {
  if (!InitInstance()) {
    // Composed before ExitInstance, because CleanUp deletes the utility manager that knows the
    // log's folder and file.
    const std::string line = StartUpFailureLine();
    ExitInstance();  // the log's last lines are written by now
    TellStandardError(line);
    return 1;  // a start-up that ends the program is a failure to whoever started it
  }
  m_iLoopExitCode = QApplication::exec();
  return ExitInstance();
}

bool CFIXGatewayApp::InitInstance() {
  // First of all, before Qt or any other thread exists.
  InstallCrashHandler(kCrashDumpApplicationName, m_bCrashHandlerDisabled);
  // A QApplication made by the caller is used as it is; m_pcQtApplication then stays null, and
  // DestroyInterface leaves the caller's object alone.
  if (QApplication::instance() == nullptr) {
    // Qt gets the program's name only: none of its own options (-reverse, -platform,
    // -platformpluginpath, ...) is taken from the gateway's command line.
    m_apcQtArgv[0] = (m_ppArgv != nullptr && m_ppArgv[0] != nullptr) ? m_ppArgv[0] : m_szProgramName;
    m_apcQtArgv[1] = nullptr;
    m_iQtArgc = 1;
    m_pcQtApplication = StartQtApplication(m_iQtArgc, m_apcQtArgv);
  }
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  QApplication::setWindowIcon(ProgramIcon());
  m_pcWaitService = std::make_unique<CInterfaceWaitService>();

  // This step can show a box, so it needs the QApplication made above. The main frame does not
  // exist yet, and the box then has no parent.
  if (LoadAcceleratorTable() == STATUS_FAILED) return false;
  if (CreateApplicationFramework() == STATUS_FAILED) return false;
  if (StartLoggerThreads() == STATUS_FAILED) return false;
  if (!ProcessShellCommand()) return false;

  // The settings must reach the link before ConnectAtStartUp. No result of the connection is
  // looked at here, so a link that does not come up does not end the start-up.
  ReadRegistryValues();
  if (IsAutoStartCommandLine(m_strCommandLine)) g_bAutoStart = 1;
  m_cAgentLink.ConnectAtStartUp();

  if (CreateUIFramework() == STATUS_FAILED) return false;
  if (m_pcFIXModerator.load() == nullptr) return false;
  if (InitializeFIXGatewayModerator() == STATUS_FAILED) return false;
  if (m_pcModerator->CreateStatusBarFramework() == STATUS_FAILED) return false;

  // The window is shown maximized only after the last step that can fail, so a start-up that fails
  // never gets to this call.
  m_pcMainFrame->showMaximized();
  return true;
}

int CFIXGatewayApp::ExitInstance() {
  CleanUp();
  DestroyInterface();
  // Still 0 when the loop never ran, which is why Run returns 1 by itself after a failed start-up.
  return m_iLoopExitCode;
}

// Loads nothing: it checks that the main menu's entries carry the two keys under the right command
// ids.
StatusWord CFIXGatewayApp::LoadAcceleratorTable() {
  // The keys are the main menu's own: only a menu without F5 and F6 can fail here.
  if (HasShortcut(ID_FIXMAIN_START_MENU, "F5") && HasShortcut(ID_FIXMAIN_STOP_MENU, "F6")) {
    return STATUS_OK;
  }
  QApplication::beep();
  ShowBox("Load Accelerators Failed.");
  return STATUS_FAILED;
}

StatusWord CFIXGatewayApp::CreateApplicationFramework() {
  m_pcUtility = std::make_unique<CUtilityManager>();
  // The global gets a plain pointer while m_pcUtility keeps the ownership, so CleanUp has to clear
  // both.
  m_pcUtilityManager.store(m_pcUtility.get());
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  if (m_pcUtility->SetStartupTime(&now) == STATUS_FAILED) return STATUS_FAILED;
  if (m_pcUtility->InitializeErrorLog().status == -1) return STATUS_FAILED;
  RegisterDocTemplates();

  // The moderator is handed the prompter, the hub and the view manager when it is
  // made, so these come before it.
  m_pcPrompter = std::make_unique<CQtMessageBoxPrompter>(nullptr, m_pcPresenter);
  m_pcViews = std::make_unique<CFIXMultiDocViewManager>();
  m_pcStatusLineHub = std::make_unique<CStatusLineHub>(m_pcViews.get(), &m_cAgentLink);
  m_pcMainFrame = std::make_unique<CMainFrame>(
      CMainFrameServices{m_pcPrompter.get(), m_pcStatusLineHub.get()});
  m_pcPrompter->SetParent(m_pcMainFrame.get());
  m_pcMainFrameCalls = std::make_unique<CMainFrameCalls>(m_pcMainFrame.get());
  m_pcMainWindowSink = std::make_unique<CQtPostedMessageSink>(m_pcMainFrame.get());
  m_pcStopAndClose = std::make_unique<CStopAndCloseSignal>(m_pcMainWindowSink.get());

  // Gathers plain pointers to objects this class owns. CleanUp deletes the moderator before any of
  // them goes.
  OperatorInterface operatorInterface;
  operatorInterface.statusLineHub = m_pcStatusLineHub.get();
  operatorInterface.messageBoxes = m_pcPrompter.get();
  operatorInterface.mainWindow = m_pcMainWindowSink.get();
  operatorInterface.mainFrame = m_pcMainFrameCalls.get();
  operatorInterface.viewManager = m_pcViews.get();
  m_pcModerator = std::make_unique<CFIXModerator>(operatorInterface);
  m_pcFIXModerator.store(m_pcModerator.get());
  if (CFIXStatusBarManager* bars = m_pcModerator->GetStatusBarManager()) {
    bars->SetStatusBarWindows(&m_pcMainFrame->StatusBars());
  }

  CMainFrame* frame = m_pcMainFrame.get();
  // The callback keeps a plain pointer to the frame. The view manager that holds it is deleted in
  // CleanUp, before DestroyInterface deletes the frame.
  m_pcViews->SetMainWindow(m_pcMainWindowSink.get(), [frame] { frame->SetApplicationTitle(""); });
  m_pcFIXMultiDocViewManager = m_pcViews.get();

  frame->BindModerator();
  frame->setWindowIcon(ProgramIcon());
  frame->SetApplicationTitle("");
  StartRefreshTimer(frame);
  return STATUS_OK;
}

StatusWord CFIXGatewayApp::RegisterDocTemplates() { return STATUS_OK; }

StatusWord CFIXGatewayApp::StartRefreshTimer(CMainFrame* frame) {
  if (frame != nullptr) frame->StartRefreshTimer();
  return STATUS_OK;
}

// Needs the utility manager, so it may run only after CreateApplicationFramework. Only the
// engine's logger thread decides the result; nothing is checked for the log writer.
StatusWord CFIXGatewayApp::StartLoggerThreads() {
  m_pcUtility->StartLogWriterThread();
  return ::InitializeFixEngineErrorLoggerThread() == STATUS_FAILED ? STATUS_FAILED : STATUS_OK;
}

// Opens the status window in the frame's MDI area, so both the frame and the view manager must
// exist.
bool CFIXGatewayApp::ProcessShellCommand() {
  if (!m_pcMainFrame || !m_pcViews) return false;
  return m_pcViews->OpenStatusWindow(m_pcMainFrame->MdiArea()) != STATUS_FAILED;
}

void CFIXGatewayApp::ReadRegistryValues() {
  ReadAgentLinkSettings(m_stSettings);
  m_cAgentLink.SetSettings(m_stSettings);
}

// Tests the view manager but not the main frame; InitInstance gets here only after
// ProcessShellCommand has found both.
StatusWord CFIXGatewayApp::CreateUIFramework() {
  if (!m_pcViews) {
    LogFailure("CreateUIFramework", -9950, "m_pcFIXMultiDocViewManager NULL");
    return STATUS_FAILED;
  }
  if (m_pcViews->CreateMultiDocViewFramework(m_pcMainFrame->MdiArea()) == STATUS_FAILED) {
    LogFailure("CreateUIFramework", -9950, "CreateMultiDocViewFramework failed");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

// Runs two steps of the moderator in order, and the second only if the first succeeded. In this
// method code -9950 marks a missing moderator and -10000 a step that failed, so the log tells the
// cases apart.
StatusWord CFIXGatewayApp::InitializeFIXGatewayModerator() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) {
    LogFailure("InitializeFIXGatewayModerator", -9950, "FIXModerator null.");
    return STATUS_FAILED;
  }
  if (moderator->InitializeFIXGatewayModerator() == STATUS_FAILED) {
    LogFailure("InitializeFIXGatewayModerator", -10000, "InitializeFIXGatewayModerator failed.");
    return STATUS_FAILED;
  }
  if (moderator->OnFetchNonTransRecoverySysConfiguration() == STATUS_FAILED) {
    LogFailure("InitializeFIXGatewayModerator", -10000,
               "OnFetchNonTransRecoverySysConfiguration failed.");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

StatusWord CFIXGatewayApp::DisplayStatusStringInListView(const std::string& text, int logFlag,
                                                         int statusType) {
  // Without the utility manager the line is refused silently. A missing view manager or hub is
  // logged as well, since the logging front end may still be there.
  if (m_pcUtilityManager.load() == nullptr) return STATUS_FAILED;
  if (m_pcFIXMultiDocViewManager == nullptr || !m_pcStatusLineHub) {
    LogFailure("DisplayStatusStringInListView", -9950, "Status view pointer null.");
    return STATUS_FAILED;
  }
  return m_pcStatusLineHub->DisplayStatusStringInListView(text, logFlag, statusType);
}

void CFIXGatewayApp::OnAppAbout() {
  CAboutDlg about(m_pcMainFrame.get());
  about.exec();
}

// Goes from user to used: the moderator was handed the view manager, so it is deleted first. The
// utility manager comes last, which keeps logging available while the other two are destroyed.
void CFIXGatewayApp::CleanUp() {
  if (m_pcModerator) {
    m_pcModerator.reset();
    m_pcFIXModerator.store(nullptr);
  }
  if (m_pcViews) {
    m_pcViews.reset();
    m_pcFIXMultiDocViewManager = nullptr;
  }
  if (m_pcUtility) {
    m_pcUtility.reset();
    m_pcUtilityManager.store(nullptr);
  }
}

// The signal object posts through the sink, so it goes before it. The frame was given the prompter
// and the hub, so it goes before both. The QApplication is last because widgets may not outlive
// it.
void CFIXGatewayApp::DestroyInterface() {
  m_pcStopAndClose.reset();
  m_pcMainFrame.reset();
  m_pcMainWindowSink.reset();
  m_pcMainFrameCalls.reset();
  m_pcStatusLineHub.reset();
  m_pcPrompter.reset();
  m_pcWaitService.reset();
  m_pcInstanceLock.reset();
  m_pcQtApplication.reset();
}

StatusWord CFIXGatewayApp::CheckSingleInstance() {
  auto lock = std::make_unique<SingleInstanceLock>(kSingleInstanceName);
  if (lock->Result() == SingleInstanceLock::Outcome::HeldElsewhere) {
    QApplication::beep();
    ShowBox("Instance of TARVEN Gateway already running.");
    return STATUS_FAILED;  // the lock goes with `lock`
  }
  // Held for the rest of the run, as the named mutex would be.
  m_pcInstanceLock = std::move(lock);
  return STATUS_OK;
}

std::string CFIXGatewayApp::StartUpFailureLine() {
  const std::string head = std::string(kApplicationTitle) + ": start-up failed; ";
  // Both buffers start as empty strings, so a start-up that failed before the utility manager or
  // its logger existed falls into the "no error log" answer below.
  char folder[kLogFolderPathSize] = {};
  char file[kLogFileNameSize] = {};
  CErrorLogger* logger = m_pcUtility ? m_pcUtility->GetErrorLogger() : nullptr;
  if (m_pcUtility) m_pcUtility->GetLogFolderPath(folder);
  if (logger != nullptr) logger->GetErrorLogFileName(file);
  if (folder[0] == '\0' || file[0] == '\0') return head + "no error log could be opened.";
  return head + "the reason is in the error log " + folder + file;
}

void CFIXGatewayApp::ShowBox(const std::string& text) {
  const QString caption = QString::fromLatin1(kApplicationTitle);
  // A presenter set by SetMessageBoxPresenter replaces Qt's modal box entirely, so a run using one
  // does not block here waiting for a click.
  if (m_pcPresenter != nullptr) {
    m_pcPresenter->ShowMessage(m_pcMainFrame.get(), caption, QString::fromStdString(text),
                               MessageBoxIcon::None);
    return;
  }
  QMessageBox::warning(m_pcMainFrame.get(), caption, QString::fromStdString(text));
}
