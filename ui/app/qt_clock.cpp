#include "ui/app/qt_clock.h"

#include <ctime>

namespace trevik {

QtClock::QtClock(MessagePoster& loop, std::function<void()> quit, QObject* parent)
    : QObject(parent), loop_(loop), quit_(std::move(quit)) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, [this] {
    loop_.Post(Message{kMainWindow, kMsgTrDone, kEventTimer, -1});
  });
}

LocalTime QtClock::Now() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                   local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::int64_t QtClock::EpochSeconds() const {
  return static_cast<std::int64_t>(std::time(nullptr));
}

void QtClock::StartSecondTimer() {
  if (!timer_.isActive()) {
    timer_.start();
  }
}

void QtClock::StopSecondTimer() {
  timer_.stop();
}

void QtClock::Quit() {
  if (quit_) {
    // After the event being handled: the engine is inside a handler now.
    QMetaObject::invokeMethod(
        this, [this] { quit_(); }, Qt::QueuedConnection);
  }
}

}  // namespace trevik
