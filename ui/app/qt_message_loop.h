#pragma once

#include <QObject>
#include <array>

#include "engine/messages.h"

namespace trevik {

// The message layer of the window program over Qt's event loop. Post may be called from any
// thread and is handled on the thread this object lives on, in posting order; Send handles
// the message at once and is for that thread only.
class QtMessageLoop final : public QObject, public MessagePoster {
  Q_OBJECT

 public:
  static constexpr std::int32_t kMaxTarget = 32;

  explicit QtMessageLoop(QObject* parent = nullptr) : QObject(parent) {}

  void SetReceiver(std::int32_t target, MessageReceiver* receiver);
  void Post(const Message& message) override;
  void Send(const Message& message) override;

 protected:
  void customEvent(QEvent* event) override;

 private:
  std::array<MessageReceiver*, kMaxTarget> receivers_{};
};

}  // namespace trevik
