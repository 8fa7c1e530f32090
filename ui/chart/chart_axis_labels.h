#pragma once

// Where the chart's axes are labelled and with what: prices on round values of the item's tick
// grid, written as the status row writes them; indicator values on round values; candle times
// where the clock passes a round minute or hour. Plain arithmetic, no Qt.

#include <string>
#include <vector>

#include "ui/chart/chart_snapshot.h"
#include "ui/chart/chart_viewport.h"

namespace trevik {

// Labels closer than this many pixels would run into each other.
inline constexpr double kMinPriceLabelGap = 24.0;
inline constexpr double kMinTimeLabelGap = 64.0;

struct AxisLabel {
  double value;  // a price or indicator value, or a candle index on the time axis
  std::string text;
};

// The smallest of 1, 2, 2.5 and 5 times a power of ten that is at least `at_least` and, when
// `grid` is above 0, a whole number of grids. Falls back to the smallest whole number of grids
// at least `at_least` when no such number is found.
double RoundStep(double at_least, double grid);

// Labels at every multiple of a round step of the tick grid within [low, high], spaced at
// least kMinPriceLabelGap pixels apart over `pixels`, written with the item's decimals and
// price rule (thousands separators, or 32nds).
void PriceAxisLabels(double low, double high, double pixels, double tick_size, int decimals,
                     int display_code, std::vector<AxisLabel>& out);

// The same for indicator values (no tick grid): enough decimals for the step, thousands
// separators.
void ValueAxisLabels(double low, double high, double pixels, std::vector<AxisLabel>& out);

// Candles of `range` (over `pixels` pixels) where the clock passes a round interval ("HH:MM";
// "MM/DD HH:MM" where the day changed since the label before), the interval chosen so labels
// stand at least kMinTimeLabelGap pixels apart. Candles without a time are not labelled.
void TimeAxisLabels(const SnapshotSeries& series, CandleRange range, double pixels,
                    std::vector<AxisLabel>& out);

}  // namespace trevik
