// CSequenceNumberLogFrame: the sequence-number window's frame. Closing it sets the
// sequence-number view state to closed and posts WM_SEQUENCE_NUMBER_LOG_CLOSED to
// the main window, once. Interface thread only.
#pragma once

#include "ui/frame/CLogChildFrame.h"

class CSequenceNumberLogFrame : public CLogChildFrame {
  Q_OBJECT

 public:
  using CLogChildFrame::CLogChildFrame;

 protected:
  void OnClosing() override;
};
