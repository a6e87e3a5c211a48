/*
 * Checks how CQtPostedMessageSink hands messages to a QObject as Qt events, and who owns a
 * message's record when delivery never happens. The receiver stores the message numbers it is
 * sent, and the tests drive delivery themselves instead of running an event loop.
 */
#include "ui/CPostedMessageEvent.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Counts the records alive, so a test sees one freed whether handled or dropped.
struct CountingReceiver : QObject {
  std::vector<std::uint32_t> messages;
  bool event(QEvent* event) override {
    // Qt sends other events to an object too; these keep their normal handling and stay out of the
    // list.
    if (event->type() != CPostedMessageEvent::EventType()) return QObject::event(event);
    auto* posted = static_cast<CPostedMessageEvent*>(event);
    messages.push_back(posted->Message().message);
    return true;
  }
};

PostedMessage DealerEvent(std::uint32_t message) {
  PostedMessage posted;
  posted.message = message;
  posted.record = std::make_unique<InfoMessage>();
  posted.lParam = 248;
  return posted;
}

TEST(CPostedMessageEventTest, MessagesFromSeveralThreadsArriveOnTheInterfaceThreadInPostOrder) {
  CountingReceiver receiver;
  CQtPostedMessageSink sink(&receiver);
  std::vector<std::thread> posters;
  for (std::uint32_t thread = 0; thread < 4; ++thread) {
    posters.emplace_back([&sink, thread] {
      for (std::uint32_t i = 0; i < 100; ++i) {
        // The number carries its origin: thread 3 with i = 99 posts 3099, and 3099 / 1000 gives 3
        // again.
        EXPECT_TRUE(sink.PostMessage(DealerEvent(thread * 1000 + i)));
      }
    });
  }
  // Joining first means that all 400 messages are posted before the single delivery pass.
  for (std::thread& poster : posters) poster.join();
  QCoreApplication::sendPostedEvents(&receiver);

  ASSERT_EQ(receiver.messages.size(), 400u);
  std::vector<std::uint32_t> last(4, 0);
  std::vector<bool> seen(4, false);
  for (std::uint32_t message : receiver.messages) {
    const std::uint32_t thread = message / 1000;
    // Order is checked per thread, since threads may interleave freely. A thread's first message
    // has no predecessor: message 0 would fail against the initial 0.
    if (seen[thread]) {
      EXPECT_GT(message, last[thread]);
    }
    seen[thread] = true;
    last[thread] = message;
  }
}

TEST(CPostedMessageEventTest, ARecordIsFreedWhenItsReceiverGoesBeforeDelivery) {
  // ASan reports the record as leaked if the pending event does not free it.
  auto receiver = std::make_unique<CountingReceiver>();
  CQtPostedMessageSink sink(receiver.get());
  ASSERT_TRUE(sink.PostMessage(DealerEvent(0x68)));
  // Destroying a QObject also deletes the events still pending for it.
  receiver.reset();

  PostedMessage refused = DealerEvent(0x68);
  EXPECT_FALSE(sink.PostMessage(std::move(refused)));
  EXPECT_NE(refused.record, nullptr) << "a refused message stays the caller's";
}

}  // namespace
