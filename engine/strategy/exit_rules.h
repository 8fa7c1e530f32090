#pragma once

// The ordered exit conditions of a held position. The first that holds decides: a full
// liquidation or the exit of one stage (the newest set that is not the pending entry).

#include <cstdint>

#include "engine/chart/candle_series.h"
#include "persistence/strategy_settings.h"

namespace trevik {

// Exit reasons.
inline constexpr std::int32_t kExitWindowEnd = 1;
inline constexpr std::int32_t kExitOperatorAll = 2;
inline constexpr std::int32_t kExitOperatorOne = 3;
inline constexpr std::int32_t kExitScalp = 4;
inline constexpr std::int32_t kExitSwing = 5;
inline constexpr std::int32_t kExitTrendStop = 6;
inline constexpr std::int32_t kExitAverageTrailing = 7;
inline constexpr std::int32_t kExitIndividualTrailing = 8;
inline constexpr std::int32_t kExitPatternProfit = 9;
inline constexpr std::int32_t kExitPatternClose = 10;
inline constexpr std::int32_t kExitProfitGiveBack = 11;
inline constexpr std::int32_t kExitProfitEnsure = 12;
inline constexpr std::int32_t kExitProfitReserve = 13;
inline constexpr std::int32_t kExitDayGoal = 14;
inline constexpr std::int32_t kExitDayLoss = 15;
inline constexpr std::int32_t kExitManualStop = 16;
inline constexpr std::int32_t kExitLossCut = 17;
inline constexpr std::int32_t kExitLeadCross = 18;
inline constexpr std::int32_t kExitMacdCross = 19;
inline constexpr std::int32_t kExitLeadAndMacdCross = 20;
inline constexpr std::int32_t kExitTrendTakeProfit = 21;

// The run-log line of an exit reason; null for the operator's reasons.
const char* ExitReasonLogLine(std::int32_t reason);

// The newest set that is not the pending entry, as the one-stage exits see it.
struct StageView {
  std::int32_t set_number;  // 0 when there is none
  double profit;            // in_profit
  double peak;              // in_profitmaxprice
  double floor;             // individual trailing floor
};

// Everything the exit evaluation reads.
struct ExitInputs {
  std::int32_t side;  // the position side: 1 sell, 2 buy
  double price;
  std::int32_t position_quantity;
  double tick_value;
  double open_profit;  // dollars
  double total_profit;
  double total_profit_peak;
  std::int32_t entered_quantity;
  double average_floor;
  StageView stage;
  std::int32_t run_mode;
  std::int32_t trading_state;
  bool state_announced;
  bool day_loss;           // the day-loss test
  bool day_goal;           // the day-goal test
  bool profit_reserve;     // the profit-reserve test
  bool window_end_passed;  // the window end is set and the clock is after it
  bool new_brick;
  std::int32_t newest_brick_direction;  // +1 rising, -1 falling
  std::int32_t up_points;               // totals of the signal board
  std::int32_t down_points;
  std::int32_t x_signal;
  const Candle* trend_candle;     // trend candle 0 (lines and D mark); null: no cross exits
  std::int32_t bricks_in_favour;  // since the first fill
  std::int32_t bricks_against;
};

struct ExitDecision {
  std::int32_t result;  // -1 none, 0 all sets, n > 0 the stage of set n
  std::int32_t reason;  // 0 with no exit
};

ExitDecision EvaluateExitRules(const ExitInputs& in, const StrategySettings& settings);

// Consecutive bricks from the newest backwards that run in `direction` (+1 rising, -1 falling),
// looking at no more than `limit` bricks.
std::int32_t ConsecutiveBricks(const CandleSeries& bricks, std::int32_t direction,
                               std::int32_t limit);

}  // namespace trevik
