/*
 * Builds a working main frame with its moderator, views and status bars for frame tests, and takes
 * it apart again. The constructor works in dependency order: configuration files, frame, view
 * manager, moderator, then the global pointers and the binding of the frame to the moderator. Each
 * object is handed raw pointers to ones made before it, so the order of the steps matters in both
 * directions. The helpers below the destructor read or change the running site.
 */
#include "tests/ui/frame/MainFrameTestSite.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/CFIXStatusBarManager.h"
#include "engine/EngineSimulator.h"
#include "tests/support/TestSite.h"
#include "ui/statusbar/CFIXStatusBar.h"
#include "ui/statusbar/CFIXStatusBarPane.h"
#include "ui/statusbar/ComponentIcons.h"

namespace {

// Needs the temporary folder of log_, which as the first member is ready before the constructor's
// body runs. The files must be written before the moderator reads its configuration.
void WriteSiteFiles() {
  WriteStartupConfig();
  WriteFile("DatabaseConfig.xml",
            "<?xml version=\"1.0\"?>\n<Gateway><ArrayOfApplication><Application>\n"
            "<AppMapperDescriptor DSNVX=\"gw-missing\" DSNOMS=\"oms-missing\" SERVER=\"db\" "
            "DATABASE=\"Gw\" UID=\"gwuser\" PWD=\"gwpass12\" OMSSERVER=\"db\" "
            "OMSDATABASE=\"Oms\" OMSUID=\"omsuser\" OMSPWD=\"omspass1\" "
            "IsBackendDownload=\"YES\"/>\n"
            "<AppDriver Name=\"ClientSocket\"><AppDriverConfig>\n"
            "<Item name=\"IP\" data=\"10.2.2.2\"/><Item name=\"Port\" data=\"8080\"/>\n"
            "<Item name=\"InteractivePort2\" data=\"8443\"/>\n"
            "<Item name=\"Type\" data=\"Client\"/></AppDriverConfig></AppDriver>\n"
            "<AppDriver Name=\"ServerSocket\" TerminalId=\"FIXGW01\"><AppDriverConfig>\n"
            "<Item name=\"IP\" data=\"10.1.1.1\"/><Item name=\"Port\" data=\"7000\"/>\n"
            "<Item name=\"Password\" data=\"ServerPwd1\"/>\n"
            "<Item name=\"NewPassword\" data=\"NextServerPwd\"/>\n"
            "<Item name=\"Type\" data=\"Server\"/></AppDriverConfig></AppDriver>\n"
            "</Application></ArrayOfApplication></Gateway>\n");
  WriteFile("ApplicationConfig.xml",
            "<?xml version=\"1.0\"?>\n<Hovanta><OMS><ClientMessages>\n"
            "<Message Name=\"GatewayBasicConfig\">\n"
            "<Field Name=\"QueryTimeOutSec\" DefaultValue=\"5\"/>\n"
            "<Field Name=\"BCastEnable\" DefaultValue=\"1\"/>\n"
            "<Field Name=\"ErrorLogDrainer\" DefaultValue=\"1\"/>\n"
            "<Field Name=\"ErrorLogDrainerFileSize\" DefaultValue=\"50\"/>\n"
            "</Message></ClientMessages></OMS></Hovanta>\n");
}

}  // namespace

MainFrameSite::MainFrameSite() {
  EngineSimulator::Reset();
  g_bAutoStart = 0;
  WriteSiteFiles();
  frame_ = std::make_unique<CMainFrame>(CMainFrameServices{&prompter_, &hub_});
  calls_ = std::make_unique<CMainFrameCalls>(frame_.get());
  sink_ = std::make_unique<CQtPostedMessageSink>(frame_.get());
  views_ = std::make_unique<CFIXMultiDocViewManager>();
  CMainFrame* frame = frame_.get();
  views_->SetMainWindow(sink_.get(), [frame] { frame->SetApplicationTitle(""); });
  if (views_->OpenStatusWindow(frame_->MdiArea()) == STATUS_FAILED ||
      views_->CreateMultiDocViewFramework(frame_->MdiArea()) == STATUS_FAILED) {
    // ADD_FAILURE records the failure without leaving the constructor, so the remaining steps
    // still run and one broken step can bring further failures after it.
    ADD_FAILURE() << "the status window was not made";
  }
  m_pcFIXMultiDocViewManager = views_.get();
  OperatorInterface operatorInterface;
  operatorInterface.statusLineHub = &hub_;
  operatorInterface.messageBoxes = &prompter_;
  operatorInterface.mainWindow = sink_.get();
  operatorInterface.mainFrame = calls_.get();
  operatorInterface.viewManager = views_.get();
  moderator_ = std::make_unique<CFIXModerator>(operatorInterface);
  if (moderator_->FetchDBInformationFromXML() == STATUS_FAILED) {
    ADD_FAILURE() << "the site's configuration was not read";
  }
  // The manager needs the frame's bar windows before the framework call that fills them.
  moderator_->GetStatusBarManager()->SetStatusBarWindows(&frame_->StatusBars());
  if (moderator_->CreateStatusBarFramework() == STATUS_FAILED) {
    ADD_FAILURE() << "the status bars were not made";
  }
  if (moderator_->CreateNStartAncillaryDrainerFramework() == STATUS_FAILED) {
    ADD_FAILURE() << "the request worker did not start";
  }
  moderator_->InitialiseFIXEngineCallBack();
  m_pcFIXModerator.store(moderator_.get());
  frame_->BindModerator();
  frame_->UpdateCommandStates();
  // Cleared last, so a test's journal starts without the calls made during this setup.
  EngineSimulator::ClearJournal();
}

MainFrameSite::~MainFrameSite() {
  // The engine's events stop first; then the moderator (its worker ends), then the frame.
  EngineSimulator::Reset();
  moderator_.reset();
  // Whatever is still queued for the interface thread is served while the frame and the views
  // exist.
  ServePending();
  m_pcFIXModerator.store(nullptr);
  m_pcFIXMultiDocViewManager = nullptr;
  // The view windows were opened in the frame's MDI area, so the frame goes while their manager is
  // still there.
  frame_.reset();
  views_.reset();
  calls_.reset();
  g_bAutoStart = 0;
}

// Call this after everything in a test that needs the request worker, since the worker is not
// started again.
std::vector<std::string> MainFrameSite::LogLines() {
  moderator_->ResetAncillaryDrainerFramework();
  return log_.LogLines();
}

// Only the stored value changes: the status bars were made in the constructor and are not rebuilt
// here.
void MainFrameSite::SetBCastEnable(std::int16_t value) {
  // The record is the moderator's own, written before any reader looks.
  const_cast<ApplicationConstants&>(moderator_->GetApplicationConstants()).BCastEnable = value;
}

int MainFrameSite::ComponentShown(int component) {
  // The recovery link shows in the gateway pane, the first.
  const int pane = component == COMPONENT_RECOVERY ? 0 : component;
  CFIXStatusBar* bar = frame_->StatusBars().Bar(StatusBarKind::Component);
  if (bar == nullptr || bar->Pane(pane) == nullptr) return -1;
  const QImage* icon = bar->Pane(pane)->Icon();
  // Icons are told apart by address, not by pixels, which works because panes in the same state
  // point at one shared image. An icon that is neither of the two gives -1, as a missing bar or
  // pane does.
  if (icon == &ComponentIcon(StatusBarIcon::ComponentUp)) return 1;
  if (icon == &ComponentIcon(StatusBarIcon::ComponentDown)) return 0;
  return -1;
}
