#pragma once

// The ordered exit conditions of a held position. The first that holds decides: a full
// liquidation or the exit of one stage (the newest set that is not the pending entry).

#include <cstdint>

#include "engine/chart/candle_series.h"
#include "engine/strategy/signal_board.h"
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

// Every exit condition tested on its own, before the order of the rules picks one: each with
// its switches and thresholds, without the gates that only decide which rule may act (manual
// stop held at a loss, not trading, pause, the profit or loss margin of the cross and brick
// exits). The brick exits hold only on a tick that formed a brick.
struct ExitTests {
  bool manual_stop;          // 16
  bool loss_cut;             // 17
  bool trend_stop;           // 6
  bool day_loss;             // 15
  bool window_end;           // 1
  bool day_goal;             // 14
  bool profit_reserve;       // 13
  bool profit_give_back;     // 11
  bool profit_ensure;        // 12
  bool average_trailing;     // 7
  bool individual_trailing;  // 8
  bool trend_take_profit;    // 21 (only in profit by profit_min)
  bool lead_cross;           // 18, switched on
  bool macd_cross;           // 19, switched on
  bool scalp_close;          // 4
  bool swing_close;          // 5
  bool pattern_close;        // 10
  bool pattern_profit;       // 9
};

// False when there is nothing to evaluate: no quantity held or no tick value yet.
bool ExitRulesApply(const ExitInputs& in);

ExitTests TestExitConditions(const ExitInputs& in, const StrategySettings& settings);

// The first rule, in order, whose test holds and whose gates let it act.
ExitDecision DecideExit(const ExitInputs& in, const StrategySettings& settings,
                        const ExitTests& tests);

// Tests and decision together; -1 when the rules do not apply.
ExitDecision EvaluateExitRules(const ExitInputs& in, const StrategySettings& settings);

// The results (1 held, 0 not) in the column order of the indicator panel: day loss, day goal,
// manual stop, maximum profit give-back, average trailing, individual trailing, pattern
// take-profit, pattern close, scalp close, swing close, trend stop, trend take-profit, lead-line
// cross, D-mark cross, minimum profit ensure, loss cut.
void WriteExitMarks(const ExitTests& tests, std::int32_t (&marks)[kExitMarkCount]);

// Consecutive bricks from the newest backwards that run in `direction` (+1 rising, -1 falling),
// looking at no more than `limit` bricks.
std::int32_t ConsecutiveBricks(const CandleSeries& bricks, std::int32_t direction,
                               std::int32_t limit);

}  // namespace trevik
