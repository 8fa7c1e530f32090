// The position book's stages of the engine: opening and writing sets, the valuation of every
// tick, the start-up restore, the day's closed-trade count and the operator's reset. The
// arithmetic is in position_book and trailing_floors; these methods carry out what it gives
// (store rows, requests, run log, display).
#include <cstdio>
#include <cstring>
#include <string>

#include "base/formatting.h"
#include "engine/book/position_book.h"
#include "engine/book/trailing_floors.h"
#include "engine/trading_engine.h"
#include "engine/trading_states.h"

namespace trevik {
namespace {

constexpr const char* kResetRefused = "보유 잔고나 미체결 주문이 있어 리셋할 수 없습니다.";

// The position's evaluation in dollars from the brokerage's average price.
void ValuePositionSummary(ItemSlot& slot) {
  PositionSummary& position = slot.position;
  const InstrumentConstants& instrument = slot.instrument;
  const double price = slot.quote.price;
  position.eval_profit =
      MoveDollars(position.side, position.average_price, price, position.quantity, instrument);
  const double basis = instrument.tick_size > 0.0
                           ? position.average_price / instrument.tick_size * instrument.tick_value *
                                 static_cast<double>(position.quantity)
                           : 0.0;
  position.eval_profit_percent =
      position.average_price > 0.0 && basis != 0.0 ? position.eval_profit / basis * 100.0 : 0.0;
  position.notional = static_cast<double>(position.quantity) * price;
}

}  // namespace

std::int32_t TradingEngine::OpenPositionSet(int index, std::int32_t side, std::int32_t quantity,
                                            std::int32_t price_type, double price) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  PositionBook& book = slot.book;
  const std::int32_t n = NextSetNumber(book);
  if (n == 0) {
    return 0;
  }
  if (book.open_count == 0 && book.closed_count == 0) {
    book.trade_id = store_.LastTradeId() + 1;  // the first set of a position
  }
  PositionSet set{};
  set.in_type = side;
  set.in_volume = quantity;
  set.in_pricetype = price_type;
  set.in_price = price;
  // Written ahead: the row shows the order pending before the order leaves, so that a restart
  // knows to look for it.
  set.in_pending = side;
  book.open_sets[n - 1] = set;
  book.open_count = n;
  WriteSet(index, n);
  return n;
}

void TradingEngine::WriteSet(int index, std::int32_t set_number) {
  const PositionBook& book = slots_[static_cast<std::size_t>(index)].book;
  if (const PositionSet* set = OpenSetAt(book, set_number)) {
    store_.SaveSet(set_number, book.trade_id, *set);
  }
}

void TradingEngine::ClearStoredSet(std::int32_t set_number) {
  store_.SaveSet(set_number, 0, PositionSet{});
}

void TradingEngine::RecomputeAverageFloor(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  RecomputeFloor(AverageFloorLevels(settings_), slot.book.open_profit_peak, slot.position.quantity,
                 slot.book.average_trailing_floor);
}

bool TradingEngine::ValuePositions(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  PositionBook& book = slot.book;
  if (!book.lists_created) {
    return false;
  }
  if (slot.position.quantity <= 0 || slot.instrument.tick_value == 0.0) {
    return true;
  }
  const double price = slot.quote.price;
  const FloorLevels individual = IndividualFloorLevels(settings_);
  double open_profit = 0.0;
  for (std::int32_t i = 0; i < book.open_count && i < kMaxOpenSets; ++i) {
    PositionSet& set = book.open_sets[i];
    if (set.in_cheqty > 0) {
      ValueSet(set, price, slot.instrument);
      if (set.in_pending == 0 && set.in_profit > set.in_profitmaxprice) {
        set.in_profitmaxprice = set.in_profit;
        RecomputeFloor(individual, set.in_profitmaxprice, set.in_cheqty, set.trailing_floor);
      }
    }
    open_profit += SetProfitSum(set);
  }
  if (const PositionSet* newest = NewestOpenSet(book)) {
    book.last_set_profit = newest->in_profit;
  }
  book.open_profit = open_profit;
  book.total_profit = open_profit + ClosedSetsProfit(book);
  if (book.open_profit > book.open_profit_peak) {
    book.open_profit_peak = book.open_profit;
    RecomputeAverageFloor(index);
  }
  if (book.total_profit > book.total_profit_peak) {
    book.total_profit_peak = book.total_profit;
  }
  ValuePositionSummary(slot);
  if (index == 0) {
    UpdateDayFiguresOnValuation(slot.position.eval_profit);
  }
  display_.RefreshAccountPanel(index);
  return true;
}

void TradingEngine::LoadClosedTradeCount(int index) {
  const ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  // A trading day runs from 07:00 of the business date to 06:00 of the next.
  std::string day(slot.identity.business_date, ::strnlen(slot.identity.business_date, 8));
  if (day.size() != 8) {
    day.assign(clock_text_, 8);
  }
  const std::string next(window_.next_business_date, ::strnlen(window_.next_business_date, 8));
  if (next.size() != 8) {
    counters_.closed_trades_today = 0;
    return;
  }
  counters_.closed_trades_today =
      store_.CountClosedSets(login_.account_number, day + "070000", next + "060000");
}

bool TradingEngine::ResetPositionBook() {
  if (RefuseWhileReconnecting()) {
    return false;
  }
  ItemSlot& slot = slots_[0];
  if (!slot.ready) {
    return false;
  }
  // The reset forgets the sets: only a stale book may go, never a position the brokerage
  // still holds or an order that may still fill.
  const OrderTracking& orders = slot.orders;
  const bool order_working = EntryPending(slot) || ExitPending(slot) ||
                             orders.liquidation_mode != LiquidationMode::kNone ||
                             orders.cancel_on_accept;
  if (slot.position.quantity != 0 || order_working) {
    WriteRunLog(kResetRefused);
    display_.ShowMessage(kResetRefused);
    return false;
  }
  WriteRunLog("현재 매매현황 데이타를 리셋합니다.");
  slot.book.trade_id = store_.LastTradeId();
  ResetBook(slot, clock_.EpochSeconds());
  // Nothing is left open: the open profit, its peak and the bricks since entry start again,
  // and the stored rows are ten blank rows that later sets can be written to.
  slot.book.open_profit = 0.0;
  slot.book.open_profit_peak = 0.0;
  counters_.bricks_since_entry = 0;
  slot.orders.re_entry_state = ReEntryState::kIdle;
  store_.ResetSets();
  slot.orders.orderable_requested = true;
  requests_.PostRequest(kRequestOrderable, 0, kSideBuy);
  display_.RefreshAccountPanel(0);
  display_.RefreshStatusRow(0);
  return true;
}

bool TradingEngine::SendExit(int index, std::int32_t set_number) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  PositionSet* set = OpenSetAt(slot.book, set_number);
  if (set == nullptr || OpenQuantity(*set) <= 0) {
    return false;  // nothing open to exit
  }
  PrepareExit(*set, slot, slot.quote.price);
  set->out_pending = set->out_type;  // written ahead, as the entry
  WriteSet(index, set_number);
  requests_.PostRequest(kRequestOrder, index, -set_number);
  slot.orders.pending_exit_set = set_number;
  return true;
}

bool TradingEngine::SendCancelOfPendingEntry(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  const std::int32_t n = slot.orders.pending_entry_set;
  PositionSet* set = OpenSetAt(slot.book, n);
  if (set == nullptr || set->in_id <= 0 || set->in_cancel != 0) {
    return false;
  }
  requests_.PostRequest(kRequestCancel, index, n);
  set->in_cancel = 1;
  WriteSet(index, n);
  char line[128];
  std::snprintf(line, sizeof line, "----- 청산조건관련 진입 미체결 취소요청: 주문번호:%ld",
                static_cast<long>(set->in_id));
  WriteRunLog(line);
  return true;
}

void TradingEngine::SaveOpenSets(int index) {
  store_.SaveOpenSets(slots_[static_cast<std::size_t>(index)]);
}

}  // namespace trevik
