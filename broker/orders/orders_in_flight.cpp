/*
 * Tracks, per slot, the orders and cancels the link sent until the brokerage finishes with them.
 * Sent adds entries; OrderReported matches each notice by its number, or gives an unknown number
 * to the oldest numberless order of that side, and reports acceptance, cancel or rejection to the
 * engine. Fill notices pile up in the slot's baseline until a balance report, arriving before or
 * after them, lets ConfirmFills credit them. CheckWaits moves silent orders into settling and asks
 * the host for records, and once both answers are in, AnswerArrived has Settle decide from them.
 * finished_ and the per-side unmatched_until_ windows keep late notices off other orders.
 */
#include "broker/orders/orders_in_flight.h"

#include <algorithm>
#include <cstdlib>

#include "base/leading_number.h"
#include "broker/orders/order_notice.h"

namespace trevik {
namespace {

// Set numbers above 0 get one label and all others the other, with the sign flipped, so -2 prints
// as 2 and 0 takes the second branch.
std::string SetName(SetOrderNumber set_number) {
  return set_number > 0 ? std::to_string(set_number) + "차 진입"
                        : std::to_string(-set_number) + "차 청산";
}

// Quantity on a side as a signed quantity: buys positive, sells negative.
std::int32_t Signed(std::int32_t side, std::int32_t quantity) {
  // Every side but kSideSell, kSideNone included, stays positive, so SideOf(Signed(s, q)) gives s
  // back only for buy or sell with q > 0.
  return side == kSideSell ? -quantity : quantity;
}

// How long the notices of an order found ended in the brokerage's records may still come.
constexpr std::int64_t kLateNoticeSeconds = 120;

// Inverse of Signed: a flat quantity of 0 maps to kSideNone.
std::int32_t SideOf(std::int32_t held) {
  return held > 0 ? kSideBuy : (held < 0 ? kSideSell : kSideNone);
}

}  // namespace

// ---- the table ----

OrderInFlight* OrderDesk::FindByNumber(int slot, std::int32_t number, bool cancel) {
  // A number of 0 means "not yet given", so numberless orders are never found here; they are
  // matched by side in FindOrder.
  if (number <= 0) {
    return nullptr;
  }
  // A cancel carries the number of the order it cancels, so both share a number and only the
  // cancel flag tells them apart; the first match wins.
  for (OrderInFlight& order : orders_[slot]) {
    if (order.is_cancel == cancel && order.order_number == number) {
      return &order;
    }
  }
  return nullptr;
}

OrderInFlight* OrderDesk::FindOrder(int slot, std::int32_t number, std::int32_t side) {
  // A number already tied to an order always wins, even inside an unmatched window.
  if (OrderInFlight* known = FindByNumber(slot, number, false)) {
    return known;
  }
  // A finished number, or an open window for this side, leaves the notice unmatched; the side
  // range check also keeps unmatched_until_ from being indexed out of range.
  if (finished_[slot].count(number) != 0 || side < kSideNone || side > kSideBuy ||
      context_.clock.EpochSeconds() < unmatched_until_[slot][side]) {
    return nullptr;
  }
  // The first notice of an order: the oldest order of that side still without a number.
  for (OrderInFlight& order : orders_[slot]) {
    // Entries are appended in send order, so the first numberless one of the side is the oldest;
    // it takes the number for good.
    if (!order.is_cancel && order.order_number == 0 && order.side == side) {
      order.order_number = number;
      return &order;
    }
  }
  return nullptr;
}

// Same refusal tests as FindOrder, but a side outside the range counts only when the number is
// finished.
bool OrderDesk::FinishedOrLate(int slot, std::int32_t number, std::int32_t side) const {
  return finished_[slot].count(number) != 0 ||
         (side >= kSideNone && side <= kSideBuy &&
          context_.clock.EpochSeconds() < unmatched_until_[slot][side]);
}

// Matches by address, so the pointer must point into this slot's vector; a null or foreign pointer
// changes nothing. Erasing shifts later entries, so callers copy what they report first.
void OrderDesk::Remove(int slot, const OrderInFlight* order) {
  std::vector<OrderInFlight>& orders = orders_[slot];
  for (auto it = orders.begin(); it != orders.end(); ++it) {
    if (&*it == order) {
      // Only numbered orders enter finished_; cancels and numberless orders leave no trace.
      if (!it->is_cancel && it->order_number > 0) {
        finished_[slot].insert(it->order_number);
      }
      orders.erase(it);
      return;
    }
  }
}

void OrderDesk::LogUnknownOnce(int slot, std::int32_t number, std::string_view what) {
  // unknown_logged_ is shared by all slots, so a number is logged once in total, with the slot of
  // its first notice.
  if (unknown_logged_.insert(number).second) {
    context_.Log("확인되지 않은 주문번호 " + std::to_string(number) + "의 " + std::string(what) +
                 " 통보는 반영하지 않습니다 [" + std::to_string(slot) + "]");
  }
}

void OrderDesk::Report(int slot, std::int32_t event, const OrderInFlight& order,
                       OrderReport report) {
  // Set, number and side always come from the order; a quantity comes from it only when the caller
  // left 0.
  report.set_number = order.set_number;
  report.order_number = order.order_number;
  report.side = order.side;
  if (report.quantity == 0) {
    report.quantity = order.quantity;
  }
  context_.engine->TakeOrderReport(slot, report);
  context_.Done(event, slot);
}

// ---- orders sent ----

void OrderDesk::Sent(const ControlCall& call, std::int64_t now) {
  OrderInFlight order;
  order.set_number = call.set_number;
  order.since = now;
  // Snapshot of the signed open quantity; Settle measures the order's fills as the move away from
  // it.
  order.held_before = baselines_[call.slot].held;
  if (call.type == kRequestCancel) {
    order.is_cancel = true;
    order.side = call.order_kind - 2;
    // A cancel's number is the cancelled order's, known at once; an order keeps 0 until a notice
    // or the records name it.
    order.order_number = LeadingInteger(call.order_number);
  } else {
    order.side = call.order_kind;
    order.quantity = call.quantity;
  }
  orders_[call.slot].push_back(order);
}

void OrderDesk::Dropped(const ControlCall& call) {
  std::vector<OrderInFlight>& orders = orders_[call.slot];
  for (auto it = orders.rbegin(); it != orders.rend(); ++it) {
    // Searched from the newest, so of several entries with the same set and kind the last sent
    // goes.
    if (it->is_cancel == (call.type == kRequestCancel) && it->set_number == call.set_number) {
      // std::next(it).base() is the forward iterator to the element it points at.
      orders.erase(std::next(it).base());
      return;
    }
  }
}

void OrderDesk::ForgetOrdersInFlight() {
  // Lets Reattached mark orders that no notice named since this reconnection.
  reconnected_ = true;
  for (int slot = 0; slot < kItemSlotCount; ++slot) {
    noticed_[slot].clear();
    for (const OrderInFlight& order : orders_[slot]) {
      // Numbered orders are finished so their late notices match nothing; numberless ones are
      // dropped without any report.
      if (order.order_number > 0 && !order.is_cancel) {
        finished_[slot].insert(order.order_number);
        if (!order.unnoticed) {
          noticed_[slot].insert(order.order_number);
        }
      }
    }
    orders_[slot].clear();
    // Pending fills, sums and unexplained change all go; TakeStartupPosition sets the baseline
    // again.
    baselines_[slot] = BrokerageBaseline{};
  }
}

void OrderDesk::CallFailed(const ControlCall& call) {
  std::vector<OrderInFlight>& orders = orders_[call.slot];
  for (auto it = orders.rbegin(); it != orders.rend(); ++it) {
    if (it->is_cancel == (call.type == kRequestCancel) && it->set_number == call.set_number) {
      // Copied before erase, since erasing invalidates the reverse iterator's element.
      const OrderInFlight failed = *it;
      orders.erase(std::next(it).base());
      OrderReport report;
      report.price = LeadingReal(call.price);
      Report(call.slot, failed.is_cancel ? kEventCancelRefused : kEventOrderRejected, failed,
             report);
      return;
    }
  }
}

// ---- notices ----

void OrderDesk::OrderReported(int slot, const OrderNoticeFields& notice) {
  switch (notice.status) {
    case kStatusAcceptedOrFilled: {
      OrderInFlight* order = FindOrder(slot, notice.order_number, notice.side);
      if (order == nullptr) {
        // A fill quantity above 0 marks a fill notice; otherwise it is an acceptance.
        LogUnknownOnce(slot, notice.order_number, notice.fill_quantity > 0 ? "체결" : "접수");
        // A fill of an ended order is followed by its own balance report, which must not be read
        // as a new change.
        if (notice.fill_quantity > 0 && FinishedOrLate(slot, notice.order_number, notice.side)) {
          // Its balance report follows: it tells that order's end, not a change to come.
          late_balance_until_[slot] = context_.clock.EpochSeconds() + kLateNoticeSeconds;
        }
        return;
      }
      // A known order's notice cancels any late-balance window left by an earlier ended order.
      late_balance_until_[slot] = 0;  // a balance report now follows this order's notice
      // Any notice restarts the wait and ends settling and the records-only state.
      order->since = context_.clock.EpochSeconds();
      order->settling = false;
      order->unnoticed = false;
      if (notice.fill_quantity > 0) {
        // Fills add up until the balance report confirms them.
        BrokerageBaseline& baseline = baselines_[slot];
        // value holds price x quantity so an average comes out later: 3 at 100 and 2 at 101 give
        // 502 / 5 = 100.4.
        baseline.fills.push_back(PendingFill{order->order_number, order->set_number, notice.side,
                                             notice.fill_quantity,
                                             notice.fill_price * notice.fill_quantity});
        if (baseline.unexplained != 0) {
          // The balance report came first: it confirms the fill now.
          const std::int32_t after = std::abs(baseline.held) + baseline.unexplained;
          baseline.unexplained = 0;
          // The balance marker was not kept, so 1 stands in for an open position and 0 for flat.
          ConfirmFills(slot, after, baseline.average_price, after > 0 ? 1 : 0);
        }
        return;
      }
      const LocalTime now = context_.clock.Now();
      OrderReport report;
      report.quantity = notice.quantity;
      report.price = notice.price;
      // Seconds since midnight: 9:30:15 gives 34215.
      report.time_of_day = now.hour * 3600 + now.minute * 60 + now.second;
      const OrderInFlight accepted = *order;
      Report(slot, kEventOrderAccepted, accepted, report);
      return;
    }
    case kStatusCancelled: {
      // The report names the cancelled order.
      const OrderInFlight* cancel = FindByNumber(slot, notice.order_number, true);
      const OrderInFlight* order = FindByNumber(slot, notice.order_number, false);
      if (cancel == nullptr && order == nullptr) {
        LogUnknownOnce(slot, notice.order_number, "취소확인");
        return;
      }
      // The order's entry is preferred, as it carries the quantity; a cancel entry has 0.
      OrderInFlight finished = order != nullptr ? *order : *cancel;
      finished.side = notice.side != kSideNone ? notice.side : finished.side;
      // The cancel goes first and the order is looked up again, since erasing the cancel can shift
      // it and leave `order` pointing at the wrong entry.
      Remove(slot, cancel);
      Remove(slot, FindByNumber(slot, notice.order_number, false));
      Report(slot, kEventCancelConfirmed, finished, OrderReport{});
      return;
    }
    case kStatusRejected: {
      // FindOrder may give the number to the oldest numberless order just before it is removed, so
      // that number lands in finished_.
      OrderInFlight* order = FindOrder(slot, notice.order_number, notice.side);
      if (order == nullptr) {
        LogUnknownOnce(slot, notice.order_number, "거부");
        return;
      }
      const OrderInFlight rejected = *order;
      Remove(slot, order);
      Report(slot, kEventOrderRejected, rejected, OrderReport{});
      return;
    }
    default:
      return;
  }
}

void OrderDesk::BalanceReported(int slot, const BalanceNoticeFields& balance) {
  BrokerageBaseline& baseline = baselines_[slot];
  // The report's open quantity carries no side; negatives count as flat and the side comes from
  // held or the fills.
  const std::int32_t after = balance.open_quantity > 0 ? balance.open_quantity : 0;
  const std::int32_t marker = TruncateToInt32(balance.balance_marker);
  // A window is used at most once: it is cleared whether or not this report falls inside it.
  const bool late =
      late_balance_until_[slot] != 0 && context_.clock.EpochSeconds() <= late_balance_until_[slot];
  late_balance_until_[slot] = 0;
  // With fills pending the report explains them even inside a late window.
  if (baseline.fills.empty() && late) {
    context_.Log("끝난 주문의 늦은 잔고통보는 반영하지 않습니다");
    return;
  }
  if (baseline.fills.empty()) {
    // No fill report explains it yet; a fill report that follows is confirmed by it.
    baseline.unexplained = after - std::abs(baseline.held);
    if (after > 0) {
      baseline.average_price = balance.average_price;
    }
    return;
  }
  baseline.unexplained = 0;
  ConfirmFills(slot, after, balance.average_price, marker);
}

// Needs at least one pending fill: both callers call it only right after a fill was added or when
// fills is not empty.
void OrderDesk::ConfirmFills(int slot, std::int32_t after, double average, std::int32_t marker) {
  BrokerageBaseline& baseline = baselines_[slot];
  const std::int32_t held_side = SideOf(baseline.held);
  const std::int32_t before = std::abs(baseline.held);
  // Each fill adds to the open quantity (an entry) or takes from it (an exit).
  std::int32_t expected = 0;
  for (const PendingFill& fill : baseline.fills) {
    // Fills on the held side, or any fill when flat, add; others subtract: long 3 with a sell of 2
    // expects -2.
    expected += held_side == kSideNone || fill.side == held_side ? fill.quantity : -fill.quantity;
  }
  const std::int32_t confirmed = after - before;
  // On a mismatch the positions are asked for again, but the credit still goes ahead from the
  // balance report.
  if (confirmed != expected) {
    // The open quantity is the brokerage's record: it wins over the fill reports.
    context_.Log("체결통보 수량(" + std::to_string(std::abs(expected)) + ")과 잔고 변화(" +
                 std::to_string(std::abs(confirmed)) + ")가 다릅니다. 잔고를 다시 조회합니다");
    host_.AskPositions();
  }
  // The confirmed size is credited only when its direction agrees with the fills; otherwise every
  // fill gets 0 and no fill event is sent.
  std::int32_t left = (confirmed > 0) == (expected > 0) ? std::abs(confirmed) : 0;
  const std::vector<PendingFill> fills = std::move(baseline.fills);
  // Moved-from vectors have unspecified contents, so it is cleared before new fills arrive.
  baseline.fills.clear();
  const std::int32_t new_side =
      after == 0 ? kSideNone : (held_side != kSideNone ? held_side : fills.front().side);
  if (before == 0 && after > 0) {
    baseline.realized_sum = 0.0;  // a new position
    baseline.fee_sum = 0.0;
  }
  // Kept before the overwrite so exits realize against the average they reduce.
  const double average_before = baseline.average_price;
  baseline.held = Signed(new_side, after);
  baseline.average_price = after > 0 ? average : 0.0;
  // One event per order: its credited quantity at the average of its fills.
  std::vector<PendingFill> credited;
  for (const PendingFill& fill : fills) {
    // Fills take the credit in report order until it runs out: 3 to share over fills of 2 and 2
    // gives 2 and 1.
    const std::int32_t quantity = std::min(fill.quantity, left);
    left -= quantity;
    if (quantity <= 0) {
      continue;
    }
    const double price = fill.value / fill.quantity;
    if (held_side != kSideNone && fill.side != held_side) {
      // Long at 100 with 2 sold at 102 adds 2 x 2 = 4 in price units.
      baseline.realized_sum +=
          quantity * (held_side == kSideBuy ? price - average_before : average_before - price);
    }
    baseline.fee_sum += context_.slot(slot).instrument.fee_per_contract;
    // Fills of one order merge into one event with summed quantity and value.
    auto same = std::find_if(credited.begin(), credited.end(), [&](const PendingFill& c) {
      return c.order_number == fill.order_number;
    });
    if (same == credited.end()) {
      credited.push_back(
          PendingFill{fill.order_number, fill.set_number, fill.side, quantity, price * quantity});
    } else {
      same->quantity += quantity;
      same->value += price * quantity;
    }
  }
  for (const PendingFill& fill : credited) {
    OrderInFlight order;
    order.set_number = fill.set_number;
    order.order_number = fill.order_number;
    order.side = fill.side;
    // Still tracked: its confirmed total grows and it, with any cancel of the same number, goes
    // once fully filled; a re-attached order with no remaining quantity never gets there.
    if (OrderInFlight* known = FindByNumber(slot, fill.order_number, false)) {
      known->filled += fill.quantity;
      order = *known;
      if (known->filled >= known->quantity) {
        Remove(slot, known);
        Remove(slot, FindByNumber(slot, fill.order_number, true));
      }
    }
    OrderReport report;
    report.fill_quantity = fill.quantity;
    report.fill_price = fill.value / fill.quantity;
    // Set only when this confirmation opened a new position.
    report.position_side = before == 0 && after > 0 ? new_side : kSideNone;
    report.position_quantity = after;
    report.average_price = after > 0 ? average : 0.0;
    report.balance_marker = after > 0 ? marker : 0;
    report.realized_sum = baseline.realized_sum;
    report.fee_sum = baseline.fee_sum;
    Report(slot, kEventOrderFilled, order, report);
  }
}

void OrderDesk::RefusedByMessage(int slot) {
  for (const OrderInFlight& order : orders_[slot]) {
    // The order is removed and the function returns at once, so the range loop never advances past
    // the erased entry.
    if (!order.is_cancel && order.order_number == 0 && !order.settling) {
      const OrderInFlight refused = order;
      Remove(slot, &order);
      Report(slot, kEventOrderError, refused, OrderReport{});
      return;
    }
  }
  context_.Log("거부 메시지에 해당하는 주문이 없습니다");
}

// Takes the first cancel in the slot, the oldest, whatever its order.
void OrderDesk::CancelRefused(int slot) {
  for (const OrderInFlight& cancel : orders_[slot]) {
    if (cancel.is_cancel) {
      const OrderInFlight refused = cancel;
      Remove(slot, &cancel);
      context_.Log("취소주문이 거부되었습니다: " + SetName(refused.set_number));
      if (OrderInFlight* order = FindByNumber(slot, refused.order_number, false)) {
        // The order may have been filled meanwhile: the brokerage's records tell.
        order->recheck = true;
        // since 0 makes the next CheckWaits find the wait elapsed and settle it at once.
        order->since = 0;
      }
      Report(slot, kEventCancelRefused, refused, OrderReport{});
      return;
    }
  }
  context_.Log("거부된 취소주문이 없습니다");
}

void OrderDesk::RefusedByStatus(std::string_view reason) {
  for (int slot = 0; slot < kItemSlotCount; ++slot) {
    for (const OrderInFlight& order : orders_[slot]) {
      if (!order.is_cancel && order.order_number == 0 && !order.settling) {
        context_.Log("주문이 거부되었습니다: " + std::string(reason));
        const OrderInFlight refused = order;
        Remove(slot, &order);
        Report(slot, kEventOrderError, refused, OrderReport{});
        // One order per slot at most; break leaves before the erased entry is stepped over.
        break;
      }
    }
  }
}

// ---- start-up ----

void OrderDesk::TakeStartupPosition(int slot, std::int32_t side, std::int32_t quantity,
                                    double average) {
  BrokerageBaseline& baseline = baselines_[slot];
  // The whole baseline is reset, pending fills and sums included; a quantity of 0 or less means
  // flat.
  baseline = BrokerageBaseline{};
  baseline.held = Signed(side, quantity > 0 ? quantity : 0);
  baseline.average_price = average;
}

void OrderDesk::Reattached(int slot, SetOrderNumber set_number, std::int32_t side,
                           std::int32_t order_number, std::int32_t remaining, std::int64_t now) {
  OrderInFlight order;
  order.set_number = set_number;
  order.side = side;
  order.order_number = order_number;
  order.held_before = baselines_[slot].held;
  order.since = now;
  // What is left of it, as the brokerage lists it: its fills from now on count against that.
  // Without it, the order ends only with its cancel or the records.
  order.quantity = remaining > 0 ? remaining : 1 << 30;
  // After a new connection, an order whose notices never came may never send any.
  order.unnoticed = reconnected_ && noticed_[slot].count(order_number) == 0;
  orders_[slot].push_back(order);
}

// ---- settling ----

void OrderDesk::CheckWaits(std::int64_t now) {
  for (int slot = 0; slot < kItemSlotCount; ++slot) {
    bool ask = false;
    std::vector<OrderInFlight>& orders = orders_[slot];
    for (std::size_t i = 0; i < orders.size();) {
      OrderInFlight& order = orders[i];
      // Numbered orders that were accepted wait for fills with no time limit and are not watched.
      const bool watched =
          order.is_cancel || order.order_number == 0 || order.recheck || order.unnoticed;
      if (!watched || now - order.since < wait_seconds_) {
        ++i;
        continue;
      }
      // Given up without Remove, so its number does not enter finished_; i stays, as the next
      // entry has moved into place.
      if (order.settling && order.settle_rounds >= max_settle_rounds_) {
        const OrderInFlight given_up = order;
        orders.erase(orders.begin() + static_cast<std::ptrdiff_t>(i));
        host_.StopTradingItem(
            slot, "주문 상태를 확인할 수 없어 매매를 중지합니다: " + SetName(given_up.set_number));
        continue;
      }
      // Never sent again blindly: the brokerage's records tell what became of it. An order
      // known from the records alone is read again quietly (said once, when it was found).
      if (!order.unnoticed) {
        context_.Log(std::string(order.is_cancel ? "취소확인이 없어" : "주문통보가 없어") +
                     " 미체결과 잔고를 조회합니다: " + SetName(order.set_number));
      }
      // Both answer flags are reset, so only answers that arrive after this request settle it.
      order.settling = true;
      order.unfilled_answered = false;
      order.positions_answered = false;
      ++order.settle_rounds;
      order.since = now;
      ask = true;
      ++i;
    }
    // One request per slot covers every order that came due in it.
    if (ask) {
      host_.AskUnfilledAndPositions(slot);
    }
  }
}

void OrderDesk::AnswerArrived(std::int32_t type, int answered_slot) {
  for (int slot = 0; slot < kItemSlotCount; ++slot) {
    // An unfilled-orders answer is for one slot; a positions answer counts for every slot.
    if (type == kRequestUnfilled && slot != answered_slot) {
      continue;
    }
    for (std::size_t i = 0; i < orders_[slot].size();) {
      OrderInFlight& order = orders_[slot][i];
      if (order.settling) {
        (type == kRequestUnfilled ? order.unfilled_answered : order.positions_answered) = true;
      }
      if (!order.settling || !order.unfilled_answered || !order.positions_answered) {
        ++i;
        continue;
      }
      // Settling removes the order, or its cancel too, or leaves it working (no longer
      // settling): after a removal the table is walked again from its start.
      const std::size_t count = orders_[slot].size();
      Settle(slot, order);
      // Walking again from the start is harmless: remaining entries that were already answered
      // only have their flags set again.
      i = orders_[slot].size() == count ? i + 1 : 0;
    }
  }
}

void OrderDesk::Settle(int slot, OrderInFlight& settling) {
  const LinkSlotState& state = context_.slots[slot];
  const std::int64_t now = context_.clock.EpochSeconds();
  // The order settled (for a cancel: the order it cancels).
  OrderInFlight* subject =
      settling.is_cancel ? FindByNumber(slot, settling.order_number, false) : &settling;
  const std::int32_t number = subject != nullptr ? subject->order_number : settling.order_number;
  // Dropped quietly, with no report.
  if (settling.is_cancel && subject == nullptr && finished_[slot].count(number) != 0) {
    // The order it cancels has already ended and been reported: nothing is left to tell.
    Remove(slot, &settling);
    return;
  }
  const std::int32_t side = settling.side;
  const WorkingOrder* working = nullptr;
  for (const WorkingOrder& row : state.working_orders) {
    const std::int32_t row_number = LeadingInteger(row.order_number);
    // A numberless order takes the first working row of its side whose number no tracked order
    // holds.
    if (number > 0 ? row_number == number
                   : row.side == side && FindByNumber(slot, row_number, false) == nullptr) {
      working = &row;
      break;
    }
  }
  const PositionRow& row = state.position_row;
  // A missing positions row means flat.
  const std::int32_t held_now = row.present ? Signed(row.side, row.quantity) : 0;
  BrokerageBaseline& baseline = baselines_[slot];
  // Still working: a cancel is refused; an order leaves settling and, if numberless, takes the
  // row's number and is marked records-only.
  if (working != nullptr) {
    if (settling.is_cancel) {
      context_.Log("취소한 주문이 미체결 내역에 남아 있습니다: " + SetName(settling.set_number));
      const OrderInFlight refused = settling;
      Remove(slot, &settling);
      Report(slot, kEventCancelRefused, refused, OrderReport{});
      return;
    }
    settling.settling = false;
    settling.recheck = false;
    settling.since = now;
    settling.settle_rounds = 0;
    if (settling.order_number == 0) {
      context_.Log("주문통보 없는 주문을 미체결 내역으로 확인했습니다: " +
                   SetName(settling.set_number));
      settling.order_number = LeadingInteger(working->order_number);
      settling.unnoticed = true;
      OrderReport report;
      report.quantity = settling.quantity;
      Report(slot, kEventOrderAccepted, settling, report);
    }
    return;
  }
  // Not working any more: what it filled shows in the positions.
  const OrderInFlight order = subject != nullptr ? *subject : settling;
  const std::int32_t toward = order.side == kSideSell ? -1 : 1;
  // Signed move toward the order's side: a sell sent at 3 with 1 held now gives (1 - 3) x -1 = 2.
  const std::int32_t moved = (held_now - order.held_before) * toward;
  // Capped at the order's quantity, less the fills already confirmed: buy 5 with 2 confirmed and a
  // move of 3 leaves 1 unseen.
  const std::int32_t unseen =
      std::min(moved, subject != nullptr ? order.quantity : moved) - order.filled;
  const OrderInFlight cancel = settling;
  Remove(slot, &settling);
  if (subject != nullptr && subject != &settling) {
    // Looked up again, as removing the settling entry may have shifted it.
    Remove(slot, FindByNumber(slot, number, false));
  }
  // A cancel still waiting for the order that ended goes with it.
  Remove(slot, FindByNumber(slot, number, true));
  if (!cancel.is_cancel && order.order_number == 0 && order.side >= kSideNone &&
      order.side <= kSideBuy) {
    // A numberless order ended without a number, so for 120 seconds numbers unknown on this side
    // are not given to waiting orders.
    unmatched_until_[slot][order.side] = now + kLateNoticeSeconds;
  }
  if (unseen > 0) {
    context_.Log("주문통보 없는 주문을 잔고로 확인했습니다: " + SetName(order.set_number));
    // The records give no fill price: an order that opened the position filled at its average,
    // any other at about the last price.
    const double fill_price = order.held_before == 0 && row.average_price > 0.0
                                  ? row.average_price
                                  : context_.slot(slot).quote.price;
    // The position's sums follow, as the fill reports would have made them.
    const std::int32_t held_side = SideOf(baseline.held);
    // Flat before this fill: a new position, so its sums start at 0.
    if (held_side == kSideNone) {
      baseline.realized_sum = 0.0;
      baseline.fee_sum = 0.0;
    } else if (order.side != held_side) {
      baseline.realized_sum +=
          unseen * (held_side == kSideBuy ? fill_price - baseline.average_price
                                          : baseline.average_price - fill_price);
    }
    baseline.fee_sum += context_.slot(slot).instrument.fee_per_contract;
    // The baseline is set to the records, and any change awaiting a fill notice is dropped.
    baseline.held = held_now;
    baseline.average_price = row.average_price;
    baseline.unexplained = 0;
    OrderReport report;
    report.fill_quantity = unseen;
    report.fill_price = fill_price;
    report.position_side = row.present ? row.side : kSideNone;
    report.position_quantity = std::abs(held_now);
    report.average_price = row.average_price;
    report.balance_marker = held_now != 0 ? 1 : 0;
    report.realized_sum = baseline.realized_sum;
    report.fee_sum = baseline.fee_sum;
    Report(slot, kEventOrderFilled, order, report);
    // Fully filled: no cancel event follows.
    if (order.filled + unseen >= order.quantity) {
      return;
    }
  }
  // A numbered order or a cancel ended unfilled is taken as cancelled; a numberless one never seen
  // working or filled is rejected.
  if (order.order_number > 0 || cancel.is_cancel) {
    context_.Log("주문이 미체결 내역에 없어 취소된 것으로 처리합니다: " +
                 SetName(order.set_number));
    Report(slot, kEventCancelConfirmed, order, OrderReport{});
    return;
  }
  context_.Log("주문통보 없는 주문이 미체결과 잔고에 없어 거부로 처리합니다: " +
               SetName(order.set_number));
  Report(slot, kEventOrderRejected, order, OrderReport{});
}

}  // namespace trevik
