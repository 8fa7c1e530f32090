#pragma once

#include <cstdint>

#include "engine/chart/candle_series.h"
#include "engine/chart/indicator_state.h"

namespace trevik {

// Trend-chart state of an item slot.
enum class TrendChartState : std::int32_t {
  kNotLoaded = 0,  // history not complete yet
  kLoading = 1,    // history complete but its newest minute candle is already over
  kReady = 2,
};

// One brick found while building bricks from the trend history.
struct HistoryBrick {
  double open;
  double close;
  double high;
  double low;
  double up_threshold;
  double down_threshold;
  std::int32_t direction;
  char date[9];  // the history candle the brick came from (YYYYMMDD, HHMM or HHMMSS)
  char time[9];
};

// Work list of bricks built from history: a ring keeping the newest kSeriesLength bricks.
struct HistoryBrickList {
  HistoryBrick bricks[kSeriesLength];
  std::int64_t total;  // bricks formed by the walk, including those not kept
};

// Chart state of one item slot: both series with their arrays, the counters of candle and
// brick building and what the incremental indicator path keeps. Plain data: a zero-filled
// block is a valid empty state.
struct ChartState {
  TrendChartState trend_chart_state;
  bool is_minute_chart;         // the trend chart is made of minute candles
  bool first_brick_formed;      // a live brick has formed since item initialisation
  bool refresh_pending;         // a refresh page of the minute history is awaited
  bool history_page_final;      // the last history page came without a continuation key
  bool has_seed_thresholds;     // no brick yet: the first brick needs the seed thresholds
  std::int32_t in_tick_type_t;  // settings as taken at item initialisation
  std::int32_t in_tick_t;
  std::int32_t in_tick;
  std::int32_t bong_volume;
  std::int32_t trend_tick_count;           // ticks since the current trend candle began
  std::int32_t brick_tick_count;           // ticks since the last brick, up to bong_volume
  std::int32_t history_count;              // history candles received
  std::int32_t history_count_before_page;  // history count when the last page was requested
  double seed_up_threshold;
  double seed_down_threshold;
  CandleSeries trend;
  CandleSeries base;
  HistoryBrickList history_bricks;
  SeriesIndicatorCache trend_cache;  // newest-candle update of the trend indicators
};

}  // namespace trevik
