#pragma once

#include <cstdint>
#include <string_view>

#include "engine/chart/chart_settings.h"
#include "engine/chart/chart_state.h"
#include "engine/chart/trend_chart.h"

namespace trevik {

// The base-chart settings as taken at item initialisation.
struct ChartInitValues {
  std::int32_t in_tick_type_t;  // 0 tick chart, otherwise minute chart
  std::int32_t in_tick_t;
  std::int32_t in_tick;
  std::int32_t bong_volume;
};

// What a page of the trend history led to.
enum class HistoryOutcome {
  kRequestNextPage,   // ask for `request`
  kHistoryCompleted,  // bricks built, every series recomputed: log, warm up, refresh display
  kRefreshCompleted,  // the newest minute candles were refreshed: refresh display
};

struct HistoryPageResult {
  HistoryOutcome outcome;
  ChartRequest request;
  // The trend chart became ready with this page: count one brick since entry when a position
  // is held.
  bool became_ready;
};

// Item initialisation: empties both series, sets the state to 0 (not loaded), the counters to
// 0 and takes the settings; returns the request of the first history page.
ChartRequest InitialiseChart(ChartState& state, const ChartInitValues& values);

// Event 11, a page of the minute history has been written. While loading, completes the history
// when more than 720 candles are held, when the page added nothing or came without a
// continuation key (the brokerage has no older data); otherwise asks for the next page. Once
// complete, any page finishes a refresh, whatever its row count: the arrays mirror the series
// again and the indicators are recomputed. `clock` is YYYYMMDDHHMMSS.
HistoryPageResult HandleMinuteHistoryPage(ChartState& state, const ChartSettings& settings,
                                          std::string_view clock);

// Event 13, a page of the tick history has been written: completes the history when more than
// 720 candles are held or, while loading, when the page added nothing or came without a
// continuation key; otherwise asks for the next page.
HistoryPageResult HandleTickHistoryPage(ChartState& state, const ChartSettings& settings);

// Builds the bricks from the trend history, mirrors both series into their arrays and
// recomputes the indicators and the directions of every candle of both series.
void CompleteHistory(ChartState& state, const ChartSettings& settings);

}  // namespace trevik
