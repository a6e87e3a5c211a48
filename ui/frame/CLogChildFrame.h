// CLogChildFrame: the frame of a log window (connection log, sequence-number log).
// No minimise or maximise box; the close box, Ctrl+F4 and Esc with or without a
// modifier (while the frame or its view has the focus; the key goes no further)
// close it. The frame's closing steps run exactly once, then the frame and its view
// are destroyed.
// Interface thread only.
#pragma once

#include <QMdiSubWindow>

#include "ui/views/CViewContext.h"

class CLogChildFrame : public QMdiSubWindow {
  Q_OBJECT

 public:
  // Takes the view as its widget.
  CLogChildFrame(QWidget* view, ViewContextPointer context, QWidget* parent = nullptr);

  // True once its closing steps have run; the frame is on its way out.
  bool IsClosing() const { return m_bClosing; }

 protected:
  // The kind's closing steps (window state, closed message), before the frame goes.
  virtual void OnClosing() = 0;
  const CViewContext& Context() const { return *m_pcContext; }

  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // True for the keys that close the frame.
  static bool IsCloseKey(const QKeyEvent& key);

  ViewContextPointer m_pcContext;
  bool m_bClosing = false;
};
