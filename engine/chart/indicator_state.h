#pragma once

#include <cstdint>

namespace trevik {

// The averages of one series in the order of their candle fields.
enum AverageLine : int {
  kSignAverage = 0,
  kSignalAverage = 1,
  kBaseAverage = 2,
  kTrendAverage = 3,
};
inline constexpr int kAverageLineCount = 4;

// Periods, average types and rounding places of the indicators of one series. Average types
// are TA-Lib's codes (0 simple, 1 exponential, 2 weighted, ...).
struct SeriesIndicatorSettings {
  std::int32_t average_periods[kAverageLineCount];  // sign, signal, base, trend line
  std::int32_t average_type;
  std::int32_t average_places;
  bool with_oscillators;  // D mark and trading strength (the trend series only)
  std::int32_t macd_fast_period;
  std::int32_t macd_slow_period;
  std::int32_t macd_signal_period;
  std::int32_t macd_type;
  std::int32_t dmi_period;
  std::int32_t dmi_type;
  std::int32_t oscillator_places;

  bool operator==(const SeriesIndicatorSettings&) const = default;
};

// How the newest output of one average follows from its state and the newest input.
enum class AverageStepKind : std::int32_t {
  kUnusable = 0,  // the newest output cannot be stepped: recompute in full
  kNoOutput,      // the average has no value for the newest element
  kCopy,          // period 1: the output is the input
  kSimple,        // (total + x) / period
  kExponential,   // ((x - e) * k) + e
  kWeighted,      // (weighted + x * period) / divider
};

// State of one moving average as the full computation leaves it just before the newest input,
// so that the newest output can be stepped from it alone. Plain data.
struct AverageStepState {
  AverageStepKind kind;
  double value;   // running total, previous average or running weighted sum
  double factor;  // smoothing factor k, or the weight of the newest input
  double divisor;
};

// What the newest-candle update keeps per series between full recomputations.
struct SeriesIndicatorCache {
  bool valid;  // the states below belong to the arrays without their newest element
  SeriesIndicatorSettings settings;  // the settings the states were taken with
  AverageStepState averages[kAverageLineCount];
  AverageStepState macd_fast;
  AverageStepState macd_slow;
  AverageStepState macd_signal;
  bool macd_has_output;
  AverageStepState plus_dm;
  AverageStepState minus_dm;
  AverageStepState true_range;
  bool strength_has_output;
};

}  // namespace trevik
