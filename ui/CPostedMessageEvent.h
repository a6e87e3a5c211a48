// The Qt side of the main window's message queue. A posted message travels as a
// CPostedMessageEvent that owns its record: Qt deletes an event once it is handled,
// and deletes every pending event of a receiver that goes away, so a record is
// freed whether or not anyone handles it. Any thread may post; only the receiver's
// thread (the interface thread) handles.
#pragma once

#include <QEvent>
#include <QPointer>

#include "core/OperatorInterface.h"

class QObject;

// Window messages the log windows' frames post to the main window when they close.
inline constexpr std::uint32_t WM_CONNECTION_LOG_CLOSED = 0x65;
inline constexpr std::uint32_t WM_SEQUENCE_NUMBER_LOG_CLOSED = 0x67;

class CPostedMessageEvent : public QEvent {
 public:
  // The one event type of every posted message, registered once.
  static QEvent::Type EventType();

  explicit CPostedMessageEvent(PostedMessage&& message);

  // The message, its record included; the handler may move the record out.
  PostedMessage& Message() { return m_stMessage; }

 private:
  PostedMessage m_stMessage;
};

// Posts each message to one receiver on the interface thread. Posting never waits;
// once the receiver is gone every post is refused and the message stays the caller's.
class CQtPostedMessageSink : public CPostedMessageSink {
 public:
  explicit CQtPostedMessageSink(QObject* receiver);

  bool PostMessage(PostedMessage&& message) override;

 private:
  // Guarded by Qt: cleared when the receiver is destroyed.
  QPointer<QObject> m_pcReceiver;
};
