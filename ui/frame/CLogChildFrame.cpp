/*
 * Routes the closing keys, whether they reach the frame or its view, through close(), so
 * closeEvent is the one place where the closing steps run.
 */
#include "ui/frame/CLogChildFrame.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "ui/frame/CChildFrame.h"

CLogChildFrame::CLogChildFrame(QWidget* view, ViewContextPointer context, QWidget* parent)
    : QMdiSubWindow(parent), m_pcContext(std::move(context)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWidget(view);
  // Key presses go to the focused view first; without the filter it could use up Esc itself.
  view->installEventFilter(this);
  RefreshTitleOnActivation(this, m_pcContext);
}

bool CLogChildFrame::IsCloseKey(const QKeyEvent& key) {
  // Esc is any press of the key, whatever modifier is held with it.
  if (key.key() == Qt::Key_Escape) return true;
  // Needs Ctrl alone: Ctrl+Shift+F4 is passed on.
  return key.key() == Qt::Key_F4 && key.modifiers() == Qt::ControlModifier;
}

bool CLogChildFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && IsCloseKey(static_cast<QKeyEvent&>(*event))) {
    close();
    return true;  // consumed: the view never sees it
  }
  return QMdiSubWindow::eventFilter(watched, event);
}

void CLogChildFrame::keyPressEvent(QKeyEvent* event) {
  if (IsCloseKey(*event)) {
    close();
    event->accept();
    return;
  }
  QMdiSubWindow::keyPressEvent(event);
}

void CLogChildFrame::closeEvent(QCloseEvent* event) {
  if (!m_bClosing) {
    // Set before OnClosing, so that another close arriving before the deferred deletion skips the
    // steps.
    m_bClosing = true;
    OnClosing();
  }
  QMdiSubWindow::closeEvent(event);
}
