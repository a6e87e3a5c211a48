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
    : m_fnFunction(std::move(function)) {}

void CInterfaceThreadCall::Post() {
  // Qt owns the event: it deletes it after delivery or with this object.
  QCoreApplication::postEvent(this, new QEvent(CallEventType()));
}

bool CInterfaceThreadCall::event(QEvent* event) {
  if (event->type() != CallEventType()) return QObject::event(event);
  m_fnFunction();
  return true;
}
