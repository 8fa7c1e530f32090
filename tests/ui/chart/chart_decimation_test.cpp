#include "ui/chart/chart_decimation.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace trevik {
namespace {

TEST(ChartDecimationTest, CandlesPerPixelColumn) {
  struct Case {
    int candles;
    double pixels;
    int per_column;
  };
  const Case cases[] = {
      {721, 920.0, 1},  // a column for each candle
      {721, 721.0, 1}, {721, 720.0, 2}, {721, 360.5, 3},
      {721, 240.0, 4}, {0, 100.0, 1},   {721, 0.0, 1},  // not laid out yet
      {721, 0.5, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CandlesPerColumn(c.candles, c.pixels), c.per_column) << c.candles << " " << c.pixels;
  }
}

// A series whose first line is given, oldest first; each candle opens at its value.
std::unique_ptr<SnapshotSeries> SeriesOf(const std::vector<double>& values) {
  auto series = std::make_unique<SnapshotSeries>();
  series->count = static_cast<int>(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    SnapshotCandle& candle = series->candles[i];
    candle.lines[0] = values[i];
    candle.open = values[i];
    candle.close = values[i] + 1.0;
    candle.high = values[i] + 2.0;
    candle.low = values[i] - 2.0;
  }
  return series;
}

std::vector<std::pair<double, double>> LineOf(const SnapshotSeries& series, CandleRange range,
                                              int per_column) {
  std::vector<LinePoint> points;
  DecimatedLine(
      series, range, per_column, [](const SnapshotCandle& c) { return c.lines[0]; }, points);
  std::vector<std::pair<double, double>> out;
  for (const LinePoint& point : points) {
    out.emplace_back(point.x, point.y);
  }
  return out;
}

TEST(ChartDecimationTest, LinesKeepTheLowAndHighOfEachColumnInTheirOrder) {
  // The peak (9 at candle 4) and the trough (1 at candle 7) survive; zeros are left out.
  const auto series = SeriesOf({5, 6, 0, 4, 9, 3, 2, 1, 8, 7});
  using Points = std::vector<std::pair<double, double>>;
  EXPECT_EQ(LineOf(*series, CandleRange{0, 10}, 1),
            (Points{{0, 5}, {1, 6}, {3, 4}, {4, 9}, {5, 3}, {6, 2}, {7, 1}, {8, 8}, {9, 7}}));
  EXPECT_EQ(LineOf(*series, CandleRange{0, 10}, 3),
            (Points{{0, 5}, {1, 6}, {4, 9}, {5, 3}, {7, 1}, {8, 8}, {9, 7}}));
  EXPECT_EQ(LineOf(*series, CandleRange{0, 10}, 10), (Points{{4, 9}, {7, 1}}));
  // Groups count from the range's first candle.
  EXPECT_EQ(LineOf(*series, CandleRange{4, 8}, 2), (Points{{4, 9}, {5, 3}, {6, 2}, {7, 1}}));
}

TEST(ChartDecimationTest, CandlesOfAColumnAreDrawnAsOne) {
  const auto series = SeriesOf({5, 6, 4, 9, 3});
  std::vector<MergedCandle> merged;
  MergedCandles(*series, CandleRange{0, 5}, 1, merged);
  ASSERT_EQ(merged.size(), 5u);
  EXPECT_DOUBLE_EQ(merged[3].x, 3.0);
  EXPECT_DOUBLE_EQ(merged[3].high, 11.0);
  MergedCandles(*series, CandleRange{0, 5}, 2, merged);
  ASSERT_EQ(merged.size(), 3u);
  // Candles 0 and 1: the first open, the highest high, the lowest low, the last close.
  EXPECT_DOUBLE_EQ(merged[0].x, 0.5);
  EXPECT_DOUBLE_EQ(merged[0].open, 5.0);
  EXPECT_DOUBLE_EQ(merged[0].high, 8.0);
  EXPECT_DOUBLE_EQ(merged[0].low, 3.0);
  EXPECT_DOUBLE_EQ(merged[0].close, 7.0);
  // The last column holds one candle.
  EXPECT_DOUBLE_EQ(merged[2].x, 4.0);
  EXPECT_DOUBLE_EQ(merged[2].close, 4.0);
}

}  // namespace
}  // namespace trevik
