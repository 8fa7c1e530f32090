#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace trevik {

// How a live brokerage's events reach the window's thread: a timer moves the brokerage on
// every period (`tick`), and the due events are raised one at a time (`raise_one`, false when
// none was left) in slices of a few milliseconds, the rest on a zero-time continuation, so the
// window's own events (painting, input) run in between.
class LiveEventPump final : public QObject {
 public:
  LiveEventPump(std::function<void()> tick, std::function<bool()> raise_one);
  ~LiveEventPump() override;

  // Starts the timer; 0: the brokerage moves on only when told.
  void Start(int period_ms);
  void Stop();
  // Raises events for at most one slice; continues later when some are left.
  void DeliverSlice();
  // Whether due events wait for the continuation.
  bool pending() const { return continuation_.isActive(); }

 private:
  std::function<void()> tick_;
  std::function<bool()> raise_one_;
  QTimer period_;
  QTimer continuation_;  // single shot, zero time: the next slice of due events
};

}  // namespace trevik
