// The entry stages of the engine's cycle: the entry decision and placement, the cancel check
// of a working entry order, the chained add-on, the add-on re-entry and the operator's entries
// and cancel. The rules themselves live in entry_rules and order_prices; these methods carry
// out what they return (orders, run log, display).
#include <cstdio>

#include "base/formatting.h"
#include "engine/book/position_book.h"
#include "engine/sounds.h"
#include "engine/strategy/entry_rules.h"
#include "engine/strategy/order_prices.h"
#include "engine/strategy/signal_board.h"
#include "engine/trading_engine.h"
#include "engine/trading_states.h"

namespace trevik {
namespace {

const char* SideWord(std::int32_t side) {
  return side == kSideBuy ? "매수" : "매도";
}

}  // namespace

bool TradingEngine::AutomaticOrdersAllowed() const {
  return control_.run_mode == kRunRunning && !control_.state_announced;
}

// Does nothing while any liquidation or cancel mode is set, so a cancel already requested is not
// sent again on later ticks.
void TradingEngine::CheckPendingEntryCancel(int index, bool new_brick) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  // Another liquidation or cancel is under way: it keeps its mode.
  if (slot.orders.liquidation_mode != LiquidationMode::kNone) {
    return;
  }
  const std::int32_t check = PendingEntryCancelCheck(slot, settings_, new_brick);
  if (check == kCancelNone) {
    return;
  }
  // The check concerns the newest open set, whose number is open_count; the same number addresses
  // the cancel request and the set record written back.
  const std::int32_t n = slot.book.open_count;
  PositionSet& set = *NewestOpenSet(slot.book);
  // Setting the mode makes this method return early on later ticks, and PlaceEntry refuses to
  // place while it is set, so no new set is opened above the one being cancelled.
  slot.orders.liquidation_mode = check == kCancelPriceRanAway
                                     ? LiquidationMode::kEntryCancelPriceMoved
                                     : LiquidationMode::kEntryCancelNewBrick;
  set.in_cancel = 1;
  requests_.PostRequest(kRequestCancel, index, n);
  WriteSet(index, n);
  char line[160];
  std::snprintf(line, sizeof(line), "----- 미체결 진입주문 취소요청: 주문번호:%ld, 현재가:%s",
                static_cast<long>(set.in_id),
                FormatPrice(slot.quote.price, slot.instrument.price_decimals,
                            slot.instrument.price_display_code)
                    .c_str());
  WriteRunLog(line);
}

void TradingEngine::EvaluateEntry(int index, bool) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  // Once open sets reach the accumulation limit nothing is evaluated, so the entry checks and the
  // evaluation count keep what the last evaluation wrote.
  if (slot.book.open_count >= AccumLimit(settings_.in_accum_count)) {
    return;
  }
  const std::int64_t now = clock_.EpochSeconds();
  const EntryDecisionInputs inputs{AutomaticOrdersAllowed(), control_.day_loss_ban, now,
                                   signals_.entry_signals};
  const EntryDecision decision = DecideEntry(slot, settings_, inputs);
  // The three condition flags are published on every evaluation, whatever the result, so the
  // display can show why no entry came.
  signals_.entry_checks[0] = decision.window_open ? 1 : 0;
  signals_.entry_checks[1] = decision.re_entry_wait_passed ? 1 : 0;
  signals_.entry_checks[2] = decision.add_on_allowed ? 1 : 0;
  ++signals_.entry_evaluations;
  if (decision.automatic_add_on) {
    WriteRunLog("추세매매 자동 재진입");
  }
  // An add-on takes the held side; with nothing held it maps to kSideNone and stops below.
  // Example: holding a buy, a kEntrySell result gives held ≠ side and returns.
  const std::int32_t held = HeldSide(slot);
  std::int32_t side = kSideNone;
  if (decision.result == kEntryAddOn) {
    side = held;
  } else if (decision.result == kEntryBuy) {
    side = kSideBuy;
  } else if (decision.result == kEntrySell) {
    side = kSideSell;
  }
  // Never reverse a position by an entry.
  if (side == kSideNone || (held != kSideNone && held != side)) {
    return;
  }
  display_.PlaySoundCode(kSoundSignal);
  // The side is stored before placement and stays set even when PlaceEntry refuses.
  slot.position.side = side;
  char line[96];
  std::snprintf(line, sizeof(line), "%s진입신호 발생 %d 트레빅 차트", "", settings_.in_tick);
  WriteRunLog(line);
  // Signal time and phase change only when an order was actually posted.
  if (PlaceEntry(index, side, false)) {
    slot.orders.entry_signal_time = now;
    slot.orders.position_phase = kPhaseEntryOrdered;
  }
}

bool TradingEngine::PlaceEntry(int index, std::int32_t side, bool by_operator) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  // An exit closes the newest set and moves it off the end of the list: a set opened above it
  // meanwhile would leave the pending entry past the end.
  if (slot.orders.liquidation_mode != LiquidationMode::kNone || ExitPending(slot)) {
    return false;
  }
  // NextSetNumber gives 0 when no further set can be numbered.
  const std::int32_t n = NextSetNumber(slot.book);
  if (n == 0) {
    return false;
  }
  // Example: NextSetQuantity gives 6 and 4 are orderable, so 4 are ordered; with 0 orderable the
  // entry stops below.
  std::int32_t quantity = NextSetQuantity(slot.book, settings_);
  if (quantity > slot.position.orderable_quantity) {
    quantity = slot.position.orderable_quantity;
  }
  if (quantity <= 0) {
    return false;  // an order of nothing is never sent
  }
  const std::int32_t type = EntryOrderType(n, settings_, by_operator);
  const double base = EntryBasePrice(slot, n, settings_, by_operator);
  const OrderPrice price =
      EntryOrderPrice(type, side, base, slot.quote.price, slot.instrument.tick_size,
                      slot.instrument.price_decimals, slot.identity.item_code);
  // OpenPositionSet returns the new set's number, or 0 when no set was opened.
  const std::int32_t opened = OpenPositionSet(index, side, quantity, price.price_type, price.price);
  if (opened == 0) {
    return false;
  }
  // The market flag lets EntryBasePrice base the next add-on on this set's fill price rather than
  // its order price.
  OpenSetAt(slot.book, opened)->in_market = type == kOrderTypeMarket;
  requests_.PostRequest(kRequestOrder, index, opened);
  // CancelPendingEntry finds the working order through this set number.
  slot.orders.pending_entry_set = opened;
  return true;
}

void TradingEngine::OperatorEntryPath(int index, std::int32_t side, bool by_operator) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  const std::int32_t state = ComputeTradingState(index);
  // These three states refuse silently; a reached day goal refuses with a log line.
  if (state == kStateNotReady || state == kStateTradingTimeOver || state == kStateQuantityShort) {
    return;
  }
  if (state == kStateDayGoal) {
    WriteRunLog("일목표 달성으로 신규 진입이 불가합니다.");
    return;
  }
  slot.position.side = side;
  // The orderable and cap checks short-circuit before PlaceEntry; any refusal, including
  // PlaceEntry's own, writes the same log line.
  if (slot.position.orderable_quantity > 0 &&
      slot.book.open_count < AccumLimit(settings_.in_accum_count) &&
      PlaceEntry(index, side, by_operator)) {
    slot.orders.entry_signal_time = clock_.EpochSeconds();
    slot.orders.position_phase = kPhaseEntryOrdered;
    return;
  }
  WriteRunLog(
      "주문가능 수량이 없거나 누적진입 횟수가 최대치에 도달하여 신규 진입주문이 불가합니다.");
}

void TradingEngine::ChainAddOnEntry(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  // Automatic add-ons need trading allowed, no liquidation, no entry or exit order working and a
  // held side.
  const bool may_place = AutomaticOrdersAllowed() &&
                         slot.orders.liquidation_mode == LiquidationMode::kNone &&
                         !EntryPending(slot) && !ExitPending(slot) && HeldSide(slot) != kSideNone;
  // Each trigger is cleared even when placement is not allowed, so a refused add-on is dropped,
  // not retried. A chained add-on is handled first; a pending re-entry request then waits for the
  // next call.
  if (slot.orders.chained_add_on) {
    slot.orders.chained_add_on = false;
    if (may_place) {
      WriteRunLog("체결 후 추가차수 연쇄 진입");
      // Passing false makes the order type and base price follow the automatic add-on rules.
      OperatorEntryPath(index, HeldSide(slot), false);
    }
    return;
  }
  if (slot.orders.re_entry_state == ReEntryState::kOrderableAsked) {
    slot.orders.re_entry_state = ReEntryState::kIdle;
    if (may_place) {
      WriteRunLog("추가차수 재진입");
      OperatorEntryPath(index, HeldSide(slot), false);
    }
  }
}

void TradingEngine::TriggerReEntry(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  // Re-entry applies only to styles numbered below trend style, only from the armed state and only
  // while automatic orders are allowed.
  if (settings_.trade_type >= kStyleTrend || slot.orders.re_entry_state != ReEntryState::kArmed ||
      !AutomaticOrdersAllowed()) {
    return;
  }
  const PositionSet* newest = NewestOpenSet(slot.book);
  const std::int32_t side = HeldSide(slot);
  // Only a newest set that is losing triggers it.
  if (newest == nullptr || newest->in_profit >= 0.0 || side == kSideNone) {
    return;
  }
  requests_.PostRequest(kRequestOrderable, index, side);
  slot.orders.orderable_requested = true;
  // ChainAddOnEntry takes this state back to idle and places the add-on through the operator path.
  slot.orders.re_entry_state = ReEntryState::kOrderableAsked;
}

UserEntryResult TradingEngine::UserEntry(std::int32_t side) {
  if (RefuseWhileReconnecting()) {
    return UserEntryResult::kDisconnected;
  }
  // Operator orders always act on slot 0.
  ItemSlot& slot = slots_[0];
  const bool exit_busy =
      slot.orders.liquidation_mode != LiquidationMode::kNone || ExitPending(slot);
  UserEntryResult result = UserEntryResult::kOppositeSide;
  // A side that is neither buy nor sell is refused as kOppositeSide.
  if (side == kSideBuy || side == kSideSell) {
    result = CheckUserEntry(slot, settings_, side, EntryPending(slot), exit_busy);
  }
  if (result != UserEntryResult::kPlaced) {
    display_.ShowMessage(UserEntryRefusalText(result));
    return result;
  }
  WriteRunLog(side == kSideBuy ? "매수 진입조건 - 사용자 대기진입"
                               : "매도 진입조건 - 사용자 대기진입");
  OperatorEntryPath(0, side, true);
  return result;
}

void TradingEngine::CancelPendingEntry() {
  if (RefuseWhileReconnecting()) {
    return;
  }
  ItemSlot& slot = slots_[0];
  const std::int32_t state = ComputeTradingState(0);
  if (state == kStateNotReady || state == kStateTradingTimeOver || state == kStateQuantityShort) {
    return;
  }
  // The attempt is logged before the checks below, so it appears even when nothing is cancelled.
  char line[128];
  std::snprintf(line, sizeof(line), "사용자 대기 %s진입 취소", SideWord(slot.position.side));
  WriteRunLog(line);
  const std::int32_t n = slot.orders.pending_entry_set;
  // Only the pending entry set is cancelled, and only while it is still the newest open set.
  if (slot.orders.liquidation_mode != LiquidationMode::kNone || n == 0 ||
      n != slot.book.open_count) {
    return;
  }
  PositionSet& set = *OpenSetAt(slot.book, n);
  // A cancel already out, or an order without a number yet (nothing can be cancelled, and a
  // cancel mode held until the acceptance would stop every exit meanwhile).
  if (set.in_cancel != 0 || set.in_id <= 0) {
    return;
  }
  set.in_cancel = 1;
  // The price-moved cancel mode is reused; operator_cancel marks that the operator asked for it.
  slot.orders.liquidation_mode = LiquidationMode::kEntryCancelPriceMoved;
  slot.orders.operator_cancel = true;
  requests_.PostRequest(kRequestCancel, 0, n);
  WriteSet(0, n);
  std::snprintf(line, sizeof(line), "-----%d차 포지션 진입주문 취소요청: 주문번호:%ld", n,
                static_cast<long>(set.in_id));
  WriteRunLog(line);
}

}  // namespace trevik
