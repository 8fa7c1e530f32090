// Speed of the chart work of one tick: a full recomputation of the trend indicators, one tick
// through the stepped way (no new candle, no brick), a tick completing a tick-chart candle and
// the tick forming a new brick, with the allocations each tick makes.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/chart/bricks.h"
#include "engine/chart/chart_settings.h"
#include "engine/chart/chart_state.h"
#include "engine/chart/history_loader.h"
#include "engine/chart/indicators.h"
#include "engine/chart/trend_chart.h"
#include "persistence/strategy_settings.h"

// Every allocation of the program is counted, so a benchmark can show that its work allocates
// nothing.
namespace {
std::atomic<long> allocation_count{0};
}  // namespace

// The replacements pair malloc with free; the compiler cannot see that they belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace trevik {
namespace {

// A ready chart (default settings) loaded with 721 candles: 1-minute candles, or candles of
// `candle_ticks` ticks when that is above 0.
struct LoadedChart {
  std::unique_ptr<ChartState> state = std::make_unique<ChartState>();
  ChartSettings settings{};
  double price = 15000.0;

  explicit LoadedChart(bool incremental = true, std::int32_t candle_ticks = 0) {
    const StrategySettings defaults;
    settings = MakeChartSettings(defaults, 2, 0.25);
    settings.incremental_indicators = incremental;
    const bool minutes = candle_ticks <= 0;
    InitialiseChart(*state, ChartInitValues{minutes ? 1 : 0, minutes ? 1 : candle_ticks,
                                            defaults.in_tick, defaults.bong_volume});
    double close = 15000.0;
    for (int age = 0; age < kSeriesLength; ++age) {  // newest first, 13:00 back to 01:00
      const int minute = 13 * 60 - age;
      char time[16];
      std::snprintf(time, sizeof(time), "%02d%02d", minute / 60, minute % 60);
      const double open = close + ((age * 7919) % 13 - 6) * 1.0;
      AppendHistoryCandle(*state, "20261216", time, open, std::max(open, close) + 0.5,
                          std::min(open, close) - 0.5, close, 10);
      close = open;
    }
    if (minutes) {
      HandleMinuteHistoryPage(*state, settings, "20261216130010");
    } else {
      HandleTickHistoryPage(*state, settings);
    }
    price = state->trend.candles[0].close;
  }
};

void BM_FullTrendRecompute(benchmark::State& bench) {
  LoadedChart chart;
  for (auto _ : bench) {
    RecomputeIndicators(chart.state->trend, chart.settings.trend, nullptr);
    benchmark::DoNotOptimize(chart.state->trend.candles[0].sign_line);
  }
}
BENCHMARK(BM_FullTrendRecompute);

void BM_FullTrendRecomputeKeepingStepState(benchmark::State& bench) {
  LoadedChart chart;
  for (auto _ : bench) {
    RecomputeIndicators(chart.state->trend, chart.settings.trend, &chart.state->trend_cache);
    benchmark::DoNotOptimize(chart.state->trend.candles[0].sign_line);
  }
}
BENCHMARK(BM_FullTrendRecomputeKeepingStepState);

// One tick of the tick step's chart work: forming candle, trend chart, base chart. The price
// moves within the brick thresholds, so every tick changes the newest close and no brick forms.
void TickLoop(benchmark::State& bench, bool incremental) {
  LoadedChart chart(incremental);
  ChartState& state = *chart.state;
  const double prices[2] = {chart.price + 0.25, chart.price - 0.25};
  int which = 0;
  const long allocations_before = allocation_count.load();
  for (auto _ : bench) {
    const double price = prices[which];
    which ^= 1;
    ApplyPriceToFormingCandle(state.trend, price, "20261216", "130005");
    benchmark::DoNotOptimize(ApplyTrendTick(state, chart.settings));
    benchmark::DoNotOptimize(ApplyBaseTick(state, chart.settings, price, "20261216", "130005"));
  }
  bench.counters["allocations_per_tick"] =
      benchmark::Counter(static_cast<double>(allocation_count.load() - allocations_before),
                         benchmark::Counter::kAvgIterations);
  if (state.trend.candles[0].sign_line == 0.0 || state.base.candles[1].close == 0.0) {
    bench.SkipWithError("the chart was not loaded");
  }
}

void BM_TickSteppedIndicators(benchmark::State& bench) {
  TickLoop(bench, true);
}
BENCHMARK(BM_TickSteppedIndicators)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_TickFullRecompute(benchmark::State& bench) {
  TickLoop(bench, false);
}
BENCHMARK(BM_TickFullRecompute)->Repetitions(3)->ReportAggregatesOnly(true);

// A tick that completes a candle of a one-tick chart: the trend series rolls and every trend
// indicator is recomputed (D mark included), no brick forms.
void BM_TickChartRoll(benchmark::State& bench) {
  LoadedChart chart(true, 1);
  ChartState& state = *chart.state;
  const double prices[2] = {chart.price + 0.25, chart.price - 0.25};
  int which = 0;
  const long allocations_before = allocation_count.load();
  for (auto _ : bench) {
    const double price = prices[which];
    which ^= 1;
    ApplyPriceToFormingCandle(state.trend, price, "20261216", "130005");
    if (!ApplyTrendTick(state, chart.settings).rolled) {
      bench.SkipWithError("the candle did not roll");
      break;
    }
    benchmark::DoNotOptimize(ApplyBaseTick(state, chart.settings, price, "20261216", "130005"));
  }
  bench.counters["allocations_per_tick"] =
      benchmark::Counter(static_cast<double>(allocation_count.load() - allocations_before),
                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TickChartRoll);

// A tick that forms a brick: the base series rolls and its indicators are recomputed.
void BM_NewBrick(benchmark::State& bench) {
  LoadedChart chart;
  chart.settings.bong_volume_use = false;
  ChartState& state = *chart.state;
  bool rising = true;
  const long allocations_before = allocation_count.load();
  for (auto _ : bench) {
    const Candle& newest = state.base.candles[0];
    const double price = rising ? newest.up_threshold + 0.25 : newest.down_threshold - 0.25;
    rising = !rising;
    if (!ApplyBaseTick(state, chart.settings, price, "20261216", "130005")) {
      bench.SkipWithError("no brick formed");
      break;
    }
  }
  bench.counters["allocations_per_tick"] =
      benchmark::Counter(static_cast<double>(allocation_count.load() - allocations_before),
                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NewBrick);

}  // namespace
}  // namespace trevik

BENCHMARK_MAIN();
