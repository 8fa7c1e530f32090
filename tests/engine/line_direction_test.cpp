/*
 * Checks how UpdateSeriesDirections and UpdateCandleDirections mark each tracked line of a candle
 * as rising (1), falling (-1) or unchanged (0) against a reference value. Candles are indexed
 * newest first, so a higher index is older and the walk runs from high indices down to 0. Moves
 * within a small tolerance keep both the direction and the reference. Zero-valued candles are
 * reset, and the three lines of a candle are tracked apart. Each test starts from a fresh
 * zero-filled series.
 */
#include "engine/chart/line_direction.h"

#include <gtest/gtest.h>

#include <memory>

namespace trevik {
namespace {

class LineDirectionTest : public ::testing::Test {
 protected:
  // make_unique value-initialises the series, so every line value, direction and reference starts
  // at zero, which the tests rely on to mean "no value".
  void SetUp() override { series_ = std::make_unique<CandleSeries>(); }

  // Sets the sign line of candles from `oldest` towards the newest, one value each.
  void SetSignLine(int oldest, std::initializer_list<double> values) {
    // The index decreases as the values advance, so SetSignLine(720, {a, b}) writes a into candle
    // 720 and b into the newer candle 719.
    int index = oldest;
    for (const double value : values) {
      series_->candles[index--].sign_line = value;
    }
  }

  std::unique_ptr<CandleSeries> series_;
};

TEST_F(LineDirectionTest, MovesWithinTheToleranceKeepTheDirection) {
  // Trace: candle 720 has no valued older neighbour, so it gets 0 and its own value. Candle 719
  // rises to 102 and becomes 1. Candles 717 and 716 differ from 102 by at most 0.00001, inside the
  // tolerance, so they copy 1 and 102. Candle 715 is 0.0101 lower and turns -1 with its own value
  // as reference.
  SetSignLine(720, {101.0, 102.0, 102.0, 101.99999, 101.999995, 101.9899});
  UpdateSeriesDirections(*series_);
  struct Expected {
    int index;
    int direction;
    double reference;
  };
  const Expected expected[] = {
      {720, 0, 101.0}, {719, 1, 102.0}, {718, 1, 102.0},
      {717, 1, 102.0}, {716, 1, 102.0}, {715, -1, 101.9899},
  };
  for (const Expected& e : expected) {
    EXPECT_EQ(series_->candles[e.index].line_direction[kSignLineIndex], e.direction) << e.index;
    EXPECT_EQ(series_->candles[e.index].reference_value[kSignLineIndex], e.reference) << e.index;
  }
}

TEST_F(LineDirectionTest, TheWalkStartsAtTheFirstCandleAboveZero) {
  // Candle 300 gets 50.0 and candle 0 gets 200.0, while candles 301 to 720 keep a zero sign line.
  for (int index = 300; index >= 0; --index) {
    series_->candles[index].sign_line = 200.0 - index * 0.5;  // rising towards the newest
  }
  // Planted on a zero-valued candle to show that the update resets direction and reference there
  // rather than leaving them.
  series_->candles[500].line_direction[kSignLineIndex] = 1;  // stale values are cleared
  series_->candles[500].reference_value[kSignLineIndex] = 3.0;
  UpdateSeriesDirections(*series_);
  for (int index = 301; index <= 720; ++index) {
    ASSERT_EQ(series_->candles[index].line_direction[kSignLineIndex], 0) << index;
    ASSERT_EQ(series_->candles[index].reference_value[kSignLineIndex], 0.0) << index;
  }
  EXPECT_EQ(series_->candles[300].line_direction[kSignLineIndex], 0);
  // The oldest valued candle starts the walk with direction 0 and its own value as reference.
  EXPECT_EQ(series_->candles[300].reference_value[kSignLineIndex], 50.0);
  EXPECT_EQ(series_->candles[299].line_direction[kSignLineIndex], 1);
  EXPECT_EQ(series_->candles[0].line_direction[kSignLineIndex], 1);
  EXPECT_EQ(series_->candles[0].reference_value[kSignLineIndex], 200.0);
}

// Within candle 0 the sign line rises, the signal line falls and the base line is flat, so any
// shared direction would fail at least one expectation.
TEST_F(LineDirectionTest, TheThreeLinesAreTrackedApart) {
  series_->candles[1].sign_line = 10.0;
  series_->candles[1].signal_line = 10.0;
  series_->candles[1].base_line = 10.0;
  series_->candles[0].sign_line = 11.0;
  series_->candles[0].signal_line = 9.0;
  series_->candles[0].base_line = 10.0;
  UpdateSeriesDirections(*series_);
  EXPECT_EQ(series_->candles[0].line_direction[kSignLineIndex], 1);
  EXPECT_EQ(series_->candles[0].line_direction[kSignalLineIndex], -1);
  EXPECT_EQ(series_->candles[0].line_direction[kBaseLineIndex], 0);
}

TEST_F(LineDirectionTest, OneCandleFollowsItsOlderNeighbour) {
  struct Case {
    double older_reference;
    int older_direction;
    double value;
    int direction;
    double reference;
  };
  // Each case rewrites candle 1's direction and reference and candle 0's value, then updates
  // candle 0 alone against that neighbour.
  const Case cases[] = {
      {100.0, 1, 100.00001, 1, 100.0},  // within the tolerance: copied
      {100.0, 1, 99.9, -1, 99.9},       // falls by more than the tolerance
      {100.0, -1, 100.5, 1, 100.5},
      {0.0, 0, 100.0, 0, 0.0},    // the neighbour has no reference: stop after copying
      {100.0, 1, 0.0, 1, 100.0},  // a line without value: stop after copying
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    series_->candles[1].reference_value[kSignLineIndex] = c.older_reference;
    series_->candles[1].line_direction[kSignLineIndex] = c.older_direction;
    series_->candles[0].sign_line = c.value;
    UpdateCandleDirections(*series_, 0);
    EXPECT_EQ(series_->candles[0].line_direction[kSignLineIndex], c.direction);
    EXPECT_EQ(series_->candles[0].reference_value[kSignLineIndex], c.reference);
  }
}

}  // namespace
}  // namespace trevik
