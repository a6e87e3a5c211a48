/*
 * Wraps a message in an event of its own registered type and hands it to Qt's queue for the
 * receiver.
 */
#include "ui/CPostedMessageEvent.h"

#include <QCoreApplication>
#include <QObject>
#include <memory>

QEvent::Type CPostedMessageEvent::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

CPostedMessageEvent::CPostedMessageEvent(PostedMessage&& message)
    : QEvent(EventType()), m_stMessage(std::move(message)) {}

CQtPostedMessageSink::CQtPostedMessageSink(QObject* receiver) : m_pcReceiver(receiver) {}

bool CQtPostedMessageSink::PostMessage(PostedMessage&& message) {
  QObject* receiver = m_pcReceiver.data();
  // Tested before the message is moved from, so a refused post leaves the caller's record whole.
  if (receiver == nullptr) return false;
  // Qt takes the event: it deletes it after delivery, or with the receiver.
  auto event = std::make_unique<CPostedMessageEvent>(std::move(message));
  QCoreApplication::postEvent(receiver, event.release());
  return true;
}
