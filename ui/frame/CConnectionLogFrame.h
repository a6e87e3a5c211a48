// CConnectionLogFrame: the connection-log window's frame. Closing it sets the
// connection-log view state to closed and posts WM_CONNECTION_LOG_CLOSED to the
// main window, once. Interface thread only.
#pragma once

#include "ui/frame/CLogChildFrame.h"

class CConnectionLogFrame : public CLogChildFrame {
  Q_OBJECT

 public:
  using CLogChildFrame::CLogChildFrame;

 protected:
  void OnClosing() override;
};
