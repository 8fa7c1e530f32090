/*
 * Turns a viewport into the range of candles it shows, and derives zoomed and scrolled viewports;
 * the offset is clamped so the newest shown candle stays inside the series.
 */
#include "ui/chart/chart_viewport.h"

#include <algorithm>

namespace trevik {

int MaxNewestOffset(const ChartViewport& viewport, int count) {
  return std::max(0, count - viewport.visible);
}

CandleRange VisibleRange(const ChartViewport& viewport, int count) {
  const int offset = std::clamp(viewport.newest_offset, 0, MaxNewestOffset(viewport, count));
  // With 721 candles, 120 visible and offset 10, end is 711 and first is 591.
  const int end = std::max(0, count - offset);
  return CandleRange{std::max(0, end - viewport.visible), end};
}

ChartViewport Zoomed(ChartViewport viewport, int steps) {
  int visible = viewport.visible;
  for (int i = 0; i < steps; ++i) {
    // One step in from 120 gives 120 - 30 = 90, and one step out from 90 gives 90 + 30 = 120.
    visible -= std::max(1, visible / 4);
  }
  for (int i = 0; i > steps; --i) {
    visible += std::max(1, visible / 3);
  }
  viewport.visible = std::clamp(visible, kMinVisibleCandles, kSeriesLength);
  return viewport;
}

ChartViewport Scrolled(ChartViewport viewport, int candles, int count) {
  viewport.newest_offset =
      std::clamp(viewport.newest_offset + candles, 0, MaxNewestOffset(viewport, count));
  return viewport;
}

}  // namespace trevik
