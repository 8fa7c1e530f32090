// When a tick recomputes the trend indicators, and what a tick-chart roll leaves on the
// completed candle.

#include <gtest/gtest.h>

#include "engine/chart/history_loader.h"
#include "engine/chart/indicators.h"
#include "engine/chart/line_direction.h"
#include "engine/chart/trend_chart.h"
#include "series_test_support.h"

namespace trevik {
namespace {

using testing_support::DifferenceFromRecomputation;
using testing_support::FirstDifference;

// A ready tick chart of `candle_ticks` ticks per candle loaded with 721 history candles.
class LoadedTickChart {
 public:
  // Uses default settings with stepped or full indicator computation and `candle_ticks` ticks per
  // candle. It generates a trade every 15 seconds for 800 minutes, writes the history rows for
  // minutes 0 to 800 into the state, and then hands that page to the tick-history handler, after
  // which the chart is ready.
  LoadedTickChart(std::int32_t candle_ticks, bool incremental) {
    state_ = testing_support::NewChartState();
    settings_ = testing_support::DefaultChartSettings();
    settings_.incremental_indicators = incremental;
    InitialiseChart(*state_, ChartInitValues{0, candle_ticks, 20, 100});
    testing_support::MinuteMarket market(11);
    for (int second = 0; second < 800 * 60; second += 15) {
      market.Trade(second, market.NextPrice());
    }
    for (const testing_support::HistoryRow& row : market.Rows(0, 800)) {
      testing_support::WriteRow(*state_, row);
    }
    HandleTickHistoryPage(*state_, settings_);
  }

  // The price goes onto the forming candle before the trend tick runs, so the tick sees the new
  // close. The date and time are fixed because only the price matters here.
  TrendTickResult Tick(double price) {
    ApplyPriceToFormingCandle(state_->trend, price, "20261216", "140000");
    return ApplyTrendTick(*state_, settings_);
  }

  ChartState& state() { return *state_; }
  const ChartSettings& settings() const { return settings_; }

 private:
  std::unique_ptr<ChartState> state_;
  ChartSettings settings_{};
};

// Which lead value of the newest candle is set to 0 before the second tick, if any.
enum class Zeroed { kNothing, kLeadLine, kLeadReference };

struct RecomputeCase {
  const char* name;
  bool close_changes;
  Zeroed zeroed;
  bool updated;
};

// A tick recomputes when the close changed, or when either the sign line or its reference value is
// 0 even with an unchanged close. An unchanged close with both values set must leave the candle
// exactly as it was. Each case runs with stepped and with full computation.
TEST(TrendTickRecomputeTest, ATickRecomputesWhenTheCloseChangedOrTheLeadLineIsNotComputed) {
  const RecomputeCase cases[] = {
      {"changed close", true, Zeroed::kNothing, true},
      {"changed close, lead line 0", true, Zeroed::kLeadLine, true},
      {"changed close, lead reference 0", true, Zeroed::kLeadReference, true},
      {"same close", false, Zeroed::kNothing, false},
      {"same close, lead line 0", false, Zeroed::kLeadLine, true},
      {"same close, lead reference 0", false, Zeroed::kLeadReference, true},
  };
  for (const bool incremental : {true, false}) {
    for (const RecomputeCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (incremental ? ", stepped" : ", full"));
      // 100000 ticks per candle keep both ticks on the same forming candle.
      LoadedTickChart chart(100000, incremental);  // no roll during the test
      ChartState& state = chart.state();
      // Moving the close by 0.25 forces the first tick to update, so both lead values are nonzero
      // before one is cleared.
      const double price = state.trend.candles[0].close + 0.25;
      ASSERT_TRUE(chart.Tick(price).indicators_updated);
      Candle& newest = state.trend.candles[0];
      ASSERT_NE(newest.sign_line, 0.0);
      ASSERT_NE(newest.reference_value[kSignLineIndex], 0.0);
      if (c.zeroed == Zeroed::kLeadLine) {
        newest.sign_line = 0.0;
      } else if (c.zeroed == Zeroed::kLeadReference) {
        newest.reference_value[kSignLineIndex] = 0.0;
      }
      // A copy of the candle as the second tick will find it, for the unchanged case.
      const Candle before = newest;

      const TrendTickResult result = chart.Tick(c.close_changes ? price + 0.5 : price);
      EXPECT_EQ(result.indicators_updated, c.updated);
      EXPECT_FALSE(result.rolled);
      if (c.updated) {
        // An empty text means the stored indicators match a recomputation from scratch.
        EXPECT_EQ(DifferenceFromRecomputation(state.trend, chart.settings().trend, 0), "");
        EXPECT_NE(newest.sign_line, 0.0);
        EXPECT_NE(newest.reference_value[kSignLineIndex], 0.0);
      } else {
        EXPECT_EQ(FirstDifference(newest, before), "");
      }
    }
  }
}

// With 3 ticks per candle, the third tick at an unchanged price rolls. The new candle carries a
// sign line but a 0 reference value. The zero-reference rule must then make the next same-price
// tick update rather than skip.
TEST(TrendTickRecomputeTest, TheSamePriceRightAfterARollComputesTheNewCandlesDirections) {
  LoadedTickChart chart(3, true);
  ChartState& state = chart.state();
  const double price = state.trend.candles[0].close;
  EXPECT_FALSE(chart.Tick(price).rolled);
  EXPECT_FALSE(chart.Tick(price).rolled);
  ASSERT_TRUE(chart.Tick(price).rolled);
  // The new candle has its lines from the roll but no reference value yet.
  ASSERT_NE(state.trend.candles[0].sign_line, 0.0);
  ASSERT_EQ(state.trend.candles[0].reference_value[kSignLineIndex], 0.0);

  const TrendTickResult same = chart.Tick(price);  // the newest close does not change
  EXPECT_FALSE(same.rolled);
  EXPECT_TRUE(same.indicators_updated);
  EXPECT_NE(state.trend.candles[0].reference_value[kSignLineIndex], 0.0);
  EXPECT_EQ(DifferenceFromRecomputation(state.trend, chart.settings().trend, 0), "");
}

// After the roll the completed candle is index 1. It must hold the rolling tick's close (price +
// 50), a reference value moved from what it had after the second tick, and direction 1 on this
// rise. Its indicators must also equal a recomputation.
TEST(TickChartRollTest, TheCompletedCandleTakesItsDirectionsFromTheRollingTick) {
  for (const bool incremental : {true, false}) {
    SCOPED_TRACE(incremental ? "stepped" : "full");
    LoadedTickChart chart(3, incremental);
    ChartState& state = chart.state();
    const double price = state.trend.candles[0].close;
    chart.Tick(price);
    chart.Tick(price);
    const double reference_before = state.trend.candles[0].reference_value[kSignLineIndex];
    // The rolling tick jumps, so the completed candle's lines move well beyond the tolerance.
    ASSERT_TRUE(chart.Tick(price + 50.0).rolled);
    const Candle& completed = state.trend.candles[1];
    EXPECT_EQ(completed.close, price + 50.0);
    EXPECT_NE(completed.reference_value[kSignLineIndex], reference_before);
    EXPECT_EQ(completed.line_direction[kSignLineIndex], 1);
    EXPECT_EQ(DifferenceFromRecomputation(state.trend, chart.settings().trend, 1), "");
  }
}

}  // namespace
}  // namespace trevik
