// CFIXGatewayApp: the application object. InitInstance brings the gateway up in
// its fixed order (crash handler, logging, main frame, moderator, view manager,
// logger threads, the status view, the agent-link settings and the link, the
// moderator's initialisation, the status bars) and decides which failures end the
// program; ExitInstance deletes the moderator, the view manager and the logging
// front end, in that order. It owns the status-line hub every status line passes.
//
// Threads: everything here runs on the interface thread, except
// DisplayStatusStringInListView, which any thread may call once start-up has made
// the hub.
#pragma once

#include <memory>
#include <string>

#include "config/AgentLinkSettings.h"
#include "core/AgentLink.h"
#include "foundation/StatusWord.h"

class CFIXModerator;
class CFIXMultiDocViewManager;
class CInterfaceWaitService;
class CMainFrame;
class CMainFrameCalls;
class CMessageBoxPresenter;
class CQtMessageBoxPrompter;
class CQtPostedMessageSink;
class CStatusLineHub;
class CStopAndCloseSignal;
class CUtilityManager;
class QApplication;
class SingleInstanceLock;

// The name the crash handler gives its dumps.
inline constexpr char kCrashDumpApplicationName[] = "TarvenGateway64.exe";
// The name of the one-instance lock.
inline constexpr char kSingleInstanceName[] = "40fd0987-9d3d-4e40-bbbb-e793edfab3d0";

// The command-line text after the program's name: argv[1..] joined by single blanks.
std::string CommandLineText(int argc, char** argv);
// Whether the text asks for the automatic start: "auto" in any case, and nothing else.
bool IsAutoStartCommandLine(const std::string& text);

class CFIXGatewayApp {
 public:
  CFIXGatewayApp();
  ~CFIXGatewayApp();
  CFIXGatewayApp(const CFIXGatewayApp&) = delete;
  CFIXGatewayApp& operator=(const CFIXGatewayApp&) = delete;

  // The program's arguments; they outlive the object. Call before InitInstance.
  void SetCommandLine(int argc, char** argv);
  // Tests: boxes through this presenter instead of Qt's (it outlives the object), and
  // no crash handler in a test program.
  void SetMessageBoxPresenter(CMessageBoxPresenter* presenter) { m_pcPresenter = presenter; }
  void SetCrashHandlerDisabled(bool disabled) { m_bCrashHandlerDisabled = disabled; }

  // The whole run: start-up, the interface loop, the end; the program's exit code.
  int Run();

  // The start-up sequence; false ends the program (ExitInstance still runs).
  bool InitInstance();
  // CleanUp, then the loop's exit code.
  int ExitInstance();

  // The status-line hub; STATUS_FAILED before start-up has made it.
  StatusWord DisplayStatusStringInListView(const std::string& text, int logFlag, int statusType);
  // Runs the About box modally.
  void OnAppAbout();
  // F5 and F6 of the main menu; a table without them fails with its box.
  StatusWord LoadAcceleratorTable();
  StatusWord CreateApplicationFramework();
  // The three kinds of window are the view manager's own: always STATUS_OK.
  StatusWord RegisterDocTemplates();
  // The main frame's one-second timer; always STATUS_OK.
  StatusWord StartRefreshTimer(CMainFrame* frame);
  StatusWord StartLoggerThreads();
  StatusWord CreateUIFramework();
  StatusWord InitializeFIXGatewayModerator();
  // Deletes the moderator, the view manager and the logging front end.
  void CleanUp();
  // STATUS_FAILED, after a beep and a box, when another instance holds the lock.
  StatusWord CheckSingleInstance();
  // The agent-link values of the registry, in their order; missing ones written as "0".
  void ReadRegistryValues();

  const AgentLinkSettings& Settings() const { return m_stSettings; }
  CMainFrame* MainFrame() const { return m_pcMainFrame.get(); }
  CStatusLineHub* StatusLineHub() const { return m_pcStatusLineHub.get(); }

 private:
  // The new-document command: the status view in its frame; false without a main window.
  bool ProcessShellCommand();
  void ShowBox(const std::string& text);
  // The line on standard error after a failed start-up: the error log to read.
  std::string StartUpFailureLine();
  // Everything the interface made, after the three singletons are gone.
  void DestroyInterface();

  int m_iArgc = 0;
  char** m_ppArgv = nullptr;
  // What Qt is made from: the program's name alone; Qt keeps the count's address.
  int m_iQtArgc = 1;
  char m_szProgramName[14] = "TarvenGateway";
  char* m_apcQtArgv[2] = {};
  std::string m_strCommandLine;
  CMessageBoxPresenter* m_pcPresenter = nullptr;
  bool m_bCrashHandlerDisabled = false;
  int m_iLoopExitCode = 0;

  AgentLinkSettings m_stSettings;
  // Kept for the whole run, also after ExitInstance: the link is never closed.
  AgentLink m_cAgentLink;

  std::unique_ptr<QApplication> m_pcQtApplication;  // only when none existed
  std::unique_ptr<CInterfaceWaitService> m_pcWaitService;
  std::unique_ptr<CQtMessageBoxPrompter> m_pcPrompter;
  std::unique_ptr<CUtilityManager> m_pcUtility;
  std::unique_ptr<CFIXMultiDocViewManager> m_pcViews;
  std::unique_ptr<CStatusLineHub> m_pcStatusLineHub;
  std::unique_ptr<CMainFrame> m_pcMainFrame;
  std::unique_ptr<CMainFrameCalls> m_pcMainFrameCalls;
  // The moderator's and the view manager's way to the frame, apart from the frame's own.
  std::unique_ptr<CQtPostedMessageSink> m_pcMainWindowSink;
  std::unique_ptr<CStopAndCloseSignal> m_pcStopAndClose;
  std::unique_ptr<CFIXModerator> m_pcModerator;
  std::unique_ptr<SingleInstanceLock> m_pcInstanceLock;
};
