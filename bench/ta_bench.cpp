// Indicator cost over one chart's worth of values (721 bars), as the engine computes them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ta_libc.h"

namespace {

// Each indicator call covers indices 0 to kBars - 1, so every run computes the whole series and
// not only the newest value.
constexpr int kBars = 721;

struct Bars {
  std::vector<double> high;
  std::vector<double> low;
  std::vector<double> close;
};

const Bars& SampleBars() {
  // The function-local static builds the bars once, on the first call, and every benchmark reads
  // the same series. A slow and a fast sine around 15000 make the middle price. High is at least
  // mid + 3 and close at most mid + 1, so high stays above close, and close stays above low. For
  // example, at i = 0 mid is 15000, giving close 15000, high 15003 and low 14997.
  static const Bars bars = [] {
    Bars b;
    for (int i = 0; i < kBars; ++i) {
      const double mid = 15000.0 + 40.0 * std::sin(0.05 * i) + 7.0 * std::sin(0.9 * i);
      b.close.push_back(mid + 0.25 * (i % 5));
      b.high.push_back(mid + 3.0 + 0.5 * (i % 3));
      b.low.push_back(mid - 3.0 - 0.25 * (i % 4));
    }
    return b;
  }();
  return bars;
}

void BM_MovingAverage(benchmark::State& state) {
  // range(0) carries the TA_MAType value and range(1) the period. beg and count receive the first
  // valid index and the number of outputs, and nothing here checks them.
  const auto type = static_cast<TA_MAType>(state.range(0));
  const int period = static_cast<int>(state.range(1));
  const Bars& bars = SampleBars();
  std::vector<double> out(kBars);
  int beg = 0;
  int count = 0;
  for (auto _ : state) {
    TA_MA(0, kBars - 1, bars.close.data(), period, type, &beg, &count, out.data());
    // The two calls keep the compiler from dropping the writes into out as unused, so each
    // iteration pays for the whole computation.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MovingAverage)
    ->ArgNames({"type", "period"})
    ->Args({TA_MAType_SMA, 20})
    ->Args({TA_MAType_EMA, 20})
    ->Args({TA_MAType_WMA, 20})
    ->Args({TA_MAType_DEMA, 20})
    ->Args({TA_MAType_TEMA, 20})
    ->Args({TA_MAType_TRIMA, 20})
    ->Args({TA_MAType_KAMA, 20})
    ->Args({TA_MAType_MAMA, 20})
    ->Args({TA_MAType_T3, 20});

void BM_MacdExt(benchmark::State& state) {
  const Bars& bars = SampleBars();
  std::vector<double> macd(kBars);
  std::vector<double> signal(kBars);
  std::vector<double> hist(kBars);
  int beg = 0;
  int count = 0;
  for (auto _ : state) {
    // The fast EMA is 20, the slow EMA 50 and the signal EMA 4, all over the close.
    TA_MACDEXT(0, kBars - 1, bars.close.data(), 20, TA_MAType_EMA, 50, TA_MAType_EMA, 4,
               TA_MAType_EMA, &beg, &count, macd.data(), signal.data(), hist.data());
    benchmark::DoNotOptimize(hist.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MacdExt);

void BM_PlusDm(benchmark::State& state) {
  const Bars& bars = SampleBars();
  std::vector<double> out(kBars);
  int beg = 0;
  int count = 0;
  for (auto _ : state) {
    // Period 1 over high and low.
    TA_PLUS_DM(0, kBars - 1, bars.high.data(), bars.low.data(), 1, &beg, &count, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlusDm);

void BM_MinusDm(benchmark::State& state) {
  const Bars& bars = SampleBars();
  std::vector<double> out(kBars);
  int beg = 0;
  int count = 0;
  for (auto _ : state) {
    TA_MINUS_DM(0, kBars - 1, bars.high.data(), bars.low.data(), 1, &beg, &count, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MinusDm);

void BM_AverageTrueRange(benchmark::State& state) {
  const Bars& bars = SampleBars();
  std::vector<double> out(kBars);
  int beg = 0;
  int count = 0;
  for (auto _ : state) {
    // ATR with period 1 over high, low and close.
    TA_ATR(0, kBars - 1, bars.high.data(), bars.low.data(), bars.close.data(), 1, &beg, &count,
           out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AverageTrueRange);

}  // namespace

BENCHMARK_MAIN();
