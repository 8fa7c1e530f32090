#pragma once

#include <cstdint>

namespace trevik {

// The three moving-average lines whose direction is tracked, in the order of the direction
// and reference arrays of a candle.
enum TrackedLine : int { kSignLineIndex = 0, kSignalLineIndex = 1, kBaseLineIndex = 2 };
inline constexpr int kTrackedLineCount = 3;

// One candle of the trend chart or one brick of the base chart. Plain data, zero when unused.
struct Candle {
  char date[9];  // YYYYMMDD, zero-terminated; a brick built from history has its candle's
  char time[9];  // HHMM as delivered by the minute history, HHMMSS of the last tick when live
  double open;
  double high;
  double low;
  double close;
  std::int64_t volume;     // as delivered by the chart history; 0 for bricks
  std::int32_t direction;  // +1 rising, -1 falling, 0 unchanged (close against open)
  std::int32_t line_direction[kTrackedLineCount];  // sign, signal, base line
  double reference_value[kTrackedLineCount];       // running reference of those lines
  double up_threshold;                             // bricks only: price a new rising brick needs
  double down_threshold;                           // bricks only: price a new falling brick needs
  double sign_line;    // lead line on the trend chart, X line on the base chart
  double signal_line;  // center line / Z line
  double base_line;    // progress line / Y line
  double trend_line;
  double plus_di;
  double minus_di;
  double macd;
  double macd_signal;
  double macd_histogram;
};

// Value of a tracked line of a candle.
inline double TrackedLineValue(const Candle& candle, int line) {
  switch (line) {
    case kSignLineIndex:
      return candle.sign_line;
    case kSignalLineIndex:
      return candle.signal_line;
    default:
      return candle.base_line;
  }
}

// +1 when close is above open, -1 when below, else 0.
inline std::int32_t CandleDirection(double open, double close) {
  if (close > open) {
    return 1;
  }
  if (close < open) {
    return -1;
  }
  return 0;
}

}  // namespace trevik
