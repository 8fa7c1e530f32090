/*
 * Decides the strategy's entries: whether a new or added set may go in and on which side, its
 * quantity, order type and base price, when a waiting limit entry is cancelled, and whether an
 * operator's entry is refused. DecideEntry checks every gate before it reads the signals. The
 * helpers share n, the 1-based number of the set about to open.
 */
#include "engine/strategy/entry_rules.h"

#include <algorithm>
#include <cmath>

#include "engine/book/position_book.h"
#include "engine/strategy/order_prices.h"
#include "engine/strategy/signal_board.h"

namespace trevik {

bool TrendAddOnLossMet(const PositionSet& newest, double tick_value, std::int32_t in_loss) {
  const double per_contract = newest.in_cheqty * tick_value;
  if (per_contract == 0.0) {
    return false;
  }
  // This is the loss in ticks, truncated. Example: profit -300, 2 contracts, tick value 50 gives 3
  // ticks, met for in_loss up to 3. The 0.00001 keeps a value just under a whole tick from
  // truncating down.
  const double loss_ticks = std::trunc(0.00001 - newest.in_profit / per_contract);
  return loss_ticks >= static_cast<double>(in_loss);
}

// Takes the first open set's side first, then the position's side while it holds contracts.
std::int32_t HeldSide(const ItemSlot& slot) {
  if (slot.book.open_count > 0 && slot.book.open_sets[0].in_type != kSideNone) {
    return slot.book.open_sets[0].in_type;
  }
  return slot.position.quantity > 0 ? slot.position.side : kSideNone;
}

EntryDecision DecideEntry(const ItemSlot& slot, const StrategySettings& s,
                          const EntryDecisionInputs& in) {
  // The gate flags are filled even when no entry results, so they show which gate held.
  EntryDecision decision{kEntryNone, false, false, false, false};
  decision.window_open = !(s.market_off_clear != 0 && slot.near_end != 0);
  const bool flat = !HoldsPosition(slot) && slot.book.open_count == 0;
  // The wait applies only when flat. With term 60, now minus exit_time 45 is still waiting; at 60
  // the wait has passed.
  decision.re_entry_wait_passed = !(flat && s.re_in_term_use != 0 && s.re_in_term > 0 &&
                                    in.now - slot.orders.exit_time < s.re_in_term);
  bool trend_loss_met = false;
  // In trend style with sets open, an add-on needs the newest set's loss; other cases pass this
  // gate.
  if (s.trade_type == kStyleTrend && slot.book.open_count > 0) {
    trend_loss_met =
        TrendAddOnLossMet(*NewestOpenSet(slot.book), slot.instrument.tick_value, s.in_loss);
    decision.add_on_allowed = trend_loss_met;
  } else {
    decision.add_on_allowed = true;
  }
  if (!in.trading || in.day_loss_ban || !decision.window_open || !decision.re_entry_wait_passed ||
      !decision.add_on_allowed) {
    return decision;
  }
  // With automatic add-on, a met loss adds a set without reading the signals.
  if (s.in_loss_auto == 1 && trend_loss_met) {
    decision.result = kEntryAddOn;
    decision.automatic_add_on = true;
    return decision;
  }
  const std::int32_t* e = in.entry_signals;
  // A buy signal is tried first, so with both present trade_way 1 still takes the sell. trade_way
  // 0 allows both sides, 1 sell only, 2 buy only.
  const bool buy = e[0] > 0 || e[1] > 0 || e[2] > 0;
  const bool sell = e[0] < 0 || e[1] < 0 || e[2] < 0;
  if (buy && (s.trade_way == 0 || s.trade_way == 2)) {
    decision.result = kEntryBuy;
  } else if (sell && (s.trade_way == 0 || s.trade_way == 1)) {
    decision.result = kEntrySell;
  }
  return decision;
}

std::int32_t NextSetQuantity(const PositionBook& book, const StrategySettings& s) {
  const std::int32_t n = book.open_count + 1;
  if (n == 1) {
    return s.in_count;
  }
  // Later sets take in_2th_count as is, times n (type 1), or times the newest set's in_volume
  // (type 2). Example: type 1, count 2, two sets open gives 6.
  switch (s.in_2th_type) {
    case 1:
      return n * s.in_2th_count;
    case 2: {
      const PositionSet* newest = NewestOpenSet(book);
      return (newest != nullptr ? newest->in_volume : 0) * s.in_2th_count;
    }
    default:
      return s.in_2th_count;
  }
}

std::int32_t EntryOrderType(std::int32_t n, const StrategySettings& s, bool by_operator) {
  if (n <= 1) {
    return BoundOrderType(s.in_order_type);
  }
  if (s.trade_type == kStyleTrend || by_operator) {
    return BoundOrderType(s.in_order_type2);
  }
  // A limit in_loss ticks away on the waiting side; kept inside the table.
  const std::int64_t index = static_cast<std::int64_t>(s.in_loss) + 2;
  // in_loss 3 picks entry 5; the 64-bit sum cannot overflow before the clamp.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(index, 0, kOrderTypeCount - 1));
}

double EntryBasePrice(const ItemSlot& slot, std::int32_t n, const StrategySettings& s,
                      bool by_operator) {
  const double current = slot.quote.price;
  if (n <= 1 || s.trade_type == kStyleTrend || by_operator) {
    return current;
  }
  const PositionSet* previous = OpenSetAt(slot.book, n - 1);
  if (previous == nullptr) {
    return current;
  }
  // A restored set does not know whether it was a market order; the first set of a position
  // with the market order type was one.
  const bool went_through_market =
      previous->in_market || (n - 1 == 1 && s.in_order_type == kOrderTypeMarket);
  // A previous limit price is reused unless that set went through the market. Otherwise the last
  // price, fill price, own price and quote are tried in that order.
  if (previous->in_price > 0.0 && !went_through_market) {
    return previous->in_price;
  }
  if (previous->in_lastprice > 0.0) {
    return previous->in_lastprice;
  }
  if (previous->in_cheprice > 0.0) {
    return previous->in_cheprice;  // the latest fill is not stored: after a restart
  }
  return previous->in_price > 0.0 ? previous->in_price : current;
}

std::int32_t PendingEntryCancelCheck(const ItemSlot& slot, const StrategySettings& s,
                                     bool new_brick) {
  const PositionSet* newest = NewestOpenSet(slot.book);
  // Only a newest limit entry with an id, contracts still waiting and no cancel asked can be
  // cancelled.
  if (newest == nullptr || newest->in_pricetype != kPriceTypeLimit || newest->in_id <= 0 ||
      newest->in_pending <= 0 || newest->in_cancel != 0) {
    return kCancelNone;
  }
  const double tick = slot.instrument.tick_size;
  if (s.in_order_endure_use != 0 && s.in_order_endure > 0 && tick > 0.0) {
    // A buy limit at 100.00 with tick 0.25 and quote 101.00 has run 4 ticks, so it is cancelled at
    // endurance 3.
    const double moved = (slot.quote.price - newest->in_price) / tick;
    const double toward = newest->in_type == kSideBuy ? moved : -moved;
    if (toward > s.in_order_endure + 1e-7) {
      return kCancelPriceRanAway;
    }
  }
  if (s.in_order_new_bong_cancel != 0 && new_brick) {
    return kCancelNewBrick;
  }
  return kCancelNone;
}

UserEntryResult CheckUserEntry(const ItemSlot& slot, const StrategySettings& s, std::int32_t side,
                               bool entry_pending, bool exit_busy) {
  // The first failing check is returned, in the order the checks are written.
  const std::int32_t held = HeldSide(slot);
  const bool only_other_way =
      (s.trade_way == 1 && side != kSideSell) || (s.trade_way == 2 && side != kSideBuy);
  if ((held != kSideNone && held != side) || only_other_way) {
    return UserEntryResult::kOppositeSide;
  }
  const std::int32_t quantity = NextSetQuantity(slot.book, s);
  if (entry_pending) {
    return UserEntryResult::kEntryPending;
  }
  if (exit_busy) {
    return UserEntryResult::kExitInProgress;
  }
  if (slot.position.orderable_quantity < quantity) {
    return UserEntryResult::kQuantityShort;
  }
  if (slot.book.open_count >= AccumLimit(s.in_accum_count)) {
    return UserEntryResult::kTooManySets;
  }
  return UserEntryResult::kPlaced;
}

// kPlaced, and any value not listed, gets null.
const char* UserEntryRefusalText(UserEntryResult result) {
  switch (result) {
    case UserEntryResult::kOppositeSide:
      return "셋팅 포지션과 반대방향으로 진입 할수 없습니다.";
    case UserEntryResult::kEntryPending:
      return "현재 미체결된 진입주문이 체결완료된 후 추가진입 할수 있습니다.";
    case UserEntryResult::kExitInProgress:
      return "현재 청산주문이 진행중이므로 진입 할수 없습니다.";
    case UserEntryResult::kQuantityShort:
      return "주문가능 수량을 초과하여 추가진입 할수 없습니다.";
    case UserEntryResult::kTooManySets:
      return "누적진입 횟수를 초과하여 추가진입 할수 없습니다.";
    case UserEntryResult::kDisconnected:
      return kOrdersWaitForConnectionText;
    case UserEntryResult::kPlaced:
      break;
  }
  return nullptr;
}

}  // namespace trevik
