#pragma once

// Helpers of the chart view tests: a small known chart in an item slot. No Qt here, so the
// engine's headers can be read beside it.

#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/item_slot.h"
#include "ui/chart/chart_snapshot.h"

namespace trevik::chart_testing {

inline constexpr int kCandles = 60;
inline constexpr double kFirstOpen = 15000.0;

// Candle k from the oldest (0) to the newest (kCandles - 1): rising when k is even, falling
// when odd, a body of 6 points, one point of wick each side, a gentle climb.
struct KnownCandle {
  double open;
  double close;
  double high;
  double low;
};

inline KnownCandle KnownCandleAt(int k) {
  const double base = kFirstOpen + k * 0.5;
  const bool rising = k % 2 == 0;
  const double open = rising ? base : base + 6.0;
  const double close = rising ? base + 6.0 : base;
  return KnownCandle{open, close, base + 7.0, base - 1.0};
}

// Trend candle `k` (oldest first) is filed at 2026-12-16 10:00 + k minutes ("HHMM").
inline void MinuteTime(int k, char (&date)[9], char (&time)[9]) {
  std::snprintf(date, sizeof date, "%s", "20261216");
  const int hour = 10 + k / 60;
  const int minute = k % 60;
  const char digits[5] = {static_cast<char>('0' + hour / 10 % 10),
                          static_cast<char>('0' + hour % 10), static_cast<char>('0' + minute / 10),
                          static_cast<char>('0' + minute % 10), '\0'};
  std::snprintf(time, sizeof time, "%s", digits);
}

inline void FillKnownSeries(CandleSeries& series, bool with_times, int count) {
  for (int k = 0; k < count; ++k) {
    Candle& candle = series.candles[count - 1 - k];  // the series is newest first
    const KnownCandle known = KnownCandleAt(k);
    candle.open = known.open;
    candle.close = known.close;
    candle.high = known.high;
    candle.low = known.low;
    if (with_times) {
      MinuteTime(k, candle.date, candle.time);
    }
    const double mid = (known.open + known.close) / 2.0;
    candle.sign_line = k >= 4 ? mid + 1.0 : 0.0;  // no value before the average's period
    candle.base_line = k >= 9 ? mid - 1.0 : 0.0;
    candle.signal_line = k >= 14 ? mid - 2.0 : 0.0;
    candle.trend_line = k >= 19 ? mid - 3.0 : 0.0;
    candle.macd = std::sin(k / 5.0);
    candle.macd_signal = std::sin((k - 2) / 5.0);
    candle.macd_histogram = candle.macd - candle.macd_signal;
    candle.plus_di = 20.0 + k % 7;
    candle.minus_di = 25.0 - k % 5;
  }
}

// A slot holding the known trend candles and bricks, with a closed sell set entered at trend
// candle 20 and left at candle 40, and an open buy set entered at candle 50.
inline std::unique_ptr<ItemSlot> KnownSlot() {
  auto slot = std::make_unique<ItemSlot>();
  std::snprintf(slot->identity.item_code, sizeof slot->identity.item_code, "%s", "NQZ20");
  slot->instrument.price_decimals = 2;
  slot->instrument.tick_size = 0.25;
  slot->chart.is_minute_chart = true;
  FillKnownSeries(slot->chart.trend, true, kCandles);
  FillKnownSeries(slot->chart.base, false, kCandles);

  PositionSet& closed = slot->book.closed_sets[0];
  closed.in_type = kSideSell;
  closed.in_cheqty = 1;
  closed.out_cheqty = 1;
  std::snprintf(closed.in_time, sizeof closed.in_time, "%s", "20261216102030");
  std::snprintf(closed.out_time, sizeof closed.out_time, "%s", "20261216104005");
  closed.in_cheprice = (KnownCandleAt(20).open + KnownCandleAt(20).close) / 2.0;
  closed.out_cheprice = (KnownCandleAt(40).open + KnownCandleAt(40).close) / 2.0 + 0.25;
  slot->book.closed_count = 1;

  PositionSet& open = slot->book.open_sets[0];
  open.in_type = kSideBuy;
  open.in_cheqty = 2;
  std::snprintf(open.in_time, sizeof open.in_time, "%s", "20261216105000");
  open.in_cheprice = KnownCandleAt(50).low - 2.0;
  slot->book.open_count = 1;
  return slot;
}

// A snapshot of all kSeriesLength known candles on both charts, without fills.
std::unique_ptr<ChartSnapshot> FullSnapshot();

// The snapshot of KnownSlot with the trend state given (made where the engine's headers are
// read without Qt's keywords).
std::unique_ptr<ChartSnapshot> KnownSnapshot(std::int32_t trend_state);

}  // namespace trevik::chart_testing
