#pragma once

// Which candles the chart view shows: how many, and how far back from the newest. Pure
// arithmetic shared by the scroll bar, the wheel and the keys.

#include "engine/chart/candle_series.h"

namespace trevik {

inline constexpr int kMinVisibleCandles = 20;
inline constexpr int kDefaultVisibleCandles = 120;

struct ChartViewport {
  int visible = kDefaultVisibleCandles;  // candles across the chart
  int newest_offset = 0;                 // newest candles hidden on the right; 0 follows the newest
};

// Candles [first, end) of a series of `count` candles, oldest first.
struct CandleRange {
  int first;
  int end;
};

CandleRange VisibleRange(const ChartViewport& viewport, int count);

// Zooms in (steps > 0: fewer candles, a quarter per step) or out, between kMinVisibleCandles
// and all kept candles, keeping the newest shown candle in place.
ChartViewport Zoomed(ChartViewport viewport, int steps);

// Moves back in time (candles > 0) or forward, stopping at the oldest and the newest candle.
ChartViewport Scrolled(ChartViewport viewport, int candles, int count);

// The furthest a series of `count` candles can be scrolled back.
int MaxNewestOffset(const ChartViewport& viewport, int count);

}  // namespace trevik
