// The connection room: log-in, account registration, lost and regained connections, status
// and server messages, the fault switches.
#include "sim/sim_brokerage.h"

#include <algorithm>

#include "sim/brokerage/item_market.h"
#include "sim/brokerage/sim_texts.h"

namespace trevik {

// Always returns 0; the outcome reaches the caller only as a kConnect event due now, with number
// -101 during an outage, -100 when the login switch is on, and 0 with the connection key in t1 on
// success. The outage is checked first, so both together give -101.
std::int32_t SimBrokerage::LogIn(std::string_view, std::string_view, std::string_view,
                                 std::int32_t) {
  const std::lock_guard lock(mutex_);
  PendingEvent event = TextEvent(EventKind::kConnect);
  event.due = now_;
  if (outage_until_ != 0 && now_ < outage_until_) {
    event.number = -101;  // the server cannot be reached
  } else if (faults_.fail_login) {
    event.number = -100;
  } else {
    // A successful log-in clears an outage that has already run out and drops registration, so
    // RegisterAccount must be called again on every new session.
    outage_until_ = 0;
    connected_ = true;
    registered_ = false;
    // A new session: nothing of an earlier connection is raised on it.
    ++session_;
    // Dropping the held report means a balance held back by a fill on the earlier session is never
    // sent.
    held_balance_.reset();
    event.texts->t1 = kSimConnectionKey;
    event.number = 0;
  }
  QueueEvent(std::move(event));
  return 0;
}

std::int32_t SimBrokerage::RegisterAccount(std::string_view key, std::string_view account,
                                           std::string_view password) {
  const std::lock_guard lock(mutex_);
  // A missing connection or a key other than the one LogIn handed out returns -1 with no event
  // queued.
  if (!connected_ || key != kSimConnectionKey) {
    return -1;
  }
  PendingEvent event = TextEvent(EventKind::kConnect);
  event.due = now_;
  event.texts->t1 = std::string(key);
  // The account is compared after trimming blanks and the password exactly; a wrong account gives
  // -302 and a wrong password -301, both as queued events. Success queues nothing.
  if (TrimBlanks(account) != options_.account) {
    event.number = -302;
    QueueEvent(std::move(event));
    return -1;
  }
  if (password != options_.account_password) {
    event.number = -301;
    QueueEvent(std::move(event));
    return -1;
  }
  registered_ = true;
  return 0;
}

std::int32_t SimBrokerage::ReleaseScreen(std::string_view key, std::string_view screen) {
  const std::lock_guard lock(mutex_);
  if (key != kSimConnectionKey) {
    return -1;
  }
  // Only screens "8" and "14" change anything; any other screen with the right key still returns
  // 0. The connection itself is not checked here.
  if (screen == "8") {
    for (ItemMarket& item : items_) {
      item.feed_on = false;
    }
  } else if (screen == "14") {
    registered_ = false;
  }
  return 0;
}

void SimBrokerage::LoseConnection(std::int64_t seconds) {
  const std::lock_guard lock(mutex_);
  // Zero or negative seconds become 0, which LoseConnectionLocked turns into an outage with no end
  // until EndOutage is called.
  LoseConnectionLocked(seconds > 0 ? seconds : 0);
}

void SimBrokerage::EndOutage() {
  const std::lock_guard lock(mutex_);
  // Only the outage is cleared; the connection stays down until a later LogIn succeeds.
  outage_until_ = 0;
}

bool SimBrokerage::InOutage() const {
  const std::lock_guard lock(mutex_);
  return outage_until_ != 0 && now_ < outage_until_;
}

void SimBrokerage::LoseConnectionLocked(std::int64_t seconds) {
  // The outage is set even when already disconnected, so a second call replaces the first one's
  // end. With now_ 1000 and 30 seconds, a LogIn at 1029 gets -101 and one at 1030 succeeds.
  outage_until_ = seconds > 0 ? now_ + seconds : INT64_MAX;
  if (!connected_) {
    return;
  }
  // Only a connection that was up produces the kConnect event with -1.
  connected_ = false;
  registered_ = false;
  for (ItemMarket& item : items_) {
    item.feed_on = false;  // the feeds are asked for again after the next log-in
  }
  PendingEvent event = TextEvent(EventKind::kConnect);
  event.due = now_;
  event.number = -1;
  QueueEvent(std::move(event));
}

void SimBrokerage::ScheduleFaults(std::vector<SimFaultSwitch> fault_switches) {
  const std::lock_guard lock(mutex_);
  // The board is given the current clock right away, the same call AfterClockMoved makes after
  // each clock move.
  board_.Schedule(std::move(fault_switches));
  board_.Arrive(now_);
}

std::uint64_t SimBrokerage::FaultsInjected() const {
  const std::lock_guard lock(mutex_);
  return board_.injected();
}

std::uint64_t SimBrokerage::FaultsInjected(SimFaultKind kind) const {
  const std::lock_guard lock(mutex_);
  return board_.injected(kind);
}

std::vector<SimFaultSwitch> SimBrokerage::FaultsStruck(std::size_t first) const {
  const std::lock_guard lock(mutex_);
  const std::vector<SimFaultSwitch>& strikes = board_.strikes();
  // `first` is an index into every strike so far, so a caller can pass the count it already has to
  // get only newer ones; past the end gives an empty list.
  if (first >= strikes.size()) {
    return {};
  }
  return {strikes.begin() + static_cast<std::ptrdiff_t>(first), strikes.end()};
}

void SimBrokerage::RaiseStatus(std::int32_t code) {
  const std::lock_guard lock(mutex_);
  PendingEvent event = TextEvent(EventKind::kConnect);
  event.due = now_;
  // The key is sent only while connected.
  event.texts->t1 = connected_ ? kSimConnectionKey : "";
  event.number = code;
  QueueEvent(std::move(event));
}

void SimBrokerage::SendServerMessage(std::string_view type_utf8, std::string_view message_utf8) {
  const std::lock_guard lock(mutex_);
  PendingEvent event = TextEvent(EventKind::kServerMessage);
  event.due = now_;
  // The counter moves on with each message, so ids run S7, S8 and so on; both texts are converted
  // from UTF-8 with Cp949.
  event.texts->t1 = "S" + std::to_string(next_id_++);
  event.texts->t2 = Cp949(type_utf8);
  event.texts->t5 = Cp949(message_utf8);
  QueueEvent(std::move(event));
}

}  // namespace trevik
