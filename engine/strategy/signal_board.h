#pragma once

#include <cstdint>

#include "engine/chart/chart_state.h"
#include "persistence/strategy_settings.h"

namespace trevik {

// Trading styles (`trade_type`) and the index of their entry signal.
inline constexpr std::int32_t kStyleScalp = 0;
inline constexpr std::int32_t kStyleSwing = 1;
inline constexpr std::int32_t kStyleTrend = 2;

// Points of the trend-chart lines, in the order lead, progress, center, trend.
inline constexpr int kLinePointCount = 4;
// Points of the D mark: slope, cross, zero.
inline constexpr int kMacdPointCount = 3;

// The entry decision's own conditions the board keeps (trading time, re-entry wait, add-on
// permission) and the exit conditions it keeps (see WriteExitMarks for their order).
inline constexpr int kEntryCheckCount = 3;
inline constexpr int kExitMarkCount = 16;

// What the signal step found on the last evaluation; shown by the main window and the
// indicator panel, read by the entries and exits.
struct SignalBoard {
  std::int32_t x_direction;  // line directions of the X, Y and Z lines of brick 0
  std::int32_t y_direction;
  std::int32_t z_direction;
  std::int32_t brick_signal;  // direction of brick 0 after the X/Y/Z filter
  std::int32_t x_signal;      // X direction with the swing conditions; keeps its last value
  std::int32_t line_points[kLinePointCount];
  std::int32_t macd_points[kMacdPointCount];
  std::int32_t strength_points;
  std::int32_t up_points;         // sum of the positive points
  std::int32_t down_points;       // sum of the negative points
  std::int32_t trend_state;       // -1, +1; 0 until first set
  std::int32_t pull_back;         // ticks of the trend close from the trend extreme
  std::int32_t distance;          // ticks of the trend close from the chosen line
  std::int32_t entry_signals[3];  // scalp, swing, trend
  // Results of the last entry decision: not near the window end, the re-entry wait passed,
  // an add-on allowed (1 held, 0 not).
  std::int32_t entry_checks[kEntryCheckCount];
  std::int32_t exit_results[kExitMarkCount];  // of the last exit evaluation
  // How many times the entry and the exit conditions were evaluated: a display adds one row
  // of marks per evaluation, never for a step that evaluated nothing.
  std::int64_t entry_evaluations;
  std::int64_t exit_evaluations;
  char last_buy_signal_price[24];
  char last_sell_signal_price[24];
  char last_exit_signal_price[24];  // the price when the last exit started
};

// Trend state of a slot as the signal step keeps it between ticks.
struct TrendTracking {
  double extreme_high;      // highest price since the state last turned up
  double extreme_low;       // lowest price since the state last turned down
  std::int64_t changed_at;  // seconds since 1970 of the last change, 0 = never
};

// The slot facts the signal step reads besides the charts.
struct SignalContext {
  double tick_size;
  std::int32_t price_decimals;
  double price;      // current price
  bool had_exit;     // a set was exited since start (the X/Y/Z filter applies)
  bool flat;         // nothing held
  std::int64_t now;  // seconds since 1970
  bool new_brick;    // a brick formed on this tick
};

// Brick signal of a brick: its direction when it passes the X/Y/Z filter, else 0. The filter
// applies only once the slot has had an exit since start and `x_use` is set.
std::int32_t BrickSignal(const Candle& brick, const StrategySettings& settings, bool had_exit);

// X signal of a brick: +1 or -1 when the X direction and the swing conditions agree, else
// `previous`.
std::int32_t XSignal(const Candle& brick, const StrategySettings& settings, std::int32_t previous);

// Points of trend candle `candle` against its older neighbour `older` (null when there is none:
// every comparison counts as equal). Points whose comparison is equal keep their value;
// disabled groups are 0.
void ScorePoints(const Candle& candle, const Candle* older, const StrategySettings& settings,
                 SignalBoard& board);

// Up and down totals of the board's points.
void SumPoints(SignalBoard& board);

// +1, -1 or 0 from the totals and the two thresholds.
std::int32_t TrendDecision(std::int32_t up_total, std::int32_t down_total,
                           std::int32_t up_threshold, std::int32_t down_threshold);

// Ticks of `close` from the trend extreme of the current state, truncated; 0 when the state or
// its extreme is not set.
std::int32_t PullBack(std::int32_t state, const TrendTracking& tracking, double close,
                      double tick_size);

// Totals, decision, pull-back and the state change on a trend candle. `keep_time_applies` is
// false for the warm-up, which replays the history at one instant.
void UpdateTrendState(const Candle& candle, const StrategySettings& settings, double tick_size,
                      std::int64_t now, bool keep_time_applies, SignalBoard& board,
                      TrendTracking& tracking);

// A live tick: the extreme follows the close of the forming trend candle.
void FollowTrendExtreme(std::int32_t state, double close, TrendTracking& tracking);

// Ticks of the trend close from the line chosen by `permit_term_intype_t`, truncated; the
// board keeps its value when the close is 0.
void UpdateDistance(const Candle& candle, const StrategySettings& settings, double tick_size,
                    SignalBoard& board);

// The whole update of one tick: directions, brick and X signals, points and trend state
// (unless a refresh is pending), the three entry signals and, on a new brick, the signal
// prices.
void UpdateBoard(const ChartState& chart, const StrategySettings& settings,
                 const SignalContext& context, SignalBoard& board, TrendTracking& tracking);

// A signal price as the board shows it: the price with the item's decimals.
void WriteSignalPrice(double price, std::int32_t decimals, char (&target)[24]);

// Replays the history oldest to newest: the starting values of the board and the trend state.
void WarmUpBoard(const ChartState& chart, const StrategySettings& settings, double tick_size,
                 std::int64_t now, SignalBoard& board, TrendTracking& tracking);

}  // namespace trevik
