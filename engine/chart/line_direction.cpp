/*
 * Tracks for each candle whether each tracked line rose or fell, against a reference value that
 * moves only when the line passes it by more than kDirectionTolerance. UpdateSeriesDirections
 * rebuilds every candle from the oldest to the newest. UpdateCandleDirections redoes a single
 * candle from its older neighbour, so that neighbour must already be current.
 */
#include "engine/chart/line_direction.h"

namespace trevik {
namespace {

// Rules shared by both walks: a move beyond the tolerance sets the direction and the reference.
void ApplyMove(double value, std::int32_t& direction, double& reference) {
  // Example: with reference 10.0, a value of 10.000005 changes nothing, while 10.00002 sets
  // direction 1 and reference 10.00002.
  if (value > reference + kDirectionTolerance) {
    direction = 1;
    reference = value;
  } else if (reference > value + kDirectionTolerance) {
    direction = -1;
    reference = value;
  }
}

}  // namespace

void UpdateSeriesDirections(CandleSeries& series) {
  for (int line = 0; line < kTrackedLineCount; ++line) {
    bool started = false;
    for (int index = kOldestIndex; index >= 0; --index) {
      Candle& candle = series.candles[index];
      const double value = TrackedLineValue(candle, line);
      if (!started) {
        candle.line_direction[line] = 0;
        candle.reference_value[line] = 0.0;
        if (value > 0.0) {
          candle.reference_value[line] = value;
          started = true;
        }
        continue;
      }
      // Each candle starts from its older neighbour's direction and reference, which is why the
      // walk goes from the oldest candle to the newest.
      const Candle& older = series.candles[index + 1];
      candle.line_direction[line] = older.line_direction[line];
      candle.reference_value[line] = older.reference_value[line];
      ApplyMove(value, candle.line_direction[line], candle.reference_value[line]);
    }
  }
}

void UpdateCandleDirections(CandleSeries& series, int index) {
  Candle& candle = series.candles[index];
  for (int line = 0; line < kTrackedLineCount; ++line) {
    if (index < kOldestIndex) {
      const Candle& older = series.candles[index + 1];
      candle.line_direction[line] = older.line_direction[line];
      candle.reference_value[line] = older.reference_value[line];
    } else {
      candle.line_direction[line] = 0;
      candle.reference_value[line] = 0.0;
    }
    const double value = TrackedLineValue(candle, line);
    // A zero value or a still-unset reference leaves the copied direction and reference as they
    // are.
    if (value == 0.0 || candle.reference_value[line] == 0.0) {
      continue;
    }
    ApplyMove(value, candle.line_direction[line], candle.reference_value[line]);
  }
}

}  // namespace trevik
