// CStopAndCloseSignal: the outside request to stop and close. SIGTERM (and SIGINT,
// at a terminal) raise a wake-up descriptor from the signal handler; the interface
// thread's loop sees it and posts WM_STOP_AND_CLOSE to the main window, whose
// handling then runs as for any posted message. Every later signal is the same
// request: it is posted once. The handler stays until the process ends, also after
// this object goes, so a signal during the last of the stop changes nothing.
// Made on the interface thread; one at a time.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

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
  std::unique_ptr<QSocketNotifier> m_pcNotifier;
  bool m_bInstalled = false;
  bool m_bPosted = false;
};
