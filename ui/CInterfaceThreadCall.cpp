/*
 * Has two routes to the same function: a watched wake descriptor, or a Qt event when no descriptor
 * could be made. The constructor picks the route once, and Post follows it.
 */
#include "ui/CInterfaceThreadCall.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
QEvent::Type CallEventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}
}  // namespace

CInterfaceThreadCall::CInterfaceThreadCall(std::function<void()> function)
    : m_fnFunction(std::move(function)) {
  if (!m_cWake.IsValid()) return;
  m_pcNotifier = std::make_unique<QSocketNotifier>(m_cWake.Descriptor(), QSocketNotifier::Read);
  QObject::connect(m_pcNotifier.get(), &QSocketNotifier::activated, this, [this] {
    // Cleared before the run, so a Post arriving while the function works raises the wake again
    // and is not lost.
    m_cWake.Clear();
    Run();
  });
}

void CInterfaceThreadCall::Post() {
  if (m_pcNotifier) {
    m_cWake.Raise();
    return;
  }
  // Qt owns the event: it deletes it after delivery or with this object.
  QCoreApplication::postEvent(this, new QEvent(CallEventType()));
}

bool CInterfaceThreadCall::event(QEvent* event) {
  if (event->type() != CallEventType()) return QObject::event(event);
  Run();
  return true;
}

void CInterfaceThreadCall::Run() { m_fnFunction(); }
