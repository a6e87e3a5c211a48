/*
 * Ignores close requests for its frame and refreshes the title when a frame turns active.
 */
#include "ui/frame/CChildFrame.h"

#include <QCloseEvent>

void RefreshTitleOnActivation(QMdiSubWindow* frame, ViewContextPointer context) {
  QObject::connect(frame, &QMdiSubWindow::windowStateChanged, frame,
                   [context](Qt::WindowStates before, Qt::WindowStates now) {
                     // Only the change from inactive to active counts; maximising an already
                     // active frame refreshes nothing.
                     if (!(before & Qt::WindowActive) && (now & Qt::WindowActive)) {
                       context->RefreshTitle();
                     }
                   });
}

CChildFrame::CChildFrame(ViewContextPointer context, QWidget* parent)
    : QMdiSubWindow(parent), m_pcContext(std::move(context)) {
  RefreshTitleOnActivation(this, m_pcContext);
}

void CChildFrame::closeEvent(QCloseEvent* event) { event->ignore(); }
