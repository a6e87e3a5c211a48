// CStopAndCloseSignal: the outside request to stop and close. SIGTERM (and SIGINT,
// at a terminal) raise a wake-up descriptor from the signal handler; the interface
// thread's loop sees it and posts WM_STOP_AND_CLOSE to the main window, whose
// handling then runs as for any posted message. The earlier handlers come back
// when this object goes. Made on the interface thread; one at a time.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <memory>

#include "platform/WakeFd.h"

class CPostedMessageSink;

class CStopAndCloseSignal : public QObject {
 public:
  // mainWindow: the main window's queue; it outlives this object.
  explicit CStopAndCloseSignal(CPostedMessageSink* mainWindow);
  ~CStopAndCloseSignal() override;

  // False when the descriptor or a handler could not be set.
  bool IsInstalled() const { return m_bInstalled; }

 private:
  void PostStopAndClose();

  CPostedMessageSink* const m_pcMainWindow;
  WakeFd m_cWake;
  std::unique_ptr<QSocketNotifier> m_pcNotifier;
  struct sigaction m_stPreviousTerm {};
  struct sigaction m_stPreviousInt {};
  bool m_bInstalled = false;
};
