/*
 * Keeps the newest-first candle array and its oldest-first close, high and low arrays in step.
 * Roll ages both, MirrorCandle copies one candle across, and MirrorAll and Clear act on every
 * element.
 */
#include "engine/chart/candle_series.h"

#include <algorithm>

namespace trevik {

void CandleSeries::Roll() {
  std::copy_backward(candles, candles + kOldestIndex, candles + kSeriesLength);
  candles[0] = Candle{};
  // Element 720 keeps the old newest values after the shift, so a caller that fills candle 0 must
  // call MirrorCandle(0) to refresh it.
  std::copy(closes + 1, closes + kSeriesLength, closes);
  std::copy(highs + 1, highs + kSeriesLength, highs);
  std::copy(lows + 1, lows + kSeriesLength, lows);
}

void CandleSeries::MirrorCandle(int index) {
  const Candle& candle = candles[index];
  const int element = ElementOfCandle(index);
  closes[element] = candle.close;
  highs[element] = candle.high;
  lows[element] = candle.low;
}

void CandleSeries::MirrorAll() {
  for (int index = 0; index < kSeriesLength; ++index) {
    MirrorCandle(index);
  }
}

void CandleSeries::Clear() {
  std::fill(candles, candles + kSeriesLength, Candle{});
  std::fill(closes, closes + kSeriesLength, 0.0);
  std::fill(highs, highs + kSeriesLength, 0.0);
  std::fill(lows, lows + kSeriesLength, 0.0);
}

}  // namespace trevik
