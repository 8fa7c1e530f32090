#pragma once

#include <cstdint>
#include <string_view>

#include "broker/control/link_context.h"

namespace trevik {

class OrderDesk;

// The checks that can stop the start-up: the log-in that gets no answer, a start-up request
// given up, and a working order the program does not know.
class StartupChecks {
 public:
  // `events` hears of a stopped start-up; null: nobody.
  StartupChecks(LinkContext& context, std::int32_t login_wait_seconds, TradeEventPort* events)
      : context_(context), login_wait_seconds_(login_wait_seconds), events_(events) {}

  void LoginSent(std::int64_t now) {
    login_sent_ = true;
    login_since_ = now;
  }
  void Connected() { connected_ = true; }
  bool connected() const { return connected_; }
  // The log-in got no connection status 0 in time: the start-up stops.
  void CheckLogin(std::int64_t now);

  // A request given up while the item is not initialised stops the start-up.
  void RequestGivenUp(std::int32_t type);
  // Once the orderable quantities matched: every working order must belong to a restored set.
  void CheckWorkingOrders(OrderDesk& desk);

  // Logs the reason, shows the message and ends the program, once.
  void Stop(std::string_view reason, std::string_view message);
  bool stopped() const { return stopped_; }

 private:
  LinkContext& context_;
  const std::int32_t login_wait_seconds_;
  TradeEventPort* events_;
  bool login_sent_ = false;
  bool connected_ = false;
  std::int64_t login_since_ = 0;
  bool stopped_ = false;
};

}  // namespace trevik
