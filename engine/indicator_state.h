#pragma once

#include <cstdint>

namespace trevik {

// State of one moving average as the full computation leaves it just before the newest input,
// so that the newest output can be stepped from it alone. Plain data.
struct MaStepState {
  std::int32_t type;
  std::int32_t period;
  std::int32_t usable;  // 1 when the newest output can be stepped from this state
  double value[6];
};

// The averages of one series in the order of their candle fields.
enum AverageLine : int {
  kSignAverage = 0,
  kSignalAverage = 1,
  kBaseAverage = 2,
  kTrendAverage = 3,
};
inline constexpr int kAverageLineCount = 4;

// What the incremental path keeps per series between full recomputations.
struct SeriesIndicatorCache {
  std::int32_t valid;  // 1 after a full recomputation that left every state usable
  MaStepState averages[kAverageLineCount];
  MaStepState macd_fast;
  MaStepState macd_slow;
  MaStepState macd_signal;
  MaStepState plus_dm;
  MaStepState minus_dm;
  MaStepState true_range;
};

}  // namespace trevik
