#include "sim/chart_history.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/civil_time.h"

namespace trevik {
namespace {

std::int64_t Civil(const char* text) {
  std::int64_t seconds = 0;
  EXPECT_TRUE(CivilSecondsOf(text, seconds)) << text;
  return seconds;
}

// One trade every 20 seconds, price rising by one tick a trade.
ChartHistory Filled(std::size_t trades, std::size_t tick_capacity = 1 << 16) {
  ChartHistory history(tick_capacity, 1 << 12);
  const std::int64_t start = Civil("20201201080000");
  for (std::size_t i = 0; i < trades; ++i) {
    history.Add(SimTick{start + static_cast<std::int64_t>(i) * 20,
                        1000 + static_cast<std::int32_t>(i), 1, 0, 0});
  }
  return history;
}

TEST(ChartHistory, MinutePagesRunNewestFirstWithContinuationKeys) {
  // 3,000 trades over 1,000 minutes: 3 trades a minute.
  const ChartHistory history = Filled(3000);
  const SimPage first = history.MinutePage(1, 400, "", -1);
  ASSERT_EQ(first.candles.size(), 400U);
  ASSERT_FALSE(first.next_key.empty());
  // Row 0 is the newest minute, the one still forming.
  EXPECT_EQ(CivilText(first.candles[0].start), "20201202003900");
  EXPECT_EQ(first.candles[0].close, 1000 + 2999);
  EXPECT_EQ(first.candles[0].open, 1000 + 2997);
  EXPECT_EQ(first.candles[0].volume, 3);
  for (std::size_t i = 1; i < first.candles.size(); ++i) {
    EXPECT_EQ(first.candles[i].start, first.candles[i - 1].start - 60) << i;
  }
  const SimPage second = history.MinutePage(1, 400, first.next_key, -1);
  ASSERT_EQ(second.candles.size(), 400U);
  EXPECT_EQ(second.candles[0].start, first.candles[399].start - 60);
  const SimPage third = history.MinutePage(1, 400, second.next_key, -1);
  ASSERT_EQ(third.candles.size(), 200U);
  EXPECT_TRUE(third.next_key.empty());
  EXPECT_EQ(CivilText(third.candles.back().start), "20201201080000");
  EXPECT_EQ(third.candles.back().open, 1000);
}

TEST(ChartHistory, MinuteCandlesOfTenMinutesAreAlignedAndMerged) {
  const ChartHistory history = Filled(3000);
  const SimPage page = history.MinutePage(10, 400, "", -1);
  ASSERT_EQ(page.candles.size(), 100U);
  EXPECT_TRUE(page.next_key.empty());
  // 08:00 to 24:39: the newest candle began at 00:30 of the next day and holds 10 minutes.
  EXPECT_EQ(CivilText(page.candles[0].start), "20201202003000");
  EXPECT_EQ(page.candles[0].volume, 30);
  EXPECT_EQ(page.candles[0].open, 1000 + 2970);
  EXPECT_EQ(page.candles[0].high, 1000 + 2999);
  EXPECT_EQ(page.candles[0].low, 1000 + 2970);
  // Only candles that begin on or before the end day.
  const SimPage day_one = history.MinutePage(10, 400, "", Civil("20201201000000") / kSecondsPerDay);
  ASSERT_FALSE(day_one.candles.empty());
  EXPECT_EQ(CivilText(day_one.candles[0].start), "20201201235000");
}

TEST(ChartHistory, TickPagesGroupTradesFromTheFirstTrade) {
  const ChartHistory history = Filled(2003);
  const SimPage first = history.TickPage(5, 400, "", -1);
  ASSERT_EQ(first.candles.size(), 400U);
  // Groups 400 (3 trades, forming) down to 1; group 0 is on the next page.
  EXPECT_EQ(first.candles[0].volume, 3);
  EXPECT_EQ(first.candles[0].open, 1000 + 2000);
  EXPECT_EQ(first.candles[0].close, 1000 + 2002);
  EXPECT_EQ(first.candles[1].volume, 5);
  EXPECT_EQ(first.candles[1].open, 1000 + 1995);
  EXPECT_EQ(first.next_key, "T0");
  const SimPage second = history.TickPage(5, 400, first.next_key, -1);
  ASSERT_EQ(second.candles.size(), 1U);
  EXPECT_EQ(second.candles[0].open, 1000);
  EXPECT_EQ(second.candles[0].close, 1004);
  EXPECT_TRUE(second.next_key.empty());
}

TEST(ChartHistory, TradesThatLeftTheRingAreNotServedAsAPartCandle) {
  // Ring of 1,000 trades after 2,003: trades 1,003.. are kept, so groups from 201 on are whole.
  const ChartHistory history = Filled(2003, 1000);
  const SimPage page = history.TickPage(5, 400, "", -1);
  ASSERT_EQ(page.candles.size(), 200U);
  EXPECT_EQ(page.candles.back().open, 1000 + 1005);
  EXPECT_TRUE(page.next_key.empty());
  // A key that is not ours gives an empty page.
  EXPECT_TRUE(history.TickPage(5, 400, "X12", -1).candles.empty());
  EXPECT_TRUE(history.MinutePage(1, 400, "T12", -1).candles.empty());
}

// A ring of 300 minutes after 1,000 minutes of trades: the newest 300 minutes are served, each
// with its own three trades, around the ring's end as well.
TEST(ChartHistory, MinutesThatLeftTheRingAreNotServed) {
  ChartHistory history(1 << 16, 300);
  const std::int64_t start = Civil("20201201080000");
  for (std::int32_t i = 0; i < 3000; ++i) {
    history.Add(SimTick{start + static_cast<std::int64_t>(i) * 20, 1000 + i, 1, 0, 0});
  }
  const SimPage page = history.MinutePage(1, 400, "", -1);
  ASSERT_EQ(page.candles.size(), 300U);
  EXPECT_TRUE(page.next_key.empty());
  for (std::size_t row = 0; row < page.candles.size(); ++row) {
    const auto minute = static_cast<std::int32_t>(999 - row);
    EXPECT_EQ(page.candles[row].start, start + minute * 60) << row;
    EXPECT_EQ(page.candles[row].open, 1000 + 3 * minute) << row;
    EXPECT_EQ(page.candles[row].close, 1000 + 3 * minute + 2) << row;
    EXPECT_EQ(page.candles[row].volume, 3) << row;
  }
}

}  // namespace
}  // namespace trevik
