#pragma once

#include "engine/chart/candle_series.h"
#include "engine/chart/indicator_state.h"

namespace trevik {

// Recomputes every indicator value of every candle from the series' arrays: one TA-Lib call
// per output over the whole arrays (elements 0 to 720), candle k taking output n - 1 - k of n
// (0 when k >= n), every value rounded to its places. The D mark and the trading strength
// only when the settings ask for them. When `cache` is given it is refilled with what
// UpdateNewestIndicators needs.
void RecomputeIndicators(CandleSeries& series, const SeriesIndicatorSettings& settings,
                         SeriesIndicatorCache* cache);

// Recomputes the indicator values of candle 0 after only the newest element of the arrays
// changed since the last RecomputeIndicators that filled `cache`: every stored value equals
// what RecomputeIndicators would store. When the cache is not usable (average types that are
// not stepped, other settings) it recomputes in full instead.
void UpdateNewestIndicators(CandleSeries& series, const SeriesIndicatorSettings& settings,
                            SeriesIndicatorCache& cache);

// The cache no longer matches the arrays (they rolled or were rewritten).
inline void InvalidateIndicatorCache(SeriesIndicatorCache& cache) {
  cache.valid = false;
}

// plus or minus DI from the smoothed movement and the smoothed true range; 0 when the true
// range is 0.
inline double DirectionalIndex(double smoothed_movement, double smoothed_true_range) {
  if (smoothed_true_range == 0.0) {
    return 0.0;
  }
  return smoothed_movement / smoothed_true_range * 100.0;
}

}  // namespace trevik
