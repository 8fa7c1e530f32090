/*
 * Decides how many candles share one pixel column and merges each such group into one drawable
 * candle. A group takes its first candle's open, its last candle's close and the extreme high and
 * low. Groups are counted from the range's first candle, and the last group may be shorter.
 */
#include "ui/chart/chart_decimation.h"

#include <algorithm>
#include <cmath>

namespace trevik {

int CandlesPerColumn(int candles, double pixels) {
  if (candles <= 0 || !(pixels >= 1.0) || static_cast<double>(candles) <= pixels) {
    return 1;
  }
  // 721 candles over 300.6 pixels: floor gives 300 columns, and ceil(721 / 300) = 3 candles per
  // column. A width under one pixel or not yet known gives 1.
  return static_cast<int>(std::ceil(static_cast<double>(candles) / std::floor(pixels)));
}

void MergedCandles(const SnapshotSeries& series, CandleRange range, int per_column,
                   std::vector<MergedCandle>& out) {
  out.clear();
  const int step = per_column < 1 ? 1 : per_column;
  for (int first = range.first; first < range.end; first += step) {
    const int end = std::min(first + step, range.end);
    const SnapshotCandle& opening = series.candles[first];
    // Placed at the group's middle index: candles 3 to 5 give x = 4.
    MergedCandle merged{(first + end - 1) / 2.0, opening.open, opening.high, opening.low,
                        series.candles[end - 1].close};
    for (int i = first + 1; i < end; ++i) {
      merged.high = std::max(merged.high, series.candles[i].high);
      merged.low = std::min(merged.low, series.candles[i].low);
    }
    out.push_back(merged);
  }
}

}  // namespace trevik
