#pragma once

// The texts and scales shared by the report's pictures (the PNG/SVG picture and the page):
// money written one way, value axes on round numbers, time axes on round clock steps. Pure.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trevik {

// Dollars rounded to cents with thousands separators and a real minus sign (U+2212):
// "$1,234.50", "−$5,465.00", "$0.00" (a loss that rounds to no cent shows no sign).
std::string MoneyText(double dollars);

// A value axis whose ticks are multiples of a round step (1, 2 or 5 times a power of ten)
// covering low..high with at most max_intervals steps. An empty or one-value range is widened
// around its value so the axis always has at least one step.
struct ValueAxis {
  double step = 1.0;
  std::vector<double> ticks;  // ascending, first <= low, last >= high
  double Low() const { return ticks.front(); }
  double High() const { return ticks.back(); }
};
ValueAxis RoundValueAxis(double low, double high, int max_intervals);

// A tick of a time axis at civil seconds (see sim/civil_time.h), with its label. Steps under
// a day are labelled "HH:MM", with "MM-DD " in front on the first tick and where the day
// changes; steps of days "MM-DD", with "YYYY-" in front on the first tick and where the year
// changes; steps of months "YYYY-MM".
struct TimeTick {
  std::int64_t seconds = 0;
  std::string label;
};
// Ticks on round clock steps (1, 5, 15, 30 minutes, 1, 2, 3, 6, 12 hours, 1, 2, 7 days, then
// 1, 2, 3, 6, 12 months) between first and last inclusive, at most max_ticks of them.
std::vector<TimeTick> TimeAxisTicks(std::int64_t first, std::int64_t last, int max_ticks);

// Maps times (civil seconds) and values into a rectangle of a picture whose y grows
// downwards. A frame with one time puts it on the left edge.
struct PlotFrame {
  double left = 0.0;
  double top = 0.0;
  double width = 1.0;
  double height = 1.0;
  std::int64_t first_time = 0;
  std::int64_t last_time = 0;
  double low = 0.0;
  double high = 1.0;

  double Right() const { return left + width; }
  double Bottom() const { return top + height; }
  double X(std::int64_t seconds) const;
  double Y(double value) const;
};

// "YYYY-MM-DD HH:MM:SS" of a 14-digit time text; other texts are returned as they are.
std::string ClockText(std::string_view time14);

}  // namespace trevik
