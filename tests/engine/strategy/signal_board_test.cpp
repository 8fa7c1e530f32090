// The signal board: points, totals and decision, the trend state with its keep time, minimum
// movement and same-second rule, the brick and X signals, the three entry signals and the
// warm-up over the history.

#include "engine/strategy/signal_board.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/chart/chart_state.h"

namespace trevik {
namespace {

constexpr std::int64_t kNow = 1'797'379'200;

// Settings with every vote switched on and the catalogue's point values.
StrategySettings VotingSettings() {
  StrategySettings s;
  s.sign_use_t = s.base_use_t = s.signal_use_t = s.trend_use_t = 1;
  s.sign_point_t = 10;
  s.base_point_t = 5;
  s.signal_point_t = 10;
  s.trend_point_t = 10;
  s.macd_use_t = 1;
  s.macd_up_point = 5;
  s.macd_down_point = -5;
  s.macd_upcross_point = 5;
  s.macd_downcross_point = -5;
  s.macd_0over_point = 3;
  s.macd_0under_point = -3;
  s.dmi_use_t = 1;
  s.dmi_upcross_point = 5;
  s.dmi_downcross_point = -5;
  s.up_trend_point = 35;
  s.down_trend_point = -35;
  s.trend_vib_min_use = 0;
  s.trend_keep_time = 0;
  return s;
}

TEST(SignalBoardPointsTest, AllVotesOfTheExampleGiveUp43AndDownMinus10) {
  const StrategySettings s = VotingSettings();
  Candle older{};
  older.sign_line = 100;
  older.base_line = 100;
  older.signal_line = 100;
  older.trend_line = 100;
  older.macd = 1.0;
  Candle candle = older;
  candle.sign_line = 101;    // lead rose: +10
  candle.base_line = 101;    // progress rose: +5
  candle.signal_line = 101;  // center rose: +10
  candle.trend_line = 99;    // trend fell: -10
  candle.macd = 2.0;         // slope +5, above 0: +3
  candle.macd_signal = 1.5;  // cross +5
  candle.plus_di = 30;
  candle.minus_di = 20;  // strength +5
  SignalBoard board{};
  ScorePoints(candle, &older, s, board);
  SumPoints(board);
  EXPECT_EQ(board.up_points, 43);
  EXPECT_EQ(board.down_points, -10);
  EXPECT_EQ(TrendDecision(board.up_points, board.down_points, 35, -35), 1);
}

TEST(SignalBoardPointsTest, EqualValuesAndZeroCandlesKeepThePreviousPoints) {
  const StrategySettings s = VotingSettings();
  SignalBoard board{};
  board.line_points[0] = -10;
  board.macd_points[1] = 5;
  board.strength_points = -5;
  Candle older{};
  older.sign_line = 0.0;  // not computed: counts as equal
  Candle candle{};
  candle.sign_line = 101;
  candle.macd = 1.25;
  candle.macd_signal = 1.25;  // MACD equals its signal: cross points stay
  candle.plus_di = candle.minus_di = 12;
  ScorePoints(candle, &older, s, board);
  EXPECT_EQ(board.line_points[0], -10);
  EXPECT_EQ(board.macd_points[1], 5);
  EXPECT_EQ(board.strength_points, -5);
  // Switched off, a group is 0 whatever it was.
  StrategySettings off = s;
  off.sign_use_t = 0;
  off.macd_use_t = 0;
  off.dmi_use_t = 0;
  ScorePoints(candle, &older, off, board);
  EXPECT_EQ(board.line_points[0], 0);
  EXPECT_EQ(board.macd_points[1], 0);
  EXPECT_EQ(board.strength_points, 0);
}

TEST(SignalBoardPointsTest, DecisionTable) {
  struct Case {
    std::int32_t up, down, expected;
  };
  const Case cases[] = {
      {43, -10, 1}, {40, -40, 0}, {36, 0, 1},    {35, 0, 0}, {0, -36, -1},
      {0, -35, 0},  {50, -45, 1}, {45, -50, -1}, {0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrendDecision(c.up, c.down, 35, -35), c.expected) << c.up << " " << c.down;
  }
}

// A trend candle whose points decide `direction` under VotingSettings (only the lead line
// votes, with a lowered threshold).
struct TrendCase {
  StrategySettings settings = VotingSettings();
  SignalBoard board{};
  TrendTracking tracking{};
  Candle candle{};

  TrendCase() {
    settings.up_trend_point = 5;
    settings.down_trend_point = -5;
    candle.high = 105;
    candle.low = 95;
    candle.close = 100;
  }
  void Decide(std::int32_t direction) { board.line_points[0] = direction * 10; }
};

TEST(TrendStateTest, KeepTimeRefusesAFlipUntilItHasPassed) {
  struct Case {
    std::int64_t seconds_after;
    std::int32_t expected;
  };
  // Keep time 10: 7 seconds after the change is refused, 10 too, 11 is taken; the same
  // second always changes.
  const Case cases[] = {{7, 1}, {10, 1}, {11, -1}, {0, -1}};
  for (const Case& c : cases) {
    TrendCase t;
    t.settings.trend_keep_time = 10;
    t.Decide(1);
    UpdateTrendState(t.candle, t.settings, 0.25, kNow, true, t.board, t.tracking);
    ASSERT_EQ(t.board.trend_state, 1);
    ASSERT_EQ(t.tracking.changed_at, kNow);
    EXPECT_DOUBLE_EQ(t.tracking.extreme_high, 105);
    t.Decide(-1);
    UpdateTrendState(t.candle, t.settings, 0.25, kNow + c.seconds_after, true, t.board, t.tracking);
    EXPECT_EQ(t.board.trend_state, c.expected) << c.seconds_after;
    EXPECT_EQ(t.tracking.changed_at, c.expected == -1 ? kNow + c.seconds_after : kNow);
  }
}

TEST(TrendStateTest, SameDecisionAndDecisionZeroChangeNothing) {
  TrendCase t;
  t.Decide(1);
  UpdateTrendState(t.candle, t.settings, 0.25, kNow, true, t.board, t.tracking);
  t.candle.high = 110;
  UpdateTrendState(t.candle, t.settings, 0.25, kNow + 100, true, t.board, t.tracking);
  EXPECT_EQ(t.tracking.changed_at, kNow);  // the time is not touched
  EXPECT_DOUBLE_EQ(t.tracking.extreme_high, 105);
  t.Decide(0);
  UpdateTrendState(t.candle, t.settings, 0.25, kNow + 200, true, t.board, t.tracking);
  EXPECT_EQ(t.board.trend_state, 1);
}

TEST(TrendStateTest, MinimumMovementHoldsTheStateWhileThePullBackIsSmall) {
  struct Case {
    double close;
    std::int32_t pull_back, expected;
  };
  // Extreme high 105, tick 0.25, minimum 20 ticks: 100.00 is 20 ticks (held), 99.75 is 21.
  const Case cases[] = {{100.00, 20, 1}, {99.75, 21, -1}, {104.00, 4, 1}};
  for (const Case& c : cases) {
    TrendCase t;
    t.settings.trend_vib_min_use = 1;
    t.settings.trend_vib_min = 20;
    t.Decide(1);
    UpdateTrendState(t.candle, t.settings, 0.25, kNow, true, t.board, t.tracking);
    t.Decide(-1);
    t.candle.close = c.close;
    UpdateTrendState(t.candle, t.settings, 0.25, kNow + 60, true, t.board, t.tracking);
    EXPECT_EQ(t.board.pull_back, c.pull_back) << c.close;
    EXPECT_EQ(t.board.trend_state, c.expected) << c.close;
  }
}

TEST(TrendStateTest, TheExtremeFollowsTheCloseInTheDirectionOfTheState) {
  TrendTracking tracking{105, 95, kNow};
  FollowTrendExtreme(1, 104, tracking);
  EXPECT_DOUBLE_EQ(tracking.extreme_high, 105);
  FollowTrendExtreme(1, 106.25, tracking);
  EXPECT_DOUBLE_EQ(tracking.extreme_high, 106.25);
  FollowTrendExtreme(-1, 96, tracking);
  EXPECT_DOUBLE_EQ(tracking.extreme_low, 95);
  FollowTrendExtreme(-1, 94.5, tracking);
  EXPECT_DOUBLE_EQ(tracking.extreme_low, 94.5);
  FollowTrendExtreme(0, 200, tracking);
  EXPECT_DOUBLE_EQ(tracking.extreme_high, 106.25);
  EXPECT_EQ(PullBack(1, tracking, 100.0, 0.25), 25);
  EXPECT_EQ(PullBack(-1, tracking, 100.0, 0.25), 22);
  EXPECT_EQ(PullBack(0, tracking, 100.0, 0.25), 0);
}

Candle Brick(std::int32_t direction, double close, double x, double y, double z) {
  Candle brick{};
  brick.direction = direction;
  brick.close = close;
  brick.sign_line = x;
  brick.base_line = y;
  brick.signal_line = z;
  return brick;
}

TEST(BrickSignalTest, TheXyzFilterAppliesOnlyAfterTheFirstExit) {
  StrategySettings s;
  s.x_use = 1;
  s.y_use = 1;
  s.z_use = 1;
  struct Case {
    Candle brick;
    bool had_exit;
    std::int32_t expected;
  };
  const Case cases[] = {
      {Brick(1, 100, 101, 99, 98), false, 1},  // close below X, before any exit: unfiltered
      {Brick(1, 100, 101, 99, 98), true, 0},   // close below X after an exit
      {Brick(1, 100, 99, 98, 97), true, 1},    // X below close, above Y and Z
      {Brick(1, 100, 99, 99.5, 97), true, 0},  // X below Y
      {Brick(-1, 100, 101, 102, 103), true, -1},
      {Brick(-1, 100, 101, 100.5, 103), true, 0},  // X above Y
      {Brick(0, 100, 99, 98, 97), true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BrickSignal(c.brick, s, c.had_exit), c.expected)
        << c.brick.direction << " " << c.brick.sign_line << " " << c.had_exit;
  }
  s.x_use = 0;
  EXPECT_EQ(BrickSignal(Brick(1, 100, 101, 99, 98), s, true), 1);
}

TEST(XSignalTest, SwingConditionsTable) {
  struct Case {
    std::int32_t direction;
    double x, y, z;
    int bigger_y, bigger_z, smaller_y, smaller_z;
    std::int32_t previous, expected;
  };
  const Case cases[] = {
      {1, 100, 101, 99, 0, 1, 0, 0, -1, 1},   // X below Y but above Z, only "bigger than Z" on
      {1, 100, 101, 99, 1, 1, 0, 0, -1, -1},  // "bigger than Y" on: no change
      {1, 100, 99, 101, 0, 1, 0, 0, -1, -1},  // below Z: no change
      {-1, 100, 99, 101, 0, 0, 0, 1, 1, -1},
      {-1, 100, 99, 101, 0, 0, 1, 1, 1, 1},  // X above Y with "smaller than Y" on
      {0, 100, 99, 98, 0, 0, 0, 0, 1, 1},    // flat X keeps the last value
  };
  for (const Case& c : cases) {
    StrategySettings s;
    s.swing_x_bigger_then_y = c.bigger_y;
    s.swing_x_bigger_then_z = c.bigger_z;
    s.swing_x_smaller_then_y = c.smaller_y;
    s.swing_x_smaller_then_z = c.smaller_z;
    Candle brick = Brick(0, 100, c.x, c.y, c.z);
    brick.line_direction[kSignLineIndex] = c.direction;
    EXPECT_EQ(XSignal(brick, s, c.previous), c.expected) << c.direction << " " << c.y;
  }
}

// A chart on the heap with the newest trend candles and brick set for the board.
struct BoardChart {
  std::unique_ptr<ChartState> chart = std::make_unique<ChartState>();
  StrategySettings settings = VotingSettings();
  SignalBoard board{};
  TrendTracking tracking{};

  BoardChart() {
    settings.up_trend_point = 5;
    settings.down_trend_point = -5;
    settings.in_bong_cmplt_t = 0;  // the forming candle votes
    chart->is_minute_chart = true;
    for (int k = 0; k < 3; ++k) {
      Candle& c = chart->trend.candles[k];
      c.sign_line = 100.0 - k;  // rising lead line
      c.base_line = 99.0 - k;
      c.signal_line = 98.0;
      c.trend_line = 97.0;
      c.close = 101.0;
      c.high = 102.0;
      c.low = 99.0;
      c.direction = 1;
      c.macd = 2.0 - k * 0.5;
      c.plus_di = 30;
      c.minus_di = 10;
    }
    settings.macd_use_t = 0;
    settings.dmi_use_t = 0;
    settings.base_use_t = settings.signal_use_t = settings.trend_use_t = 0;
    chart->base.candles[0] = Brick(1, 101, 100, 99, 98);
    chart->base.candles[0].line_direction[kSignLineIndex] = 1;
  }
  void Update(bool flat, bool new_brick = false, std::int64_t now = kNow) {
    const SignalContext context{0.25, 2, 101.0, false, flat, now, new_brick};
    UpdateBoard(*chart, settings, context, board, tracking);
  }
};

TEST(SignalBoardUpdateTest, EachStyleDrivesItsOwnSignal) {
  struct Case {
    std::int32_t trade_type;
    bool flat;
    std::int32_t scalp, swing, trend;
  };
  const Case cases[] = {
      {kStyleScalp, true, 1, 0, 0}, {kStyleScalp, false, 0, 0, 0},
      {kStyleSwing, true, 0, 1, 0}, {kStyleSwing, false, 0, 0, 0},
      {kStyleTrend, true, 0, 0, 1}, {kStyleTrend, false, 0, 0, 1},  // trend also while held
  };
  for (const Case& c : cases) {
    BoardChart b;
    b.settings.trade_type = c.trade_type;
    b.Update(c.flat);
    EXPECT_EQ(b.board.trend_state, 1);
    EXPECT_EQ(b.board.entry_signals[0], c.scalp) << c.trade_type << c.flat;
    EXPECT_EQ(b.board.entry_signals[1], c.swing) << c.trade_type << c.flat;
    EXPECT_EQ(b.board.entry_signals[2], c.trend) << c.trade_type << c.flat;
  }
}

TEST(SignalBoardUpdateTest, TrendFiltersEachBlockTheTrendSignal) {
  BoardChart base;
  base.settings.trade_type = kStyleTrend;
  base.settings.trend_shorbu_use = 1;
  base.settings.trend_safe_in_use = 1;
  base.settings.permit_term_in_t_use = 1;
  base.settings.permit_term_in_t = 10;
  base.settings.permit_term_intype_t = 0;  // distance from the lead line: (101 - 100) / 0.25 = 4
  base.settings.macd_in_use_t = 1;
  base.settings.dmi_in_use_t = 1;
  base.Update(true);
  EXPECT_EQ(base.board.distance, 4);
  EXPECT_EQ(base.board.entry_signals[2], 1);

  struct Case {
    const char* what;
    void (*spoil)(BoardChart&);
  };
  const Case cases[] = {
      {"falling candle", [](BoardChart& b) { b.chart->trend.candles[0].direction = -1; }},
      {"lead below progress", [](BoardChart& b) { b.chart->trend.candles[0].base_line = 100.5; }},
      {"too far", [](BoardChart& b) { b.settings.permit_term_in_t = 4; }},
      {"MACD falling", [](BoardChart& b) { b.chart->trend.candles[0].macd = 1.0; }},
      {"minus DI above", [](BoardChart& b) { b.chart->trend.candles[0].minus_di = 40; }},
      {"brick falling", [](BoardChart& b) { b.chart->base.candles[0].direction = -1; }},
  };
  for (const Case& c : cases) {
    BoardChart b;
    b.settings = base.settings;
    c.spoil(b);
    b.Update(true);
    EXPECT_EQ(b.board.entry_signals[2], 0) << c.what;
  }
}

TEST(SignalBoardUpdateTest, CompletedCandleSettingScoresCandleOne) {
  BoardChart b;
  b.chart->trend.candles[0].sign_line = 50.0;  // forming candle falls; candle 1 still rose
  b.settings.in_bong_cmplt_t = 1;
  b.Update(true);
  EXPECT_EQ(b.board.line_points[0], 10);
  b.settings.in_bong_cmplt_t = 0;
  b.Update(true);
  EXPECT_EQ(b.board.line_points[0], -10);
}

TEST(SignalBoardUpdateTest, ARefreshUnderWayLeavesPointsAndStateAlone) {
  BoardChart b;
  b.chart->refresh_pending = true;
  b.Update(true);
  EXPECT_EQ(b.board.line_points[0], 0);
  EXPECT_EQ(b.board.trend_state, 0);
  EXPECT_EQ(b.board.brick_signal, 1);  // the brick part still runs
}

TEST(SignalBoardUpdateTest, SignalPricesAreWrittenOnNewBricksOnly) {
  BoardChart b;
  b.settings.trade_type = kStyleScalp;
  b.Update(true, false);
  EXPECT_STREQ(b.board.last_buy_signal_price, "");
  b.Update(true, true);
  EXPECT_STREQ(b.board.last_buy_signal_price, "101.00");
  b.chart->base.candles[0].direction = -1;
  b.Update(true, true);
  EXPECT_STREQ(b.board.last_sell_signal_price, "101.00");
}

// The warm-up replays from candle 720 to candle 0.
struct WarmUpChart {
  std::unique_ptr<ChartState> chart = std::make_unique<ChartState>();
  StrategySettings settings = VotingSettings();
  SignalBoard board{};
  TrendTracking tracking{};

  WarmUpChart() {
    chart->is_minute_chart = true;
    settings.base_use_t = settings.signal_use_t = settings.trend_use_t = 0;
    settings.macd_use_t = settings.dmi_use_t = 0;
    settings.up_trend_point = 5;
    settings.down_trend_point = -5;
  }
  void Qualify(int i) {
    Candle& brick = chart->base.candles[i];
    brick.sign_line = brick.base_line = brick.signal_line = brick.trend_line = 100.0;
  }
};

TEST(WarmUpTest, TheOldestCandleHasNoOlderNeighbourAndCountsAsEqual) {
  WarmUpChart w;
  // Only candle 720 qualifies. Whatever lies behind the series (here the close array) must not
  // be read as a candle 721.
  w.Qualify(kOldestIndex);
  w.chart->trend.candles[kOldestIndex].sign_line = 100.0;
  for (double& close : w.chart->trend.closes) {
    close = 1e6;
  }
  for (double& value : w.chart->trend.highs) {
    value = 1e6;
  }
  WarmUpBoard(*w.chart, w.settings, 0.25, kNow, w.board, w.tracking);
  EXPECT_EQ(w.board.line_points[0], 0);
  EXPECT_EQ(w.board.trend_state, 0);
}

TEST(WarmUpTest, IgnoresTheKeepTimeAndFollowsTheExtremeWithHighsAndLows) {
  WarmUpChart w;
  w.settings.trend_keep_time = 600;
  // A live change 5 seconds ago to +1; the history turns down at candle 2 and up at candle 0.
  w.board.trend_state = 1;
  w.tracking = TrendTracking{120.0, 0.0, kNow - 5};
  const double lead[] = {103, 101, 100, 102};  // candles 0..3
  for (int i = 0; i <= 3; ++i) {
    w.Qualify(i);
    Candle& c = w.chart->trend.candles[i];
    c.sign_line = lead[i];
    c.high = 110.0 + i;
    c.low = 90.0 - i;
    c.close = 100.0;
  }
  WarmUpBoard(*w.chart, w.settings, 0.25, kNow, w.board, w.tracking);
  EXPECT_EQ(w.board.trend_state, 1);
  EXPECT_EQ(w.tracking.changed_at, kNow);
  // Down at candle 2 with its low 88 (candle 1's low 89 does not lower it), up again at
  // candle 1 with its high 111 (candle 0's high 110 does not raise it).
  EXPECT_DOUBLE_EQ(w.tracking.extreme_low, 88.0);
  EXPECT_DOUBLE_EQ(w.tracking.extreme_high, 111.0);
}

TEST(WarmUpTest, ATickChartNeedsTheFourthLineOfTheBrick) {
  WarmUpChart w;
  w.chart->is_minute_chart = false;
  w.settings.swing_x_bigger_then_y = w.settings.swing_x_bigger_then_z = 0;
  w.settings.swing_x_smaller_then_y = w.settings.swing_x_smaller_then_z = 0;
  w.Qualify(0);
  w.Qualify(1);
  w.chart->base.candles[0].trend_line = 0.0;
  w.chart->base.candles[0].line_direction[kSignLineIndex] = -1;
  w.chart->base.candles[1].line_direction[kSignLineIndex] = 1;
  WarmUpBoard(*w.chart, w.settings, 0.25, kNow, w.board, w.tracking);
  EXPECT_EQ(w.board.x_signal, 1);  // brick 0 was skipped
  w.chart->is_minute_chart = true;
  WarmUpBoard(*w.chart, w.settings, 0.25, kNow, w.board, w.tracking);
  EXPECT_EQ(w.board.x_signal, -1);
}

}  // namespace
}  // namespace trevik
