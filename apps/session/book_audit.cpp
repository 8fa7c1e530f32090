#include "apps/session/book_audit.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "apps/session/simulated_session.h"
#include "engine/book/position_book.h"
#include "engine/clock_text.h"
#include "sim/civil_time.h"

namespace trevik {
namespace {

// Longer than the link's bounded waits and re-asks for an order and its answers.
constexpr std::int64_t kSettleSeconds = 120;
// A check waits no longer than this for the program to settle (an order may rest)...
constexpr std::int64_t kOwedSeconds = 600;
// ...once the brokerage has been quiet this long: longer than the link's wait for news of an
// order and the answers that settle it, so a fill the brokerage told nobody about has been
// read from its records.
constexpr std::int64_t kQuietBeforeOwedCheck = 40;

std::int32_t Signed(std::int32_t side, std::int32_t quantity) {
  if (quantity <= 0) {
    return 0;
  }
  return side == kSideSell ? -quantity : side == kSideBuy ? quantity : 0;
}

}  // namespace

void BookAudit::OrderLeaving(const ControlCall& call) {
  if (session_ == nullptr) {
    return;
  }
  if (session_->link().reconnection().away()) {
    ++figures_.orders_while_away;
    if (log_ != nullptr) {
      std::fprintf(log_, "--- 점검: 접속 끊김 중 주문 %s\n", session_->sim().ClockText().c_str());
    }
  }
  if (call.type != kRequestOrder) {
    return;
  }
  TakeNewOrders();
  const std::int32_t set = std::abs(call.set_number);
  const SimBrokerage& sim = session_->sim();
  sent_.erase(
      std::remove_if(sent_.begin(), sent_.end(),
                     [&](const SentOrder& sent) { return sim.OrderSettled(sent.order_id); }),
      sent_.end());
  for (const SentOrder& sent : sent_) {
    if (sent.slot == call.slot && sent.set == set) {
      ++figures_.duplicate_orders;
      if (log_ != nullptr) {
        std::fprintf(log_, "--- 점검: 중복 주문 %s, %d차 포지션 (%s)\n", sim.ClockText().c_str(),
                     set, call.set_number > 0 ? "진입" : "청산");
      }
      break;
    }
  }
  leaving_ = true;
  leaving_slot_ = call.slot;
  leaving_set_ = set;
}

void BookAudit::TakeNewOrders() {
  // Each call makes at most one record: the first one since the last call is its order.
  const std::uint64_t taken = session_->sim().OrdersTaken();
  if (leaving_ && taken > orders_seen_) {
    sent_.push_back(SentOrder{leaving_slot_, leaving_set_, orders_seen_ + 1});
  }
  orders_seen_ = taken;
  leaving_ = false;
}

void BookAudit::LogNewFaults() {
  const std::vector<SimFaultSwitch> struck = session_->sim().FaultsStruck(faults_logged_);
  faults_logged_ += struck.size();
  if (log_ == nullptr) {
    return;
  }
  const std::string clock = session_->sim().ClockText();
  for (const SimFaultSwitch& fault_switch : struck) {
    std::fprintf(log_, "--- 장애: %s %s\n", SimFaultText(fault_switch).c_str(), clock.c_str());
  }
}

bool BookAudit::ProgramSettled() const {
  const TradingEngine& engine = session_->engine();
  const ItemSlot& slot = engine.slot(0);
  // Between a lost connection and the end of its reconciliation the book is not yet settled.
  return engine.control().load_phase == kLoadPhaseReady && !engine.Reconnecting() &&
         !EntryPending(slot) && !ExitPending(slot) &&
         slot.orders.liquidation_mode == decltype(slot.orders.liquidation_mode){} &&
         !slot.orders.positions_requested && session_->loop().pending() == 0;
}

void BookAudit::AfterSecond() {
  if (session_ == nullptr) {
    return;
  }
  TakeNewOrders();
  const std::int64_t now = session_->sim().Now();
  const std::uint64_t injected = session_->sim().FaultsInjected();
  if (injected != faults_seen_) {
    LogNewFaults();
    faults_seen_ = injected;
    if (!check_owed_) {
      check_owed_ = true;
      owed_since_ = now;
    }
  }
  if (!check_owed_) {
    return;
  }
  const bool quiet = session_->sim().Quiet();
  if (!quiet) {
    quiet_since_ = -1;
  } else if (quiet_since_ < 0) {
    quiet_since_ = now;
  }
  if (quiet && ProgramSettled()) {
    Check(false);
  } else if (quiet &&
             (now - quiet_since_ >= kSettleSeconds ||
              (now - quiet_since_ >= kQuietBeforeOwedCheck && now - owed_since_ >= kOwedSeconds))) {
    Check(true);
  }
}

void BookAudit::Finish() {
  if (session_ == nullptr) {
    return;
  }
  TakeNewOrders();
  if (session_->sim().FaultsInjected() != faults_seen_) {
    LogNewFaults();
    faults_seen_ = session_->sim().FaultsInjected();
    check_owed_ = true;
  }
  if (check_owed_) {
    Check(!(session_->sim().Quiet() && ProgramSettled()));
  }
}

void BookAudit::Check(bool unsettled) {
  check_owed_ = false;
  quiet_since_ = -1;
  ++figures_.book_checks;
  if (unsettled) {
    ++figures_.unsettled_checks;
  }
  const ItemSlot& slot = session_->engine().slot(0);
  std::int32_t book = 0;
  for (std::int32_t i = 0; i < slot.book.open_count && i < kMaxOpenSets; ++i) {
    const PositionSet& set = slot.book.open_sets[i];
    book += Signed(set.in_type, OpenQuantity(set));
  }
  const std::int32_t kept = Signed(slot.position.side, slot.position.quantity);
  const std::string code(slot.identity.item_code);
  const std::int32_t broker = session_->sim().SignedPosition(code);
  if (book == broker && kept == broker) {
    return;
  }
  ++figures_.book_mismatches;
  if (log_ != nullptr) {
    std::fprintf(log_, "--- 점검: 장부 불일치 %s, 포지션세트 %+d, 잔고 %+d, 증권사 %+d%s\n",
                 session_->sim().ClockText().c_str(), book, kept, broker,
                 unsettled ? " (미정리 상태)" : "");
  }
}

AuditFigures BookAudit::figures() const {
  AuditFigures figures = figures_;
  if (session_ != nullptr) {
    figures.faults_injected = session_->sim().FaultsInjected();
  }
  return figures;
}

}  // namespace trevik
