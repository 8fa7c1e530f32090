#pragma once

#include <chrono>

#include "apps/host/real_time_loop.h"
#include "apps/host/second_timer.h"
#include "engine/ports.h"

namespace trevik {

// The clock port of a real-time run: the machine's local time, the periodic timer thread
// posting into the engine's loop, and Quit ending that loop.
class RealTimeClock final : public ClockPort {
 public:
  explicit RealTimeClock(RealTimeLoop& loop,
                         std::chrono::milliseconds period = std::chrono::milliseconds(1000))
      : loop_(loop), timer_(loop, period) {}

  LocalTime Now() const override;
  std::int64_t EpochSeconds() const override;
  void StartSecondTimer() override { timer_.Start(); }
  void StopSecondTimer() override { timer_.Stop(); }
  void Quit() override { loop_.Quit(); }
  bool timer_running() const { return timer_.running(); }

 private:
  RealTimeLoop& loop_;
  SecondTimer timer_;
};

}  // namespace trevik
