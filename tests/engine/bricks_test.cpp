/*
 * Checks how price ticks and history candles become fixed-size bricks on the base chart of a
 * ChartState. LiveBrickTest seeds one rising brick from 95 to 100 and feeds prices through
 * ApplyBrickTick, with and without sampling. Under sampling only every bong_volume-th tick is
 * tested. HistoryBrickTest writes trend candles from index 720 down to 1, then checks the bricks
 * BuildBricksFromHistory builds, newest at index 0, and the seed thresholds it leaves for the
 * first live tick. BoxSize gives the box width the other calls take.
 */
#include "engine/chart/bricks.h"

#include <gtest/gtest.h>

#include <cstring>

#include "series_test_support.h"

namespace trevik {
namespace {

using testing_support::NewChartState;

constexpr double kTick = 0.25;
// Box width in ticks. It is stored in in_tick so the state agrees with kBox.
constexpr std::int32_t kBoxTicks = 20;
constexpr double kBox = 5.0;  // 20 ticks of 0.25

// A ready chart whose last brick rose to 100.0 (thresholds 105.0 and 90.0).
class LiveBrickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = NewChartState();
    state_->trend_chart_state = TrendChartState::kReady;
    state_->in_tick = kBoxTicks;
    // Sampling interval used when bong_volume_use is passed true: the tests below expect a test on
    // every 100th tick.
    state_->bong_volume = 100;
    Candle& brick = state_->base.candles[0];
    brick.open = 95.0;
    brick.close = 100.0;
    brick.high = 100.0;
    brick.low = 95.0;
    brick.direction = 1;
    // A rising brick continues one box above its close and reverses two boxes below it: 100 + 5
    // and 100 - 10.
    brick.up_threshold = 105.0;
    brick.down_threshold = 90.0;
    state_->base.MirrorAll();
  }

  bool Tick(double price, bool bong_volume_use = false) {
    // Date and time are fixed so the tests can check that a new brick is stamped with them.
    return ApplyBrickTick(*state_, kBox, bong_volume_use, price, "20261216", "093001");
  }

  std::unique_ptr<ChartState> state_;
};

TEST_F(LiveBrickTest, BricksFormAtTheThresholdsAndCloseThere) {
  struct Step {
    double price;
    bool forms;
    double open, close, up, down;
    std::int32_t direction;
  };
  // Trace: 104.75 stays under 105, so nothing forms. 105.25 forms 100 to 105, with new thresholds
  // 110 and 95. 94.75 then reverses: the falling brick opens at 100, one box above its close of
  // 95, with thresholds 105 (two boxes up) and 90 (one box down).
  const Step steps[] = {
      {104.75, false, 95.0, 100.0, 105.0, 90.0, 1},
      {105.25, true, 100.0, 105.0, 110.0, 95.0, 1},
      {94.75, true, 100.0, 95.0, 105.0, 90.0, -1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.price);
    EXPECT_EQ(Tick(step.price), step.forms);
    const Candle& brick = state_->base.candles[0];
    EXPECT_EQ(brick.open, step.open);
    EXPECT_EQ(brick.close, step.close);
    EXPECT_EQ(brick.up_threshold, step.up);
    EXPECT_EQ(brick.down_threshold, step.down);
    EXPECT_EQ(brick.direction, step.direction);
    EXPECT_EQ(brick.high, std::max(step.open, step.close));
    EXPECT_EQ(brick.low, std::min(step.open, step.close));
    EXPECT_EQ(state_->base.closes[kNewestElement], step.close);
  }
  EXPECT_STREQ(state_->base.candles[0].date, "20261216");
  EXPECT_STREQ(state_->base.candles[0].time, "093001");
  // Two bricks formed, so the seeded brick now sits at index 2.
  EXPECT_EQ(state_->base.candles[2].close, 100.0);  // the older bricks moved back
  EXPECT_TRUE(state_->first_brick_formed);
  // Forming a brick resets the sample count.
  EXPECT_EQ(state_->brick_tick_count, 0);
}

TEST_F(LiveBrickTest, AJumpOfManyBoxesFormsOneBrickOnly) {
  // From 100, 130 is six boxes away, yet a single tick forms only the brick from 100 to 105.
  EXPECT_TRUE(Tick(130.0));
  EXPECT_EQ(state_->base.candles[0].open, 100.0);
  EXPECT_EQ(state_->base.candles[0].close, 105.0);
  EXPECT_EQ(state_->base.candles[1].close, 100.0);
  EXPECT_TRUE(Tick(130.0));  // the next tick forms the next one
  EXPECT_EQ(state_->base.candles[0].close, 110.0);
}

TEST_F(LiveBrickTest, SampledTicksIgnoreABreakBetweenSamples) {
  // With bong_volume 100, ticks 1 to 99 are only counted, and tick 100 is tested against the
  // thresholds.
  for (int tick = 1; tick <= 36; ++tick) {
    EXPECT_FALSE(Tick(101.0, true));
  }
  EXPECT_FALSE(Tick(120.0, true));  // tick 37 breaks the up threshold: not sampled
  for (int tick = 38; tick <= 99; ++tick) {
    EXPECT_FALSE(Tick(101.0, true));
  }
  EXPECT_EQ(state_->brick_tick_count, 99);
  EXPECT_TRUE(Tick(106.0, true));  // tick 100 is sampled
  EXPECT_EQ(state_->base.candles[0].close, 105.0);
  EXPECT_EQ(state_->brick_tick_count, 0);
}

TEST_F(LiveBrickTest, ASampleWithinTheThresholdsRestartsTheCount) {
  // Tick 100 is tested here, finds no break and still resets the count. The following tick
  // therefore starts a new interval.
  for (int tick = 1; tick <= 100; ++tick) {
    EXPECT_FALSE(Tick(101.0, true));
  }
  EXPECT_EQ(state_->brick_tick_count, 0);
  EXPECT_FALSE(Tick(120.0, true));  // tick 1 of the next sample
  EXPECT_EQ(state_->brick_tick_count, 1);
}

TEST_F(LiveBrickTest, SwitchingSamplingOnAfterALongStretchSamplesAtOnce) {
  // With sampling off every tick is tested, but the count keeps running, held at or below the
  // interval.
  for (int tick = 1; tick <= 150; ++tick) {  // sampling off, no break
    EXPECT_FALSE(Tick(101.0, false));
  }
  EXPECT_LE(state_->brick_tick_count, 100);  // the count stops at the interval
  // The count already stands at the interval, so the first sampled tick is tested at once.
  EXPECT_TRUE(Tick(106.0, true));            // the next tick is a sample and breaks
  EXPECT_EQ(state_->base.candles[0].close, 105.0);
  EXPECT_EQ(state_->brick_tick_count, 0);
  // From there the samples come every 100 ticks again.
  for (int tick = 1; tick <= 99; ++tick) {
    EXPECT_FALSE(Tick(111.0, true));
  }
  EXPECT_TRUE(Tick(111.0, true));
  EXPECT_EQ(state_->base.candles[0].close, 110.0);
}

TEST_F(LiveBrickTest, ASamplingIntervalBelowOneTestsEveryTick) {
  // An interval of zero would never be reached, so each tick is tested.
  state_->bong_volume = 0;
  EXPECT_TRUE(Tick(106.0, true));
}

TEST_F(LiveBrickTest, BaseTicksFormNothingUnlessTheTrendChartIsReady) {
  ChartSettings settings = testing_support::DefaultChartSettings(2, kTick);
  // Sampling is off, so the result depends only on the trend chart state.
  settings.bong_volume_use = false;
  state_->trend_chart_state = TrendChartState::kLoading;
  // While the trend chart is loading, a tick far past the up threshold still forms nothing.
  EXPECT_FALSE(ApplyBaseTick(*state_, settings, 120.0, "20261216", "093001"));
  state_->trend_chart_state = TrendChartState::kReady;
  EXPECT_TRUE(ApplyBaseTick(*state_, settings, 120.0, "20261216", "093001"));
}

// History candles are placed from index 720 (oldest) towards index 1.
class HistoryBrickTest : public ::testing::Test {
 protected:
  void SetUp() override { state_ = NewChartState(); }

  void PutCandle(int index, double open, double high, double low, double close) {
    Candle& candle = state_->trend.candles[index];
    candle.open = open;
    candle.high = high;
    candle.low = low;
    candle.close = close;
    // Direction is derived from open and close, so a candle with equal open and close gets 0, as
    // in the test below.
    candle.direction = CandleDirection(open, close);
  }

  std::unique_ptr<ChartState> state_;
};

TEST_F(HistoryBrickTest, ACandleRisingThreePointTwoBoxesBeyondTheThresholdMakesFourBricks) {
  // The first candle's thresholds are one box either side of its open. A high of 121 reaches 105,
  // 110, 115 and 120 but not 125.
  PutCandle(720, 100.0, 121.0, 99.0, 120.0);  // up threshold 105, high 16 = 3.2 boxes above
  EXPECT_EQ(BuildBricksFromHistory(*state_, kBox), 4);
  const double closes[] = {120.0, 115.0, 110.0, 105.0};  // newest first
  for (int index = 0; index < 4; ++index) {
    const Candle& brick = state_->base.candles[index];
    EXPECT_EQ(brick.close, closes[index]);
    EXPECT_EQ(brick.open, closes[index] - kBox);
    EXPECT_EQ(brick.high, brick.close);
    EXPECT_EQ(brick.low, brick.open);
    EXPECT_EQ(brick.direction, 1);
    EXPECT_EQ(brick.up_threshold, brick.close + kBox);
    // Each rising brick keeps the rule one box on and two boxes back.
    EXPECT_EQ(brick.down_threshold, brick.close - 2 * kBox);
  }
  // Only four bricks exist, so index 4 stays blank.
  EXPECT_EQ(state_->base.candles[4].close, 0.0);
}

TEST_F(HistoryBrickTest, TheFirstRisingBrickAfterFallingBricksOpensOneBoxAboveTheLastClose) {
  // Thresholds start at 105 and 95. The low of 89 reaches 95 and 90 but not 85.
  PutCandle(720, 100.0, 100.5, 89.0, 90.0);  // two falling bricks: 100 -> 95 -> 90
  // The high of 101 passes 100 once. The rising brick opens at 95, one box above the last close,
  // and ends at 100.
  PutCandle(719, 90.0, 101.0, 90.0, 101.0);  // up threshold 90 + 2 boxes = 100
  PutCandle(718, 0.0, 0.0, 0.0, 0.0);        // skipped
  EXPECT_EQ(BuildBricksFromHistory(*state_, kBox), 3);
  const Candle& rising = state_->base.candles[0];
  EXPECT_EQ(rising.open, 95.0);
  EXPECT_EQ(rising.close, 100.0);
  EXPECT_EQ(rising.direction, 1);
  const Candle& falling = state_->base.candles[1];
  EXPECT_EQ(falling.open, 95.0);
  EXPECT_EQ(falling.close, 90.0);
  EXPECT_EQ(falling.up_threshold, 100.0);
  EXPECT_EQ(falling.down_threshold, 85.0);
  // The oldest brick is the first falling one, 100 to 95.
  EXPECT_EQ(state_->base.candles[2].open, 100.0);
}

// A brick from the history carries the date and time of the candle that made it, so lists
// and charts can place it.
TEST_F(HistoryBrickTest, BricksCarryTheTimeOfTheirCandle) {
  PutCandle(720, 100.0, 110.0, 100.0, 110.0);  // 100 -> 105 -> 110
  std::strcpy(state_->trend.candles[720].date, "20201201");
  std::strcpy(state_->trend.candles[720].time, "0930");
  PutCandle(719, 110.0, 110.0, 99.0, 99.0);  // one falling brick to 100
  std::strcpy(state_->trend.candles[719].date, "20201201");
  std::strcpy(state_->trend.candles[719].time, "0931");
  ASSERT_EQ(BuildBricksFromHistory(*state_, kBox), 3);
  // The two rising bricks both come from candle 720 and the falling one from candle 719.
  const char* times[] = {"0931", "0930", "0930"};  // newest first
  for (int index = 0; index < 3; ++index) {
    EXPECT_STREQ(state_->base.candles[index].date, "20201201") << index;
    EXPECT_STREQ(state_->base.candles[index].time, times[index]) << index;
  }
}

TEST_F(HistoryBrickTest, TheFirstFallingBrickAfterRisingBricksOpensOneBoxBelow) {
  PutCandle(720, 100.0, 110.0, 100.0, 110.0);  // 100 -> 105 -> 110
  PutCandle(719, 110.0, 110.0, 99.0, 99.0);    // down threshold 110 - 2 boxes = 100
  EXPECT_EQ(BuildBricksFromHistory(*state_, kBox), 3);
  // The falling brick opens one box under 110 at 105 and closes at 100. It then gets thresholds
  // 110 (two boxes up) and 95.
  EXPECT_EQ(state_->base.candles[0].open, 105.0);
  EXPECT_EQ(state_->base.candles[0].close, 100.0);
  EXPECT_EQ(state_->base.candles[0].up_threshold, 110.0);
  EXPECT_EQ(state_->base.candles[0].down_threshold, 95.0);
}

TEST_F(HistoryBrickTest, TheFormingCandleAndUnchangedCandlesMakeNoBrick) {
  PutCandle(720, 100.0, 120.0, 80.0, 100.0);  // direction 0
  PutCandle(0, 100.0, 200.0, 100.0, 200.0);   // the forming candle is not used
  EXPECT_EQ(BuildBricksFromHistory(*state_, kBox), 0);
  // A flat candle forms no brick but leaves thresholds one box either side of its open of 100.
  EXPECT_TRUE(state_->has_seed_thresholds);
  EXPECT_EQ(state_->seed_up_threshold, 105.0);
  EXPECT_EQ(state_->seed_down_threshold, 95.0);
  // The first live brick starts from those thresholds.
  state_->trend_chart_state = TrendChartState::kReady;
  // 105.5 passes the seeded 105, forming 100 to 105. The seed is then used up.
  EXPECT_TRUE(ApplyBrickTick(*state_, kBox, false, 105.5, "20261216", "100000"));
  EXPECT_EQ(state_->base.candles[0].open, 100.0);
  EXPECT_EQ(state_->base.candles[0].close, 105.0);
  EXPECT_FALSE(state_->has_seed_thresholds);
}

TEST_F(HistoryBrickTest, WithoutAnyHistoryTheFirstPriceStartsTheBoxes) {
  state_->trend_chart_state = TrendChartState::kReady;
  // With no brick and no seed, 200 sets thresholds at 205 and 195. 204 lies inside them, and 194
  // passes 195.
  EXPECT_FALSE(ApplyBrickTick(*state_, kBox, false, 200.0, "20261216", "100000"));
  EXPECT_FALSE(ApplyBrickTick(*state_, kBox, false, 204.0, "20261216", "100001"));
  EXPECT_TRUE(ApplyBrickTick(*state_, kBox, false, 194.0, "20261216", "100002"));
  EXPECT_EQ(state_->base.candles[0].open, 200.0);
  EXPECT_EQ(state_->base.candles[0].close, 195.0);
}

TEST_F(HistoryBrickTest, OnlyTheNewest721BricksAreKept) {
  // Rising bricks close at 105 + 5k for k from 0 to 999. The high reaches the brick with k = 999
  // and no further.
  PutCandle(720, 100.0, 105.0 + 999 * kBox + 1.0, 100.0, 5000.0);  // 1000 rising bricks
  EXPECT_EQ(BuildBricksFromHistory(*state_, kBox), 1000);
  EXPECT_EQ(state_->base.candles[0].close, 105.0 + 999 * kBox);
  // Index 720 holds brick k = 999 - 720 = 279. Older bricks are counted in the return value but
  // not stored.
  EXPECT_EQ(state_->base.candles[720].close, 105.0 + 279 * kBox);
  EXPECT_EQ(state_->base.candles[720].open, 105.0 + 278 * kBox);
}

TEST_F(HistoryBrickTest, ManyCandlesKeepTheNewestBricksInOrder) {
  double price = 100.0;
  for (int index = 720; index >= 1; --index) {  // every candle rises two boxes
    // Each candle's high is a quarter past two boxes, so it forms exactly two bricks. 720 candles
    // give 1440.
    PutCandle(index, price, price + 2 * kBox + 0.25, price, price + 2 * kBox);
    price += 2 * kBox;
  }
  EXPECT_EQ(BuildBricksFromHistory(*state_, kBox), 1440);
  for (int index = 0; index < kOldestIndex; ++index) {
    // Bricks are continuous: each opens where the next older one closed.
    ASSERT_EQ(state_->base.candles[index].open, state_->base.candles[index + 1].close) << index;
  }
  EXPECT_EQ(state_->base.candles[0].close, 100.0 + 1440 * kBox);
}

TEST(BoxSizeTest, ABoxBelowOneTickCountsAsOneTick) {
  // 20 ticks of 0.25 make 5. A count of zero or below gives one tick.
  EXPECT_EQ(BoxSize(20, 0.25), 5.0);
  EXPECT_EQ(BoxSize(0, 0.25), 0.25);
  EXPECT_EQ(BoxSize(-3, 0.25), 0.25);
}

TEST(BoxSizeTest, AZeroTickSizeBuildsNoBricksAndNeverLoops) {
  auto state = NewChartState();
  state->trend.candles[5].open = 100.0;
  state->trend.candles[5].close = 120.0;
  state->trend.candles[5].high = 120.0;
  state->trend.candles[5].direction = 1;
  // A tick size of zero gives a box of zero. Both calls must return without forming a brick, even
  // though the candle and the price move.
  EXPECT_EQ(BuildBricksFromHistory(*state, BoxSize(0, 0.0)), 0);
  state->trend_chart_state = TrendChartState::kReady;
  EXPECT_FALSE(ApplyBrickTick(*state, 0.0, false, 500.0, "20261216", "100000"));
}

}  // namespace
}  // namespace trevik
