// A main frame over a real moderator: a logging front end in a temporary folder with
// the three configuration files, the moderator reading them, published as
// m_pcFIXModerator, with the frame's status bars, a status-line hub that records the
// lines, scripted boxes, the frame's entry points for the engine's callbacks, the
// request worker running, the view manager with the status window in the frame's
// area, published as m_pcFIXMultiDocViewManager, and a fresh stand-in engine. Interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/CFIXModerator.h"
#include "core/CStatusLineHub.h"
#include "tests/support/LogSite.h"
#include "tests/ui/DialogTestSupport.h"
#include "tests/ui/ViewTestSupport.h"
#include "ui/dialogs/CQtMessageBoxPrompter.h"
#include "ui/frame/CMainFrame.h"
#include "ui/frame/CMainFrameCalls.h"
#include "ui/frame/InterfaceWaitService.h"
#include "ui/views/CFIXMultiDocViewManager.h"

// The status view's queue, kept (any thread). A hook set before the worker's first
// line runs on the sender's thread with each line, after it is kept.
class RecordingStatusView : public CStatusViewSink {
 public:
  StatusWord DisplayStatusInformation(const std::string& text, std::uint32_t) override {
    {
      std::lock_guard lock(mutex_);
      lines_.push_back(text);
    }
    if (onLine) onLine(text);
    return STATUS_OK;
  }
  std::function<void(const std::string&)> onLine;
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

class MainFrameSite {
 public:
  MainFrameSite();
  ~MainFrameSite();

  CFIXModerator& Moderator() { return *moderator_; }
  CMainFrame& Frame() { return *frame_; }
  CFIXMultiDocViewManager& Views() { return *views_; }
  ScriptedBoxes& Boxes() { return boxes_; }
  std::vector<std::string> StatusLines() { return view_.Lines(); }
  RecordingStatusView& StatusView() { return view_; }
  // Every line logged; the request worker ends first, so nothing logs after the
  // front end is gone.
  std::vector<std::string> LogLines();
  // The moderator's BCastEnable (the configuration reader always stores 0).
  void SetBCastEnable(std::int16_t value);
  // A component's state (COMPONENT_*) as the status bar shows it: 1 up, 0 down, -1 no icon.
  int ComponentShown(int component);

 private:
  LogSite log_;
  ScriptedBoxes boxes_;
  CQtMessageBoxPrompter prompter_{nullptr, &boxes_};
  RecordingStatusView view_;
  CStatusLineHub hub_{&view_, nullptr};
  CInterfaceWaitService waitService_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<CMainFrameCalls> calls_;
  std::unique_ptr<CQtPostedMessageSink> sink_;
  std::unique_ptr<CFIXMultiDocViewManager> views_;
  std::unique_ptr<CFIXModerator> moderator_;
};
