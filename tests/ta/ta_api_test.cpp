// Behaviour of the indicator API that the reference vectors do not reach: period-1 copies away
// from the start of the series, default parameters, missing buffers and single-bar movements.
#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ta_libc.h"

namespace trevik {
namespace {

// Each test calls the C indicator functions directly with raw buffers and checks the return code
// along with the begin index and count written back. RisingWave gives a rising series with a sine
// wiggle, so the price is not monotone; the directional movement and true range tests use
// hand-built bars whose expected values are worked out in their cases. kAllAverageTypes lists the
// moving-average types the period-1 test loops over.
constexpr std::array<TA_MAType, 9> kAllAverageTypes = {
    TA_MAType_SMA,   TA_MAType_EMA,  TA_MAType_WMA,  TA_MAType_DEMA, TA_MAType_TEMA,
    TA_MAType_TRIMA, TA_MAType_KAMA, TA_MAType_MAMA, TA_MAType_T3};

std::vector<double> RisingWave(int count) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) {
    // Price i is 100 plus half of i plus 3 times sin(0.7 i), so price 0 is 100.
    values.push_back(100.0 + 0.5 * i + 3.0 * std::sin(0.7 * i));
  }
  return values;
}

// With period 1 the lookback is 0, so output starts at the requested index 3 and bars 3 to 7 give
// 5 values, each the price itself, whatever the type.
TEST(TaMovingAverage, PeriodOneCopiesTheRequestedRangeForEveryType) {
  const std::vector<double> prices = RisingWave(12);
  for (const TA_MAType type : kAllAverageTypes) {
    SCOPED_TRACE(static_cast<int>(type));
    std::vector<double> out(5, 0.0);
    int beg = -1;
    int count = -1;
    ASSERT_EQ(TA_MA(3, 7, prices.data(), 1, type, &beg, &count, out.data()), TA_SUCCESS);
    EXPECT_EQ(TA_MA_Lookback(1, type), 0);
    EXPECT_EQ(beg, 3);
    ASSERT_EQ(count, 5);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(out[static_cast<std::size_t>(i)], prices[static_cast<std::size_t>(3 + i)]);
    }
  }
}

// The default period has lookback 29, the same as an explicit 30-bar simple average, so 40 prices
// give 40 - 29 = 11 outputs. MACDEXT's lookback is the slow average's lookback plus the signal
// average's.
TEST(TaDefaults, IntegerDefaultSelectsTheUsualPeriodsAndTheSimpleAverage) {
  const auto default_type = static_cast<TA_MAType>(TA_INTEGER_DEFAULT);
  EXPECT_EQ(TA_MA_Lookback(TA_INTEGER_DEFAULT, default_type), 29);
  EXPECT_EQ(TA_MACDEXT_Lookback(TA_INTEGER_DEFAULT, default_type, TA_INTEGER_DEFAULT, default_type,
                                TA_INTEGER_DEFAULT, default_type),
            25 + 8);
  EXPECT_EQ(TA_PLUS_DM_Lookback(TA_INTEGER_DEFAULT), 13);
  EXPECT_EQ(TA_MINUS_DM_Lookback(TA_INTEGER_DEFAULT), 13);
  EXPECT_EQ(TA_ATR_Lookback(TA_INTEGER_DEFAULT), 14);

  const std::vector<double> prices = RisingWave(40);
  std::vector<double> by_default(40);
  std::vector<double> explicit_sma(40);
  int beg_default = -1;
  int count_default = -1;
  int beg_explicit = -1;
  int count_explicit = -1;
  ASSERT_EQ(TA_MA(0, 39, prices.data(), TA_INTEGER_DEFAULT, default_type, &beg_default,
                  &count_default, by_default.data()),
            TA_SUCCESS);
  ASSERT_EQ(TA_MA(0, 39, prices.data(), 30, TA_MAType_SMA, &beg_explicit, &count_explicit,
                  explicit_sma.data()),
            TA_SUCCESS);
  EXPECT_EQ(beg_default, 29);
  ASSERT_EQ(count_default, 11);
  EXPECT_EQ(beg_explicit, beg_default);
  EXPECT_EQ(count_explicit, count_default);
  EXPECT_EQ(by_default, explicit_sma);
}

TEST(TaArguments, MissingBuffersAreRejectedAndLeaveTheOutputsAlone) {
  const std::vector<double> prices = RisingWave(30);
  std::vector<double> a(30);
  std::vector<double> b(30);
  int beg = -1;
  int count = -1;
  // Each call lacks one input or output pointer; beg and count still reading -1 afterwards shows
  // that no rejected call wrote them.
  EXPECT_EQ(TA_MA(0, 29, nullptr, 5, TA_MAType_EMA, &beg, &count, a.data()), TA_BAD_PARAM);
  EXPECT_EQ(TA_MA(0, 29, prices.data(), 5, TA_MAType_EMA, &beg, &count, nullptr), TA_BAD_PARAM);
  EXPECT_EQ(TA_MA(0, 29, prices.data(), 5, TA_MAType_EMA, nullptr, &count, a.data()), TA_BAD_PARAM);
  EXPECT_EQ(TA_MACDEXT(0, 29, prices.data(), 3, TA_MAType_EMA, 6, TA_MAType_EMA, 2, TA_MAType_EMA,
                       &beg, &count, a.data(), nullptr, b.data()),
            TA_BAD_PARAM);
  EXPECT_EQ(TA_PLUS_DM(0, 29, prices.data(), nullptr, 1, &beg, &count, a.data()), TA_BAD_PARAM);
  EXPECT_EQ(TA_MINUS_DM(0, 29, nullptr, prices.data(), 1, &beg, &count, a.data()), TA_BAD_PARAM);
  EXPECT_EQ(TA_ATR(0, 29, prices.data(), prices.data(), nullptr, 1, &beg, &count, a.data()),
            TA_BAD_PARAM);
  EXPECT_EQ(beg, -1);
  EXPECT_EQ(count, -1);
  // Lookback functions answer -1 for a period outside their range.
  EXPECT_EQ(TA_MA_Lookback(0, TA_MAType_SMA), -1);
  EXPECT_EQ(TA_ATR_Lookback(100001), -1);
}

// One bar against the bar before it, and the movement each direction should credit.
struct SingleBarMovement {
  const char* what;
  double high;
  double low;
  // plus and minus are the +DM and -DM expected for the second bar.
  double plus;
  double minus;
};

// The up move is the high minus 10 and the down move is 8 minus the low; only a strictly larger,
// positive move is credited, so an outside bar of 11 and 7 (1 each way) credits neither.
TEST(TaDirectionalMovement, SingleBarCreditsOnlyTheStrictlyLargerMove) {
  constexpr double kPreviousHigh = 10.0;
  constexpr double kPreviousLow = 8.0;
  const SingleBarMovement cases[] = {
      {"higher high only", 11.0, 8.5, 1.0, 0.0},
      {"lower low only", 9.5, 7.0, 0.0, 1.0},
      {"outside bar, up larger", 12.0, 7.5, 2.0, 0.0},
      {"outside bar, down larger", 10.5, 6.0, 0.0, 2.0},
      {"outside bar, equal moves", 11.0, 7.0, 0.0, 0.0},
      {"inside bar", 9.5, 8.5, 0.0, 0.0},
      {"unchanged", 10.0, 8.0, 0.0, 0.0},
  };
  for (const SingleBarMovement& bar : cases) {
    SCOPED_TRACE(bar.what);
    const double high[] = {kPreviousHigh, bar.high};
    const double low[] = {kPreviousLow, bar.low};
    double plus = -1.0;
    double minus = -1.0;
    int beg = -1;
    int count = -1;
    // With period 1 the first bar only serves as the previous bar, so the one output belongs to
    // bar 1.
    ASSERT_EQ(TA_PLUS_DM(0, 1, high, low, 1, &beg, &count, &plus), TA_SUCCESS);
    EXPECT_EQ(beg, 1);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(TA_MINUS_DM(0, 1, high, low, 1, &beg, &count, &minus), TA_SUCCESS);
    EXPECT_EQ(plus, bar.plus);
    EXPECT_EQ(minus, bar.minus);
  }
}

// Output starts at bar 1 because a true range needs a previous close; each value is the largest of
// high minus low, high minus previous close, and previous close minus low.
TEST(TaAverageTrueRange, PeriodOneIsTheTrueRangeIncludingGaps) {
  // Bar 1 gaps up over the close, bar 2 gaps down under it, bar 3 stays inside.
  const double high[] = {10.0, 15.0, 9.0, 9.5};
  const double low[] = {8.0, 14.0, 6.0, 8.5};
  const double close[] = {9.0, 14.5, 7.0, 9.0};
  double out[3] = {};
  int beg = -1;
  int count = -1;
  ASSERT_EQ(TA_ATR(0, 3, high, low, close, 1, &beg, &count, out), TA_SUCCESS);
  EXPECT_EQ(beg, 1);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(out[0], 6.0);  // 15 - previous close 9
  EXPECT_EQ(out[1], 8.5);  // previous close 14.5 - 6
  EXPECT_EQ(out[2], 2.5);  // 9.5 - previous close 7
}

}  // namespace
}  // namespace trevik
