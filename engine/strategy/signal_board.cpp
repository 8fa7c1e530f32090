/*
 * Builds the signal board from the brick chart and the trend chart. On each tick UpdateBoard reads
 * brick 0 for its line directions, brick signal and X signal. Unless a refresh is pending, it then
 * scores one trend candle against its older neighbour, sums the points and may change the trend
 * state, measuring pull-back and distance. From these it sets the entry signal of the configured
 * trade type. WarmUpBoard replays the history oldest to newest through the same scoring, with the
 * keep time off. TrendTracking carries the extremes and the change time between calls; the caller
 * keeps it.
 */
#include "engine/strategy/signal_board.h"

#include <cstdio>

namespace trevik {
namespace {

// +1 rose, -1 fell, 0 equal; a value of 0 (not computed) counts as equal.
int Movement(double newer, double older) {
  if (newer == 0.0 || older == 0.0) {
    return 0;
  }
  if (newer > older) {
    return 1;
  }
  return newer < older ? -1 : 0;
}

// Points of a line: +points when it rose, -points when it fell, unchanged when equal.
void ScoreLine(bool enabled, std::int32_t points, int movement, std::int32_t& target) {
  // A disabled line is forced to 0, but an equal movement keeps the earlier points. With 3 points,
  // a rise gives 3, a flat step keeps 3 and a fall gives -3.
  if (!enabled) {
    target = 0;
  } else if (movement > 0) {
    target = points;
  } else if (movement < 0) {
    target = -points;
  }
}

// Signed points for above / below, unchanged when equal.
void ScoreComparison(double value, double against, std::int32_t above, std::int32_t below,
                     std::int32_t& target) {
  // There is no reset here: equal values leave the target unchanged.
  if (value > against) {
    target = above;
  } else if (value < against) {
    target = below;
  }
}

// Choices 0 to 2 pick their line; any other value, including a negative one, picks the trend line.
double LineOf(const Candle& candle, std::int32_t choice) {
  switch (choice) {
    case 0:
      return candle.sign_line;
    case 1:
      return candle.base_line;
    case 2:
      return candle.signal_line;
    default:
      return candle.trend_line;
  }
}

// Whole ticks of a price difference, truncated toward 0.
std::int32_t Ticks(double difference, double tick_size) {
  // Example: 0.12 / 0.05 = 2.4 gives 2, and -0.12 gives -2. Callers check that tick_size is
  // positive before calling.
  return static_cast<std::int32_t>(difference / tick_size);
}

std::int32_t TrendSignal(const ChartState& chart, const StrategySettings& s,
                         const SignalBoard& board, int k) {
  const Candle& t = chart.trend.candles[k];
  // With no older candle the MACD is compared with itself, so an enabled MACD condition cannot
  // pass.
  const Candle* older = k + 1 < kSeriesLength ? &chart.trend.candles[k + 1] : nullptr;
  const double older_macd = older != nullptr ? older->macd : t.macd;
  const std::int32_t brick = chart.base.candles[0].direction;
  // An up state gives +1 only when every enabled condition holds and brick 0 rises. The down
  // branch mirrors it and compares -distance with the same permit, so both sides use a positive
  // bound.
  if (board.trend_state > 0) {
    const bool pass = (s.trend_shorbu_use == 0 || t.direction > 0) &&
                      (s.trend_safe_in_use == 0 || t.sign_line > t.base_line) &&
                      (s.permit_term_in_t_use == 0 || board.distance < s.permit_term_in_t) &&
                      (s.macd_in_use_t == 0 || t.macd > older_macd) &&
                      (s.dmi_in_use_t == 0 || t.plus_di > t.minus_di) && brick > 0;
    return pass ? 1 : 0;
  }
  if (board.trend_state < 0) {
    const bool pass = (s.trend_shorbu_use == 0 || t.direction < 0) &&
                      (s.trend_safe_in_use == 0 || t.sign_line < t.base_line) &&
                      (s.permit_term_in_t_use == 0 || -board.distance < s.permit_term_in_t) &&
                      (s.macd_in_use_t == 0 || t.macd < older_macd) &&
                      (s.dmi_in_use_t == 0 || t.plus_di < t.minus_di) && brick < 0;
    return pass ? -1 : 0;
  }
  return 0;
}

}  // namespace

std::int32_t BrickSignal(const Candle& brick, const StrategySettings& s, bool had_exit) {
  const std::int32_t b = brick.direction;
  if (b == 0) {
    return 0;
  }
  // Without an exit since start, or with `x_use` off, the brick's own direction is the signal.
  if (!had_exit || s.x_use == 0) {
    return b;
  }
  const double x = brick.sign_line;
  const double y = brick.base_line;
  const double z = brick.signal_line;
  bool pass = false;
  // An up brick needs X below its close and, where enabled, X above Y and Z; a down brick needs
  // the mirror of this.
  if (b > 0) {
    pass = x < brick.close && (s.y_use == 0 || x > y) && (s.z_use == 0 || x > z);
  } else {
    pass = x > brick.close && (s.y_use == 0 || x < y) && (s.z_use == 0 || x < z);
  }
  return pass ? b : 0;
}

std::int32_t XSignal(const Candle& brick, const StrategySettings& s, std::int32_t previous) {
  const std::int32_t d = brick.line_direction[kSignLineIndex];
  const double x = brick.sign_line;
  const double y = brick.base_line;
  const double z = brick.signal_line;
  // A swing flag set to 0 drops that comparison. When neither side qualifies the previous value is
  // returned, so the X signal latches.
  if (d > 0 && (x > y || s.swing_x_bigger_then_y == 0) && (x > z || s.swing_x_bigger_then_z == 0)) {
    return 1;
  }
  if (d < 0 && (x < y || s.swing_x_smaller_then_y == 0) &&
      (x < z || s.swing_x_smaller_then_z == 0)) {
    return -1;
  }
  return previous;
}

void ScorePoints(const Candle& candle, const Candle* older, const StrategySettings& s,
                 SignalBoard& board) {
  // A null neighbour makes the candle its own neighbour, so every Movement is 0 and the line and
  // slope points keep their values.
  const Candle& o = older != nullptr ? *older : candle;
  ScoreLine(s.sign_use_t != 0, s.sign_point_t, Movement(candle.sign_line, o.sign_line),
            board.line_points[0]);
  ScoreLine(s.base_use_t != 0, s.base_point_t, Movement(candle.base_line, o.base_line),
            board.line_points[1]);
  ScoreLine(s.signal_use_t != 0, s.signal_point_t, Movement(candle.signal_line, o.signal_line),
            board.line_points[2]);
  ScoreLine(s.trend_use_t != 0, s.trend_point_t, Movement(candle.trend_line, o.trend_line),
            board.line_points[3]);
  // The slope point changes only on a rise or fall. The cross and zero points keep their value
  // when the compared values are equal.
  if (s.macd_use_t != 0) {
    const int slope = Movement(candle.macd, o.macd);
    if (slope > 0) {
      board.macd_points[0] = s.macd_up_point;
    } else if (slope < 0) {
      board.macd_points[0] = s.macd_down_point;
    }
    ScoreComparison(candle.macd, candle.macd_signal, s.macd_upcross_point, s.macd_downcross_point,
                    board.macd_points[1]);
    ScoreComparison(candle.macd, 0.0, s.macd_0over_point, s.macd_0under_point,
                    board.macd_points[2]);
  } else {
    board.macd_points[0] = board.macd_points[1] = board.macd_points[2] = 0;
  }
  if (s.dmi_use_t != 0) {
    ScoreComparison(candle.plus_di, candle.minus_di, s.dmi_upcross_point, s.dmi_downcross_point,
                    board.strength_points);
  } else {
    board.strength_points = 0;
  }
}

void SumPoints(SignalBoard& board) {
  std::int32_t up = 0;
  std::int32_t down = 0;
  // A zero point goes to the down side and adds nothing, so up_points is never negative and
  // down_points never positive.
  const auto add = [&](std::int32_t points) {
    if (points > 0) {
      up += points;
    } else {
      down += points;
    }
  };
  for (const std::int32_t points : board.line_points) {
    add(points);
  }
  for (const std::int32_t points : board.macd_points) {
    add(points);
  }
  add(board.strength_points);
  board.up_points = up;
  board.down_points = down;
}

std::int32_t TrendDecision(std::int32_t up_total, std::int32_t down_total,
                           std::int32_t up_threshold, std::int32_t down_threshold) {
  // The work is done in 64 bits so the subtraction cannot overflow. Example: up 7 against
  // threshold 5 gives 2; down -4 against threshold -3 gives 1. Up is larger, so the result is +1.
  // Equal positive margins give 0.
  const std::int64_t up = static_cast<std::int64_t>(up_total) - up_threshold;
  const std::int64_t down = -(static_cast<std::int64_t>(down_total) - down_threshold);
  if (up > 0 && (down <= 0 || up > down)) {
    return 1;
  }
  if (down > 0 && (up <= 0 || down > up)) {
    return -1;
  }
  return 0;
}

std::int32_t PullBack(std::int32_t state, const TrendTracking& tracking, double close,
                      double tick_size) {
  // This guard also stops a division by zero in Ticks.
  if (tick_size <= 0.0) {
    return 0;
  }
  // In an up state the pull-back is how far the close sits below the highest price, in ticks; a
  // zero extreme counts as unset.
  if (state > 0 && tracking.extreme_high > 0.0) {
    return Ticks(tracking.extreme_high - close, tick_size);
  }
  if (state < 0 && tracking.extreme_low > 0.0) {
    return Ticks(close - tracking.extreme_low, tick_size);
  }
  return 0;
}

void UpdateTrendState(const Candle& candle, const StrategySettings& s, double tick_size,
                      std::int64_t now, bool keep_time_applies, SignalBoard& board,
                      TrendTracking& tracking) {
  SumPoints(board);
  const std::int32_t decision =
      TrendDecision(board.up_points, board.down_points, s.up_trend_point, s.down_trend_point);
  // The pull-back is measured against the state held before this decision.
  board.pull_back = PullBack(board.trend_state, tracking, candle.close, tick_size);
  if (decision == 0) {
    return;
  }
  // While a state is held and the vibration option is on, the state cannot change until the
  // pull-back exceeds `trend_vib_min` ticks.
  if (board.trend_state != 0 && s.trend_vib_min_use != 0 && board.pull_back <= s.trend_vib_min) {
    return;
  }
  // When changed_at is 0 the first decision is taken at once. A repeated decision returns before
  // the extremes are reset.
  if (tracking.changed_at != 0) {
    if (decision == board.trend_state) {
      return;
    }
    const std::int64_t since = now - tracking.changed_at;
    // A reversal within `trend_keep_time` seconds of the last change is refused. A gap of 0
    // seconds is not refused, so changes within the same second still happen.
    if (keep_time_applies && since != 0 && since <= s.trend_keep_time) {
      return;
    }
  }
  // Only the extreme on the new side is reset, to the candle's high or low; the other extreme
  // keeps its old value.
  tracking.changed_at = now;
  if (decision > 0) {
    tracking.extreme_high = candle.high;
  } else {
    tracking.extreme_low = candle.low;
  }
  board.trend_state = decision;
}

void FollowTrendExtreme(std::int32_t state, double close, TrendTracking& tracking) {
  if (close <= 0.0) {
    return;
  }
  if (state > 0 && close > tracking.extreme_high) {
    tracking.extreme_high = close;
  } else if (state < 0 && (tracking.extreme_low <= 0.0 || close < tracking.extreme_low)) {
    tracking.extreme_low = close;
  }
}

void UpdateDistance(const Candle& candle, const StrategySettings& s, double tick_size,
                    SignalBoard& board) {
  // On a zero close or a tick size of 0 or less, the board keeps its last distance.
  if (candle.close == 0.0 || tick_size <= 0.0) {
    return;
  }
  board.distance = Ticks(candle.close - LineOf(candle, s.permit_term_intype_t), tick_size);
}

void UpdateBoard(const ChartState& chart, const StrategySettings& s, const SignalContext& context,
                 SignalBoard& board, TrendTracking& tracking) {
  const Candle& brick = chart.base.candles[0];
  board.x_direction = brick.line_direction[kSignLineIndex];
  board.y_direction = brick.line_direction[kBaseLineIndex];
  board.z_direction = brick.line_direction[kSignalLineIndex];
  board.brick_signal = BrickSignal(brick, s, context.had_exit);
  board.x_signal = XSignal(brick, s, board.x_signal);
  // When `in_bong_cmplt_t` is set, the points use the completed candle 1 against candle 2;
  // otherwise they use the forming candle 0. The state change and the distance always use candle
  // 0.
  const int k = s.in_bong_cmplt_t > 0 ? 1 : 0;
  // While a refresh is pending, the points, the trend state and the distance keep their last
  // values.
  if (!chart.refresh_pending) {
    ScorePoints(chart.trend.candles[k], &chart.trend.candles[k + 1], s, board);
    UpdateTrendState(chart.trend.candles[0], s, context.tick_size, context.now, true, board,
                     tracking);
    UpdateDistance(chart.trend.candles[0], s, context.tick_size, board);
  }
  const bool flat = context.flat;
  // Only the configured style gets a non-zero signal. Scalp and swing also require no position;
  // trend does not.
  board.entry_signals[kStyleScalp] = s.trade_type == kStyleScalp && flat ? board.brick_signal : 0;
  std::int32_t swing = 0;
  if (s.trade_type == kStyleSwing && flat) {
    if (board.x_signal > 0 && brick.direction > 0) {
      swing = 1;
    } else if (board.x_signal < 0 && brick.direction < 0) {
      swing = -1;
    }
  }
  board.entry_signals[kStyleSwing] = swing;
  board.entry_signals[kStyleTrend] =
      s.trade_type == kStyleTrend ? TrendSignal(chart, s, board, k) : 0;
  if (context.new_brick) {
    // The buy price wins when any signal is positive. The sell price is written only when none is
    // positive and one is negative.
    const std::int32_t* e = board.entry_signals;
    if (e[0] > 0 || e[1] > 0 || e[2] > 0) {
      WriteSignalPrice(context.price, context.price_decimals, board.last_buy_signal_price);
    } else if (e[0] < 0 || e[1] < 0 || e[2] < 0) {
      WriteSignalPrice(context.price, context.price_decimals, board.last_sell_signal_price);
    }
  }
}

void WriteSignalPrice(double price, std::int32_t decimals, char (&target)[24]) {
  // Places are clamped to 0 through 10; 1234.5 with 2 decimals is written "1234.50".
  const int places = decimals < 0 ? 0 : (decimals > 10 ? 10 : decimals);
  std::snprintf(target, sizeof(target), "%.*f", places, price);
}

void WarmUpBoard(const ChartState& chart, const StrategySettings& s, double tick_size,
                 std::int64_t now, SignalBoard& board, TrendTracking& tracking) {
  const bool tick_chart = !chart.is_minute_chart;
  // Bricks whose lines are still 0 (not computed) are skipped, and their trend candle with them.
  // The trend line is required only on tick charts.
  for (int i = kOldestIndex; i >= 0; --i) {
    const Candle& brick = chart.base.candles[i];
    if (brick.sign_line == 0.0 || brick.signal_line == 0.0 || brick.base_line == 0.0 ||
        (tick_chart && brick.trend_line == 0.0)) {
      continue;
    }
    const Candle& candle = chart.trend.candles[i];
    // Before scoring, the extreme of the current state follows each replayed candle's high or low.
    if (board.trend_state > 0) {
      FollowTrendExtreme(1, candle.high, tracking);
    } else if (board.trend_state < 0) {
      FollowTrendExtreme(-1, candle.low, tracking);
    }
    board.x_signal = XSignal(brick, s, board.x_signal);
    // The oldest candle has no older neighbour: its points count as equal.
    const Candle* older = i < kOldestIndex ? &chart.trend.candles[i + 1] : nullptr;
    ScorePoints(candle, older, s, board);
    // Every replayed candle uses the same `now`, so the keep time is switched off.
    UpdateTrendState(candle, s, tick_size, now, false, board, tracking);
  }
}

}  // namespace trevik
