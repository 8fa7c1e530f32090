#pragma once

#include <cstdint>
#include <string_view>

#include "engine/day_limits.h"

namespace trevik {

// Trading states of a slot.
inline constexpr std::int32_t kStateTrading = 0;
inline constexpr std::int32_t kStateNotReady = 1;
inline constexpr std::int32_t kStateStopped = 2;
inline constexpr std::int32_t kStatePaused = 3;
inline constexpr std::int32_t kStateWaitingForStart = 4;
inline constexpr std::int32_t kStateTradingTimeOver = 5;
inline constexpr std::int32_t kStateOutsideWindow = 6;
inline constexpr std::int32_t kStateDayGoal = 7;
inline constexpr std::int32_t kStateDayLoss = 8;
inline constexpr std::int32_t kStateQuantityShort = 11;
inline constexpr std::int32_t kStateManualStopEnded = 14;
inline constexpr std::int32_t kStateReserveWait = 15;

// Run modes of the engine.
inline constexpr std::int32_t kRunRunning = 0;
inline constexpr std::int32_t kRunStopped = 1;
inline constexpr std::int32_t kRunPaused = 2;

// Exit reasons the day limits and states read.
inline constexpr std::int32_t kExitReasonProfitReserve = 13;
inline constexpr std::int32_t kExitReasonDayLoss = 15;
inline constexpr std::int32_t kExitReasonManualStop = 16;

// The run-log line written when a state is entered; null for states without one.
const char* StateLogMessage(std::int32_t state);

// Everything the state function reads.
struct StateInputs {
  bool slot_ready;
  std::int32_t run_mode;
  std::string_view clock;         // YYYYMMDDHHMMSS
  std::string_view window_start;  // YYYYMMDDHHMM or empty
  std::string_view window_end;
  bool window_invalid;  // the window could not be computed: no trading at all
  bool flat;
  bool entry_pending;  // an entry order is out: the slot counts as holding at the window end
  bool reserve_wait;
  std::int32_t orderable_quantity;
  std::int32_t in_count;
  std::int32_t last_exit_reason;
  bool manual_out_close_use;
  // Day limits, read only while flat.
  DayLimitSettings limits;
  const DayFigures* day;
  CostBasis cost;
  std::int32_t closed_trade_count;
};

// The trading state of a slot: the first rule that applies. A window that could not be
// computed keeps the slot in state 6. After the window end a flat slot is in state 5 (trading
// time over); a slot that holds a position or waits for an entry order is in state 6, so its
// exits and orders are still followed. The day limits are read only while flat; the day-goal
// latch may change.
std::int32_t TradingStateOf(const StateInputs& in, DayGoalLatch& latch);

}  // namespace trevik
