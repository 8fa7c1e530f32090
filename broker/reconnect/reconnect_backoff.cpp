/*
 * Runs the reconnect timer: Lost schedules a first try, TryDue turns a due wait into a try and
 * counts it, and Failed reschedules the next try from the current wait.
 */
#include "broker/reconnect/reconnect_backoff.h"

#include <algorithm>

namespace trevik {

bool ReconnectBackoff::Lost(std::int64_t now) {
  if (phase_ != Phase::kConnected) {
    return false;
  }
  phase_ = Phase::kWaiting;
  wait_ = kFirstWaitSeconds;
  next_try_at_ = now + wait_;
  tries_ = 0;
  return true;
}

bool ReconnectBackoff::TryDue(std::int64_t now) {
  if (phase_ != Phase::kWaiting || now < next_try_at_) {
    return false;
  }
  phase_ = Phase::kTrying;
  tried_at_ = now;
  ++tries_;
  return true;
}

bool ReconnectBackoff::TryOverdue(std::int64_t now) const {
  return phase_ == Phase::kTrying && now - tried_at_ >= kTryAnswerSeconds;
}

std::int32_t ReconnectBackoff::Failed(std::int64_t now) {
  if (phase_ == Phase::kConnected) {
    return 0;
  }
  if (phase_ == Phase::kTrying) {
    // Doubling happens only when leaving kTrying, so a Failed while already waiting keeps the same
    // wait; from Lost the waits run 1, 2, 4, 8, 16, then 30 because 32 is capped.
    wait_ = std::min(wait_ * 2, kLongestWaitSeconds);
  }
  phase_ = Phase::kWaiting;
  next_try_at_ = now + wait_;
  return wait_;
}

void ReconnectBackoff::Connected() {
  phase_ = Phase::kConnected;
  wait_ = 0;
  tries_ = 0;
}

}  // namespace trevik
