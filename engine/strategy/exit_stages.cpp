// The exit stage of the decision step and the operator's liquidation commands. The rules are
// in exit_rules; the orders go out through the book's SendExit and cancel.
#include <cstdio>
#include <string>

#include "engine/book/position_book.h"
#include "engine/sounds.h"
#include "engine/strategy/exit_rules.h"
#include "engine/trading_engine.h"
#include "engine/trading_states.h"
#include "engine/trading_window.h"

namespace trevik {
namespace {

constexpr const char* kNothingToLiquidate = "청산가능한 잔고가 없습니다.";

bool StateRefusesOrders(std::int32_t state) {
  return state == kStateNotReady || state == kStateTradingTimeOver || state == kStateQuantityShort;
}

std::string ExitOrderLine(const char* scope, std::int32_t set_number) {
  char line[128];
  std::snprintf(line, sizeof line, "~~~~~ %s청산조건: %d단계 잔고 시장가 청산주문 요청~~", scope,
                set_number);
  return line;
}

}  // namespace

void TradingEngine::EvaluateExits(int index, bool new_brick) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  const PositionBook& book = slot.book;
  if (ExitPending(slot) || slot.orders.liquidation_mode != LiquidationMode::kNone) {
    slot.orders.waiting_exit_reason = 0;
    return;  // one exit at a time
  }
  ExitInputs in{};
  in.side = slot.position.side;
  in.price = slot.quote.price;
  in.position_quantity = slot.position.quantity;
  in.tick_value = slot.instrument.tick_value;
  in.open_profit = book.open_profit;
  in.total_profit = book.total_profit;
  in.total_profit_peak = book.total_profit_peak;
  in.entered_quantity = book.entered_quantity;
  in.average_floor = book.average_trailing_floor;
  std::int32_t stage = book.open_count;
  if (stage > 0 && stage == slot.orders.pending_entry_set) {
    --stage;
  }
  if (const PositionSet* set = OpenSetAt(book, stage)) {
    in.stage = StageView{stage, set->in_profit, set->in_profitmaxprice, set->trailing_floor};
  }
  in.run_mode = control_.run_mode;
  in.trading_state = control_.trading_state;
  in.state_announced = control_.state_announced;
  in.day_loss = DayLossReached();
  in.day_goal = DayGoalReached(!HoldsPosition(slot));
  control_.day_goal_result = in.day_goal;
  in.profit_reserve = ProfitReserveReached();
  in.window_end_passed =
      WindowBoundSet(window_.end) && ClockAfterWindowEnd(clock_text_, window_.end);
  in.new_brick = new_brick;
  in.newest_brick_direction = slot.chart.base.candles[0].direction;
  in.up_points = signals_.up_points;
  in.down_points = signals_.down_points;
  in.x_signal = signals_.x_signal;
  in.trend_candle = &slot.chart.trend.candles[0];
  const std::int32_t limit = counters_.bricks_since_entry - 1;
  const std::int32_t favour = slot.position.side == kSideSell ? -1 : 1;
  in.bricks_in_favour = ConsecutiveBricks(slot.chart.base, favour, limit);
  in.bricks_against = ConsecutiveBricks(slot.chart.base, -favour, limit);
  if (!ExitRulesApply(in)) {
    return;
  }
  const ExitTests tests = TestExitConditions(in, settings_);
  WriteExitMarks(tests, signals_.exit_results);
  ++signals_.exit_evaluations;
  const ExitDecision decision = DecideExit(in, settings_, tests);
  if (decision.result < 0) {
    slot.orders.waiting_exit_reason = 0;
    return;
  }
  slot.orders.last_exit_reason = decision.reason;
  // An exit that waits for the entry order below it is decided again on every tick: its line
  // is written once.
  if (decision.reason != slot.orders.waiting_exit_reason) {
    if (const char* line = ExitReasonLogLine(decision.reason)) {
      WriteRunLog(line);
    }
  }
  const bool started = StartExit(index, decision.result, new_brick);
  slot.orders.waiting_exit_reason = started ? 0 : decision.reason;
}

bool TradingEngine::StartExit(int index, std::int32_t result, bool /*new_brick*/) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  OrderTracking& orders = slot.orders;
  if (result < 0 || ExitPending(slot) || orders.liquidation_mode != LiquidationMode::kNone) {
    return false;
  }
  const std::int32_t g = slot.book.open_count;
  const PositionSet* set = OpenSetAt(slot.book, g);
  if (set == nullptr) {
    return false;
  }
  bool started = false;
  const LiquidationMode mode = result > 0 ? LiquidationMode::kOneSet : LiquidationMode::kAllSets;
  if (orders.pending_entry_set == g) {
    // The newest set is still an entry order: a limit order with a number is cancelled first
    // and the exit goes on when the cancel is confirmed; otherwise wait for the order.
    if (set->in_pricetype == 2 && set->in_id > 0 && set->in_cancel == 0) {
      orders.liquidation_mode = mode;
      SendCancelOfPendingEntry(index);
      started = true;
    }
  } else if (OpenQuantity(*set) > 0) {
    display_.PlaySoundCode(kSoundSignal);
    orders.exit_signal_time = clock_.EpochSeconds();
    orders.liquidation_mode = mode;
    SendExit(index, g);
    WriteRunLog(ExitOrderLine(mode == LiquidationMode::kAllSets ? "전체 " : "", g));
    started = true;
  }
  WriteSignalPrice(slot.quote.price, slot.instrument.price_decimals,
                   signals_.last_exit_signal_price);
  display_.RefreshEntryExitPanel(index);
  return started;
}

bool TradingEngine::LiquidateOneStage() {
  if (RefuseWhileReconnecting()) {
    return false;
  }
  ItemSlot& slot = slots_[0];
  OrderTracking& orders = slot.orders;
  const PositionSet* newest = NewestOpenSet(slot.book);
  if (slot.position.side == kSideNone || StateRefusesOrders(control_.trading_state) ||
      newest == nullptr || EntryPending(slot) || ExitPending(slot) ||
      orders.liquidation_mode != LiquidationMode::kNone || newest->out_cheqty > 0 ||
      OpenQuantity(*newest) <= 0) {
    return false;
  }
  const std::int32_t n = slot.book.open_count;
  orders.liquidation_mode = LiquidationMode::kOneSet;
  orders.last_exit_reason = kExitOperatorOne;
  SendExit(0, n);
  char line[128];
  std::snprintf(line, sizeof line, "~~~~~ %d단계 잔고 시장가 청산주문 요청~~", n);
  WriteRunLog(line);
  return true;
}

bool TradingEngine::LiquidateAll() {
  if (RefuseWhileReconnecting()) {
    return false;
  }
  ItemSlot& slot = slots_[0];
  OrderTracking& orders = slot.orders;
  const std::int32_t n = slot.book.open_count;
  PositionSet* newest = OpenSetAt(slot.book, n);
  if (slot.position.side == kSideNone || StateRefusesOrders(control_.trading_state) ||
      newest == nullptr) {
    display_.ShowMessage(kNothingToLiquidate);
    return false;
  }
  const LiquidationMode previous_mode = orders.liquidation_mode;
  orders.liquidation_mode = LiquidationMode::kAllSets;
  // The operator's reason replaces the running one only when this command sends an order of
  // its own: an exit already under way keeps its reason (the day-loss ban, the reserve wait
  // and the manual-stop end follow from it).
  bool done = false;
  bool sends = false;
  if (orders.pending_entry_set == n) {
    if (newest->in_id > 0) {
      sends = SendCancelOfPendingEntry(0);  // the exits follow the confirmation of the cancel
    } else if (!orders.cancel_on_accept) {
      orders.cancel_on_accept = true;  // no number yet: the cancel follows the acceptance
      sends = true;
    }
    done = true;
  } else if (ExitPending(slot)) {
    done = true;  // the exit under way continues set by set
  } else if (OpenQuantity(*newest) > 0) {
    orders.exit_signal_time = clock_.EpochSeconds();
    SendExit(0, n);
    WriteRunLog(ExitOrderLine("전체 ", n));
    done = sends = true;
  }
  if (sends) {
    orders.last_exit_reason = kExitOperatorAll;
  }
  if (!done) {
    orders.liquidation_mode = previous_mode;
    display_.ShowMessage(kNothingToLiquidate);
  }
  return done;
}

void TradingEngine::EndAfterEntryCancel() {
  ItemSlot& slot = slots_[0];
  control_.state_announced = true;
  control_.close_when_flat = true;
  control_.end_after_cancel = true;
  const PositionSet* set = OpenSetAt(slot.book, slot.orders.pending_entry_set);
  if (set == nullptr) {
    return;
  }
  if (set->in_id > 0) {
    SendCancelOfPendingEntry(0);
  } else {
    slot.orders.cancel_on_accept = true;
  }
}

}  // namespace trevik
