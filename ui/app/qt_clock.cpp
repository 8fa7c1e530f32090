/*
 * Gives the engine its time and a one-second tick. Each timer timeout posts a timer message to the
 * main window through the message loop. The time comes from an installed source, or from the
 * machine's clock when none is set.
 */
#include "ui/app/qt_clock.h"

#include <ctime>

#include "engine/clock_text.h"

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
  return LocalTimeOf(EpochSeconds());
}

std::int64_t QtClock::EpochSeconds() const {
  return source_ ? source_() : static_cast<std::int64_t>(std::time(nullptr));
}

void QtClock::StartSecondTimer() {
  // QTimer::start on an active timer would restart its period, so a repeated call leaves a running
  // timer as it is.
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
