// Cost of a chart refresh: the copy of both series and the book into a snapshot (on the
// engine's thread, at every chart refresh the engine asks for), loading a snapshot into the
// chart view's series (at most every 50 ms), and that plus painting the view once.
// Runs on the offscreen platform.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/trading_engine.h"
#include "ui/chart/chart_snapshot.h"
#include "ui/chart/chart_view.h"

namespace trevik {
namespace {

// A slot with all 721 trend candles and bricks, every line, the D mark and the trading
// strength, and a position of ten open and forty closed sets.
std::unique_ptr<ItemSlot> FullSlot() {
  auto slot = std::make_unique<ItemSlot>();
  std::snprintf(slot->identity.item_code, sizeof slot->identity.item_code, "%s", "NQZ20");
  slot->instrument.price_decimals = 2;
  slot->instrument.tick_size = 0.25;
  for (CandleSeries* series : {&slot->chart.trend, &slot->chart.base}) {
    double price = 15000.0;
    for (int k = 0; k < kSeriesLength; ++k) {
      Candle& candle = series->candles[kOldestIndex - k];
      const double step = std::round(std::sin(k * 0.37) * 8.0) * 0.25;
      candle.open = price;
      candle.close = price + step;
      candle.high = std::max(candle.open, candle.close) + 1.0;
      candle.low = std::min(candle.open, candle.close) - 1.0;
      std::snprintf(candle.date, sizeof candle.date, "%s", "20261216");
      std::snprintf(candle.time, sizeof candle.time, "%02d%02d", k / 60 % 24, k % 60);
      candle.sign_line = price + 0.5;
      candle.base_line = price - 0.5;
      candle.signal_line = price - 1.0;
      candle.trend_line = price - 2.0;
      candle.macd = std::sin(k * 0.1);
      candle.macd_signal = std::sin(k * 0.1 - 0.2);
      candle.macd_histogram = candle.macd - candle.macd_signal;
      candle.plus_di = 20.0 + std::sin(k * 0.05) * 5.0;
      candle.minus_di = 20.0 - std::sin(k * 0.05) * 5.0;
      price = candle.close;
    }
  }
  const auto set_at = [](PositionSet& set, int in_minute, int out_minute) {
    set.in_type = kSideBuy;
    set.in_cheqty = 1;
    set.in_cheprice = 15000.0;
    std::snprintf(set.in_time, sizeof set.in_time, "20261216%02d%02d00", in_minute / 60 % 24,
                  in_minute % 60);
    if (out_minute >= 0) {
      set.out_cheqty = 1;
      set.out_cheprice = 15002.0;
      std::snprintf(set.out_time, sizeof set.out_time, "20261216%02d%02d00", out_minute / 60 % 24,
                    out_minute % 60);
    }
  };
  for (int i = 0; i < 40; ++i) {
    set_at(slot->book.closed_sets[i], 100 + i * 10, 105 + i * 10);
  }
  slot->book.closed_count = 40;
  for (int i = 0; i < kMaxOpenSets; ++i) {
    set_at(slot->book.open_sets[i], 600 + i * 5, -1);
  }
  slot->book.open_count = kMaxOpenSets;
  return slot;
}

void SnapshotCopy(benchmark::State& state) {
  const auto slot = FullSlot();
  const SignalBoard board{};
  auto snapshot = std::make_unique<ChartSnapshot>();
  for (auto _ : state) {
    FillChartSnapshot(*slot, board, *snapshot);
    benchmark::DoNotOptimize(snapshot->marker_count);
  }
  state.counters["markers"] = snapshot->marker_count;
}
BENCHMARK(SnapshotCopy)->Unit(benchmark::kMicrosecond);

// Loading the snapshot into the series with `visible` candles across a shown view, without
// painting: the series lay out their drawing as they get their points (a hidden view has no
// plot area and skips that). Snapshots alternate as in RefreshAndPaint.
void SeriesRefresh(benchmark::State& state) {
  const auto slot = FullSlot();
  auto snapshot = std::make_unique<ChartSnapshot>();
  FillChartSnapshot(*slot, SignalBoard{}, *snapshot);
  auto moved = std::make_unique<ChartSnapshot>(*snapshot);
  for (SnapshotSeries* series : {&moved->trend, &moved->bricks}) {
    series->candles[series->count - 1].high += 25.0;
  }
  ChartView view;
  view.resize(1000, 900);
  view.SetViewport(ChartViewport{static_cast<int>(state.range(0)), 0});
  view.show();
  QCoreApplication::processEvents();
  bool flip = false;
  for (auto _ : state) {
    view.Refresh(flip ? *moved : *snapshot);
    flip = !flip;
    view.ApplyNow();
  }
}
BENCHMARK(SeriesRefresh)
    ->Arg(kDefaultVisibleCandles)
    ->Arg(kSeriesLength)
    ->Unit(benchmark::kMillisecond);

// The same followed by painting the whole view into an image, with `visible` candles across a
// view `width` pixels wide (1000: the plot area has a pixel column for each of the 721 kept
// candles; 600: the chart tab of a smaller main window, where zoomed out candles share columns).
// Refreshes alternate between two snapshots whose newest candles reach different highs, as
// live ticks do, so the price axes change at every refresh.
void RefreshAndPaint(benchmark::State& state) {
  const auto slot = FullSlot();
  auto snapshot = std::make_unique<ChartSnapshot>();
  FillChartSnapshot(*slot, SignalBoard{}, *snapshot);
  auto moved = std::make_unique<ChartSnapshot>(*snapshot);
  for (SnapshotSeries* series : {&moved->trend, &moved->bricks}) {
    SnapshotCandle& newest = series->candles[series->count - 1];
    newest.high += 25.0;
    newest.close += 20.0;
  }
  ChartView view;
  view.resize(static_cast<int>(state.range(1)), 900);
  view.SetViewport(ChartViewport{static_cast<int>(state.range(0)), 0});
  view.show();
  QImage image(view.size(), QImage::Format_ARGB32);
  bool flip = false;
  for (auto _ : state) {
    view.Refresh(flip ? *moved : *snapshot);
    flip = !flip;
    view.ApplyNow();
    QCoreApplication::processEvents();
    QPainter painter(&image);
    view.render(&painter);
  }
}
BENCHMARK(RefreshAndPaint)
    ->Args({kDefaultVisibleCandles, 1000})
    ->Args({kSeriesLength, 1000})
    ->Args({kDefaultVisibleCandles, 600})
    ->Args({kSeriesLength, 600})
    ->Unit(benchmark::kMillisecond);

// Painting the view once without a new snapshot.
void PaintOnly(benchmark::State& state) {
  const auto slot = FullSlot();
  auto snapshot = std::make_unique<ChartSnapshot>();
  FillChartSnapshot(*slot, SignalBoard{}, *snapshot);
  ChartView view;
  view.resize(1000, 900);
  view.SetViewport(ChartViewport{static_cast<int>(state.range(0)), 0});
  view.show();
  view.Refresh(*snapshot);
  view.ApplyNow();
  QCoreApplication::processEvents();
  QImage image(view.size(), QImage::Format_ARGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    view.render(&painter);
  }
}
BENCHMARK(PaintOnly)
    ->Arg(kDefaultVisibleCandles)
    ->Arg(kSeriesLength)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace trevik

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
