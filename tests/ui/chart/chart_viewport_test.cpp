/*
 * Checks the pure viewport arithmetic that the chart view's zoom and scroll are built on.
 * VisibleRange turns a viewport and a candle count into a half-open range of candle indexes.
 * Zoomed changes how many candles are visible. Scrolled moves the offset from the newest candle
 * and clamps it to the candles kept.
 */
#include "ui/chart/chart_viewport.h"

#include <gtest/gtest.h>

namespace trevik {
namespace {

// Cases are visible, offset, count, then the expected first and end. With 721 candles and offset
// 100, the range is 721-100-120 = 501 to 621. Offset 700 would start below zero, so the range is
// pinned to 0 to 120. With fewer candles than visible, all of them are shown.
TEST(ChartViewport, VisibleRangeFollowsTheNewestAndStopsAtTheOldest) {
  const struct {
    int visible;
    int offset;
    int count;
    int first;
    int end;
  } cases[] = {
      {120, 0, 721, 601, 721}, {120, 100, 721, 501, 621}, {120, 700, 721, 0, 120},
      {120, 0, 50, 0, 50},     {120, 30, 50, 0, 50},      {20, 5, 30, 5, 25},
      {20, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const CandleRange range = VisibleRange(ChartViewport{c.visible, c.offset}, c.count);
    EXPECT_EQ(range.first, c.first) << c.visible << " " << c.offset << " " << c.count;
    EXPECT_EQ(range.end, c.end) << c.visible << " " << c.offset << " " << c.count;
  }
}

// One step in takes 120 visible to 90, and one step out takes it to 160. Large steps stop at the
// limits. A scroll of 5000 stops at 721-120 = 601. A series shorter than the view cannot scroll at
// all.
TEST(ChartViewport, ZoomAndScrollStayWithinTheKeptCandles) {
  EXPECT_EQ(Zoomed(ChartViewport{120, 0}, 1).visible, 90);
  EXPECT_EQ(Zoomed(ChartViewport{120, 0}, -1).visible, 160);
  EXPECT_EQ(Zoomed(ChartViewport{120, 0}, 20).visible, kMinVisibleCandles);
  EXPECT_EQ(Zoomed(ChartViewport{120, 0}, -20).visible, kSeriesLength);
  EXPECT_EQ(Zoomed(ChartViewport{120, 7}, 1).newest_offset, 7);
  EXPECT_EQ(Scrolled(ChartViewport{120, 0}, 50, 721).newest_offset, 50);
  EXPECT_EQ(Scrolled(ChartViewport{120, 0}, 5000, 721).newest_offset, 601);
  EXPECT_EQ(Scrolled(ChartViewport{120, 40}, -100, 721).newest_offset, 0);
  EXPECT_EQ(Scrolled(ChartViewport{120, 0}, 10, 100).newest_offset, 0);
}

}  // namespace
}  // namespace trevik
