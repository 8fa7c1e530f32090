// The restore of the stored book at start-up and the settlement of the stored orders against
// the brokerage's answers (restart_settlement has the arithmetic). The settlement is planned
// when the orderable quantity has been answered (the last answer of the start-up); orders
// still working are re-attached then, the inferred fills and the cancellations are carried
// out once the item's current quote is known, through the same steps as the notices.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/formatting.h"
#include "engine/book/log_text.h"
#include "engine/book/position_book.h"
#include "engine/book/restart_settlement.h"
#include "engine/book/trailing_floors.h"
#include "engine/trading_engine.h"
#include "engine/trading_states.h"

namespace trevik {
namespace {

const char* LegName(bool entry) {
  return entry ? "진입" : "청산";
}

std::int32_t Signed(std::int32_t side, std::int32_t quantity) {
  return side == kSideSell ? -quantity : (side == kSideBuy ? quantity : 0);
}

// Two stored sets are the same closed set: a set logged as closed whose row was not yet
// cleared when the program stopped.
bool SameClosedSet(const PositionSet& a, const PositionSet& b) {
  return a.in_type == b.in_type && a.in_cheqty == b.in_cheqty && a.out_cheqty == b.out_cheqty &&
         std::string_view(a.in_time) == std::string_view(b.in_time) &&
         std::string_view(a.out_time) == std::string_view(b.out_time);
}

}  // namespace

bool TradingEngine::RestoreBook(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  if (store_.LoadSets(slot) < 0) {
    WriteRunLog("저장된 포지션을 읽을 수 없습니다");
    return false;
  }
  return SettleBookWithBrokerage(index);
}

bool TradingEngine::SettleBookWithBrokerage(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  PositionBook& book = slot.book;
  const BrokerageAnswers& answers = slot.answers;
  const std::int32_t listed = std::min(answers.working_count, kMaxWorkingOrders);
  const SettlementPlan plan = PlanRestartSettlement(
      book, slot.position.side, slot.position.quantity, answers.working, listed);
  if (!plan.explained) {
    WriteRunLog(
        BookLogText("잔고 불일치: 저장된 포지션 %+d, 증권사 잔고 %+d (주문으로 설명되지 않는 "
                    "수량 %+d)",
                    plan.stored_quantity, Signed(slot.position.side, slot.position.quantity),
                    plan.unexplained));
    if (!adopt_brokerage_position_) {
      // Nothing is written: the stored sets stay as they are for the operator to look at.
      return false;
    }
    adopt_brokerage_position_ = false;
    AdoptBrokeragePosition(index);
    return true;
  }
  adopt_brokerage_position_ = false;
  restart_plan_ = plan;
  restart_plan_pending_ = true;
  // The price of an entry filled while away: the brokerage's average before (the stored fills
  // at average cost) and after.
  std::int32_t held_before = 0;
  const double average_before = StoredAverageCost(book, held_before);
  std::int32_t entered = 0;
  for (std::int32_t k = 0; k < plan.count; ++k) {
    entered += plan.orders[k].entry ? plan.orders[k].inferred_quantity : 0;
  }
  restart_entry_price_ =
      EntryPriceFromAverages(average_before, held_before, answers.position_average, entered);
  restart_entry_price_source_ = "증권사 평균가 변화";
  if (restart_entry_price_ <= 0.0) {
    restart_entry_price_ = answers.position_average;
    restart_entry_price_source_ = "증권사 평균가";
  }

  const FloorLevels individual = IndividualFloorLevels(settings_);
  book.fee_total = 0.0;
  for (std::int32_t i = 0; i < book.open_count; ++i) {
    PositionSet& set = book.open_sets[i];
    set.trailing_floor = 0.0;
    RecomputeFloor(individual, set.in_profitmaxprice, set.in_cheqty, set.trailing_floor);
    book.fee_total += set.in_fee * 2.0;
  }
  book.fee_total += book.closed_fee_sum;
  // Orders still working stay the pending orders of their sets.
  for (std::int32_t k = 0; k < plan.count; ++k) {
    const SettledOrder& order = plan.orders[k];
    PositionSet* set = OpenSetAt(book, order.set_number);
    if (order.how != Settlement::kReattached || set == nullptr) {
      continue;
    }
    if (order.entry) {
      set->in_id = order.order_number;
      set->in_pending = order.side;
      set->in_cancel = 0;  // a cancel sent before the stop may be asked for again
      slot.orders.pending_entry_set = order.set_number;
    } else {
      set->out_id = order.order_number;
      set->out_pending = order.side;
      slot.orders.pending_exit_set = order.set_number;
    }
    WriteRunLog(BookLogText("미체결 주문 %ld을 %d차 포지션에 연결했습니다",
                            static_cast<long>(order.order_number), order.set_number));
    WriteSet(index, order.set_number);
  }
  return true;
}

void TradingEngine::SettleRestoredOrders(int index) {
  if (!restart_plan_pending_) {
    return;
  }
  restart_plan_pending_ = false;
  // From the newest set down, so that a set that leaves does not move the ones still to come;
  // within a set the entry first.
  SettledOrder settled[kMaxSettledOrders];
  const std::int32_t count = restart_plan_.count;
  std::copy(restart_plan_.orders, restart_plan_.orders + count, settled);
  std::stable_sort(settled, settled + count, [](const SettledOrder& a, const SettledOrder& b) {
    return a.set_number != b.set_number ? a.set_number > b.set_number : (a.entry && !b.entry);
  });
  for (std::int32_t k = 0; k < count; ++k) {
    const SettledOrder& order = settled[k];
    if (order.inferred_quantity > 0) {
      InferFill(index, order);
    }
    if (order.how == Settlement::kCancelled) {
      CancelGoneOrder(index, order);
    }
  }
  CloseCompletedRows(index);
}

void TradingEngine::InferFill(int index, const SettledOrder& order) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  OrderTracking& orders = slot.orders;
  double price = restart_entry_price_;
  const char* source = restart_entry_price_source_;
  if (!order.entry) {
    if (slot.instrument.tick_value == 0.0) {
      // Flat at the brokerage, no positions row brought the tick value: the closed-trade log
      // tells it, so that the exit's profit is valued.
      const std::string_view item(slot.identity.item_code);
      slot.instrument.tick_value =
          store_.LoggedTickValue(login_.account_number, item, slot.instrument.tick_size);
    }
    price = ExitPriceFromAccount(index, order);
    source = "증권사 청산손익 변화";
    if (price <= 0.0) {
      price = slot.quote.price;
      source = "현재가";
    }
  }
  if (slot.quote.trade_date[0] == '\0') {
    // No trade since the start: the fill is stamped with the clock.
    std::snprintf(slot.quote.trade_date, sizeof slot.quote.trade_date, "%.8s", clock_text_);
    std::snprintf(slot.quote.trade_time, sizeof slot.quote.trade_time, "%.6s", clock_text_ + 8);
  }
  WriteRunLog(BookLogText("%d차 포지션 %s 추정체결: 주문번호:%ld, 수량:%ld, 가격:%s (%s 기준)",
                          order.set_number, LegName(order.entry),
                          static_cast<long>(order.order_number),
                          static_cast<long>(order.inferred_quantity),
                          FormatDecimals(price, slot.instrument.price_decimals).c_str(), source));
  ++counters_.inferred_fills;
  // The fill goes through the notice's own step, as if its notice had come.
  const std::int32_t pending_entry = orders.pending_entry_set;
  const std::int32_t pending_exit = orders.pending_exit_set;
  std::snprintf(orders.order_number, sizeof orders.order_number, "%ld",
                static_cast<long>(order.order_number));
  orders.fill_quantity = order.inferred_quantity;
  orders.fill_price = price;
  orders.fill_side = order.side;
  if (order.entry) {
    orders.pending_entry_set = order.set_number;
    OnEntryFill(index);
    if (order.how != Settlement::kReattached && orders.pending_entry_set == order.set_number) {
      orders.pending_entry_set = pending_entry;
    }
  } else {
    orders.pending_exit_set = order.set_number;
    OnExitFill(index);
    if (order.how != Settlement::kReattached && orders.pending_exit_set == order.set_number) {
      orders.pending_exit_set = pending_exit;
    }
  }
  orders.order_number[0] = '\0';
}

double TradingEngine::ExitPriceFromAccount(int index, const SettledOrder& order) const {
  if (!realized_before_known_) {
    return 0.0;  // a start-up has no answer from before, and an answer after an exit is stale
  }
  // The change belongs to this exit only when it is the one order inferred filled.
  std::int32_t inferred_orders = 0;
  for (std::int32_t k = 0; k < restart_plan_.count; ++k) {
    inferred_orders += restart_plan_.orders[k].inferred_quantity > 0 ? 1 : 0;
  }
  if (inferred_orders != 1) {
    return 0.0;
  }
  const ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  std::int32_t held = 0;
  const double average = StoredAverageCost(slot.book, held);
  const double tick_size = slot.instrument.tick_size;
  const double won_per_point = tick_size > 0.0 ? slot.instrument.tick_value / tick_size *
                                                     static_cast<double>(settings_.won_dallar)
                                               : 0.0;
  const std::int32_t held_side = order.side == kSideBuy ? kSideSell : kSideBuy;
  return ExitPriceFromRealizedChange(account_answer_.realized_profit - realized_before_, held_side,
                                     average, order.inferred_quantity, won_per_point, tick_size);
}

void TradingEngine::CancelGoneOrder(int index, const SettledOrder& order) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  PositionBook& book = slot.book;
  PositionSet* set = OpenSetAt(book, order.set_number);
  if (set == nullptr) {
    return;
  }
  WriteRunLog(BookLogText("%d차 포지션 %s주문 미체결 소멸 확인: 주문번호:%ld", order.set_number,
                          LegName(order.entry), static_cast<long>(order.order_number)));
  if (!order.entry) {
    ClearExitOrder(*set);  // the exits are evaluated again
    WriteSet(index, order.set_number);
    return;
  }
  set->in_pending = 0;
  set->in_cancel = 0;
  if (set->in_cheqty > 0) {
    WriteSet(index, order.set_number);
    return;
  }
  // Nothing of it filled: the set goes, the sets above move down with their rows.
  RemoveSetRow(index, order.set_number);
}

void TradingEngine::RemoveSetRow(int index, std::int32_t set_number) {
  PositionBook& book = slots_[static_cast<std::size_t>(index)].book;
  if (!RemoveOpenSet(book, set_number)) {
    return;
  }
  for (std::int32_t n = set_number; n <= book.open_count; ++n) {
    WriteSet(index, n);
  }
  ClearStoredSet(book.open_count + 1);
}

void TradingEngine::CloseCompletedRows(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  PositionBook& book = slot.book;
  for (std::int32_t n = book.open_count; n >= 1; --n) {
    const PositionSet set = book.open_sets[n - 1];
    if (set.in_cheqty <= 0 || OpenQuantity(set) > 0 || EntryOutstanding(set)) {
      continue;
    }
    // Fully exited but still in the open rows: the program stopped between logging the closed
    // set and clearing its row, or before logging it.
    bool logged = false;
    const std::int32_t kept = std::min(book.closed_count, kMaxClosedSets);
    for (std::int32_t k = book.closed_count - kept; k < book.closed_count && !logged; ++k) {
      logged = SameClosedSet(book.closed_sets[k % kMaxClosedSets], set);
    }
    if (!logged) {
      AddClosedSet(book, set);
      store_.LogClosedSet(login_.account_number, slot.identity.item_code, book.trade_id,
                          book.closed_count, n, set);
    }
    WriteRunLog(BookLogText("%d차 포지션 청산완료 정리 (%s)", n, logged ? "기록됨" : "기록추가"));
    RemoveSetRow(index, n);
  }
}

void TradingEngine::AdoptBrokeragePosition(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  PositionBook& book = slot.book;
  const int decimals = slot.instrument.price_decimals;
  WriteRunLog("운용자 요청으로 증권사 잔고를 장부로 채택합니다");
  for (std::int32_t n = 1; n <= book.open_count; ++n) {
    const PositionSet& set = book.open_sets[n - 1];
    WriteRunLog(
        BookLogText("대체되는 %d차 포지션: %s, 주문량:%ld, 진입체결:%ld, 청산체결:%ld, "
                    "진입가:%s, 진입주문:%ld, 청산주문:%ld",
                    n, set.in_type == kSideBuy ? "매수" : "매도", static_cast<long>(set.in_volume),
                    static_cast<long>(set.in_cheqty), static_cast<long>(set.out_cheqty),
                    FormatDecimals(set.in_cheprice, decimals).c_str(), static_cast<long>(set.in_id),
                    static_cast<long>(set.out_id)));
  }
  store_.ResetSets();
  // A position of its own: the closed sets of the replaced one stay in the closed-trade log.
  book.open_count = 0;
  book.closed_count = 0;
  book.closed_profit_sum = 0.0;
  book.closed_fee_sum = 0.0;
  book.entered_quantity = 0;
  book.fee_total = 0.0;
  book.trade_id = store_.LastTradeId() + 1;
  const std::int32_t side = slot.position.side;
  const std::int32_t quantity = slot.position.quantity;
  if (quantity <= 0 || (side != kSideBuy && side != kSideSell)) {
    WriteRunLog("증권사 잔고가 없어 장부를 비웁니다");
    return;
  }
  const double average = slot.answers.position_average;
  PositionSet set{};
  set.in_type = side;
  set.in_volume = quantity;
  set.in_cheqty = quantity;
  set.in_pricetype = 1;
  set.in_price = average;
  set.in_cheprice = average;
  set.in_lastprice = average;
  set.in_fee = static_cast<double>(quantity) * slot.instrument.fee_per_contract;
  std::snprintf(set.in_time, sizeof set.in_time, "%.14s", clock_text_);
  set.out_type = side == kSideBuy ? kSideSell : kSideBuy;
  book.open_sets[0] = set;
  book.open_count = 1;
  book.entered_quantity = quantity;
  book.fee_total = set.in_fee * 2.0;
  WriteSet(index, 1);
  WriteRunLog(BookLogText("증권사 잔고로 1차 포지션 생성: %s %ld계약, 평균가:%s",
                          side == kSideBuy ? "매수" : "매도", static_cast<long>(quantity),
                          FormatDecimals(average, decimals).c_str()));
}

}  // namespace trevik
