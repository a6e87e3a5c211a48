// The three kinds of child window and how they are opened and found. Opening makes
// a new frame with a new view in the MDI area, runs the view's initial update and
// shows it. Finding walks the windows of a kind in the order they were opened and
// takes the first whose view is a list view; a window on its way out is passed by.
// Interface thread only.
#pragma once

#include "ui/views/CViewContext.h"

class CDisplayView;
class QMdiArea;
class QMdiSubWindow;

enum class ViewKind { Status, ConnectionLog, SequenceNumberLog };

// sessionColumn: only for the connection log, whether it gets the Session ID column.
QMdiSubWindow* OpenViewWindow(QMdiArea& area, ViewKind kind, const ViewContextPointer& context,
                              bool sessionColumn = false);

struct FoundView {
  enum class Failure { None, NoWindow, NoView };
  CDisplayView* view = nullptr;  // null without failure: no window had a list view
  QMdiSubWindow* frame = nullptr;
  Failure failure = Failure::None;
};

FoundView FindFirstView(QMdiArea& area, ViewKind kind);
