#pragma once

// Helpers shared by the chart tests: chart states on the heap, default chart settings and
// history pages written the way the history answer writes them.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/chart/chart_settings.h"
#include "engine/chart/chart_state.h"
#include "engine/chart/indicators.h"
#include "engine/chart/line_direction.h"
#include "engine/chart/trend_chart.h"
#include "persistence/strategy_settings.h"

namespace trevik::testing_support {

// A zero-filled chart state, as the slot block holds it.
inline std::unique_ptr<ChartState> NewChartState() {
  return std::make_unique<ChartState>();
}

// Chart settings from the catalogue defaults for an item with `decimals` price decimals.
inline ChartSettings DefaultChartSettings(std::int32_t decimals = 2, double tick_size = 0.25) {
  const StrategySettings settings;
  return MakeChartSettings(settings, decimals, tick_size);
}

// One candle as the history delivers it.
struct HistoryRow {
  std::string date;
  std::string time;
  double open;
  double high;
  double low;
  double close;
};

inline void WriteRow(ChartState& state, const HistoryRow& row) {
  AppendHistoryCandle(state, row.date.c_str(), row.time.c_str(), row.open, row.high, row.low,
                      row.close, 1);
}

// "HHMM" of minute `minute_of_day` (0 = 00:00).
inline std::string MinuteText(int minute_of_day) {
  char text[16];
  std::snprintf(text, sizeof(text), "%02d%02d", (minute_of_day / 60) % 24, minute_of_day % 60);
  return text;
}

inline bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Names the first field in which two candles differ (bitwise for reals); empty when none.
inline std::string FirstDifference(const Candle& a, const Candle& b) {
  struct RealField {
    const char* name;
    double Candle::*member;
  };
  static constexpr RealField kReals[] = {
      {"open", &Candle::open},
      {"high", &Candle::high},
      {"low", &Candle::low},
      {"close", &Candle::close},
      {"up_threshold", &Candle::up_threshold},
      {"down_threshold", &Candle::down_threshold},
      {"sign_line", &Candle::sign_line},
      {"signal_line", &Candle::signal_line},
      {"base_line", &Candle::base_line},
      {"trend_line", &Candle::trend_line},
      {"plus_di", &Candle::plus_di},
      {"minus_di", &Candle::minus_di},
      {"macd", &Candle::macd},
      {"macd_signal", &Candle::macd_signal},
      {"macd_histogram", &Candle::macd_histogram},
  };
  for (const RealField& field : kReals) {
    if (!SameBits(a.*field.member, b.*field.member)) {
      return std::string(field.name) + " " + std::to_string(a.*field.member) + " vs " +
             std::to_string(b.*field.member);
    }
  }
  for (int line = 0; line < kTrackedLineCount; ++line) {
    if (a.line_direction[line] != b.line_direction[line] ||
        !SameBits(a.reference_value[line], b.reference_value[line])) {
      return "direction of line " + std::to_string(line);
    }
  }
  if (std::strcmp(a.date, b.date) != 0 || std::strcmp(a.time, b.time) != 0 ||
      a.volume != b.volume || a.direction != b.direction) {
    return "date, time, volume or direction";
  }
  return {};
}

// Names the first candle or array element in which two series differ; empty when none.
inline std::string FirstDifference(const CandleSeries& a, const CandleSeries& b) {
  for (int index = 0; index < kSeriesLength; ++index) {
    const std::string difference = FirstDifference(a.candles[index], b.candles[index]);
    if (!difference.empty()) {
      return "candle " + std::to_string(index) + ": " + difference;
    }
  }
  for (int element = 0; element < kSeriesLength; ++element) {
    if (!SameBits(a.closes[element], b.closes[element]) ||
        !SameBits(a.highs[element], b.highs[element]) ||
        !SameBits(a.lows[element], b.lows[element])) {
      return "array element " + std::to_string(element);
    }
  }
  return {};
}

// Which directions the reference recomputation updates.
inline constexpr int kWholeSeriesDirections = -1;

// Names the first difference between `series` and a copy of it whose indicators were
// recomputed in full with `settings` and whose directions were then updated: of every candle
// (kWholeSeriesDirections) or of candle `direction_index` only. Empty when none.
inline std::string DifferenceFromRecomputation(const CandleSeries& series,
                                               const SeriesIndicatorSettings& settings,
                                               int direction_index) {
  auto copy = std::make_unique<CandleSeries>(series);
  RecomputeIndicators(*copy, settings, nullptr);
  if (direction_index == kWholeSeriesDirections) {
    UpdateSeriesDirections(*copy);
  } else {
    UpdateCandleDirections(*copy, direction_index);
  }
  return FirstDifference(*copy, series);
}

// "20261216" plus HHMMSS of a second of that day.
inline std::string ClockAt(int second_of_day) {
  char text[32];
  std::snprintf(text, sizeof(text), "20261216%02d%02d%02d", (second_of_day / 3600) % 24,
                (second_of_day / 60) % 60, second_of_day % 60);
  return text;
}

// A market of one day: a random walk on a grid of ticks with occasional jumps, and the minute
// candles it makes (newest first), as the minute history delivers them.
class MinuteMarket {
 public:
  explicit MinuteMarket(std::uint64_t seed, double tick_size = 0.25, double start = 15000.0)
      : random_(seed), tick_size_(tick_size), price_(start) {}

  // The next price of the walk.
  double NextPrice() {
    std::uniform_int_distribution<int> step(-3, 3);
    std::uniform_int_distribution<int> jump_chance(0, 99);
    int ticks = step(random_);
    if (jump_chance(random_) < 3) {
      ticks *= 15;  // now and then a move of several bricks
    }
    price_ += ticks * tick_size_;
    return price_;
  }

  // A trade at `second_of_day` for `price`.
  void Trade(int second_of_day, double price) {
    const int minute = second_of_day / 60;
    if (bars_.empty() || bars_.front().minute != minute) {
      bars_.push_front(Bar{minute, price, price, price, price});
      return;
    }
    Bar& bar = bars_.front();
    bar.close = price;
    bar.high = price > bar.high ? price : bar.high;
    bar.low = price < bar.low ? price : bar.low;
  }

  // Rows `first` to `first + count - 1` of the minute history, newest first.
  std::vector<HistoryRow> Rows(std::size_t first, std::size_t count) const {
    std::vector<HistoryRow> rows;
    for (std::size_t i = first; i < first + count && i < bars_.size(); ++i) {
      const Bar& bar = bars_[i];
      rows.push_back(
          HistoryRow{"20261216", MinuteText(bar.minute), bar.open, bar.high, bar.low, bar.close});
    }
    return rows;
  }

  std::mt19937_64& random() { return random_; }

 private:
  struct Bar {
    int minute;
    double open;
    double high;
    double low;
    double close;
  };
  std::mt19937_64 random_;
  double tick_size_;
  double price_;
  std::deque<Bar> bars_;
};

}  // namespace trevik::testing_support
