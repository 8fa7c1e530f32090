/*
 * Checks that RecomputeIndicators stores, for each candle, the rounded outputs that a reference
 * technical-analysis library gives for the same closes, highs and lows. ReferenceVectors parses a
 * JSON file of stored library outputs once and hands its series and cases to the fixture. Each
 * test recomputes and compares candle fields one by one. Closes run oldest first but candles run
 * newest first, so candle k matches library output count-1-k, and candles past the output count
 * must stay 0. Further tests cover the rounding helpers, the step state behind incremental
 * averages, and how strategy keys map onto the trend and base chart settings.
 */
#include "engine/chart/indicators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/chart/average_steps.h"
#include "engine/chart/chart_settings.h"
#include "engine/chart/rounding.h"
#include "series_test_support.h"
#include "ta_libc.h"

namespace trevik {
namespace {

using nlohmann::json;

// Settings with every period and place chosen by the test.
SeriesIndicatorSettings PlainSettings(std::int32_t type, std::int32_t places) {
  // Value-initialised, so every field not set below starts at zero or false.
  SeriesIndicatorSettings settings{};
  settings.average_periods[kSignAverage] = 5;
  settings.average_periods[kSignalAverage] = 20;
  settings.average_periods[kBaseAverage] = 6;
  // 360 still fits within the 721 bars, so the trend line has outputs to compare.
  settings.average_periods[kTrendAverage] = 360;
  settings.average_type = type;
  settings.average_places = places;
  settings.with_oscillators = true;
  settings.macd_fast_period = 20;
  settings.macd_slow_period = 50;
  settings.macd_signal_period = 4;
  settings.macd_type = type;
  settings.dmi_period = 10;
  settings.dmi_type = type;
  // Twelve places keep the oscillator comparisons close to the raw library values; the reference
  // side is rounded the same way before comparing.
  settings.oscillator_places = 12;
  return settings;
}

// The reference vectors made by the real library: one series of 721 bars and its cases.
class ReferenceVectors {
 public:
  // The function-local static is built on the first call only, so the file is read and parsed once
  // per test binary however many tests use it.
  static const json& Data() {
    static const json data = [] {
      std::ifstream file(std::string(TREVIK_TEST_DATA_DIR) + "/ta/dev.json");
      return json::parse(file);
    }();
    return data;
  }

  // Copies the first kSeriesLength close, high and low values of the named series. If no entry has
  // that name, the test is marked failed and the series is left unchanged.
  static void LoadSeries(const std::string& name, CandleSeries& series) {
    for (const json& entry : Data()["series"]) {
      if (entry["name"] != name) {
        continue;
      }
      for (int element = 0; element < kSeriesLength; ++element) {
        // nlohmann's array index takes a size_t, hence the cast from the int loop counter.
        const auto i = static_cast<std::size_t>(element);
        series.closes[element] = entry["close"][i].get<double>();
        series.highs[element] = entry["high"][i].get<double>();
        series.lows[element] = entry["low"][i].get<double>();
      }
      return;
    }
    ADD_FAILURE() << "no series " << name;
  }

  // Returns a pointer into the static parsed data, so it stays valid for the whole run, or nullptr
  // when nothing matches. Only cases computed from the first bar (startIdx 0) qualify, which is
  // what lines them up with a full recompute. params is compared as a whole JSON value.
  static const json* FindCase(const std::string& func, const std::string& series,
                              const json& params) {
    for (const json& entry : Data()["cases"]) {
      if (entry["func"] == func && entry["series"] == series && entry["params"] == params &&
          entry["startIdx"] == 0) {
        return &entry;
      }
    }
    return nullptr;
  }
};

class IndicatorAlignmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a freshly loaded series, so a field changed by one test cannot leak into the
    // next.
    series_ = std::make_unique<CandleSeries>();
    ReferenceVectors::LoadSeries("nq_15000_t025", *series_);
  }
  std::unique_ptr<CandleSeries> series_;
};

// TA_MA over indices 0..720 with period 5 yields 721 - 4 = 717 outputs, and out[0] averages closes
// 0..4. Candle k therefore matches out[716 - k]. Candles 717..720 have fewer than five closes
// behind them and must stay 0.0.
TEST_F(IndicatorAlignmentTest, ASimpleAverageOfFiveFillsTheNewest717Candles) {
  const SeriesIndicatorSettings settings = PlainSettings(0, 10);
  RecomputeIndicators(*series_, settings, nullptr);
  double out[kSeriesLength];
  int begin = 0;
  int count = 0;
  ASSERT_EQ(TA_MA(0, 720, series_->closes, 5, TA_MAType_SMA, &begin, &count, out), TA_SUCCESS);
  ASSERT_EQ(count, 717);
  for (int k = 0; k < 717; ++k) {
    ASSERT_EQ(series_->candles[k].sign_line, RoundToPlaces(out[716 - k], 10)) << k;
  }
  for (int k = 717; k < kSeriesLength; ++k) {
    EXPECT_EQ(series_->candles[k].sign_line, 0.0) << k;
  }
  // The newest candle averages the five newest closes.
  const double newest = (series_->closes[716] + series_->closes[717] + series_->closes[718] +
                         series_->closes[719] + series_->closes[720]) /
                        5.0;
  // This independent check does not go through the library. The tolerance allows for the stored
  // value being rounded to 10 places.
  EXPECT_NEAR(series_->candles[0].sign_line, newest, 1e-9);
}

// MACDEXT with fast 20, slow 50 and signal 4 uses the same average type for all three averages,
// matching PlainSettings. Each of the types 0 to 2 is checked in turn.
TEST_F(IndicatorAlignmentTest, TheDMarkFollowsTheReferenceMacd) {
  for (std::int32_t type = 0; type <= 2; ++type) {
    SCOPED_TRACE(type);
    const SeriesIndicatorSettings settings = PlainSettings(type, 2);
    RecomputeIndicators(*series_, settings, nullptr);
    const json params = {{"fastPeriod", 20},   {"fastMAType", type}, {"slowPeriod", 50},
                         {"slowMAType", type}, {"signalPeriod", 4},  {"signalMAType", type}};
    const json* reference = ReferenceVectors::FindCase("TA_MACDEXT", "nq_15000_t025", params);
    ASSERT_NE(reference, nullptr);
    // The output count comes from the reference case itself, so candles at or past it must hold
    // zeros.
    const int count = (*reference)["outNBElement"].get<int>();
    for (int k = 0; k < kSeriesLength; ++k) {
      const Candle& candle = series_->candles[k];
      if (k >= count) {
        ASSERT_EQ(candle.macd, 0.0) << k;
        ASSERT_EQ(candle.macd_signal, 0.0) << k;
        continue;
      }
      const auto i = static_cast<std::size_t>(count - 1 - k);
      ASSERT_EQ(candle.macd, RoundToPlaces((*reference)["out"]["macd"][i].get<double>(), 12));
      ASSERT_EQ(candle.macd_signal,
                RoundToPlaces((*reference)["out"]["signal"][i].get<double>(), 12));
      ASSERT_EQ(candle.macd_histogram,
                RoundToPlaces((*reference)["out"]["hist"][i].get<double>(), 12));
    }
  }
}

// Each DI must equal the reference's smoothed one-bar directional movement divided by its smoothed
// one-bar true range, times 100, rounded to 12 places. Smoothing uses the DMI period of 10 and the
// loop's average type.
TEST_F(IndicatorAlignmentTest, TheTradingStrengthDividesTheReferenceSmoothedMovements) {
  for (std::int32_t type = 0; type <= 2; ++type) {
    SCOPED_TRACE(type);
    const SeriesIndicatorSettings settings = PlainSettings(type, 2);
    RecomputeIndicators(*series_, settings, nullptr);
    const json params = {
        {"dmPeriod", 1}, {"atrPeriod", 1}, {"scale", 1000000}, {"maPeriod", 10}, {"maType", type}};
    const json* reference = ReferenceVectors::FindCase("TRADING_STRENGTH", "nq_15000_t025", params);
    ASSERT_NE(reference, nullptr);
    const int count = (*reference)["outNBElement"].get<int>();
    // One-bar movements start at the second bar, which gives 720 values. A 10-bar average over
    // them leaves 720 - 9 = 711 outputs.
    ASSERT_EQ(count, 711);
    const json& out = (*reference)["out"];
    for (int k = 0; k < kSeriesLength; ++k) {
      const Candle& candle = series_->candles[k];
      if (k >= count) {
        ASSERT_EQ(candle.plus_di, 0.0) << k;
        continue;
      }
      const auto i = static_cast<std::size_t>(count - 1 - k);
      // The smoothed true range is the shared denominator for both lines.
      const double range = out["atr"][i].get<double>();
      ASSERT_EQ(candle.plus_di, RoundToPlaces(out["plusDM"][i].get<double>() / range * 100.0, 12))
          << k;
      ASSERT_EQ(candle.minus_di, RoundToPlaces(out["minusDM"][i].get<double>() / range * 100.0, 12))
          << k;
    }
  }
}

// Each broken setting blanks only its own line: a zero period, a period longer than the series,
// and a MACD fast period below the accepted range.
TEST_F(IndicatorAlignmentTest, BadPeriodsGiveZeroLines) {
  SeriesIndicatorSettings settings = PlainSettings(1, 2);
  settings.average_periods[kSignAverage] = 0;
  settings.average_periods[kTrendAverage] = 800;  // longer than the series
  settings.macd_fast_period = 1;                  // below the D mark's range
  RecomputeIndicators(*series_, settings, nullptr);
  for (const Candle& candle : series_->candles) {
    ASSERT_EQ(candle.sign_line, 0.0);
    ASSERT_EQ(candle.trend_line, 0.0);
    ASSERT_EQ(candle.macd, 0.0);
  }
  // The signal average keeps its valid period of 20, so it still fills. One bad period does not
  // clear the other lines.
  EXPECT_NE(series_->candles[0].signal_line, 0.0);
}

// With oscillators off, any MACD or DI value left from before is reset to 0, while the averages
// are still computed.
TEST_F(IndicatorAlignmentTest, TheBaseSeriesHasNoOscillators) {
  SeriesIndicatorSettings settings = PlainSettings(1, 2);
  settings.with_oscillators = false;
  series_->candles[3].macd = 5.0;
  RecomputeIndicators(*series_, settings, nullptr);
  EXPECT_EQ(series_->candles[3].macd, 0.0);
  EXPECT_EQ(series_->candles[3].plus_di, 0.0);
  EXPECT_NE(series_->candles[3].sign_line, 0.0);
}

// Bars on a grid of 0.25 that move for `moving` elements and are identical from there on, so
// that the true ranges of the flat stretch are exactly 0.
std::unique_ptr<CandleSeries> SeriesEndingFlat(int moving) {
  // Elements are oldest first, so candle k is element 720 - k. Moving bars are spread from -0.75
  // below to 0.5 above their close, while flat bars have high equal to low equal to close. Element
  // 0 has price 15000 + (0 - 4) * 0.25 = 14999, and element 1 has price 15000 + 3 * 0.25 + 0.25 =
  // 15001.
  auto series = std::make_unique<CandleSeries>();
  for (int element = 0; element < kSeriesLength; ++element) {
    const double price =
        element < moving ? 15000.0 + ((element * 7) % 9 - 4) * 0.25 + element * 0.25 : 15200.0;
    series->closes[element] = price;
    series->highs[element] = element < moving ? price + 0.5 : price;
    series->lows[element] = element < moving ? price - 0.75 : price;
  }
  return series;
}

// With 690 moving elements, elements 690..720 are flat. Element 690 still has a true range because
// of the jump from the close of element 689, so only elements 691..720 have zero range. A 10-bar
// average of zeros alone first appears at element 700, which is candle 20; this gives candles
// 0..20.
TEST(TradingStrengthTest, AStretchWithoutTrueRangeGivesZeroNotNaN) {
  // Simple smoothing over 10 bars: the newest 21 candles smooth only zero true ranges.
  auto series = SeriesEndingFlat(690);
  const SeriesIndicatorSettings settings = PlainSettings(0, 2);
  RecomputeIndicators(*series, settings, nullptr);
  for (int k = 0; k <= 20; ++k) {
    ASSERT_EQ(series->candles[k].plus_di, 0.0) << k;
    ASSERT_EQ(series->candles[k].minus_di, 0.0) << k;
  }
  // Candle 40 is element 680, inside the moving stretch, so the lines there are not both zero.
  EXPECT_GT(series->candles[40].plus_di + series->candles[40].minus_di, 0.0);

  // The newest candle stepped from the kept state as well.
  SeriesIndicatorCache cache{};
  RecomputeIndicators(*series, settings, &cache);
  series->candles[0].plus_di = series->candles[0].minus_di = 5.0;
  UpdateNewestIndicators(*series, settings, cache);
  EXPECT_EQ(series->candles[0].plus_di, 0.0);
  EXPECT_EQ(series->candles[0].minus_di, 0.0);

  // A series that never moves: every candle, whatever the smoothing.
  for (std::int32_t type = 0; type <= 2; ++type) {
    SCOPED_TRACE(type);
    auto flat = SeriesEndingFlat(0);
    RecomputeIndicators(*flat, PlainSettings(type, 2), nullptr);
    for (int k = 0; k < kSeriesLength; ++k) {
      ASSERT_EQ(flat->candles[k].plus_di, 0.0) << k;
      ASSERT_EQ(flat->candles[k].minus_di, 0.0) << k;
    }
  }
}

// Traced cases: at 2 places, 102.345678 gives 10234.5678, rounded to 10235, which is 102.35. With
// 1 place, -1.25 gives -12.5 + 0.5 = -12, which is -1.2. 15003.125 gives 1500312.5, rounded to
// 1500313, which is 15003.13. Added places raise or lower the count, as in 2 + 1 = 3 and 2 - 2 =
// 0.
TEST(RoundingTest, ValuesAreStoredRoundedHalfUp) {
  struct Case {
    double value;
    std::int32_t decimals;
    std::int32_t added;
    double stored;
  };
  const Case cases[] = {
      {102.345678, 2, 0, 102.35},  {102.345678, 2, 1, 102.346},
      {102.345678, 2, -2, 102.0},  {-1.25, 1, 0, -1.2},  // floor(x + 0.5): halves go up
      {15003.125, 2, 0, 15003.13},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundToPlaces(c.value, AveragePlaces(c.decimals, c.added)), c.stored) << c.value;
  }
}

// Every case fits max(decimals, 2) + added. For example, 4 decimals with -1 added gives 3, and 0
// decimals with -2 added gives 2 - 2 = 0.
TEST(RoundingTest, OscillatorPlacesCountAtLeastTwoPriceDecimals) {
  struct Case {
    std::int32_t decimals;
    std::int32_t added;
    int places;
  };
  const Case cases[] = {{0, 1, 3}, {1, 0, 2}, {2, 0, 2}, {3, 0, 3}, {4, -1, 3}, {0, -2, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(OscillatorPlaces(c.decimals, c.added), c.places) << c.decimals << " " << c.added;
  }
}

// Prices are whole numbers and the oscillator places come to 3. So every MACD of the newest 600
// candles must be a multiple of 0.001, and at least one must be off the 0.01 grid, meaning its
// third decimal is not zero.
TEST(RoundingTest, MacdOfAZeroDecimalItemWithOneAddedPlaceHasThreePlaces) {
  auto series = std::make_unique<CandleSeries>();
  for (int element = 0; element < kSeriesLength; ++element) {
    const double price = 20000.0 + std::round(40.0 * std::sin(element / 9.0));
    series->closes[element] = price;
    series->highs[element] = price + 3.0;
    series->lows[element] = price - 2.0;
  }
  SeriesIndicatorSettings settings = PlainSettings(1, 0);
  settings.oscillator_places = OscillatorPlaces(0, 1);
  RecomputeIndicators(*series, settings, nullptr);
  bool some_third_place = false;
  for (int k = 0; k < 600; ++k) {
    const double scaled = series->candles[k].macd * 1000.0;
    ASSERT_NEAR(scaled, std::round(scaled), 1e-6) << k;
    some_third_place = some_third_place || std::fmod(std::fabs(std::round(scaled)), 10.0) != 0.0;
  }
  EXPECT_TRUE(some_third_place);
}

// The steps reproduce the library's newest output for every stepped average type, also for
// the ranges the D mark uses (a later start).
TEST(AverageStepTest, StepsReproduceTheNewestOutputOfTheLibrary) {
  // RunAverageForStep averages closes start..719 into mine and keeps the state. StepAverage with
  // close 720 must then equal, bit for bit, the library's last output over start..720, and the
  // earlier outputs must match the library's too. Start 52 is the later start the D mark uses, and
  // start 719 leaves a single element.
  auto series = std::make_unique<CandleSeries>();
  ReferenceVectors::LoadSeries("ym_20000_t1", *series);
  const int periods[] = {1, 2, 4, 5, 20, 360, 720};
  const int starts[] = {0, 52, 719};
  for (int type = 0; type <= 2; ++type) {
    for (const int period : periods) {
      for (const int start : starts) {
        SCOPED_TRACE(testing::Message() << type << " " << period << " " << start);
        AverageStepState state{};
        double mine[kSeriesLength];
        const int count = RunAverageForStep(series->closes, start, 719, period, type, state, mine);
        double out[kSeriesLength];
        int begin = 0;
        int reference_count = 0;
        ASSERT_EQ(TA_MA(start, 720, series->closes, period, static_cast<TA_MAType>(type), &begin,
                        &reference_count, out),
                  TA_SUCCESS);
        if (state.kind == AverageStepKind::kUnusable) {
          continue;  // the seed would take in the stepped element
        }
        // The run stops one element short of the library's range, so it yields exactly one output
        // fewer.
        ASSERT_EQ(count, reference_count - 1);
        for (int i = 0; i < count; ++i) {
          // SameBits compares exact bit patterns, so even a last-bit difference in floating-point
          // order fails the test.
          ASSERT_TRUE(testing_support::SameBits(mine[i], out[i])) << i;
        }
        ASSERT_TRUE(testing_support::SameBits(StepAverage(state, series->closes[720]),
                                              out[reference_count - 1]));
      }
    }
  }
}

// Types 3 to 8 have no step, so the state is marked for a full recomputation. Type 9 lies past the
// library's last average type, 8, and is reported as kNoOutput instead. Passing nullptr for the
// output is accepted here.
TEST(AverageStepTest, UnsteppedTypesAskForAFullRecomputation) {
  double in[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  AverageStepState state{};
  for (int type = 3; type <= 8; ++type) {
    RunAverageForStep(in, 0, 8, 3, type, state, nullptr);
    EXPECT_EQ(state.kind, AverageStepKind::kUnusable) << type;
  }
  RunAverageForStep(in, 0, 8, 3, 9, state, nullptr);
  EXPECT_EQ(state.kind, AverageStepKind::kNoOutput);
}

TEST(ChartSettingsTest, TheTrendChartTakesTheTrendKeysAndTheBaseChartItsOwn) {
  StrategySettings settings;
  settings.sign_ma_t = 4;
  settings.signal_ma_t = 20;
  settings.base_ma_t = 6;
  settings.trend_ma_t = 360;
  settings.ma_matype_t = 2;
  settings.sign_ma = 5;
  settings.signal_ma = 60;
  settings.base_ma = 20;
  settings.trend_ma = 80;
  settings.ma_matype = 0;
  settings.macd_term1_t = 21;
  settings.macd_term2_t = 51;
  settings.macd_term3_t = 5;
  settings.macd_matype_t = 1;
  settings.dmi_term_t = 11;
  settings.dmi_matype_t = 0;
  settings.prec_add_t = 1;
  settings.prec_add_sub = -1;
  settings.bong_volume_use = 1;
  // Keys ending in _t fill the trend chart and the plain keys fill the base chart. With 4 price
  // decimals, both charts get 5 average places, which is 4 plus prec_add_t. The trend oscillators
  // get 3, the OscillatorPlaces(4, -1) case from the rounding test. incremental_indicators comes
  // out true although no key here sets it.
  const ChartSettings chart = MakeChartSettings(settings, 4, 0.5);
  EXPECT_EQ(chart.trend.average_periods[kSignAverage], 4);
  EXPECT_EQ(chart.trend.average_periods[kSignalAverage], 20);
  EXPECT_EQ(chart.trend.average_periods[kBaseAverage], 6);
  EXPECT_EQ(chart.trend.average_periods[kTrendAverage], 360);
  EXPECT_EQ(chart.trend.average_type, 2);
  EXPECT_EQ(chart.trend.average_places, 5);
  EXPECT_TRUE(chart.trend.with_oscillators);
  EXPECT_EQ(chart.trend.macd_fast_period, 21);
  EXPECT_EQ(chart.trend.macd_slow_period, 51);
  EXPECT_EQ(chart.trend.macd_signal_period, 5);
  EXPECT_EQ(chart.trend.macd_type, 1);
  EXPECT_EQ(chart.trend.dmi_period, 11);
  EXPECT_EQ(chart.trend.dmi_type, 0);
  EXPECT_EQ(chart.trend.oscillator_places, 3);
  EXPECT_EQ(chart.base.average_periods[kSignAverage], 5);
  EXPECT_EQ(chart.base.average_periods[kSignalAverage], 60);
  EXPECT_EQ(chart.base.average_periods[kBaseAverage], 20);
  EXPECT_EQ(chart.base.average_periods[kTrendAverage], 80);
  EXPECT_EQ(chart.base.average_type, 0);
  EXPECT_EQ(chart.base.average_places, 5);
  EXPECT_FALSE(chart.base.with_oscillators);
  EXPECT_EQ(chart.tick_size, 0.5);
  EXPECT_TRUE(chart.bong_volume_use);
  EXPECT_TRUE(chart.incremental_indicators);
}

}  // namespace
}  // namespace trevik
