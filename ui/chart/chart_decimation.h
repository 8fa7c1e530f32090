#pragma once

// Thinning a zoomed-out chart to what its plot area can show: when several candles share one
// pixel column, a line keeps only the lowest and the highest value of each column (in the order
// they occur, so peaks and troughs stay), and the candles of a column are drawn as one. Plain
// arithmetic, no Qt.

#include <vector>

#include "ui/chart/chart_snapshot.h"
#include "ui/chart/chart_viewport.h"

namespace trevik {

// Candles per pixel column for `candles` candles across `pixels` pixels: 1 while every candle
// has a pixel of its own (or the width is not known yet).
int CandlesPerColumn(int candles, double pixels);

struct LinePoint {
  double x;  // candle index
  double y;
};

// The points of a line over the candles in `range`, `per_column` candles at a time, counted
// from the range's first candle: each group gives its lowest and highest value at their own
// candles, or its one point when both are the same candle. Values of 0 (an average with no value
// yet) are left out.
template <typename Value>
void DecimatedLine(const SnapshotSeries& series, CandleRange range, int per_column, Value value,
                   std::vector<LinePoint>& out) {
  out.clear();
  const int step = per_column < 1 ? 1 : per_column;
  for (int first = range.first; first < range.end; first += step) {
    const int end = first + step < range.end ? first + step : range.end;
    int low = -1;
    int high = -1;
    double low_value = 0.0;
    double high_value = 0.0;
    for (int i = first; i < end; ++i) {
      const double y = value(series.candles[i]);
      if (y == 0.0) {
        continue;
      }
      if (low < 0 || y < low_value) {
        low = i;
        low_value = y;
      }
      if (high < 0 || y > high_value) {
        high = i;
        high_value = y;
      }
    }
    if (low < 0) {
      continue;
    }
    if (low == high) {
      out.push_back(LinePoint{static_cast<double>(low), low_value});
    } else if (low < high) {
      out.push_back(LinePoint{static_cast<double>(low), low_value});
      out.push_back(LinePoint{static_cast<double>(high), high_value});
    } else {
      out.push_back(LinePoint{static_cast<double>(high), high_value});
      out.push_back(LinePoint{static_cast<double>(low), low_value});
    }
  }
}

// The candles of `range` merged `per_column` at a time: the first open, the highest high, the
// lowest low and the last close, placed at the group's middle.
struct MergedCandle {
  double x;
  double open;
  double high;
  double low;
  double close;
};
void MergedCandles(const SnapshotSeries& series, CandleRange range, int per_column,
                   std::vector<MergedCandle>& out);

}  // namespace trevik
