// What the child frames reach of the main window: the queue their closing messages
// go to and the refresh of the application title. The view manager owns one and
// shares it with every frame, so a frame that outlives the manager still finds it.
// Interface thread only.
#pragma once

#include <functional>
#include <memory>

class CPostedMessageSink;

struct CViewContext {
  CPostedMessageSink* mainWindow = nullptr;  // null until the main window exists
  std::function<void()> refreshTitle;        // CMainFrame::SetApplicationTitle("")

  void RefreshTitle() const {
    if (mainWindow != nullptr && refreshTitle) refreshTitle();
  }
};

using ViewContextPointer = std::shared_ptr<CViewContext>;
