// The stepped newest-candle update of the trend indicators must store exactly what the full
// recomputation stores. Two chart states take the same history, ticks, timer checks and
// refresh pages; one uses the stepped way, the other recomputes the whole trend series on every
// tick. After every event every candle field and array element of both series must be the same
// bits.

#include <gtest/gtest.h>

#include <random>

#include "engine/chart/bricks.h"
#include "engine/chart/history_loader.h"
#include "engine/chart/trend_chart.h"
#include "series_test_support.h"

namespace trevik {
namespace {

using testing_support::ClockAt;
using testing_support::FirstDifference;
using testing_support::HistoryRow;
using testing_support::MinuteMarket;

struct EqualityCase {
  const char* name;
  std::int32_t average_type;  // trend lines, D mark and trading strength
  bool minute_chart;
  bool bong_volume_use;
  int ticks;
  bool expect_stepping;  // the stepped way is usable for this average type
};

void PrintTo(const EqualityCase& c, std::ostream* out) {
  *out << c.name;
}

class SeriesEqualityTest : public ::testing::TestWithParam<EqualityCase> {
 protected:
  void SetUp() override {
    const EqualityCase& c = GetParam();
    stepped_ = testing_support::NewChartState();
    full_ = testing_support::NewChartState();
    stepped_settings_ = testing_support::DefaultChartSettings(2, 0.25);
    stepped_settings_.trend.average_type = c.average_type;
    stepped_settings_.trend.macd_type = c.average_type;
    stepped_settings_.trend.dmi_type = c.average_type;
    stepped_settings_.bong_volume_use = c.bong_volume_use;
    full_settings_ = stepped_settings_;
    full_settings_.incremental_indicators = false;
  }

  // Both states take the same step.
  template <typename Step>
  void Both(Step step) {
    step(*stepped_, stepped_settings_);
    step(*full_, full_settings_);
  }

  // False (and a failure) when the two states differ anywhere.
  bool Same(const char* when, int tick) {
    std::string difference = FirstDifference(stepped_->trend, full_->trend);
    if (difference.empty()) {
      difference = FirstDifference(stepped_->base, full_->base);
      if (!difference.empty()) {
        difference = "base " + difference;
      }
    } else {
      difference = "trend " + difference;
    }
    if (difference.empty() && (stepped_->history_count != full_->history_count ||
                               stepped_->trend_chart_state != full_->trend_chart_state)) {
      difference = "counters";
    }
    if (!difference.empty()) {
      ADD_FAILURE() << when << " at tick " << tick << ": " << difference;
      return false;
    }
    return true;
  }

  void WriteRows(const std::vector<HistoryRow>& rows) {
    for (const HistoryRow& row : rows) {
      Both([&](ChartState& state, const ChartSettings&) { testing_support::WriteRow(state, row); });
    }
  }

  // Both states take a minute-history page; returns the outcome (the same for both).
  HistoryPageResult MinutePage(const std::vector<HistoryRow>& rows, int clock_second) {
    WriteRows(rows);
    HistoryPageResult results[2];
    int which = 0;
    Both([&](ChartState& state, const ChartSettings& settings) {
      results[which++] = HandleMinuteHistoryPage(state, settings, ClockAt(clock_second));
    });
    EXPECT_EQ(results[0].outcome, results[1].outcome);
    return results[0];
  }

  // Runs one tick through both states; counts the ticks the stepped way served.
  TrendTickResult Tick(double price, const std::string& clock) {
    const bool cache_was_valid = stepped_->trend_cache.valid;
    TrendTickResult results[2];
    int which = 0;
    Both([&](ChartState& state, const ChartSettings& settings) {
      ApplyPriceToFormingCandle(state.trend, price, clock.substr(0, 8).c_str(),
                                clock.substr(8).c_str());
      results[which] = ApplyTrendTick(state, settings);
      bricks_ +=
          ApplyBaseTick(state, settings, price, clock.substr(0, 8).c_str(), clock.substr(8).c_str())
              ? 1
              : 0;
      ++which;
    });
    if (cache_was_valid && results[0].indicators_updated && !results[0].rolled &&
        stepped_->trend_cache.valid) {
      ++stepped_ticks_;
    }
    rolls_ += results[0].rolled ? 1 : 0;
    return results[0];
  }

  // For a while in the first half the stepped state recomputes in full too (its step state
  // must not be used afterwards); halfway through, a settings change (places and a period)
  // reaches both states.
  void ChangeSettingsAtHalf(int tick) {
    const int quarter = GetParam().ticks / 4;
    if (tick == quarter || tick == quarter + 100) {
      stepped_settings_.incremental_indicators = tick != quarter;
    }
    if (tick != GetParam().ticks / 2) {
      return;
    }
    for (ChartSettings* settings : {&stepped_settings_, &full_settings_}) {
      settings->trend.average_places += 1;
      settings->trend.average_periods[kSignAverage] = 7;
    }
  }

  std::unique_ptr<ChartState> stepped_;
  std::unique_ptr<ChartState> full_;
  ChartSettings stepped_settings_{};
  ChartSettings full_settings_{};
  int stepped_ticks_ = 0;
  int rolls_ = 0;
  int bricks_ = 0;
};

TEST_P(SeriesEqualityTest, EveryTickStoresTheValuesOfAFullRecomputation) {
  const EqualityCase& c = GetParam();
  MinuteMarket market(0x5eed0000u + static_cast<std::uint64_t>(c.average_type));
  std::mt19937_64& random = market.random();

  if (c.minute_chart) {
    // Minute history up to 10:00; the chart completes at 10:02:30, so it starts in state 1.
    int second = 10 * 3600 - 760 * 60;
    for (; second <= 10 * 3600 + 30; second += 13) {
      market.Trade(second, market.NextPrice());
    }
    Both([](ChartState& state, const ChartSettings&) {
      InitialiseChart(state, ChartInitValues{1, 1, 20, 10});
    });
    int clock = 10 * 3600 + 150;
    MinutePage(market.Rows(0, 400), clock);
    const HistoryPageResult done = MinutePage(market.Rows(400, 400), clock);
    ASSERT_EQ(done.outcome, HistoryOutcome::kHistoryCompleted);
    ASSERT_EQ(stepped_->trend_chart_state, TrendChartState::kLoading);
    ASSERT_TRUE(Same("history", 0));

    int refresh_countdown = -1;
    std::uniform_int_distribution<int> gap(1, 15);
    std::uniform_int_distribution<int> delay(0, 3);
    for (int tick = 1; tick <= c.ticks; ++tick) {
      ChangeSettingsAtHalf(tick);
      const int next = clock + gap(random);
      for (int timer = clock + 1; timer <= next; ++timer) {  // the 1-second timer
        Both([&](ChartState& state, const ChartSettings&) {
          CheckMinuteCandleRoll(state, ClockAt(timer));
        });
      }
      clock = next;
      const double price = market.NextPrice();
      market.Trade(clock, price);
      const TrendTickResult result = Tick(price, ClockAt(clock));
      if (result.request.window == kMinuteHistoryWindow) {
        refresh_countdown = delay(random);
      }
      if (refresh_countdown == 0) {
        std::size_t first = 0;
        while (MinutePage(market.Rows(first, 400), clock).outcome ==
               HistoryOutcome::kRequestNextPage) {
          first += 400;
        }
      }
      if (refresh_countdown >= 0) {
        --refresh_countdown;
      }
      if (!Same("minute tick", tick)) {
        return;
      }
    }
  } else {
    Both([](ChartState& state, const ChartSettings&) {
      InitialiseChart(state, ChartInitValues{0, 7, 20, 10});
    });
    std::vector<HistoryRow> rows;
    for (int i = 0; i < 800; ++i) {
      const double open = market.NextPrice();
      const double close = market.NextPrice();
      rows.push_back(HistoryRow{"20261216", "090000", open, std::max(open, close) + 0.25,
                                std::min(open, close) - 0.25, close});
    }
    WriteRows({rows.begin(), rows.begin() + 400});
    Both([](ChartState& state, const ChartSettings& settings) {
      HandleTickHistoryPage(state, settings);
    });
    WriteRows({rows.begin() + 400, rows.end()});
    Both([](ChartState& state, const ChartSettings& settings) {
      HandleTickHistoryPage(state, settings);
    });
    ASSERT_EQ(stepped_->trend_chart_state, TrendChartState::kReady);
    ASSERT_TRUE(Same("history", 0));
    for (int tick = 1; tick <= c.ticks; ++tick) {
      ChangeSettingsAtHalf(tick);
      Tick(market.NextPrice(), ClockAt(9 * 3600 + tick % 50000));
      if (!Same("tick", tick)) {
        return;
      }
    }
  }
  EXPECT_GT(rolls_, 10);
  EXPECT_GT(bricks_, 10);
  if (c.expect_stepping) {
    EXPECT_GT(stepped_ticks_, c.ticks / 3);
  } else {
    EXPECT_EQ(stepped_ticks_, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    RandomStreams, SeriesEqualityTest,
    ::testing::Values(EqualityCase{"TickChartExponential", 1, false, false, 6000, true},
                      EqualityCase{"TickChartSimple", 0, false, true, 3000, true},
                      EqualityCase{"TickChartWeighted", 2, false, false, 3000, true},
                      EqualityCase{"TickChartDoubleExponentialRecomputes", 3, false, false, 1000,
                                   false},
                      EqualityCase{"MinuteChartExponential", 1, true, false, 5000, true},
                      EqualityCase{"MinuteChartWeighted", 2, true, true, 2500, true}),
    [](const ::testing::TestParamInfo<EqualityCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace trevik
