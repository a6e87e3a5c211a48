/*
 * Creates the child windows and looks them up again by kind. Opening pairs a view with its frame,
 * hands the frame to the area, sizes it if it is a log window, then initialises and shows it.
 * Lookup keeps no list of its own: it asks the area for its windows and tells kinds apart by frame
 * class.
 */
#include "ui/views/ViewWindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "ui/frame/CChildFrame.h"
#include "ui/frame/CConnectionLogFrame.h"
#include "ui/frame/CSequenceNumberLogFrame.h"
#include "ui/views/CFIXConnectionLogView.h"
#include "ui/views/CFIXSequenceNumberLogView.h"
#include "ui/views/CFIXStatusView.h"

namespace {
// A log frame that is closing does not match, so a lookup cannot return it; status frames have no
// such test.
bool IsOfKind(QMdiSubWindow* window, ViewKind kind) {
  switch (kind) {
    case ViewKind::Status:
      return dynamic_cast<CChildFrame*>(window) != nullptr;
    case ViewKind::ConnectionLog: {
      auto* frame = dynamic_cast<CConnectionLogFrame*>(window);
      return frame != nullptr && !frame->IsClosing();
    }
    case ViewKind::SequenceNumberLog: {
      auto* frame = dynamic_cast<CSequenceNumberLogFrame*>(window);
      return frame != nullptr && !frame->IsClosing();
    }
  }
  return false;
}
}  // namespace

QMdiSubWindow* OpenViewWindow(QMdiArea& area, ViewKind kind, const ViewContextPointer& context,
                              bool sessionColumn) {
  QMdiSubWindow* frame = nullptr;
  CDisplayView* view = nullptr;
  switch (kind) {
    case ViewKind::Status: {
      auto* status = new CFIXStatusView;
      auto* child = new CChildFrame(context);
      child->setWidget(status);
      // This call replaces the whole flag set, so the minimise button, which is not listed, is
      // left out.
      child->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
      frame = child;
      view = status;
      break;
    }
    case ViewKind::ConnectionLog:
      view = new CFIXConnectionLogView(sessionColumn);
      frame = new CConnectionLogFrame(view, context);
      break;
    case ViewKind::SequenceNumberLog:
      view = new CFIXSequenceNumberLogView;
      frame = new CSequenceNumberLogFrame(view, context);
      break;
  }
  // The area owns the frame, the frame its view.
  area.addSubWindow(frame);
  // A log window first takes three quarters of the area, as MDI windows do by default;
  // a size hint alone would leave it too small to read.
  if (kind != ViewKind::Status) {
    const QSize client = area.viewport()->size();
    // A client area of 1000 by 600 gives a frame of 750 by 450; an empty area leaves the size
    // alone.
    if (client.width() > 0 && client.height() > 0) frame->resize(client * 3 / 4);
  }
  // Runs before the frame is shown, so the title, buttons and maximised state set there apply from
  // its first appearance.
  view->OnInitialUpdate(frame);
  frame->show();
  return frame;
}

FoundView FindFirstView(QMdiArea& area, ViewKind kind) {
  FoundView found;
  bool anyWindow = false;
  for (QMdiSubWindow* window : area.subWindowList(QMdiArea::CreationOrder)) {
    if (!IsOfKind(window, kind)) continue;
    anyWindow = true;
    QWidget* widget = window->widget();
    // A matching frame with no widget ends the search at once, even if a later one has a view.
    if (widget == nullptr) {
      found.failure = FoundView::Failure::NoView;
      return found;
    }
    if (auto* view = qobject_cast<CDisplayView*>(widget)) {
      found.view = view;
      found.frame = window;
      return found;
    }
  }
  // If frames matched but none held a list view, failure stays None, so callers must test the view
  // pointer too.
  if (!anyWindow) found.failure = FoundView::Failure::NoWindow;
  return found;
}
