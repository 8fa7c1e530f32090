/*
 * Turns report numbers and times into labelled scales for the charts. RoundValueAxis picks a 1/2/5
 * step and ticks that cover a value range, and TimeAxisTicks picks the first clock step from a
 * fixed list, or else a month step, that fits the tick budget. It hands the work to ClockTicks or
 * MonthTicks, both using PartsOf to split civil seconds into calendar fields for labels. PlotFrame
 * maps a time and a value onto picture coordinates, and MoneyText and ClockText format texts.
 */
#include "apps/report/chart_scales.h"

#include <array>
#include <cmath>

#include "base/formatting.h"
#include "sim/civil_time.h"

namespace trevik {

namespace {

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
constexpr std::array<std::int64_t, 12> kClockSteps = {
    kMinute,    5 * kMinute,    15 * kMinute,       30 * kMinute,
    kHour,      2 * kHour,      3 * kHour,          6 * kHour,
    12 * kHour, kSecondsPerDay, 2 * kSecondsPerDay, 7 * kSecondsPerDay};
constexpr std::array<int, 5> kMonthSteps = {1, 2, 3, 6, 12};
// Used only to choose a month step, so a span is measured against 30-day months.
constexpr int kSecondsPerMonthRoughly = 30 * 86400;

struct CivilParts {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
};

CivilParts PartsOf(std::int64_t seconds) {
  CivilParts parts;
  // Floor division puts negative seconds on the previous day with a positive time of day.
  const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
  CivilFromDays(days, parts.year, parts.month, parts.day);
  const std::int64_t in_day = seconds - days * kSecondsPerDay;
  parts.hour = static_cast<int>(in_day / kHour);
  parts.minute = static_cast<int>(in_day % kHour / kMinute);
  return parts;
}

// The number with at least `width` digits, zeros in front.
std::string Padded(int value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  }
  return text;
}

std::vector<TimeTick> MonthTicks(std::int64_t first, std::int64_t last, int months) {
  std::vector<TimeTick> ticks;
  const CivilParts start = PartsOf(first);
  int index = start.year * 12 + start.month - 1;  // months since year 0
  // A first instant after midnight of the 1st starts at the next month.
  if (DaysFromCivil(start.year, start.month, 1) * kSecondsPerDay < first) {
    ++index;
  }
  // Rounding up to a multiple of the step puts 3-month ticks on Jan, Apr, Jul, Oct. From
  // 2024-02-15: index 24289, then 24290 (March), then (24290+2)/3*3 = 24291, which is April 2024.
  index = (index + months - 1) / months * months;
  for (;; index += months) {
    const int year = index / 12;
    const int month = index % 12 + 1;
    const std::int64_t at = DaysFromCivil(year, month, 1) * kSecondsPerDay;
    if (at > last) {
      break;
    }
    ticks.push_back(TimeTick{at, Padded(year, 4) + "-" + Padded(month, 2)});
  }
  return ticks;
}

std::vector<TimeTick> ClockTicks(std::int64_t first, std::int64_t last, std::int64_t step) {
  std::vector<TimeTick> ticks;
  CivilParts previous;
  // The first tick is the first multiple of the step at or after first, counted from civil second
  // zero: step 900 and first 1000 give 1800.
  for (std::int64_t at = FloorDiv(first + step - 1, step) * step; at <= last; at += step) {
    const CivilParts parts = PartsOf(at);
    std::string label;
    if (step < kSecondsPerDay) {
      const bool new_day = ticks.empty() || parts.day != previous.day ||
                           parts.month != previous.month || parts.year != previous.year;
      label =
          (new_day ? Padded(parts.month, 2) + "-" + Padded(parts.day, 2) + " " : std::string()) +
          Padded(parts.hour, 2) + ":" + Padded(parts.minute, 2);
    } else {
      const bool new_year = ticks.empty() || parts.year != previous.year;
      label = (new_year ? Padded(parts.year, 4) + "-" : std::string()) + Padded(parts.month, 2) +
              "-" + Padded(parts.day, 2);
    }
    previous = parts;
    ticks.push_back(TimeTick{at, std::move(label)});
  }
  return ticks;
}

}  // namespace

std::string MoneyText(double dollars) {
  // Rounding to cents first keeps sign and digits in step: -0.004 becomes -0 cents, which is not
  // below zero, so it prints "$0.00".
  const double cents = std::round(dollars * 100.0);
  std::string digits = FormatDecimals(std::fabs(cents) / 100.0, 2);
  AddThousandsSeparators(digits);
  return (cents < 0.0 ? "\u2212$" : "$") + digits;
}

ValueAxis RoundValueAxis(double low, double high, int max_intervals) {
  if (!std::isfinite(low) || !std::isfinite(high)) {
    low = 0.0;
    high = 0.0;
  }
  if (high < low) {
    std::swap(low, high);
  }
  // A one-value range is widened by 10% of its value each way, or by 1 around zero.
  if (high - low <= 0.0) {
    const double pad = low == 0.0 ? 1.0 : std::fabs(low) * 0.1;
    low -= pad;
    high += pad;
  }
  const int intervals = max_intervals < 1 ? 1 : max_intervals;
  const double raw = (high - low) / intervals;
  double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  // The smallest round step at or above the raw one whose ticks, once the ends are rounded
  // out to it, still make no more intervals than allowed. A little slack keeps a raw step of
  // exactly 2 x 10^n from being pushed up by rounding.
  for (;; magnitude *= 10.0) {
    for (double factor : {1.0, 2.0, 5.0}) {
      const double step = factor * magnitude;
      // Example: 0..87 with 5 intervals gives raw 17.4 and magnitude 10; step 10 is too small, and
      // step 20 spans ticks 0 to 5, five intervals, giving ticks 0, 20, ..., 100.
      if (step < raw * (1.0 - 1e-9)) {
        continue;
      }
      const double first = std::floor(low / step + 1e-9);
      const double last = std::ceil(high / step - 1e-9);
      if (last - first > intervals) {
        continue;
      }
      ValueAxis axis;
      axis.step = step;
      for (double i = first; i <= last; i += 1.0) {
        const double tick = i * step;
        axis.ticks.push_back(tick == 0.0 ? 0.0 : tick);  // no "-0"
      }
      return axis;
    }
  }
}

std::vector<TimeTick> TimeAxisTicks(std::int64_t first, std::int64_t last, int max_ticks) {
  if (last < first) {
    std::swap(first, last);
  }
  const std::int64_t span = last - first;
  // A budget of max_ticks allows max_ticks - 1 intervals.
  const std::int64_t wanted = max_ticks < 2 ? 1 : max_ticks - 1;
  for (std::int64_t step : kClockSteps) {
    // A 6-hour span with 8 ticks allows 7 intervals; 30 minutes makes 12, an hour makes 6, so
    // hourly ticks are chosen.
    if (span / step <= wanted) {
      return ClockTicks(first, last, step);
    }
  }
  for (int months : kMonthSteps) {
    // Strictly below, since a rough month can undercount a span and add one more tick.
    if (span / (static_cast<std::int64_t>(months) * kSecondsPerMonthRoughly) < wanted) {
      return MonthTicks(first, last, months);
    }
  }
  // Past yearly steps, the number of years per tick grows with the span so the budget still holds.
  const int years = static_cast<int>(span / (365 * kSecondsPerDay) / wanted + 1);
  return MonthTicks(first, last, 12 * years);
}

double PlotFrame::X(std::int64_t seconds) const {
  // A zero or reversed time range puts every time on the left edge.
  if (last_time <= first_time) {
    return left;
  }
  return left + width * static_cast<double>(seconds - first_time) /
                    static_cast<double>(last_time - first_time);
}

double PlotFrame::Y(double value) const {
  // A zero or reversed value range puts every value on the bottom edge.
  if (high <= low) {
    return Bottom();
  }
  return Bottom() - height * (value - low) / (high - low);
}

std::string ClockText(std::string_view time14) {
  std::int64_t seconds = 0;
  // Only texts CivilSecondsOf accepts are reshaped; others come back unchanged.
  if (!CivilSecondsOf(time14, seconds)) {
    return std::string(time14);
  }
  const std::string t(time14);
  return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + " " + t.substr(8, 2) + ":" +
         t.substr(10, 2) + ":" + t.substr(12, 2);
}

}  // namespace trevik
