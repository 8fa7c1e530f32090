/*
 * Tests that a CandleSeries keeps its plain arrays (closes, highs, lows) as a reversed mirror of
 * its candles, with candle 0 the newest, and that Roll and Clear act on candles and arrays
 * together. The fixture sets candle k to close at 1000 − k, with high and low 0.5 either side. It
 * then mirrors once, so each test starts from known values.
 */
#include "engine/chart/candle_series.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "engine/chart/chart_state.h"

namespace trevik {
namespace {

// These asserts fail the build if ChartState gains a member that needs constructor or copy code,
// because the engine tests zero-initialise and copy whole chart states.
static_assert(std::is_trivially_copyable_v<ChartState>);
static_assert(std::is_trivially_default_constructible_v<ChartState>);

class CandleSeriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    series_ = std::make_unique<CandleSeries>();
    for (int index = 0; index < kSeriesLength; ++index) {
      Candle& candle = series_->candles[index];
      candle.close = 1000.0 - index;
      candle.high = candle.close + 0.5;
      candle.low = candle.close - 0.5;
    }
    // MirrorAll must follow the filling loop; without it the arrays would still hold zeros.
    series_->MirrorAll();
  }
  std::unique_ptr<CandleSeries> series_;
};

TEST_F(CandleSeriesTest, MirrorPutsCandleKIntoElement720MinusK) {
  // Candle 0 (close 1000) lands in element 720 and candle 720 (close 1000 − 720 = 280) in element
  // 0; candle 20 closes at 980, so its high is 980.5.
  EXPECT_EQ(series_->closes[720], 1000.0);
  EXPECT_EQ(series_->closes[0], 280.0);
  EXPECT_EQ(series_->highs[700], 980.5);
  EXPECT_EQ(series_->lows[700], 979.5);
}

TEST_F(CandleSeriesTest, RollMovesCandlesAndArraysOneOlderAndClearsTheNewest) {
  // After Roll, candle k holds what candle k − 1 held and each array value moves one index lower,
  // so element 719 gets the old newest close of 1000.
  series_->Roll();
  EXPECT_EQ(series_->candles[0].close, 0.0);
  EXPECT_EQ(series_->candles[0].high, 0.0);
  EXPECT_EQ(series_->candles[1].close, 1000.0);
  EXPECT_EQ(series_->candles[720].close, 281.0);  // the old oldest (280) is dropped
  EXPECT_EQ(series_->closes[0], 281.0);
  EXPECT_EQ(series_->closes[719], 1000.0);
  EXPECT_EQ(series_->closes[720], 1000.0);  // keeps its value until written
  EXPECT_EQ(series_->highs[719], 1000.5);
  EXPECT_EQ(series_->lows[719], 999.5);
}

TEST_F(CandleSeriesTest, ClearEmptiesEverything) {
  series_->Clear();
  EXPECT_EQ(series_->candles[5].close, 0.0);
  EXPECT_EQ(series_->closes[720], 0.0);
}

}  // namespace
}  // namespace trevik
