#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "engine/messages.h"
#include "engine/ports.h"

namespace trevik {

// The engine's clock in the window program: the machine's local time and a precise 1-second
// Qt timer that posts event 1 to the main window. Quit asks the window to end the program
// once the event being handled is done.
class QtClock final : public QObject, public ClockPort {
  Q_OBJECT

 public:
  QtClock(MessagePoster& loop, std::function<void()> quit, QObject* parent = nullptr);

  LocalTime Now() const override;
  std::int64_t EpochSeconds() const override;
  void StartSecondTimer() override;
  void StopSecondTimer() override;
  void Quit() override;
  bool timer_running() const { return timer_.isActive(); }
  // Where the time comes from, seconds since 1970; empty: the machine's clock. A simulated
  // market gives its own time so the engine runs on the market's clock.
  void SetEpochSource(std::function<std::int64_t()> source) { source_ = std::move(source); }
  // The period of the second timer; tests that move simulated time by hand lengthen it.
  void SetSecondInterval(int milliseconds) { timer_.setInterval(milliseconds); }

 private:
  MessagePoster& loop_;
  std::function<void()> quit_;
  std::function<std::int64_t()> source_;
  QTimer timer_;
};

}  // namespace trevik
