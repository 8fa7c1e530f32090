/*
 * Reads the machine's clock in whole seconds since the epoch, and converts that reading to local
 * time for Now.
 */
#include "apps/host/real_time_clock.h"

#include <ctime>

#include "engine/clock_text.h"

namespace trevik {

std::int64_t RealTimeClock::EpochSeconds() const {
  return static_cast<std::int64_t>(std::time(nullptr));
}

LocalTime RealTimeClock::Now() const {
  return LocalTimeOf(EpochSeconds());
}

}  // namespace trevik
