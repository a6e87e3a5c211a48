// CInterfaceThreadCall: wakes the interface thread to run one function. Any thread
// may Post; the function runs on the thread that made this object, once for one or
// several posts. The wake is a descriptor the event loop watches, so no Qt object
// crosses threads: the data the function takes is handed over by its owner under
// its own lock, and the owner frees whatever is still pending itself.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "platform/WakeFd.h"

class CInterfaceThreadCall : public QObject {
 public:
  explicit CInterfaceThreadCall(std::function<void()> function);

  // Never waits.
  void Post();

 protected:
  bool event(QEvent* event) override;

 private:
  void Run();

  const std::function<void()> m_fnFunction;
  WakeFd m_cWake;
  // Made only when the wake descriptor exists; else each post is a posted event.
  std::unique_ptr<QSocketNotifier> m_pcNotifier;
};
