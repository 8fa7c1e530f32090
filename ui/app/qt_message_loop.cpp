/*
 * Carries engine messages over Qt's event queue. Post wraps a message in a custom event addressed
 * to this object. customEvent unwraps it and routes it through Send to the receiver registered for
 * its target, out of 32 slots.
 */
#include "ui/app/qt_message_loop.h"

#include <QCoreApplication>
#include <QEvent>

namespace trevik {
namespace {

// The event type is registered once, at static initialisation, so it cannot clash with other
// custom event types.
const QEvent::Type kMessageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent final : public QEvent {
 public:
  explicit MessageEvent(const Message& message) : QEvent(kMessageEventType), message_(message) {}
  const Message& message() const { return message_; }

 private:
  Message message_;
};

}  // namespace

void QtMessageLoop::SetReceiver(std::int32_t target, MessageReceiver* receiver) {
  if (target >= 0 && target < kMaxTarget) {
    receivers_[static_cast<std::size_t>(target)] = receiver;
  }
}

void QtMessageLoop::Post(const Message& message) {
  QCoreApplication::postEvent(this, new MessageEvent(message));
}

void QtMessageLoop::Send(const Message& message) {
  // A target outside 0 to 31, or a slot with no receiver, drops the message without a trace.
  if (message.target < 0 || message.target >= kMaxTarget) {
    return;
  }
  if (MessageReceiver* receiver = receivers_[static_cast<std::size_t>(message.target)]) {
    receiver->Receive(message);
  }
}

void QtMessageLoop::customEvent(QEvent* event) {
  if (event->type() == kMessageEventType) {
    Send(static_cast<MessageEvent*>(event)->message());
  }
}

}  // namespace trevik
