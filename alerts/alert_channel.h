#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "alerts/alert.h"

namespace trevik {

using AlertClock = std::chrono::steady_clock;
// The moment a delivery must give up; asked again while it waits, since the program's end
// may bring it forward.
using DeadlineSource = std::function<AlertClock::time_point()>;

// One way out for alerts (a webhook, the desktop). Deliver is called on the channel's own
// sending thread only, one alert at a time.
class AlertChannel {
 public:
  virtual ~AlertChannel() = default;
  // What the channel is, safe to log (no secret).
  virtual std::string Describe() const = 0;
  // Sends one alert; gives up when `deadline()` has passed. False with `error` (safe to log)
  // when it was not delivered.
  virtual bool Deliver(const Alert& alert, const DeadlineSource& deadline, std::string& error) = 0;
};

}  // namespace trevik
