/*
 * Turns a slot's inputs into one trading state by walking an ordered list of rules, where the
 * first match wins, and gives the run-log text for the states that have one. The window tests come
 * from the trading window code. The day limits come from DayGoalReached and DayLossReached, and
 * the first of these may update the caller's day-goal latch.
 */
#include "engine/trading_states.h"

#include "engine/trading_window.h"

namespace trevik {

// Stopped, paused and any unlisted value have no log line and yield null.
const char* StateLogMessage(std::int32_t state) {
  switch (state) {
    case kStateTrading:
      return "매매수행 시작";
    case kStateNotReady:
      return "계좌및 종목정보 로딩중";
    case kStateWaitingForStart:
      return "매매시작 대기중";
    case kStateTradingTimeOver:
      return "매매종료 시간 경과";
    case kStateOutsideWindow:
      return "설정된 매매가능 시간대 종료";
    case kStateDayGoal:
      return "일 목표수익 달성";
    case kStateDayLoss:
      return "일 손실한도 초과";
    case kStateQuantityShort:
      return "매매가능 수량 초과";
    case kStateManualStopEnded:
      return "임의손절 후 종료";
    case kStateReserveWait:
      return "수익보전 후 대기";
    default:
      return nullptr;
  }
}

std::int32_t TradingStateOf(const StateInputs& in, DayGoalLatch& latch) {
  if (!in.slot_ready) {
    return kStateNotReady;
  }
  if (in.run_mode == kRunStopped) {
    return kStateWaitingForStart;
  }
  if (in.run_mode == kRunPaused) {
    return kStatePaused;
  }
  if (in.window_invalid) {
    return kStateOutsideWindow;
  }
  // A slot whose entry order is still out counts as holding at the window end: the engine
  // keeps following the order instead of shutting down and losing its fill.
  const bool ends_the_day = in.flat && !in.entry_pending;
  if (WindowBoundSet(in.window_start)) {
    if (ClockBeforeWindowStart(in.clock, in.window_start)) {
      return kStateOutsideWindow;
    }
    if (ClockAfterWindowEnd(in.clock, in.window_end)) {
      return ends_the_day ? kStateTradingTimeOver : kStateOutsideWindow;
    }
  }
  if (!in.flat) {
    return kStateTrading;
  }
  // This is reached only while flat, and covers a window whose start is unset but whose end is
  // set.
  if (WindowBoundSet(in.window_end) && ClockAfterWindowEnd(in.clock, in.window_end)) {
    return ends_the_day ? kStateTradingTimeOver : kStateOutsideWindow;
  }
  if (in.day != nullptr) {
    if (DayGoalReached(in.limits, *in.day, in.cost, in.closed_trade_count, true, latch)) {
      return kStateDayGoal;
    }
    if (DayLossReached(in.limits, *in.day, in.cost)) {
      return kStateDayLoss;
    }
  }
  if (in.reserve_wait) {
    return kStateReserveWait;
  }
  // Example: 1 orderable against an in_count of 2 gives state 11.
  if (in.orderable_quantity < in.in_count) {
    return kStateQuantityShort;
  }
  if (in.last_exit_reason == kExitReasonManualStop && in.manual_out_close_use) {
    return kStateManualStopEnded;
  }
  return kStateTrading;
}

}  // namespace trevik
