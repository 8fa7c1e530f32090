#pragma once

// What the chart view draws: a copy of the two series, the trend state and the position's
// entries and exits, taken on the engine's thread when the engine asks for a chart refresh.
// The view never reads the engine's own arrays. Plain data, no Qt.

#include <cstdint>
#include <string_view>

#include "engine/chart/candle_series.h"
#include "engine/chart/chart_settings.h"
#include "engine/item_slot.h"

namespace trevik {

class TradingEngine;
struct SignalBoard;

// The four moving-average lines of a series, in the order the charts name them: on the trend
// chart lead, progress, center and trend line; on the brick chart X, Y, Z and the unused
// fourth line.
enum SnapshotLine : int {
  kLeadOrXLine = 0,
  kProgressOrYLine = 1,
  kCenterOrZLine = 2,
  kTrendLine = 3,
};
inline constexpr int kSnapshotLineCount = 4;

struct SnapshotCandle {
  double open;
  double high;
  double low;
  double close;
  // 0 where the average has no value yet, or where it still reads slots of the series that
  // hold no candle (the engine averages over all 721 slots, empty ones counting as 0).
  double lines[kSnapshotLineCount];
  double macd;  // D mark (trend chart only)
  double macd_signal;
  double macd_histogram;
  double plus_di;  // trading strength (trend chart only)
  double minus_di;
  char time_key[15];  // YYYYMMDDHHMMSS the candle is filed under; empty for history bricks
};

// A series oldest first: candle 0 is the oldest kept, candle count - 1 the newest (the
// forming candle or the newest brick).
struct SnapshotSeries {
  SnapshotCandle candles[kSeriesLength];
  int count;
};

struct ChartMarker {
  int candle;  // index into the trend series of the snapshot
  double price;
  bool entry;         // an entry fill; else an exit fill
  std::int32_t side;  // the set's entry side: 1 sell, 2 buy
};

// Stored trades the chart marks besides the book's sets (the newest ones of the kept candles).
inline constexpr int kMaxChartTrades = 200;
inline constexpr int kMaxChartMarkers = 2 * (kMaxOpenSets + kMaxClosedSets + kMaxChartTrades);

struct ChartSnapshot {
  char item_code[kItemCodeLength + 1];
  std::int32_t price_decimals;
  std::int32_t price_display_code;  // how prices are written (thousands separators, 32nds)
  double tick_size;
  bool is_minute_chart;
  std::int32_t trend_state;  // -1 falling, 0 not set yet, +1 rising
  SnapshotSeries trend;
  SnapshotSeries bricks;
  ChartMarker markers[kMaxChartMarkers];
  int marker_count;
};

// Copies what the chart view shows from an item slot and the signal board. Every field of
// the snapshot is written here, so a new field is added in this one place. With `averages`
// (the periods and types the lines were made with) a line is left out where its value still
// depends on empty slots; without, every value above 0 is kept.
void FillChartSnapshot(const ItemSlot& slot, const SignalBoard& board, ChartSnapshot& out);
void FillChartSnapshot(const ItemSlot& slot, const SignalBoard& board,
                       const ChartSettings& averages, ChartSnapshot& out);
// The same for slot `slot` of the engine.
void FillChartSnapshot(const TradingEngine& engine, int slot, ChartSnapshot& out);

// The candle of the series a fill at `time` (YYYYMMDDHHMMSS) belongs to: the newest candle
// filed at or before it; -1 when it lies before the oldest candle or the series has no times.
int CandleAtTime(const SnapshotSeries& series, std::string_view time);

// The first candle (oldest first, of `count` candles in use) from which an average of
// `period` and TA-Lib type `type` no longer depends on the series' empty slots. A plain,
// weighted or triangular average reads its last `period` slots, so it starts at candle
// period - 1. An exponential kind remembers every slot it read: its share of the empty slots
// shrinks by (1 - 2 / (period + 1)) a candle, and the line starts once that share of `price`
// is below half a tick. A full series has no empty slots.
int FirstSettledCandle(std::int32_t period, std::int32_t type, int count, double price,
                       double tick_size);

}  // namespace trevik
