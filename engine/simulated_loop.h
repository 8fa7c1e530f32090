#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "engine/messages.h"
#include "engine/ports.h"

namespace trevik {

// The single-threaded loop in simulated time, for tests and backtests. One queue, one
// thread, nothing sleeps: each simulated second produces the timer event (while the timer
// runs), and everything posted while a message is handled is handled after it, in posting
// order.
class SimulatedLoop final : public MessagePoster {
 public:
  static constexpr std::int32_t kMaxTarget = 32;

  explicit SimulatedLoop(std::int64_t start_epoch_seconds);

  // Messages to `target` go to `receiver` (null: they are dropped).
  void SetReceiver(std::int32_t target, MessageReceiver* receiver);

  void Post(const Message& message) override;
  void Send(const Message& message) override;

  // Handles queued messages until the queue is empty or the program quit; returns how many.
  std::size_t RunPending();
  // One simulated second: the clock moves on, event 1 is posted while the timer runs, and
  // the queue is run.
  void StepSecond();
  // Steps `seconds` seconds, stopping early when the program quits.
  void RunSeconds(std::int64_t seconds);
  // Moves the clock without producing timer events (a jump over a quiet period).
  void SetTime(std::int64_t epoch_seconds) { clock_.now = epoch_seconds; }

  ClockPort& clock() { return clock_; }
  std::int64_t now() const { return clock_.now; }
  bool timer_running() const { return clock_.timer_running; }
  bool quit_requested() const { return clock_.quit; }
  std::size_t pending() const { return queue_.size(); }
  // Messages whose target had no receiver.
  std::size_t dropped() const { return dropped_; }

 private:
  struct Clock final : ClockPort {
    LocalTime Now() const override;
    std::int64_t EpochSeconds() const override { return now; }
    void StartSecondTimer() override { timer_running = true; }
    void StopSecondTimer() override { timer_running = false; }
    void Quit() override { quit = true; }

    std::int64_t now = 0;
    bool timer_running = false;
    bool quit = false;
  };

  void Dispatch(const Message& message);

  Clock clock_;
  std::deque<Message> queue_;
  std::array<MessageReceiver*, kMaxTarget> receivers_{};
  std::size_t dropped_ = 0;
};

}  // namespace trevik
