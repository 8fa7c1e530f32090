/*
 * Checks how FillChartSnapshot turns the known item slot into a chart snapshot. The engine's
 * newest-first series come out oldest first with their lines, book sets become markers on their
 * candles, and a reused snapshot is fully overwritten. CandleAtTime maps a time key to the candle
 * filed at or before it. FirstSettledCandle and the lines it clears decide where an average stops
 * reading the empty slots ahead of a short series.
 */
#include "ui/chart/chart_snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "chart_test_support.h"
#include "engine/trading_engine.h"

namespace trevik {
namespace {

using chart_testing::kCandles;
using chart_testing::KnownCandleAt;
using chart_testing::KnownSlot;

TEST(ChartSnapshot, CopiesBothSeriesOldestFirstWithTheirLines) {
  const auto slot = KnownSlot();
  // Index 0 is the newest in engine order, so after reversal this value must come back at snapshot
  // index kCandles - 1, in the lead line.
  slot->chart.trend.candles[0].sign_line = 15100.5;               // the newest candle
  // The engine's last index is its oldest brick, so it lands at snapshot index 0 in the centre
  // line.
  slot->chart.base.candles[kCandles - 1].signal_line = 14999.25;  // the oldest brick
  slot->chart.base.candles[kCandles - 1].base_line = 14998.75;
  SignalBoard board{};
  board.trend_state = -1;
  auto snapshot = std::make_unique<ChartSnapshot>();
  FillChartSnapshot(*slot, board, *snapshot);

  EXPECT_STREQ(snapshot->item_code, "NQZ20");
  EXPECT_EQ(snapshot->price_decimals, 2);
  EXPECT_EQ(snapshot->trend_state, -1);
  ASSERT_EQ(snapshot->trend.count, kCandles);
  ASSERT_EQ(snapshot->bricks.count, kCandles);
  // The sampled indexes cover both ends and the middle. KnownCandleAt counts oldest first, the
  // same as the snapshot.
  for (int k : {0, 1, 31, kCandles - 1}) {
    EXPECT_DOUBLE_EQ(snapshot->trend.candles[k].open, KnownCandleAt(k).open) << k;
    EXPECT_DOUBLE_EQ(snapshot->trend.candles[k].close, KnownCandleAt(k).close) << k;
    EXPECT_DOUBLE_EQ(snapshot->bricks.candles[k].low, KnownCandleAt(k).low) << k;
  }
  EXPECT_DOUBLE_EQ(snapshot->trend.candles[kCandles - 1].lines[kLeadOrXLine], 15100.5);
  EXPECT_DOUBLE_EQ(snapshot->bricks.candles[0].lines[kCenterOrZLine], 14999.25);
  EXPECT_DOUBLE_EQ(snapshot->bricks.candles[0].lines[kProgressOrYLine], 14998.75);
  // The key is the date, the HHMM time and "00" seconds; candle 59 is 10:59.
  EXPECT_STREQ(snapshot->trend.candles[0].time_key, "20261216100000");
  EXPECT_STREQ(snapshot->trend.candles[kCandles - 1].time_key, "20261216105900");
  // Bricks were filled without times, so their keys stay empty.
  EXPECT_STREQ(snapshot->bricks.candles[5].time_key, "");
}

TEST(ChartSnapshot, FillsOfTheBookBecomeMarkersOnTheirCandles) {
  const auto slot = KnownSlot();
  // A closed set entered before the oldest kept candle shows only its exit.
  PositionSet& early = slot->book.closed_sets[1];
  early.in_type = kSideBuy;
  early.in_cheqty = 1;
  early.out_cheqty = 1;
  std::snprintf(early.in_time, sizeof early.in_time, "%s", "20261216093000");
  std::snprintf(early.out_time, sizeof early.out_time, "%s", "20261216100159");
  early.in_cheprice = 14990.0;
  early.out_cheprice = 15001.0;
  // A count of 2 makes set 1 count. Its entry at 09:30 comes before candle 0 (10:00), so only its
  // exit at 10:01:59 is marked, on candle 1.
  slot->book.closed_count = 2;
  auto snapshot = std::make_unique<ChartSnapshot>();
  FillChartSnapshot(*slot, SignalBoard{}, *snapshot);

  // Markers follow the closed sets in index order, entry then exit for each, and then the open
  // sets. Set 0 enters at 10:20:30 on candle 20 and exits at 10:40:05 on candle 40; the open set
  // enters at 10:50:00 on candle 50.
  const struct {
    int candle;
    bool entry;
    std::int32_t side;
    double price;
  } expected[] = {
      {20, true, kSideSell, slot->book.closed_sets[0].in_cheprice},
      {40, false, kSideSell, slot->book.closed_sets[0].out_cheprice},
      {1, false, kSideBuy, 15001.0},
      {50, true, kSideBuy, slot->book.open_sets[0].in_cheprice},
  };
  ASSERT_EQ(snapshot->marker_count, 4);
  for (int i = 0; i < 4; ++i) {
    const ChartMarker& marker = snapshot->markers[i];
    EXPECT_EQ(marker.candle, expected[i].candle) << i;
    EXPECT_EQ(marker.entry, expected[i].entry) << i;
    EXPECT_EQ(marker.side, expected[i].side) << i;
    EXPECT_DOUBLE_EQ(marker.price, expected[i].price) << i;
  }
}

TEST(ChartSnapshot, EmptyCandlesAreNotCopiedAndAReusedSnapshotIsOverwritten) {
  const auto slot = KnownSlot();
  auto snapshot = std::make_unique<ChartSnapshot>();
  FillChartSnapshot(*slot, SignalBoard{}, *snapshot);
  auto fresh = std::make_unique<ItemSlot>();
  chart_testing::FillKnownSeries(fresh->chart.trend, true, 10);
  // The fresh slot has 10 trend candles, no bricks, no book and no item code. Every field left
  // over from the first fill must be reset.
  FillChartSnapshot(*fresh, SignalBoard{}, *snapshot);
  EXPECT_EQ(snapshot->trend.count, 10);
  EXPECT_EQ(snapshot->bricks.count, 0);
  EXPECT_EQ(snapshot->marker_count, 0);
  EXPECT_STREQ(snapshot->item_code, "");
}

TEST(ChartSnapshot, CandleAtTimeFindsTheNewestCandleFiledAtOrBefore) {
  const auto slot = KnownSlot();
  auto snapshot = std::make_unique<ChartSnapshot>();
  FillChartSnapshot(*slot, SignalBoard{}, *snapshot);
  const struct {
    const char* time;
    int candle;
  } cases[] = {
      {"20261216100000", 0},  {"20261216100059", 0},  {"20261216100100", 1}, {"20261216105930", 59},
      {"20261217000000", 59}, {"20261216095959", -1}, {"2026121", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CandleAtTime(snapshot->trend, c.time), c.candle) << c.time;
  }
  // Bricks carry no times, so no lookup on them matches.
  EXPECT_EQ(CandleAtTime(snapshot->bricks, "20261216101000"), -1);
}

}  // namespace
}  // namespace trevik

namespace trevik {
namespace {

// The arguments are period, type, filled candle count, price 12,000 and tick 0.25. For the
// exponential average, the empty slots' share after n candles is (59/61)^n for period 60. The
// first n that brings 12,000 times that share below half a tick, 0.125, is 345. The plain and
// weighted types settle at period - 1, and periods 0 and 1 settle at once.
TEST(ChartSnapshot, AnAverageStartsWhereItNoLongerReadsEmptySlots) {
  const struct {
    std::int32_t period;
    std::int32_t type;
    int count;
    int first;
  } cases[] = {
      {60, 0, 200, 59},   // plain: its window of 60
      {60, 2, 200, 59},   // weighted: the same
      {60, 1, 721, 59},   // exponential over a full series: no empty slots
      {5, 1, 200, 29},    // exponential: the empty slots' share of 12,000 below half a tick
      {60, 1, 200, 345},  // (59/61)^345 * 12,000 < 0.125
      {1, 1, 200, 0},    {0, 0, 200, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstSettledCandle(c.period, c.type, c.count, 12000.0, 0.25), c.first)
        << c.period << " " << c.type << " " << c.count;
  }
}

TEST(ChartSnapshot, LinesStillReadingEmptySlotsAreLeftOut) {
  const auto slot = KnownSlot();  // 60 bricks: 661 empty slots before them
  ChartSettings averages{};
  averages.base.average_periods[kSignAverage] = 5;     // X
  averages.base.average_periods[kBaseAverage] = 12;    // Y
  averages.base.average_periods[kSignalAverage] = 20;  // Z
  averages.base.average_type = 0;
  auto snapshot = std::make_unique<ChartSnapshot>();
  FillChartSnapshot(*slot, SignalBoard{}, averages, *snapshot);
  // A plain average of period p first reads only bricks at index p - 1: 5 gives 4, 12 gives 11, 20
  // gives 19. Before that the line is 0.
  for (int i = 0; i < kCandles; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(snapshot->bricks.candles[i].lines[kLeadOrXLine] != 0.0, i >= 4);
    EXPECT_EQ(snapshot->bricks.candles[i].lines[kProgressOrYLine] != 0.0, i >= 11);
    EXPECT_EQ(snapshot->bricks.candles[i].lines[kCenterOrZLine] != 0.0, i >= 19);
  }
  // Exponential averages of 60 bricks remember the empty slots too strongly to be drawn.
  averages.base.average_type = 1;
  // The same snapshot is filled again with the exponential type. Z, with period 20, never settles
  // within 60 bricks. X, with period 5, has settled by the newest brick.
  FillChartSnapshot(*slot, SignalBoard{}, averages, *snapshot);
  for (int i = 0; i < kCandles; ++i) {
    EXPECT_EQ(snapshot->bricks.candles[i].lines[kCenterOrZLine], 0.0) << i;
  }
  EXPECT_NE(snapshot->bricks.candles[kCandles - 1].lines[kLeadOrXLine], 0.0);
}

}  // namespace
}  // namespace trevik
