// CInterfaceThreadCall: wakes the interface thread to run one function. Any thread
// may Post; each post queues one plain event, and the function runs on the thread
// that made this object, once per event. The data the function takes is handed over
// by its owner under the owner's own lock; the event carries nothing. Pending events
// are dropped with this object, so the owner frees what it still holds itself.
#pragma once

#include <QObject>
#include <functional>

class CInterfaceThreadCall : public QObject {
 public:
  explicit CInterfaceThreadCall(std::function<void()> function);

  // Never waits.
  void Post();

 protected:
  bool event(QEvent* event) override;

 private:
  const std::function<void()> m_fnFunction;
};
