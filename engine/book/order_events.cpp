// The order notices of the brokerage (accepted, filled, cancel confirmed, rejected) applied to
// the position book. The link writes the notice into the slot before it sends the event; a
// notice the book cannot place (no order of that kind working, a fill beyond the ordered
// quantity, a repeated event) changes nothing and leaves one run-log line.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/formatting.h"
#include "base/leading_number.h"
#include "engine/book/log_text.h"
#include "engine/book/position_book.h"
#include "engine/book/trailing_floors.h"
#include "engine/sounds.h"
#include "engine/trading_engine.h"
#include "engine/trading_states.h"

namespace trevik {
namespace {

// Trade date and time of the last tick: YYYYMMDDHHMMSS.
void StampTradeTime(const ItemSlot& slot, char (&out)[kSetTimeSize]) {
  // %.8s and %.6s take at most 8 date and 6 time characters, even from fields without a
  // terminator; snprintf truncates the result to the output size.
  std::snprintf(out, sizeof out, "%.8s%.6s", slot.quote.trade_date, slot.quote.trade_time);
}

std::string PriceText(const ItemSlot& slot, double value) {
  // Prices in log lines and reports use the item's own number of decimals.
  return FormatDecimals(value, slot.instrument.price_decimals);
}

}  // namespace

std::int32_t TradingEngine::OrderNumberOfNotice(int index) const {
  const OrderTracking& orders = slots_[static_cast<std::size_t>(index)].orders;
  // The order number is kept as text. strnlen bounds the read to the buffer, and its leading
  // integer is the number compared with the sets' in_id and out_id.
  return LeadingInteger(std::string_view(
      orders.order_number, ::strnlen(orders.order_number, sizeof orders.order_number)));
}

void TradingEngine::LogUnknownNotice(const char* what) {
  WriteRunLog(BookLogText("----- 확인되지 않은 %s 통보 무시", what));
}

void TradingEngine::TakeOrderReport(int index, const OrderReport& report) {
  // A report for a slot outside the range is dropped without a log line.
  if (index >= 0 && index < kItemSlotCount) {
    order_reports_[static_cast<std::size_t>(index)] = report;
  }
}

// Copies the pending report into the slot's order tracking before any handler runs, so the
// handlers read orders rather than the report. An acceptance sets the ordered quantity and price
// and the acceptance time. A fill sets the fill fields and the brokerage's position. Every other
// code except a refused cancel updates only the quantity.
void TradingEngine::ApplyOrderReport(int index, std::int32_t code) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  OrderReport& report = order_reports_[static_cast<std::size_t>(index)];
  OrderTracking& orders = slot.orders;
  if (report.order_number > 0) {
    std::snprintf(orders.order_number, sizeof orders.order_number, "%ld",
                  static_cast<long>(report.order_number));
  } else {
    // A report without a number blanks the stored one, so the previous order's number is not left
    // in place.
    orders.order_number[0] = '\0';
  }
  orders.order_side = report.side;
  if (code == kEventOrderAccepted) {
    orders.order_quantity = report.quantity;
    orders.order_price = report.price;
    slot.book.order_accepted = true;
    slot.book.order_time_of_day = report.time_of_day;
  } else if (code == kEventOrderFilled) {
    orders.fill_price = report.fill_price;
    orders.fill_quantity = report.fill_quantity;
    orders.fill_side = report.side;
    slot.book.notice_realized_sum = report.realized_sum;
    slot.book.notice_fee_sum = report.fee_sum;
    ApplyBrokeragePosition(slot, report.position_side, report.position_quantity,
                           report.average_price, report.balance_marker);
  } else if (code != kEventCancelRefused) {
    orders.order_quantity = report.quantity;
  }
}

// The set number the link tied to the report decides: positive is an entry, negative an exit,
// matching the negative set number SendExit posts. Without one, an order on the position's own
// side counts as an entry, for example a sell while the position is a sell.
bool TradingEngine::ReportConcernsEntry(int index, std::int32_t side) const {
  const SetOrderNumber set = order_reports_[static_cast<std::size_t>(index)].set_number;
  if (set != 0) {
    return set > 0;
  }
  return side == slots_[static_cast<std::size_t>(index)].position.side;
}

void TradingEngine::HandleOrderEvent(int index, std::int32_t code) {
  ApplyOrderReport(index, code);
  const ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  switch (code) {
    case kEventOrderAccepted:
      OnOrderAccepted(index);
      break;
    case kEventOrderFilled:
      if (ReportConcernsEntry(index, slot.orders.fill_side)) {
        OnEntryFill(index);
      } else {
        OnExitFill(index);
      }
      break;
    case kEventCancelConfirmed:
      OnCancelConfirmed(index);
      break;
    case kEventOrderRejected:
    case kEventOrderError:
      OnOrderRejected(index, code);
      break;
    case kEventCancelRefused:
      OnCancelRefused(index);
      break;
    default:
      break;
  }
  // The report is cleared after each event, so a later event without a new TakeOrderReport has no
  // set number and falls back to matching by side.
  order_reports_[static_cast<std::size_t>(index)] = OrderReport{};
}

void TradingEngine::OnOrderAccepted(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  OrderTracking& orders = slot.orders;
  const std::int32_t number = OrderNumberOfNotice(index);
  if (ReportConcernsEntry(index, orders.order_side)) {
    const std::int32_t n = orders.pending_entry_set;
    PositionSet* set = OpenSetAt(slot.book, n);
    // The order number detects a repeated acceptance: if the pending set already carries this
    // number, it was applied before.
    if (set == nullptr || set->in_id == number) {
      return;  // nothing pending, or a repeated acceptance
    }
    set->in_id = number;
    set->in_pending = orders.order_side;
    WriteRunLog(BookLogText("----- %s 포지션 진입주문 접수완료: 주문가:%s, 주문량:%ld",
                            slot.position.side == kSideBuy ? "매수" : "매도",
                            PriceText(slot, orders.order_price).c_str(),
                            static_cast<long>(orders.order_quantity)));
    // After an entry is accepted, the account and the orderable quantity are asked for again. The
    // orderable request uses the position's side when it is at least kSideSell, otherwise
    // kSideBuy.
    requests_.PostRequest(kRequestAccount, 0, 0);
    orders.orderable_requested = true;
    requests_.PostRequest(kRequestOrderable, index,
                          slot.position.side >= kSideSell ? slot.position.side : kSideBuy);
    // The phase is only raised to kPhaseHeldNoQuantity here, never lowered.
    if (orders.position_phase < kPhaseHeldNoQuantity) {
      orders.position_phase = kPhaseHeldNoQuantity;
    }
    // The row is stored with its order number before any cancel goes out for it.
    WriteSet(index, n);
    if (orders.cancel_on_accept) {
      // A cancel (a liquidation, the operator's cancel or the end of the program) was asked
      // for before the order had a number: it goes out now.
      orders.cancel_on_accept = false;
      requests_.PostRequest(kRequestCancel, index, n);
      set->in_cancel = 1;
      WriteSet(index, n);
      char line[128];
      // The log line differs only by whether a liquidation asked for the cancel.
      if (orders.liquidation_mode == LiquidationMode::kOneSet ||
          orders.liquidation_mode == LiquidationMode::kAllSets) {
        std::snprintf(line, sizeof line, "----- 청산조건관련 진입 미체결 취소요청: 주문번호:%ld",
                      static_cast<long>(number));
      } else {
        std::snprintf(line, sizeof line, "-----%d차 포지션 진입주문 취소요청: 주문번호:%ld", n,
                      static_cast<long>(number));
      }
      WriteRunLog(line);
    }
  } else {
    const std::int32_t n = orders.pending_exit_set;
    PositionSet* set = OpenSetAt(slot.book, n);
    // The same guard against a repeated acceptance, applied to the exit order.
    if (set == nullptr || set->out_id == number) {
      return;
    }
    set->out_id = number;
    set->out_pending = orders.order_side;
    WriteRunLog(BookLogText("----- %d차 포지션 청산주문 접수완료: 주문가:%s, 주문량:%ld", n,
                            PriceText(slot, orders.order_price).c_str(),
                            static_cast<long>(orders.order_quantity)));
    requests_.PostRequest(kRequestAccount, 0, 0);
    WriteSet(index, n);
  }
  display_.RefreshAccountPanel(index);
}

void TradingEngine::OnEntryFill(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  OrderTracking& orders = slot.orders;
  PositionBook& book = slot.book;
  const std::int32_t n = orders.pending_entry_set;
  PositionSet* set = OpenSetAt(book, n);
  std::int32_t quantity = orders.fill_quantity;
  // Because the quantity is cleared first, a second event for the same fill finds zero and is
  // logged as unknown.
  orders.fill_quantity = 0;  // a fill is applied once
  // With no pending entry set, or a set already fully filled, the notice cannot be placed.
  if (set == nullptr || quantity <= 0 || set->in_cheqty >= set->in_volume) {
    LogUnknownNotice("진입체결");
    return;
  }
  // An overfill is clipped: with 3 ordered, 2 already filled and a notice for 2, only 1 is
  // applied.
  if (quantity > set->in_volume - set->in_cheqty) {
    quantity = set->in_volume - set->in_cheqty;
  }
  const double price = orders.fill_price;
  const double fee = slot.instrument.fee_per_contract;
  display_.PlaySoundCode(orders.fill_side == kSideBuy ? kSoundBuyFill : kSoundSellFill);
  orders.position_phase = kPhaseHeld;
  // Only the first fill of a set stamps its entry time and resets its profit peak and trailing
  // floor.
  if (set->in_cheqty == 0) {
    // Bricks are counted from the first fill of the position, not of each set.
    if (counters_.bricks_since_entry == 0) {
      counters_.bricks_since_entry = 1;
    }
    orders.first_fill_time = clock_.EpochSeconds();
    StampTradeTime(slot, set->in_time);
    // Copies one byte less than the buffer size and terminates it, because the set's time field
    // may be longer.
    std::memcpy(orders.entry_time_text, set->in_time, sizeof orders.entry_time_text - 1);
    orders.entry_time_text[sizeof orders.entry_time_text - 1] = '\0';
    set->in_profitmaxprice = 0.0;
    set->trailing_floor = 0.0;
    requests_.PostRequest(kRequestAccount, 0, 0);
  }
  book.entered_quantity += quantity;
  const std::int32_t number = OrderNumberOfNotice(index);
  // A notice without a number keeps the number set at acceptance.
  if (number > 0) {
    set->in_id = number;
  }
  AddEntryFill(*set, quantity, price, fee);
  if (events_ != nullptr) {
    const std::string price_text = PriceText(slot, price);
    events_->OnFill(FillReport{true, orders.fill_side, n, quantity, price_text, SetProfitSum(*set),
                               slot.identity.item_code, clock_text_});
  }
  bool end_now = false;
  if (set->in_cheqty == set->in_volume) {
    // The entry is complete. With its cancel still out, the cancel confirmation will never
    // come: what it would have done happens here.
    set->in_pending = 0;
    orders.pending_entry_set = 0;
    orders.cancel_on_accept = false;
    const LiquidationMode mode = orders.liquidation_mode;
    // When every set is being liquidated, the top set (open_count) is sent to exit as soon as its
    // entry completes.
    if (mode == LiquidationMode::kAllSets) {
      SendExit(index, book.open_count);
      WriteRunLog(BookLogText("~~~~~ %s청산조건: %d단계 잔고 시장가 청산주문 요청~~", "전체 ",
                              book.open_count));
    } else if (mode != LiquidationMode::kNone) {
      // A one-set or entry-cancel liquidation has nothing left to cancel, so it ends here together
      // with the operator's cancel flag.
      orders.liquidation_mode = LiquidationMode::kNone;
      orders.operator_cancel = false;
    } else if (set->in_cancel == 0 && settings_.trade_type < 2 &&
               control_.run_mode == kRunRunning) {
      // Otherwise, when the trade type is below 2, the engine is running and the set has no
      // cancel, orderable quantity is asked for and marked as a chained add-on.
      orders.orderable_requested = true;
      orders.chained_add_on = true;
      requests_.PostRequest(kRequestOrderable, index, slot.position.side);
    }
    // Ending is put off until the set's row has been written below.
    end_now = control_.end_after_cancel && set->in_cancel != 0;
    display_.RefreshAccountPanel(index);
  }
  // The fee is counted for both legs of the trade: 3 contracts at 2.5 add 15.
  book.fee_total += static_cast<double>(quantity) * fee * 2.0;
  WriteRunLog(BookLogText("포지션 진입체결: 진입가:%s, 수량:%ld", PriceText(slot, price).c_str(),
                          static_cast<long>(quantity)));
  WriteSet(index, n);
  // Shutdown runs only after the set's row is stored.
  if (end_now) {
    Shutdown();
    display_.PostExitWhenFlat();
  }
}

void TradingEngine::OnExitFill(int index) {
  // A negative counter is left as it is; from zero upward, each exit fill adds one.
  if (exit_fills_since_account_ >= 0) {
    ++exit_fills_since_account_;
  }
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  OrderTracking& orders = slot.orders;
  PositionBook& book = slot.book;
  const std::int32_t n = orders.pending_exit_set;
  PositionSet* set = OpenSetAt(book, n);
  std::int32_t quantity = orders.fill_quantity;
  orders.fill_quantity = 0;  // a fill is applied once
  if (set == nullptr || quantity <= 0 || OpenQuantity(*set) <= 0) {
    LogUnknownNotice("청산체결");
    return;
  }
  // The quantity is clipped to what is still open, as it is for entries.
  if (quantity > OpenQuantity(*set)) {
    quantity = OpenQuantity(*set);
  }
  const double price = orders.fill_price;
  WriteRunLog(BookLogText("포지션 청산체결: 청산가:%s 수량:%ld", PriceText(slot, price).c_str(),
                          static_cast<long>(quantity)));
  requests_.PostRequest(kRequestAccount, 0, 0);
  const std::int32_t number = OrderNumberOfNotice(index);
  if (number > 0) {
    set->out_id = number;
  }
  // Only the change in the set's profit sum is added to the total and open profit, so the profit
  // the set already had from valuation is not counted twice. A sum of 40 before and 55 after
  // raises both by 15.
  const double old_sum = SetProfitSum(*set);
  AddExitFill(*set, quantity, price, slot.instrument.fee_per_contract);
  ValueSet(*set, slot.quote.price, slot.instrument);
  const double new_sum = SetProfitSum(*set);
  if (events_ != nullptr) {
    const std::string price_text = PriceText(slot, price);
    events_->OnFill(FillReport{false, orders.fill_side, n, quantity, price_text, new_sum,
                               slot.identity.item_code, clock_text_});
  }
  book.total_profit += new_sum - old_sum;
  book.open_profit += new_sum - old_sum;
  const bool exited = OpenQuantity(*set) <= 0;
  if (exited) {
    // Once the set is closed, its whole sum leaves the open profit but stays in the total.
    book.open_profit -= new_sum;  // the closed set's profit is realised, no longer open
  }
  // After every placed exit fill, the open-profit peak restarts from the current open profit and
  // the average floor is computed again from there.
  book.open_profit_peak = book.open_profit;
  book.average_trailing_floor = 0.0;
  RecomputeAverageFloor(index);
  if (exited) {
    StampTradeTime(slot, set->out_time);
    set->out_pending = 0;
    orders.pending_exit_set = 0;
    // The row shows the set complete before it is logged and cleared: a stop between the two
    // leaves a row a restart recognises as closed, never an exit still to settle.
    WriteSet(index, n);
    // The closed set is logged with book.closed_count as it stands after CloseOpenSet.
    const PositionSet closed = CloseOpenSet(book, n);
    orders.exit_time = clock_.EpochSeconds();
    store_.LogClosedSet(login_.account_number, slot.identity.item_code, book.trade_id,
                        book.closed_count, n, closed);
    ++counters_.closed_trades_today;
    if (events_ != nullptr) {
      const std::string entry_text = PriceText(slot, closed.in_cheprice);
      const std::string exit_text = PriceText(slot, closed.out_cheprice);
      events_->OnSetClosed(
          SetClosedReport{n, closed.in_type, closed.in_cheqty, entry_text, exit_text,
                          SetProfitSum(closed), closed.in_fee + closed.out_fee, day_.day_result,
                          counters_.closed_trades_today, slot.identity.item_code, clock_text_});
    }
    // The stored row is blanked only after the closed set has been logged.
    ClearStoredSet(n);
    WriteRunLog(BookLogText("%d 차 포지션 청산체결: 진입가:%s, 수량:%ld", n,
                            PriceText(slot, price).c_str(), static_cast<long>(quantity)));
    // A full liquidation works down from the top set. The next set is open_count, and if that set
    // is the pending entry, its entry is cancelled instead of exited.
    if (orders.liquidation_mode == LiquidationMode::kAllSets && book.open_count > 0) {
      const std::int32_t next = book.open_count;
      if (orders.pending_entry_set == next) {
        SendCancelOfPendingEntry(index);
      } else if (SendExit(index, next)) {
        WriteRunLog(BookLogText("~~~~~ 전체 청산조건: %d단계 잔고 시장가 청산주문 요청~~", next));
      }
    } else {
      // Otherwise a re-entry is armed when the engine is running, and any liquidation ends.
      if (control_.run_mode == kRunRunning) {
        orders.re_entry_state = ReEntryState::kArmed;
      }
      orders.liquidation_mode = LiquidationMode::kNone;
    }
  } else {
    WriteSet(index, n);
  }
  // The flat handling runs when this fill leaves the slot without any position.
  if (!HoldsPosition(slot)) {
    OnFlatAfterExit(index);
  }
  // Positions are asked for again after every exit fill the book could place.
  orders.positions_requested = true;
  requests_.PostRequest(kRequestPositions, 0, 0);
  display_.RefreshAccountPanel(index);
}

void TradingEngine::OnFlatAfterExit(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  WriteRunLog(BookLogText("전체 포지션 청산완료: 청산손익:%s, 수수료:%s",
                          PriceText(slot, slot.book.notice_realized_sum).c_str(),
                          PriceText(slot, slot.book.notice_fee_sum).c_str()));
  // The reason is read before ResetBook, which is passed the whole slot.
  const std::int32_t reason = slot.orders.last_exit_reason;
  ResetBook(slot, clock_.EpochSeconds());
  slot.book.open_profit = 0.0;
  slot.book.open_profit_peak = 0.0;
  slot.orders.position_phase = kPhaseFlat;
  slot.orders.re_entry_state = ReEntryState::kIdle;
  counters_.bricks_since_entry = 0;
  // Going flat turns the manual stop-loss off, both in the settings and on the display.
  settings_.manual_losscut_use = 0;
  display_.ClearManualStopLoss();
  // Unless the program is to close when flat, orderable quantity for a new entry is asked for on
  // the buy side.
  if (!control_.close_when_flat) {
    slot.orders.orderable_requested = true;
    requests_.PostRequest(kRequestOrderable, index, kSideBuy);
    display_.RefreshAccountPanel(index);
  }
  OnPositionFlat(reason);
}

void TradingEngine::OnCancelConfirmed(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  OrderTracking& orders = slot.orders;
  PositionBook& book = slot.book;
  if (!ReportConcernsEntry(index, orders.order_side)) {
    return;  // not an entry order
  }
  // A cancel is matched only against the top set, which must be the pending entry. Order numbers
  // on both sides that differ mark the notice as unknown.
  const std::int32_t n = book.open_count;
  PositionSet* set = OpenSetAt(book, n);
  const std::int32_t number = OrderNumberOfNotice(index);
  if (set == nullptr || orders.pending_entry_set != n ||
      (number > 0 && set->in_id > 0 && number != set->in_id)) {
    LogUnknownNotice("취소확인");
    return;
  }
  set->in_pending = 0;
  orders.pending_entry_set = 0;
  orders.cancel_time = clock_.EpochSeconds();
  requests_.PostRequest(kRequestAccount, 0, 0);
  orders.orderable_requested = true;
  requests_.PostRequest(kRequestOrderable, index,
                        slot.position.side >= kSideSell ? slot.position.side : kSideBuy);
  // While a position is still held, a partly filled set keeps its row and an unfilled set is
  // removed.
  if (HoldsPosition(slot)) {
    if (set->in_cheqty > 0) {
      WriteSet(index, n);
    } else {
      ClearStoredSet(n);
      RemoveOpenSet(book, n);
    }
    const LiquidationMode mode = orders.liquidation_mode;
    if (mode == LiquidationMode::kAllSets) {
      // In a full liquidation, the exit goes on with the new top set.
      if (SendExit(index, book.open_count)) {
        WriteRunLog(BookLogText("~~~~~ %s청산조건: %d단계 잔고 시장가 청산주문 요청~~", "전체 ",
                                book.open_count));
      }
    } else if (mode == LiquidationMode::kOneSet) {
      orders.liquidation_mode = LiquidationMode::kNone;
    } else if (mode == LiquidationMode::kEntryCancelPriceMoved ||
               mode == LiquidationMode::kEntryCancelNewBrick) {
      orders.liquidation_mode = LiquidationMode::kNone;
      // Only the cancel check arms the add-on re-entry, never the operator's cancel.
      if (control_.run_mode == kRunRunning && !orders.operator_cancel) {
        orders.re_entry_state = ReEntryState::kArmed;
      }
    }
    orders.operator_cancel = false;
  } else {
    // With no position left, the slot goes flat as it does after a full exit, and positions are
    // asked for again.
    ClearStoredSet(n);
    ResetBook(slot, clock_.EpochSeconds());
    slot.book.open_profit = 0.0;
    slot.book.open_profit_peak = 0.0;
    orders.position_phase = kPhaseFlat;
    orders.re_entry_state = ReEntryState::kIdle;
    counters_.bricks_since_entry = 0;
    orders.positions_requested = true;
    requests_.PostRequest(kRequestPositions, 0, 0);
  }
  display_.RefreshAccountPanel(index);
  display_.RefreshStatusRow(index);
  // The program shuts down after a cancel when it was asked to end after one, or when it is flat
  // and close_when_flat is set.
  if (control_.end_after_cancel || (control_.close_when_flat && !HoldsPosition(slot))) {
    Shutdown();
    display_.PostExitWhenFlat();
  }
}

void TradingEngine::OnOrderRejected(int index, std::int32_t code) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  OrderTracking& orders = slot.orders;
  // The link names the set whose order was refused; a message that could not be tied to an
  // order concerns whichever order is pending.
  const SetOrderNumber named = order_reports_[static_cast<std::size_t>(index)].set_number;
  // For kEventOrderRejected, the side decides: an order on the position's side is the entry. For
  // the error code, whichever order is pending counts, the entry first.
  const bool same_side = orders.order_side == slot.position.side;
  bool entry = code == kEventOrderRejected ? same_side : EntryPending(slot);
  bool exit = code == kEventOrderRejected ? !same_side : ExitPending(slot) && !entry;
  // A set number named by the link overrides both guesses and must equal the pending set; if it
  // does not, neither branch applies and the notice is dropped.
  if (named != 0) {
    entry = named > 0 && named == orders.pending_entry_set;
    exit = named < 0 && -named == orders.pending_exit_set;
  }
  display_.PlaySoundCode(kSoundOrderRejected);
  const char* message = nullptr;
  if (entry) {
    const std::int32_t n = orders.pending_entry_set;
    if (OpenSetAt(slot.book, n) != nullptr) {
      ClearStoredSet(n);
      RemoveOpenSet(slot.book, n);
      // The sets above move down: their rows follow.
      for (std::int32_t i = n; i <= slot.book.open_count; ++i) {
        WriteSet(index, i);
      }
      // When the removed set was the top one, no row moved, and its own row was already cleared
      // above.
      if (slot.book.open_count >= n) {
        ClearStoredSet(slot.book.open_count + 1);
      }
    }
    orders.pending_entry_set = 0;
    orders.cancel_on_accept = false;
    if (slot.book.open_count == 0) {
      // Nothing left: the slot is flat whether or not the entry had been accepted.
      orders.position_phase = kPhaseFlat;
      slot.position.side = kSideNone;
    } else if (HoldsPosition(slot)) {
      orders.position_phase = kPhaseHeld;
    } else if (orders.position_phase == kPhaseHeldNoQuantity) {
      orders.position_phase = kPhaseFlat;
    }
    message = "진입 주문이 거부되었습니다.";
  } else if (exit) {
    const std::int32_t n = orders.pending_exit_set;
    if (PositionSet* set = OpenSetAt(slot.book, n)) {
      ClearExitOrder(*set);
      WriteSet(index, n);
    }
    orders.pending_exit_set = 0;
    orders.liquidation_mode = LiquidationMode::kNone;  // the exits are evaluated again
    message = "청산 주문이 거부되었습니다.";
  } else {
    // With neither entry nor exit matched, the sound has already played, but nothing is changed,
    // logged or shown.
    return;
  }
  orders.rejection_time = clock_.EpochSeconds();
  WriteRunLog(message);
  display_.ShowMessage(message);
}

void TradingEngine::OnCancelRefused(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  OrderTracking& orders = slot.orders;
  const SetOrderNumber named = order_reports_[static_cast<std::size_t>(index)].set_number;
  // A positive named set is used, otherwise the pending entry; only a refusal for the pending
  // entry is placed.
  const std::int32_t n = named > 0 ? named : orders.pending_entry_set;
  PositionSet* set = OpenSetAt(slot.book, n);
  if (set == nullptr || n != orders.pending_entry_set) {
    LogUnknownNotice("취소거부");
    return;
  }
  // Only that cancel is undone: the order keeps working (or is already done), a liquidation
  // under way goes on with it, and a later cancel may be asked for again.
  if (set->in_cancel != 0) {
    set->in_cancel = 0;
    WriteSet(index, n);
  }
  WriteRunLog(BookLogText("----- %d차 포지션 진입주문 취소거부: 주문번호:%ld", n,
                          static_cast<long>(set->in_id)));
  const LiquidationMode mode = orders.liquidation_mode;
  if (mode == LiquidationMode::kEntryCancelPriceMoved ||
      mode == LiquidationMode::kEntryCancelNewBrick) {
    // The entry-cancel check's cancel failed: the entry is pending as before.
    orders.liquidation_mode = LiquidationMode::kNone;
    orders.operator_cancel = false;
  }
  // Whether the order was filled meanwhile: the brokerage's positions tell.
  orders.positions_requested = true;
  requests_.PostRequest(kRequestPositions, 0, 0);
  display_.RefreshAccountPanel(index);
}

// Ties a working order of the brokerage to an open set and marks that set's order as pending.
// Returns the set number for an entry and its negative for an exit. Returns zero when nothing
// matches or the order number is not positive.
SetOrderNumber TradingEngine::AttachWorkingOrder(int index, std::int32_t order_number,
                                                 std::int32_t side) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  // Scans from set 1 upward and the first match wins; within each set, the entry is checked before
  // the exit.
  for (std::int32_t i = 0; i < slot.book.open_count && i < kMaxOpenSets && order_number > 0; ++i) {
    PositionSet& set = slot.book.open_sets[i];
    if (set.in_id == order_number) {
      set.in_pending = side;
      slot.orders.pending_entry_set = i + 1;
      return i + 1;
    }
    if (set.out_id == order_number) {
      set.out_pending = side;
      slot.orders.pending_exit_set = i + 1;
      return -(i + 1);
    }
  }
  return 0;
}

}  // namespace trevik
