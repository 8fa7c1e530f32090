#pragma once

#include <cstdint>
#include <string_view>

#include "engine/chart/chart_settings.h"
#include "engine/chart/chart_state.h"

namespace trevik {

// Request of a page of the trend history: window 11 (minutes) or 13 (ticks), page 0 (first) or
// 1 (next). Window 0: no request.
struct ChartRequest {
  std::int32_t window;
  std::int32_t page;
};

inline constexpr std::int32_t kMinuteHistoryWindow = 11;
inline constexpr std::int32_t kTickHistoryWindow = 13;
inline constexpr std::int32_t kFirstPage = 0;
inline constexpr std::int32_t kNextPage = 1;

// What the tick step must do after the trend chart took a tick.
struct TrendTickResult {
  bool rolled;              // a trend candle was completed and the series rolled
  bool indicators_updated;  // trend indicators and directions were recomputed
  bool refresh_display;     // the chart display must be refreshed
  ChartRequest request;     // the minute history to request (the refresh page), if any
};

// Updates the forming trend candle (index 0) from a live price: a new candle when its open is 0
// (date and time from the trade, open = high = low = close = price), otherwise close, high and
// low follow the price; the direction is the sign of close - open.
void ApplyPriceToFormingCandle(CandleSeries& trend, double price, const char* date,
                               const char* time);

// Writes one history row at index = history count and counts it; false (nothing written) when
// the series already holds 721 candles. Other fields of the candle are left as they are.
bool AppendHistoryCandle(ChartState& state, const char* date, const char* time, double open,
                         double high, double low, double close, std::int64_t volume);

// Trend chart part of the tick step: mirrors the forming candle into the newest array element;
// once the chart is ready, counts the tick, rolls the candle (tick charts every in_tick_t ticks;
// minute charts on the first tick after the timer found the candle over, also while the chart
// waits in state 1, asking for the refresh page) and otherwise recomputes the indicators and
// directions of candle 0 when its close changed or they are not computed yet.
TrendTickResult ApplyTrendTick(ChartState& state, const ChartSettings& settings);

// Timer step: at second 01 of the clock (YYYYMMDDHHMMSS), when the ready minute chart's candle
// 0 plus in_tick_t minutes lies before the clock, arms the roll of the next tick (history
// count and trend tick count 0). True when armed.
bool CheckMinuteCandleRoll(ChartState& state, std::string_view clock);

// Whether the minute candle starting at the candle's date and time (cut to minutes) lasting
// `minutes` ended before the clock. False when the candle has no valid date and time.
bool MinuteCandleEnded(const Candle& candle, std::int32_t minutes, std::string_view clock);

// Recomputes every trend indicator (and refills the step cache when the incremental way is on).
void RecomputeTrendIndicators(ChartState& state, const ChartSettings& settings);

}  // namespace trevik
