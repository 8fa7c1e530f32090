/*
 * Tests the chart helpers and the report series against worked cases: money text, round value
 * axes, clock-aligned time ticks, the plot frame's mapping, and the equity, drawdown, per-period
 * and histogram series built from closed trades. Each table-driven test runs one function over a
 * case table, compares exact results, and then checks properties every case must keep, such as
 * ticks lying inside the range and their count staying within the limit. The series tests share
 * SixSets, whose running profit ends at 435. Times are written as 14-digit civil text and turned
 * into seconds by At.
 */
#include "apps/report/chart_scales.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "apps/report/report_figures.h"
#include "sim/civil_time.h"

namespace trevik {
namespace {

// Converts YYYYMMDDhhmmss text to seconds; unreadable text fails the calling test with the text in
// the message.
std::int64_t At(const char* time14) {
  std::int64_t seconds = 0;
  EXPECT_TRUE(CivilSecondsOf(time14, seconds)) << time14;
  return seconds;
}

// The cases fix the format: a U+2212 minus before the dollar sign, comma thousands and two
// decimals. Rounding happens before the separators are placed, so 999.999 becomes $1,000.00. A
// loss that rounds to zero cents, such as -0.004, is shown unsigned.
TEST(ChartScales, MoneyIsWrittenOneWay) {
  const struct {
    double dollars;
    const char* text;
  } cases[] = {
      {0.0, "$0.00"},
      {-5465.0, "\u2212$5,465.00"},
      {1234.5, "$1,234.50"},
      {999.999, "$1,000.00"},
      {1234567.891, "$1,234,567.89"},
      {-1000000.0, "\u2212$1,000,000.00"},
      {-0.004, "$0.00"},  // no sign on a loss that rounds to no cent
      {-12.34, "\u2212$12.34"},
      {100.0, "$100.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MoneyText(c.dollars), c.text) << c.dollars;
  }
}

// Every expected step is 1, 2 or 5 times a power of ten, and the smallest one that fits is chosen.
// For example, for -5465 to 120 in at most 6 intervals, step 1000 would need -6000..1000, seven
// intervals, so 2000 is used: -6000..2000, four intervals. Equal bounds are widened around the
// value, and reversed bounds give the same axis as ordered ones.
TEST(ChartScales, ValueTicksFallOnRoundNumbers) {
  const struct {
    double low;
    double high;
    int max_intervals;
    double step;
    std::vector<double> ticks;
  } cases[] = {
      {0.0, 435.0, 6, 100.0, {0, 100, 200, 300, 400, 500}},
      {-180.0, 435.0, 6, 200.0, {-200, 0, 200, 400, 600}},
      // 1000 would need -6000 to 1000, seven steps
      {-5465.0, 120.0, 6, 2000.0, {-6000, -4000, -2000, 0, 2000}},
      {-5465.0,
       120.0,
       12,
       500.0,
       {-5500, -5000, -4500, -4000, -3500, -3000, -2500, -2000, -1500, -1000, -500, 0, 500}},
      {-380.0, 0.0, 3, 200.0, {-400, -200, 0}},
      {0.0, 200.0, 2, 100.0, {0, 100, 200}},  // an exact step is not pushed up
      {0.0, 1.0, 4, 0.5, {0, 0.5, 1}},
      {0.0, 0.0, 5, 0.5, {-1, -0.5, 0, 0.5, 1}},  // one value is widened around it
      {100.0, 100.0, 4, 5.0, {90, 95, 100, 105, 110}},
      {435.0, 0.0, 6, 100.0, {0, 100, 200, 300, 400, 500}},  // reversed bounds
      {-0.3, 0.0, 3, 0.1, {-0.3, -0.2, -0.1, 0}},
      {12.0, 2480.0, 5, 500.0, {0, 500, 1000, 1500, 2000, 2500}},
  };
  // Besides the exact ticks, each case must cover both inputs whatever their order and keep the
  // interval count within max_intervals.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << " to " << c.high << " in " << c.max_intervals);
    const ValueAxis axis = RoundValueAxis(c.low, c.high, c.max_intervals);
    EXPECT_DOUBLE_EQ(axis.step, c.step);
    ASSERT_EQ(axis.ticks.size(), c.ticks.size());
    for (std::size_t i = 0; i < c.ticks.size(); ++i) {
      // A tolerance is used because ticks such as -0.3 and -0.2 are built from multiples of 0.1
      // and may differ from the literals in the last bits.
      EXPECT_NEAR(axis.ticks[i], c.ticks[i], 1e-12) << i;
    }
    EXPECT_LE(axis.Low(), std::min(c.low, c.high));
    EXPECT_GE(axis.High(), std::max(c.low, c.high));
    EXPECT_LE(static_cast<int>(axis.ticks.size()) - 1, c.max_intervals);
  }
}

// The step grows with the span: 15 minutes over an hour, 6 hours over two days, a day over three
// days, a month over months, a year over years. A label carries the date only when the day
// changes, and the year only at the first tick or when the year changes. One instant gives one
// tick. A 40-second span with no round point inside gives none.
TEST(ChartScales, TimeTicksFallOnRoundClockSteps) {
  const struct {
    const char* first;
    const char* last;
    int max_ticks;
    std::vector<std::string> labels;
    const char* first_tick;
  } cases[] = {
      {"20261214220000",
       "20261214230000",
       5,
       {"12-14 22:00", "22:15", "22:30", "22:45", "23:00"},
       "20261214220000"},
      {"20261214223000",
       "20261216221500",
       9,
       {"12-15 00:00", "06:00", "12:00", "18:00", "12-16 00:00", "06:00", "12:00", "18:00"},
       "20261215000000"},
      {"20261230120000",
       "20270102120000",
       5,
       {"2026-12-31", "2027-01-01", "01-02"},
       "20261231000000"},
      {"20260901000000",
       "20261215000000",
       5,
       {"2026-09", "2026-10", "2026-11", "2026-12"},
       "20260901000000"},
      {"20240115000000", "20261215000000", 5, {"2025-01", "2026-01"}, "20250101000000"},
      {"20261214223000", "20261214223000", 9, {"12-14 22:30"}, "20261214223000"},
      {"20261214223010", "20261214223050", 9, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " to " << c.last);
    // At is called again for every tick bound, so an unreadable case time would be reported
    // several times.
    const std::vector<TimeTick> ticks = TimeAxisTicks(At(c.first), At(c.last), c.max_ticks);
    std::vector<std::string> labels;
    for (const TimeTick& tick : ticks) {
      labels.push_back(tick.label);
      EXPECT_GE(tick.seconds, At(c.first));
      EXPECT_LE(tick.seconds, At(c.last));
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_LE(static_cast<int>(ticks.size()), c.max_ticks);
    if (!ticks.empty()) {
      // Checked separately because the labels alone do not show the date of the first tick.
      EXPECT_EQ(CivilText(ticks.front().seconds), c.first_tick);
    }
  }
}

// ClockText returns text that is not 14 digits, or has month 13, unchanged. For the frame, X maps
// times 1000..2000 onto 100..900, the left edge plus the 800 width. Y maps -100 to 220, the top
// plus the 200 height, and 300 to 20, so larger values sit higher. For example 0 lies 100/400 up
// the range: 220 - 200 * 0.25 = 170. A frame whose times are a single instant places that instant
// at the left edge.
TEST(ChartScales, ClockTextAndPlotFrame) {
  EXPECT_EQ(ClockText("20261214223005"), "2026-12-14 22:30:05");
  EXPECT_EQ(ClockText("2026121422300"), "2026121422300");
  EXPECT_EQ(ClockText("20261314223005"), "20261314223005");
  const PlotFrame frame{100.0, 20.0, 800.0, 200.0, 1000, 2000, -100.0, 300.0};
  EXPECT_DOUBLE_EQ(frame.X(1000), 100.0);
  EXPECT_DOUBLE_EQ(frame.X(1500), 500.0);
  EXPECT_DOUBLE_EQ(frame.X(2000), 900.0);
  EXPECT_DOUBLE_EQ(frame.Y(-100.0), 220.0);
  EXPECT_DOUBLE_EQ(frame.Y(300.0), 20.0);
  EXPECT_DOUBLE_EQ(frame.Y(0.0), 170.0);
  const PlotFrame one_time{100.0, 20.0, 800.0, 200.0, 1000, 1000, 0.0, 1.0};
  EXPECT_DOUBLE_EQ(one_time.X(1000), 100.0);
}

// Only the two times, the profit and the fee differ between trades; code, side and volume are
// fixed.
ClosedTrade Set(const char* in_time, const char* out_time, double profit, double fee) {
  ClosedTrade trade;
  trade.code = "NQZ26";
  trade.in_time = in_time;
  trade.out_time = out_time;
  trade.side = 2;
  trade.volume = 1;
  trade.profit = profit;
  trade.fee = fee;
  return trade;
}

// Profits 200, -340, -40, 300, 0, 315 over three exit days in two months.
std::vector<ClosedTrade> SixSets() {
  // Running profit goes 200, -140, -180, 120, 120, 435, and the fees add up to 45. The third set
  // enters on 11-30 but exits on 12-01.
  return {Set("20261130223000", "20261130224500", 200.0, 5.0),
          Set("20261130225000", "20261130231000", -340.0, 10.0),
          Set("20261130233000", "20261201001500", -40.0, 5.0),
          Set("20261201003000", "20261201004500", 300.0, 5.0),
          Set("20261201223000", "20261201230000", 0.0, 5.0),
          Set("20261216220000", "20261216221500", 315.0, 15.0)};
}

// The first point is the first entry time at equity 0; each later point is an exit time with the
// profit added.
TEST(ReportSeries, EquityOverTimeStartsAtTheFirstEntryAndStepsAtEachExit) {
  const std::vector<ClosedTrade> sets = SixSets();
  const std::vector<TimedValue> equity = EquityOverTime(sets);
  const std::vector<std::pair<const char*, double>> expected = {
      {"20261130223000", 0.0},    {"20261130224500", 200.0}, {"20261130231000", -140.0},
      {"20261201001500", -180.0}, {"20261201004500", 120.0}, {"20261201230000", 120.0},
      {"20261216221500", 435.0}};
  ASSERT_EQ(equity.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(CivilText(equity[i].seconds), expected[i].first) << i;
    EXPECT_DOUBLE_EQ(equity[i].value, expected[i].second) << i;
  }
  // An unreadable exit time, or one before the last point, keeps the last point's time.
  const std::vector<ClosedTrade> odd = {Set("20261130223000", "20261130224500", 10.0, 0.0),
                                        Set("20261130225000", "garbage", 5.0, 0.0),
                                        Set("20261130220000", "20261130221000", -3.0, 0.0)};
  // The second exit is unreadable and the third lies before the last point, so both take 22:45:00.
  // The equity still adds up: 10 + 5 - 3 = 12.
  const std::vector<TimedValue> kept = EquityOverTime(odd);
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(CivilText(kept[2].seconds), "20261130224500");
  EXPECT_EQ(CivilText(kept[3].seconds), "20261130224500");
  EXPECT_DOUBLE_EQ(kept[3].value, 12.0);
  EXPECT_TRUE(EquityOverTime({}).empty());

  // Equity is 0, 200, -140, -180, 120, 120, 435 against peaks 0, 200, 200, 200, 200, 200, 435;
  // each value minus its peak gives the expected drawdown, which is zero or negative.
  const std::vector<double> drawdown = DrawdownCurve(EquityCurve(sets));
  EXPECT_EQ(drawdown, (std::vector<double>{0, 0, -340, -380, -80, -80, 0}));
}

// Trades are grouped by the day or month of their exit time. On 20261201 the results -40, 300 and
// 0 give 3 trades with 1 win and 1 loss, since 0 counts as neither; profit is 260 and net is 260 -
// 15 = 245.
TEST(ReportSeries, ProfitByDayAndByMonth) {
  const std::vector<ClosedTrade> sets = SixSets();
  const struct {
    Period period;
    std::vector<PeriodResult> expected;
  } cases[] = {
      {Period::kDay,
       {{"20261130", 2, 1, 1, -140.0, 15.0, -155.0},
        {"20261201", 3, 1, 1, 260.0, 15.0, 245.0},
        {"20261216", 1, 1, 0, 315.0, 15.0, 300.0}}},
      {Period::kMonth,
       {{"202611", 2, 1, 1, -140.0, 15.0, -155.0}, {"202612", 4, 2, 1, 575.0, 30.0, 545.0}}},
  };
  for (const auto& c : cases) {
    const std::vector<PeriodResult> got = ProfitByPeriod(sets, c.period);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(c.expected[i].period);
      EXPECT_EQ(got[i].period, c.expected[i].period);
      EXPECT_EQ(got[i].trades, c.expected[i].trades);
      EXPECT_EQ(got[i].wins, c.expected[i].wins);
      EXPECT_EQ(got[i].losses, c.expected[i].losses);
      EXPECT_DOUBLE_EQ(got[i].profit, c.expected[i].profit);
      EXPECT_DOUBLE_EQ(got[i].fees, c.expected[i].fees);
      EXPECT_DOUBLE_EQ(got[i].net, c.expected[i].net);
    }
  }
  // No trades give no periods rather than an empty period.
  EXPECT_TRUE(ProfitByPeriod({}, Period::kDay).empty());
}

TEST(ReportSeries, ResultsFallIntoRoundBinsWithZeroAsAnEdge) {
  const std::vector<ClosedTrade> sets = SixSets();
  // With profits from -340 to 315 and at most 12 bins, width 100 from -400 gives 8 bins up to 400.
  // Zero is a bin edge, so the 0 result starts the fifth bin.
  const ResultHistogram histogram = HistogramOfResults(sets, 12);
  EXPECT_DOUBLE_EQ(histogram.first_edge, -400.0);
  EXPECT_DOUBLE_EQ(histogram.width, 100.0);
  // -340 | | | -40 | 0 | | 200 | 300, 315
  EXPECT_EQ(histogram.counts, (std::vector<int>{1, 0, 0, 1, 1, 0, 1, 2}));

  const std::vector<ClosedTrade> wins = {Set("20261130223000", "20261130224500", 30.0, 0.0),
                                         Set("20261130223000", "20261130224500", 50.0, 0.0)};
  // Only profits from 30 to 50: the axis starts at zero, and 50, which lies on the top edge,
  // counts in the last bin instead of opening a sixth.
  const ResultHistogram only_wins = HistogramOfResults(wins, 5);
  EXPECT_DOUBLE_EQ(only_wins.first_edge, 0.0);
  EXPECT_DOUBLE_EQ(only_wins.width, 10.0);
  EXPECT_EQ(only_wins.counts, (std::vector<int>{0, 0, 0, 1, 1}));  // the top edge is in

  // An empty input gives no bins at all.
  EXPECT_TRUE(HistogramOfResults({}, 12).counts.empty());
}

}  // namespace
}  // namespace trevik
