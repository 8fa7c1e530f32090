/*
 * Works out where the chart's axes get labels and what each label says, using plain arithmetic.
 * Price and indicator axes both go through RoundStep, which picks a round step wide enough for the
 * label gap; StepLabels then writes one label at every multiple of that step. The time axis reads
 * each candle's fourteen-digit key as seconds since 1970. It chooses a round clock interval from
 * the average candle length and the pixels per candle. It labels a candle where that interval's
 * bucket changes, as long as the label keeps its pixel gap from the last one.
 */
#include "ui/chart/chart_axis_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/formatting.h"

namespace trevik {

namespace {

// More labels than this on one axis means the pixels given were nonsense.
constexpr int kMaxLabels = 200;

// The tolerance grows with the ratio, so large multiples still count as whole despite
// floating-point error; a negative ratio gets the absolute tolerance 1e-6.
bool WholeNumberOf(double value, double grid) {
  const double ratio = value / grid;
  return std::fabs(ratio - std::round(ratio)) < 1e-6 * std::max(1.0, ratio);
}

// The multiples of `step` within [low, high]; none when there would be too many.
template <typename Write>
void StepLabels(double low, double high, double step, Write write, std::vector<AxisLabel>& out) {
  out.clear();
  // A zero, negative or NaN step, or a reversed range, gives no labels.
  if (!(step > 0.0) || !(high >= low)) {
    return;
  }
  // The 1e-9 slack keeps a bound that lies on a multiple but drifts by rounding (for example 0.3 /
  // 0.1) inside the labelled range.
  const double first = std::ceil(low / step - 1e-9);
  const double last = std::floor(high / step + 1e-9);
  // Too many labels leaves `out` empty rather than partly filled.
  if (last - first + 1 > kMaxLabels) {
    return;
  }
  for (double k = first; k <= last; k += 1.0) {
    // When low is just below zero, ceil gives -0.0, and -0.0 * step would be written as "-0";
    // testing against 0.0 catches -0.0 too and stores +0.0.
    const double value = k == 0.0 ? 0.0 : k * step;
    out.push_back(AxisLabel{value, write(value)});
  }
}

// Days since 1970-01-01 of a civil date.
std::int64_t DaysOf(int year, int month, int day) {
  // January and February count as months 13 and 14 of the year before, so a leap day falls at the
  // end of a counted year.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int year_of_era = static_cast<int>(year - era * 400);
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// Expects `count` characters that are all digits; SecondsOf checks this before calling it.
int Digits(const char* text, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Seconds since 1970 of a candle's YYYYMMDDHHMMSS key; -1 when it has none.
std::int64_t SecondsOf(const SnapshotCandle& candle) {
  const char* key = candle.time_key;
  // Stops at the first non-digit, including a terminating NUL, so a key shorter than fourteen
  // characters gives -1 without reading past it.
  for (int i = 0; i < 14; ++i) {
    if (key[i] < '0' || key[i] > '9') {
      return -1;
    }
  }
  return DaysOf(Digits(key, 4), Digits(key + 4, 2), Digits(key + 6, 2)) * 86400 +
         Digits(key + 8, 2) * 3600 + Digits(key + 10, 2) * 60 + Digits(key + 12, 2);
}

// The shortest round interval (seconds) of at least `at_least` seconds.
std::int64_t RoundInterval(double at_least) {
  static constexpr std::int64_t kIntervals[] = {60,   120,   300,   600,   900,   1800, 3600,
                                                7200, 10800, 14400, 21600, 43200, 86400};
  for (const std::int64_t interval : kIntervals) {
    if (static_cast<double>(interval) >= at_least) {
      return interval;
    }
  }
  // Past a day, whole days are used: at_least 100000 gives 2 days, 172800.
  return 86400 * static_cast<std::int64_t>(std::ceil(at_least / 86400.0));
}

}  // namespace

// Worked example: at_least 0.37 with grid 0.25 has exponent -1; 0.1, 0.2 and 0.25 are too small,
// and 0.5 is two grids, so it returns 0.5.
double RoundStep(double at_least, double grid) {
  if (!(at_least > 0.0)) {
    // A zero, negative or NaN request falls back to one grid, or 1 when there is no grid.
    return grid > 0.0 ? grid : 1.0;
  }
  static constexpr double kMantissas[] = {1.0, 2.0, 2.5, 5.0};
  const int exponent = static_cast<int>(std::floor(std::log10(at_least)));
  for (int e = exponent - 1; e <= exponent + 12; ++e) {
    for (const double mantissa : kMantissas) {
      const double candidate = mantissa * std::pow(10.0, e);
      if (candidate >= at_least * (1.0 - 1e-9) &&
          (!(grid > 0.0) || WholeNumberOf(candidate, grid))) {
        return candidate;
      }
    }
  }
  // This is reached only when no candidate fits the grid. With grid 0.03 no candidate is a
  // multiple, since none divides by 3, so at_least 0.05 gives 0.03 * 2 = 0.06.
  return grid * std::ceil(at_least / grid);
}

void PriceAxisLabels(double low, double high, double pixels, double tick_size, int decimals,
                     int display_code, std::vector<AxisLabel>& out) {
  const double grid = tick_size > 0.0 ? tick_size : 0.0;
  // The value covered by one label gap: 100..110 over 240 pixels gives 10 * 24 / 240 = 1.0.
  // Without a width, the whole span is used, which gives one or two labels.
  const double wanted = pixels > 0.0 ? (high - low) * kMinPriceLabelGap / pixels : high - low;
  // Never finer than one tick. With tick 0.25 the example's step is 1.0, four ticks, so the axis
  // is labelled 100, 101, ... 110.
  const double step = RoundStep(std::max(wanted, grid), grid);
  StepLabels(
      low, high, step,
      [decimals, display_code](double value) { return FormatPrice(value, decimals, display_code); },
      out);
}

void ValueAxisLabels(double low, double high, double pixels, std::vector<AxisLabel>& out) {
  const double wanted = pixels > 0.0 ? (high - low) * kMinPriceLabelGap / pixels : high - low;
  const double step = RoundStep(wanted, 0.0);
  int decimals = 0;
  // Adds decimals until step * 10^decimals is whole: step 0.25 fails at 0 and 1 and passes at 2,
  // giving "0.25"-style labels; at most 8.
  while (decimals < 8 && !WholeNumberOf(step * std::pow(10.0, decimals), 1.0)) {
    ++decimals;
  }
  StepLabels(
      low, high, step,
      [decimals](double value) {
        std::string text = FormatDecimals(value, decimals);
        AddThousandsSeparators(text);
        return text;
      },
      out);
}

void TimeAxisLabels(const SnapshotSeries& series, CandleRange range, double pixels,
                    std::vector<AxisLabel>& out) {
  out.clear();
  const int shown = range.end - range.first;
  if (shown <= 0 || !(pixels > 0.0)) {
    return;
  }
  // The seconds a candle lasts on average, from the first and last timed candles shown.
  int first_timed = -1;
  int last_timed = -1;
  for (int i = range.first; i < range.end; ++i) {
    if (SecondsOf(series.candles[i]) >= 0) {
      first_timed = first_timed < 0 ? i : first_timed;
      last_timed = i;
    }
  }
  if (first_timed < 0) {
    return;
  }
  // Example: 600 pixels over 120 shown candles gives 5 pixels per candle.
  const double pixels_per_candle = pixels / shown;
  // With only one timed candle the span cannot be measured, so a minute is assumed; a measured
  // average never drops below 1 second.
  double seconds_per_candle = 60.0;
  if (last_timed > first_timed) {
    const auto span =
        SecondsOf(series.candles[last_timed]) - SecondsOf(series.candles[first_timed]);
    seconds_per_candle = std::max(1.0, static_cast<double>(span) / (last_timed - first_timed));
  }
  // Continuing the example with minute candles, 64 / 5 * 60 = 768 seconds rounds up to a
  // 900-second (15-minute) interval.
  const std::int64_t interval =
      RoundInterval(kMinTimeLabelGap / pixels_per_candle * seconds_per_candle);
  // The bucket of the timed candle before the first shown, so the first shown candle is
  // labelled only where the clock passes a boundary.
  std::int64_t last_bucket = -1;
  for (int i = range.first - 1; i >= 0; --i) {
    const std::int64_t seconds = SecondsOf(series.candles[i]);
    if (seconds >= 0) {
      last_bucket = seconds / interval;
      break;
    }
  }
  int last_label = -1;
  std::int64_t last_day = -1;
  for (int i = range.first; i < range.end; ++i) {
    const std::int64_t seconds = SecondsOf(series.candles[i]);
    if (seconds < 0) {
      continue;
    }
    const std::int64_t bucket = seconds / interval;
    // With no timed candle before it, a candle is labelled only when it starts an interval.
    const bool boundary = last_bucket < 0 ? seconds % interval == 0 : bucket != last_bucket;
    last_bucket = bucket;
    // A boundary is still dropped when it would stand closer than the minimum gap to the previous
    // label.
    if (!boundary || (last_label >= 0 && (i - last_label) * pixels_per_candle < kMinTimeLabelGap)) {
      continue;
    }
    const char* key = series.candles[i].time_key;
    const std::int64_t day = seconds / 86400;
    char text[16];
    // The first label never shows a date, because last_day is set only by labels; a date appears
    // only when a label's day differs from the previous label's.
    if (last_day >= 0 && day != last_day) {
      // Each %.2s copies two characters of the key (month, day, hour, minute). The longest text,
      // "MM/DD HH:MM", takes 11 characters plus the terminator and fits in 16.
      std::snprintf(text, sizeof text, "%.2s/%.2s %.2s:%.2s", key + 4, key + 6, key + 8, key + 10);
    } else {
      std::snprintf(text, sizeof text, "%.2s:%.2s", key + 8, key + 10);
    }
    out.push_back(AxisLabel{static_cast<double>(i), text});
    last_label = i;
    last_day = day;
  }
}

}  // namespace trevik
