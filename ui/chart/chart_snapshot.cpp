/*
 * Builds the chart snapshot from an engine item slot. Both candle series are copied from the
 * engine's newest-first order into oldest-first order, and each candle gets a 14-character time
 * key. Then each filled entry and exit of the book's closed and open sets becomes a marker on the
 * trend candle whose key is the newest at or before the fill's time. The overload that takes chart
 * settings then zeroes each moving-average line on the candles where it still depends on empty
 * series slots. The trend series must be copied before any marker is added, because CandleAtTime
 * reads the keys in out.trend.
 */
#include "ui/chart/chart_snapshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/trading_engine.h"

namespace trevik {

namespace {

// Candles in use: from the newest (index 0) while a close is set.
int CandlesInUse(const CandleSeries& series) {
  // A close of zero or less ends the count, so no candle after the first unset one is counted,
  // even if it is set.
  int count = 0;
  while (count < kSeriesLength && series.candles[count].close > 0.0) {
    ++count;
  }
  return count;
}

// YYYYMMDD + the time padded to six digits ("HHMM" of a history minute becomes "HHMM00").
void TimeKeyOf(const Candle& candle, char (&key)[15]) {
  // The key is zeroed first, so a date that is not 8 characters leaves an empty key, and
  // CandleAtTime skips empty keys. The 15th byte stays zero and ends the string.
  std::memset(key, 0, sizeof key);
  const std::size_t date_length = strnlen(candle.date, sizeof candle.date);
  if (date_length != 8) {
    return;
  }
  std::memcpy(key, candle.date, 8);
  // A time longer than six characters is cut to six. A four-character HHMM copies 4 bytes, and the
  // loop below fills positions 12 and 13 with '0'.
  const std::size_t time_length =
      std::min<std::size_t>(strnlen(candle.time, sizeof candle.time), 6);
  std::memcpy(key + 8, candle.time, time_length);
  for (std::size_t i = 8 + time_length; i < 14; ++i) {
    key[i] = '0';
  }
}

void CopySeries(const CandleSeries& from, bool with_times, SnapshotSeries& to) {
  // This reverses the order. With a count of 3, copy 0 reads engine candle 2 (the oldest) and copy
  // 2 reads engine candle 0 (the newest).
  to.count = CandlesInUse(from);
  for (int i = 0; i < to.count; ++i) {
    const Candle& candle = from.candles[to.count - 1 - i];
    SnapshotCandle& copy = to.candles[i];
    copy.open = candle.open;
    copy.high = candle.high;
    copy.low = candle.low;
    copy.close = candle.close;
    // The engine's sign, base and signal lines go to the lead, progress and center slots.
    // kLineOfAverage below follows the same mapping.
    copy.lines[kLeadOrXLine] = candle.sign_line;
    copy.lines[kProgressOrYLine] = candle.base_line;
    copy.lines[kCenterOrZLine] = candle.signal_line;
    copy.lines[kTrendLine] = candle.trend_line;
    copy.macd = candle.macd;
    copy.macd_signal = candle.macd_signal;
    copy.macd_histogram = candle.macd_histogram;
    copy.plus_di = candle.plus_di;
    copy.minus_di = candle.minus_di;
    if (with_times) {
      TimeKeyOf(candle, copy.time_key);
    } else {
      copy.time_key[0] = '\0';
    }
  }
}

// Snapshot line of each engine average (sign, signal, base, trend).
constexpr SnapshotLine kLineOfAverage[kAverageLineCount] = {kLeadOrXLine, kCenterOrZLine,
                                                            kProgressOrYLine, kTrendLine};

// Clears each line's values before the candle from which it no longer reads empty slots.
void ClearUnsettledLines(const SeriesIndicatorSettings& averages, double tick_size,
                         SnapshotSeries& series) {
  // An empty series has no close to measure against and no candles to clear.
  if (series.count == 0) {
    return;
  }
  // After the reversal, candle count - 1 is the newest, so its close is the current price.
  const double price = series.candles[series.count - 1].close;
  for (int average = 0; average < kAverageLineCount; ++average) {
    const int line = kLineOfAverage[average];
    // The cap at count keeps the clearing loop inside the candles in use, even when
    // FirstSettledCandle returns up to kSeriesLength.
    const int first = std::min(
        series.count, FirstSettledCandle(averages.average_periods[average], averages.average_type,
                                         series.count, price, tick_size));
    for (int i = 0; i < first; ++i) {
      series.candles[i].lines[line] = 0.0;
    }
  }
}

void AddMarker(ChartSnapshot& out, const char* time, double price, bool entry, std::int32_t side) {
  // Once the marker array is full, further fills are dropped. A fill with a price of zero or less
  // is treated as no fill.
  if (out.marker_count >= kMaxChartMarkers || price <= 0.0) {
    return;
  }
  // strnlen bounds the read to the time field, so a field without a terminator is not read past
  // its end.
  const int candle = CandleAtTime(out.trend, std::string_view(time, strnlen(time, kSetTimeSize)));
  if (candle < 0) {
    return;  // older than the kept candles
  }
  out.markers[out.marker_count++] = ChartMarker{candle, price, entry, side};
}

void AddSetMarkers(ChartSnapshot& out, const PositionSet& set) {
  // A positive quantity means that side of the set was filled. The exit also passes in_type,
  // because a marker's side is the set's entry side.
  if (set.in_cheqty > 0) {
    AddMarker(out, set.in_time, set.in_cheprice, true, set.in_type);
  }
  if (set.out_cheqty > 0) {
    AddMarker(out, set.out_time, set.out_cheprice, false, set.in_type);
  }
}

}  // namespace

int FirstSettledCandle(std::int32_t period, std::int32_t type, int count, double price,
                       double tick_size) {
  // An average of period 1 or less reads only its own candle, so it is settled from the first
  // candle.
  if (period <= 1) {
    return 0;
  }
  // A window of `period` slots is first filled entirely by candles at index period - 1.
  const int window = period - 1;
  // TA-Lib's plain (0), weighted (2) and triangular (5) averages read a window of `period`.
  const bool windowed = type == 0 || type == 2 || type == 5;
  // In a full series no slot is empty. Windowed types, and an unusable price or tick size, fall
  // back to the window length.
  if (count >= kSeriesLength || windowed || price <= 0.0 || tick_size <= 0.0) {
    return window;
  }
  // kept is the exponential decay per candle, and candles is the smallest n with kept^n below tick
  // / (2 * price). For example, period 9 gives kept 0.8; with price 100 and tick 1, log(0.005) /
  // log(0.8) ≈ 23.7, which rounds up to 24, and max(8, 24) = 24.
  const double kept = 1.0 - 2.0 / (static_cast<double>(period) + 1.0);
  const double candles = std::ceil(std::log(tick_size / (2.0 * price)) / std::log(kept));
  // The estimate is capped at kSeriesLength before the cast, so a huge ratio cannot overflow the
  // int.
  return std::max(window, static_cast<int>(std::min(candles, static_cast<double>(kSeriesLength))));
}

int CandleAtTime(const SnapshotSeries& series, std::string_view time) {
  if (time.size() < 8) {
    return -1;
  }
  // The scan runs from the newest candle to the oldest, so the first key not greater than `time`
  // is the newest candle at or before it. Plain string comparison orders the keys correctly
  // because all of them are fixed-width digit strings.
  for (int i = series.count - 1; i >= 0; --i) {
    const char* key = series.candles[i].time_key;
    if (key[0] != '\0' && std::string_view(key) <= time) {
      return i;
    }
  }
  return -1;
}

void FillChartSnapshot(const ItemSlot& slot, const SignalBoard& board, ChartSnapshot& out) {
  // The copy is terminated at kItemCodeLength whether or not the slot's code had a terminator.
  std::memcpy(out.item_code, slot.identity.item_code, sizeof out.item_code);
  out.item_code[kItemCodeLength] = '\0';
  out.price_decimals = slot.instrument.price_decimals;
  out.price_display_code = slot.instrument.price_display_code;
  out.tick_size = slot.instrument.tick_size;
  out.is_minute_chart = slot.chart.is_minute_chart;
  out.trend_state = board.trend_state;
  // The trend series must be copied before the marker loops, because each marker looks up its
  // candle in out.trend.
  CopySeries(slot.chart.trend, true, out.trend);
  CopySeries(slot.chart.base, true, out.bricks);
  // The marker count is reset on every fill, so markers from a previous snapshot in `out` are
  // never kept.
  out.marker_count = 0;
  const PositionBook& book = slot.book;
  // closed_count may exceed the stored closed sets, so only the kept ones are read. The same cap
  // applies to the open sets below.
  const int closed_kept = std::min(book.closed_count, kMaxClosedSets);
  for (int i = 0; i < closed_kept; ++i) {
    AddSetMarkers(out, book.closed_sets[i]);
  }
  for (int i = 0; i < std::min(book.open_count, kMaxOpenSets); ++i) {
    AddSetMarkers(out, book.open_sets[i]);
  }
}

void FillChartSnapshot(const ItemSlot& slot, const SignalBoard& board,
                       const ChartSettings& averages, ChartSnapshot& out) {
  // The unfiltered fill runs first. Clearing needs the copied series and out.tick_size.
  FillChartSnapshot(slot, board, out);
  ClearUnsettledLines(averages.trend, out.tick_size, out.trend);
  ClearUnsettledLines(averages.base, out.tick_size, out.bricks);
}

void FillChartSnapshot(const TradingEngine& engine, int slot, ChartSnapshot& out) {
  // The line settings are built from the engine's settings with this instrument's decimals and
  // tick size.
  const ItemSlot& item = engine.slot(slot);
  FillChartSnapshot(item, engine.signals(),
                    MakeChartSettings(engine.settings(), item.instrument.price_decimals,
                                      item.instrument.tick_size),
                    out);
}

}  // namespace trevik
