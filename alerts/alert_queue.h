#pragma once

#include <cstddef>
#include <deque>

#include "alerts/alert.h"

namespace trevik {

// Alerts waiting to be sent, at most `capacity` of them: when it is full the oldest is
// dropped for the new one, and counted. Not locked: its sender's lock guards it.
class AlertQueue {
 public:
  explicit AlertQueue(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

  // True when the oldest alert was dropped to make room.
  bool Push(Alert alert) {
    bool dropped = false;
    if (alerts_.size() >= capacity_) {
      alerts_.pop_front();
      ++dropped_;
      dropped = true;
    }
    alerts_.push_back(std::move(alert));
    return dropped;
  }
  bool empty() const { return alerts_.empty(); }
  std::size_t size() const { return alerts_.size(); }
  Alert Pop() {
    Alert alert = std::move(alerts_.front());
    alerts_.pop_front();
    return alert;
  }
  // Alerts dropped because the queue was full.
  std::size_t dropped() const { return dropped_; }

 private:
  std::size_t capacity_;
  std::deque<Alert> alerts_;
  std::size_t dropped_ = 0;
};

}  // namespace trevik
