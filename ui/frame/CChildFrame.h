// CChildFrame: the status window's frame. It stays open for the program's life:
// its close box and Ctrl+F4 do nothing. Interface thread only.
#pragma once

#include <QMdiSubWindow>

#include "ui/views/CViewContext.h"

class CChildFrame : public QMdiSubWindow {
  Q_OBJECT

 public:
  explicit CChildFrame(ViewContextPointer context, QWidget* parent = nullptr);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  ViewContextPointer m_pcContext;
};

// Refreshes the application title whenever `frame` becomes the active window.
void RefreshTitleOnActivation(QMdiSubWindow* frame, ViewContextPointer context);
