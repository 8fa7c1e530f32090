#pragma once

#include <cstdint>

#include "engine/chart/indicator_state.h"

namespace trevik {

struct StrategySettings;

// What the chart functions need from the strategy settings and the instrument.
struct ChartSettings {
  SeriesIndicatorSettings trend;
  SeriesIndicatorSettings base;
  double tick_size;
  bool bong_volume_use;
  // Trend indicators on ticks: true steps the newest candle from the kept state; false
  // recomputes the whole series every time (the reference the fast way must equal).
  bool incremental_indicators;
};

// The chart settings of the current strategy settings for an item with `price_decimals`
// decimals and ticks of `tick_size`.
ChartSettings MakeChartSettings(const StrategySettings& settings, std::int32_t price_decimals,
                                double tick_size);

}  // namespace trevik
