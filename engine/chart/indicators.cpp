/*
 * Computes the moving-average lines, the D mark (MACD) and the trading strength (directional
 * indexes) of a candle series with TA-Lib, and writes them into the candles newest first. A full
 * recomputation runs each indicator over the whole arrays. When it is given a cache, it also
 * captures for every average the state just before the newest element, then checks that stepping
 * that state with the newest input gives the newest output bit for bit. UpdateNewestIndicators
 * then refreshes only candle 0 from those states while only the newest element changes. It falls
 * back to the full path when the cache is invalid, holds other settings or a one-bar call fails.
 */
#include "engine/chart/indicators.h"

#include <bit>
#include <cstdint>

#include "engine/chart/average_steps.h"
#include "engine/chart/rounding.h"
#include "ta_libc.h"

namespace trevik {
namespace {

// The arrays run oldest first, so kLast is the index of the newest element, the one candle 0
// shows.
constexpr int kLast = kNewestElement;
// Movements and true ranges carry this scale before smoothing. The directional index divides one
// by the other, so the scale cancels there, up to floating-point rounding.
constexpr double kMovementScale = 1000000.0;

// Indexed by AverageLine, so average line n writes to the candle field listed at n.
constexpr double Candle::*kAverageFields[kAverageLineCount] = {
    &Candle::sign_line, &Candle::signal_line, &Candle::base_line, &Candle::trend_line};

TA_MAType AverageType(std::int32_t type) {
  return static_cast<TA_MAType>(type);
}

// TA_MA over in[start..end]; the output count (0 when the call fails).
int CallAverage(const double* in, int end, int period, std::int32_t type, double* out) {
  // An empty range has no output. This happens with the strength inputs when TA-Lib gave none,
  // which makes end -1.
  if (end < 0) {
    return 0;
  }
  int begin = 0;
  int count = 0;
  // The start index TA-Lib reports is not needed: the outputs end at element `end`, so the last
  // output belongs to it.
  if (TA_MA(0, end, in, period, AverageType(type), &begin, &count, out) != TA_SUCCESS) {
    return 0;
  }
  return count;
}

// Candle k takes output count - 1 - k, rounded; candles beyond the outputs take 0.
void WriteAligned(CandleSeries& series, double Candle::*field, const double* out, int count,
                  int places) {
  const double scale = PowerOfTen(places);
  // Example: with count 700, candle 0 takes out[699] (the newest element's output), candle 699
  // takes out[0], and candles 700 onward are zeroed. With more outputs than candles, only the
  // newest kSeriesLength are written.
  const int filled = count < kSeriesLength ? count : kSeriesLength;
  for (int k = 0; k < filled; ++k) {
    series.candles[k].*field = RoundWithScale(out[count - 1 - k], scale);
  }
  for (int k = filled; k < kSeriesLength; ++k) {
    series.candles[k].*field = 0.0;
  }
}

bool SameBits(double a, double b) {
  // Stricter than ==, since 0.0 and -0.0 differ. A cached step counts only when it yields the very
  // value the full computation produced.
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool HasOutput(const AverageStepState& state) {
  return state.kind != AverageStepKind::kUnusable && state.kind != AverageStepKind::kNoOutput;
}

// Whether stepping `state` with the newest input gives the newest of the `count` outputs.
bool StepReproduces(const AverageStepState& state, double newest_input, const double* out,
                    int count) {
  if (state.kind == AverageStepKind::kUnusable) {
    return false;
  }
  // The number of average outputs depends on the array length, not on the values. So a kNoOutput
  // state fits only when the full run also gave none.
  if (state.kind == AverageStepKind::kNoOutput) {
    return count == 0;
  }
  // Compared with the raw TA-Lib output, before any rounding.
  return count > 0 && SameBits(StepAverage(state, newest_input), out[count - 1]);
}

constexpr std::int32_t kExponentialAverageType = 1;

// The step state of an exponential average read off its own outputs: the output of the
// element before the newest is the running average the next step starts from. False for the
// other types (and too few outputs): the caller runs the average again.
bool StateFromOutputs(std::int32_t type, int period, const double* out, int count,
                      AverageStepState& state) {
  // Example: period 9 gives k = 2 / 10 = 0.2, starting from the running average out[count - 2].
  // Period 1, or a single output, leaves no earlier average to start from.
  if (type != kExponentialAverageType || period < 2 || period > 100000 || count < 2) {
    return false;
  }
  state = AverageStepState{AverageStepKind::kExponential, out[count - 2],
                           2.0 / static_cast<double>(period + 1), 0.0};
  return true;
}

// The three arrays share one count and are aligned element for element.
struct MacdOutputs {
  double macd[kSeriesLength];
  double signal[kSeriesLength];
  double histogram[kSeriesLength];
  int count;
};

void ComputeMacd(const CandleSeries& series, const SeriesIndicatorSettings& settings,
                 MacdOutputs& out) {
  const TA_MAType type = AverageType(settings.macd_type);
  int begin = 0;
  out.count = 0;
  // All three averages use the same type. A failed call leaves no outputs, so every candle's D
  // mark becomes 0.
  if (TA_MACDEXT(0, kLast, series.closes, settings.macd_fast_period, type,
                 settings.macd_slow_period, type, settings.macd_signal_period, type, &begin,
                 &out.count, out.macd, out.signal, out.histogram) != TA_SUCCESS) {
    out.count = 0;
  }
}

// Takes the states of the fast, slow and signal averages of the D mark just before the newest
// element; false when they do not reproduce the newest outputs.
bool CaptureMacd(const CandleSeries& series, const SeriesIndicatorSettings& settings,
                 const MacdOutputs& outputs, SeriesIndicatorCache& cache) {
  cache.macd_has_output = outputs.count > 0;
  // With no outputs, a new value of the newest close cannot add one, so kNoOutput states are
  // stored and the capture counts as valid.
  if (outputs.count == 0) {
    cache.macd_fast = cache.macd_slow = cache.macd_signal =
        AverageStepState{AverageStepKind::kNoOutput, 0.0, 0.0, 0.0};
    return true;
  }
  const TA_MAType type = AverageType(settings.macd_type);
  int fast_period = settings.macd_fast_period;
  int slow_period = settings.macd_slow_period;
  // The shorter period is taken as the fast line, so the step subtracts the longer average from
  // the shorter one, whichever order the settings give them in.
  if (slow_period < fast_period) {
    const int shorter = slow_period;
    slow_period = fast_period;
    fast_period = shorter;
  }
  const int total_lookback =
      TA_MACDEXT_Lookback(fast_period, type, slow_period, type, settings.macd_signal_period, type);
  const int signal_lookback = TA_MA_Lookback(settings.macd_signal_period, type);
  if (total_lookback < 0 || signal_lookback < 0) {
    return false;
  }
  // The first element the signal average reads. Example: exponential 12, 26 and 9 give lookbacks
  // 33 and 8, so 25. Both lines run from here to the element before the newest, so their states
  // sit just before the newest close.
  const int line_start = total_lookback - signal_lookback;
  // The signal average's state is the signal output before the newest when it is exponential;
  // then the fast and slow lines themselves are not needed.
  const bool signal_known = StateFromOutputs(settings.macd_type, settings.macd_signal_period,
                                             outputs.signal, outputs.count, cache.macd_signal);
  double fast_line[kSeriesLength];
  double slow_line[kSeriesLength];
  const int fast_count =
      RunAverageForStep(series.closes, line_start, kLast - 1, fast_period, settings.macd_type,
                        cache.macd_fast, signal_known ? nullptr : fast_line);
  const int slow_count =
      RunAverageForStep(series.closes, line_start, kLast - 1, slow_period, settings.macd_type,
                        cache.macd_slow, signal_known ? nullptr : slow_line);
  // Both lines must yield the same number of values so that their difference pairs up element for
  // element.
  if (!HasOutput(cache.macd_fast) || !HasOutput(cache.macd_slow) || fast_count != slow_count) {
    return false;
  }
  // For other signal types, the MACD line up to the element before the newest is rebuilt from the
  // two lines, and the signal average is run over it to get its state.
  if (!signal_known) {
    double macd_line[kSeriesLength];
    for (int i = 0; i < fast_count; ++i) {
      macd_line[i] = fast_line[i] - slow_line[i];
    }
    RunAverageForStep(macd_line, signal_lookback, fast_count - 1, settings.macd_signal_period,
                      settings.macd_type, cache.macd_signal, nullptr);
  }
  if (!HasOutput(cache.macd_signal)) {
    return false;
  }
  // Verification: the newest close is stepped through both lines, and the resulting MACD value
  // through the signal average. All three newest outputs must match bit for bit, or the cache is
  // marked unusable.
  const double x = series.closes[kLast];
  const double macd = StepAverage(cache.macd_fast, x) - StepAverage(cache.macd_slow, x);
  const double signal = StepAverage(cache.macd_signal, macd);
  const int newest = outputs.count - 1;
  return SameBits(macd, outputs.macd[newest]) && SameBits(signal, outputs.signal[newest]) &&
         SameBits(macd - signal, outputs.histogram[newest]);
}

struct StrengthInputs {
  double plus[kSeriesLength];
  double minus[kSeriesLength];
  double range[kSeriesLength];
  int count;  // one value per bar from bar 1: element 720 is value count - 1
};

// The one-bar movements and true ranges, each × 1,000,000.
void ComputeStrengthInputs(const CandleSeries& series, StrengthInputs& in) {
  int begin = 0;
  int plus_count = 0;
  int minus_count = 0;
  int range_count = 0;
  const bool ok = TA_PLUS_DM(0, kLast, series.highs, series.lows, 1, &begin, &plus_count,
                             in.plus) == TA_SUCCESS &&
                  TA_MINUS_DM(0, kLast, series.highs, series.lows, 1, &begin, &minus_count,
                              in.minus) == TA_SUCCESS &&
                  TA_ATR(0, kLast, series.highs, series.lows, series.closes, 1, &begin,
                         &range_count, in.range) == TA_SUCCESS;
  // A failed call or differing counts leave count 0, so every candle's strength becomes 0.
  in.count = (ok && plus_count == minus_count && plus_count == range_count) ? plus_count : 0;
  for (int i = 0; i < in.count; ++i) {
    in.plus[i] = in.plus[i] * kMovementScale;
    in.minus[i] = in.minus[i] * kMovementScale;
    in.range[i] = in.range[i] * kMovementScale;
  }
}

// The newest one-bar movements and true range (element 720), × 1,000,000; false when TA-Lib
// refuses the call.
bool NewestStrengthInputs(const CandleSeries& series, double& plus, double& minus, double& range) {
  int begin = 0;
  int count = 0;
  double value = 0.0;
  // Period 1 with start and end both at the newest element gives that element's one-bar value
  // alone. Anything but exactly one value fails, and the caller then recomputes in full.
  if (TA_PLUS_DM(kLast, kLast, series.highs, series.lows, 1, &begin, &count, &value) !=
          TA_SUCCESS ||
      count != 1) {
    return false;
  }
  plus = value * kMovementScale;
  if (TA_MINUS_DM(kLast, kLast, series.highs, series.lows, 1, &begin, &count, &value) !=
          TA_SUCCESS ||
      count != 1) {
    return false;
  }
  minus = value * kMovementScale;
  if (TA_ATR(kLast, kLast, series.highs, series.lows, series.closes, 1, &begin, &count, &value) !=
          TA_SUCCESS ||
      count != 1) {
    return false;
  }
  range = value * kMovementScale;
  return true;
}

// Recomputes the trading strength of every candle; takes the step states into `cache`.
bool RecomputeStrength(CandleSeries& series, const SeriesIndicatorSettings& settings,
                       SeriesIndicatorCache* cache) {
  StrengthInputs in;
  ComputeStrengthInputs(series, in);
  double plus[kSeriesLength];
  double minus[kSeriesLength];
  double range[kSeriesLength];
  // -1 when there are no inputs, which CallAverage answers with no output.
  const int last = in.count - 1;
  const int count = CallAverage(in.plus, last, settings.dmi_period, settings.dmi_type, plus);
  const int minus_count =
      CallAverage(in.minus, last, settings.dmi_period, settings.dmi_type, minus);
  const int range_count =
      CallAverage(in.range, last, settings.dmi_period, settings.dmi_type, range);
  // The three smoothed values are combined per element, so any count mismatch drops them all.
  const int usable = (count == minus_count && count == range_count) ? count : 0;
  const int places = settings.oscillator_places;
  for (int k = 0; k < kSeriesLength; ++k) {
    Candle& candle = series.candles[k];
    // k counts candles newest first and i counts outputs oldest first, so candle 0 takes the last
    // output.
    if (k < usable) {
      const int i = usable - 1 - k;
      candle.plus_di = RoundToPlaces(DirectionalIndex(plus[i], range[i]), places);
      candle.minus_di = RoundToPlaces(DirectionalIndex(minus[i], range[i]), places);
    } else {
      candle.plus_di = 0.0;
      candle.minus_di = 0.0;
    }
  }
  if (cache == nullptr) {
    return true;
  }
  cache->strength_has_output = usable > 0;
  if (in.count == 0) {
    // No inputs at all: the newest element cannot change that.
    cache->plus_dm = cache->minus_dm = cache->true_range =
        AverageStepState{AverageStepKind::kNoOutput, 0.0, 0.0, 0.0};
    return usable == 0;
  }
  // An exponential smoothing reads its state off its own outputs. Other types run over the inputs
  // 0 to last - 1, so the state sits just before the newest movement. The same holds for the minus
  // movement and the true range below.
  if (!StateFromOutputs(settings.dmi_type, settings.dmi_period, plus, count, cache->plus_dm)) {
    RunAverageForStep(in.plus, 0, last - 1, settings.dmi_period, settings.dmi_type, cache->plus_dm,
                      nullptr);
  }
  if (!StateFromOutputs(settings.dmi_type, settings.dmi_period, minus, minus_count,
                        cache->minus_dm)) {
    RunAverageForStep(in.minus, 0, last - 1, settings.dmi_period, settings.dmi_type,
                      cache->minus_dm, nullptr);
  }
  if (!StateFromOutputs(settings.dmi_type, settings.dmi_period, range, range_count,
                        cache->true_range)) {
    RunAverageForStep(in.range, 0, last - 1, settings.dmi_period, settings.dmi_type,
                      cache->true_range, nullptr);
  }
  // The cache fits only when all three counts agree and each step reproduces its newest smoothed
  // value. The update path then derives the indexes from those values exactly as the loop above
  // does.
  return usable == count && StepReproduces(cache->plus_dm, in.plus[last], plus, count) &&
         StepReproduces(cache->minus_dm, in.minus[last], minus, count) &&
         StepReproduces(cache->true_range, in.range[last], range, count);
}

void RecomputeMacd(CandleSeries& series, const SeriesIndicatorSettings& settings,
                   SeriesIndicatorCache* cache, bool& capture_ok) {
  MacdOutputs outputs;
  ComputeMacd(series, settings, outputs);
  const int places = settings.oscillator_places;
  WriteAligned(series, &Candle::macd, outputs.macd, outputs.count, places);
  WriteAligned(series, &Candle::macd_signal, outputs.signal, outputs.count, places);
  WriteAligned(series, &Candle::macd_histogram, outputs.histogram, outputs.count, places);
  if (cache != nullptr) {
    // CaptureMacd is evaluated first, so it still refills the cache after an earlier capture
    // failed.
    capture_ok = CaptureMacd(series, settings, outputs, *cache) && capture_ok;
  }
}

// Without oscillators every candle holds 0 for them. The update path then leaves these fields
// untouched.
void ClearOscillators(CandleSeries& series) {
  for (Candle& candle : series.candles) {
    candle.macd = candle.macd_signal = candle.macd_histogram = 0.0;
    candle.plus_di = candle.minus_di = 0.0;
  }
}

}  // namespace

void RecomputeIndicators(CandleSeries& series, const SeriesIndicatorSettings& settings,
                         SeriesIndicatorCache* cache) {
  // One failed capture anywhere marks the whole cache invalid, so the next update recomputes in
  // full.
  bool capture_ok = true;
  double out[kSeriesLength];
  for (int line = 0; line < kAverageLineCount; ++line) {
    const int count = CallAverage(series.closes, kLast, settings.average_periods[line],
                                  settings.average_type, out);
    WriteAligned(series, kAverageFields[line], out, count, settings.average_places);
    if (cache != nullptr) {
      // Same capture as for the strength: read off the outputs when exponential, otherwise run up
      // to the element before the newest.
      if (!StateFromOutputs(settings.average_type, settings.average_periods[line], out, count,
                            cache->averages[line])) {
        RunAverageForStep(series.closes, 0, kLast - 1, settings.average_periods[line],
                          settings.average_type, cache->averages[line], nullptr);
      }
      capture_ok =
          StepReproduces(cache->averages[line], series.closes[kLast], out, count) && capture_ok;
    }
  }
  if (settings.with_oscillators) {
    RecomputeMacd(series, settings, cache, capture_ok);
    capture_ok = RecomputeStrength(series, settings, cache) && capture_ok;
  } else {
    ClearOscillators(series);
  }
  if (cache != nullptr) {
    // Stored so that a later call with other settings is detected and recomputed in full.
    cache->settings = settings;
    cache->valid = capture_ok;
  }
}

void UpdateNewestIndicators(CandleSeries& series, const SeriesIndicatorSettings& settings,
                            SeriesIndicatorCache& cache) {
  // After the arrays rolled or were rewritten, or the settings changed, the states no longer
  // describe the element before the newest.
  if (!cache.valid || !(cache.settings == settings)) {
    RecomputeIndicators(series, settings, &cache);
    return;
  }
  Candle& newest = series.candles[0];
  const double x = series.closes[kLast];
  for (int line = 0; line < kAverageLineCount; ++line) {
    const AverageStepState& state = cache.averages[line];
    // A line without output gets 0, as WriteAligned gives candles beyond the outputs.
    // RoundToPlaces matches RoundWithScale for the same places.
    newest.*kAverageFields[line] =
        HasOutput(state) ? RoundToPlaces(StepAverage(state, x), settings.average_places) : 0.0;
  }
  if (!settings.with_oscillators) {
    return;
  }
  const int places = settings.oscillator_places;
  // Without MACD output, candle 0 keeps the 0 the last full recomputation wrote.
  if (cache.macd_has_output) {
    const double macd = StepAverage(cache.macd_fast, x) - StepAverage(cache.macd_slow, x);
    const double signal = StepAverage(cache.macd_signal, macd);
    newest.macd = RoundToPlaces(macd, places);
    newest.macd_signal = RoundToPlaces(signal, places);
    newest.macd_histogram = RoundToPlaces(macd - signal, places);
  }
  double plus = 0.0;
  double minus = 0.0;
  double range = 0.0;
  if (cache.strength_has_output) {
    // A failed one-bar call falls back to the full recomputation, which also rebuilds the cache.
    if (!NewestStrengthInputs(series, plus, minus, range)) {
      RecomputeIndicators(series, settings, &cache);
      return;
    }
    // One smoothed range serves both indexes, as in the full path.
    const double smoothed_range = StepAverage(cache.true_range, range);
    newest.plus_di =
        RoundToPlaces(DirectionalIndex(StepAverage(cache.plus_dm, plus), smoothed_range), places);
    newest.minus_di =
        RoundToPlaces(DirectionalIndex(StepAverage(cache.minus_dm, minus), smoothed_range), places);
  }
}

}  // namespace trevik
