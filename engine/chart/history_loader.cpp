#include "engine/chart/history_loader.h"

#include "engine/chart/bricks.h"
#include "engine/chart/indicators.h"
#include "engine/chart/line_direction.h"

namespace trevik {
namespace {

std::int32_t AddedByPage(const ChartState& state) {
  return state.history_count - state.history_count_before_page;
}

HistoryPageResult RequestNextPage(ChartState& state, std::int32_t window) {
  state.history_count_before_page = state.history_count;
  return HistoryPageResult{HistoryOutcome::kRequestNextPage, ChartRequest{window, kNextPage},
                           false};
}

// The refreshed newest minute candles are in place: the arrays mirror the series again and the
// indicators follow; a chart waiting in state 1 becomes ready.
HistoryPageResult FinishRefresh(ChartState& state, const ChartSettings& settings) {
  const bool was_ready = state.trend_chart_state == TrendChartState::kReady;
  state.history_count = kSeriesLength;
  state.history_count_before_page = kSeriesLength;
  state.trend.MirrorAll();
  RecomputeTrendIndicators(state, settings);
  if (was_ready) {
    UpdateCandleDirections(state.trend, 1);
  } else {
    UpdateSeriesDirections(state.trend);
    state.trend_chart_state = TrendChartState::kReady;
  }
  state.refresh_pending = false;
  return HistoryPageResult{HistoryOutcome::kRefreshCompleted, ChartRequest{}, !was_ready};
}

// A completed history counts as a full series, also when the brokerage had fewer candles.
void MarkReadyAfterCompletion(ChartState& state) {
  state.trend_chart_state = TrendChartState::kReady;
  state.history_count = kSeriesLength;
  state.history_count_before_page = kSeriesLength;
}

}  // namespace

ChartRequest InitialiseChart(ChartState& state, const ChartInitValues& values) {
  state.trend.Clear();
  state.base.Clear();
  state.history_bricks.total = 0;
  InvalidateIndicatorCache(state.trend_cache);
  state.trend_chart_state = TrendChartState::kNotLoaded;
  state.is_minute_chart = values.in_tick_type_t != 0;
  state.first_brick_formed = false;
  state.refresh_pending = false;
  state.has_seed_thresholds = false;
  state.in_tick_type_t = values.in_tick_type_t;
  state.in_tick_t = values.in_tick_t;
  state.in_tick = values.in_tick;
  state.bong_volume = values.bong_volume;
  state.trend_tick_count = 0;
  state.brick_tick_count = 0;
  state.history_count = 0;
  state.history_count_before_page = 0;
  state.seed_up_threshold = 0.0;
  state.seed_down_threshold = 0.0;
  return ChartRequest{state.is_minute_chart ? kMinuteHistoryWindow : kTickHistoryWindow,
                      kFirstPage};
}

void CompleteHistory(ChartState& state, const ChartSettings& settings) {
  BuildBricksFromHistory(state, BoxSize(state.in_tick, settings.tick_size));
  state.trend.MirrorAll();
  state.base.MirrorAll();
  RecomputeTrendIndicators(state, settings);
  UpdateSeriesDirections(state.trend);
  RecomputeIndicators(state.base, settings.base, nullptr);
  UpdateSeriesDirections(state.base);
}

HistoryPageResult HandleMinuteHistoryPage(ChartState& state, const ChartSettings& settings,
                                          std::string_view clock) {
  const bool loading = state.trend_chart_state == TrendChartState::kNotLoaded;
  const bool added_nothing = AddedByPage(state) <= 0;
  if (!loading) {
    // A refresh is one page, whatever its row count: it never reloads nor rebuilds the bricks.
    return FinishRefresh(state, settings);
  }
  if (state.history_count >= kSeriesLength || added_nothing || state.history_page_final) {
    CompleteHistory(state, settings);
    state.refresh_pending = false;
    const std::int32_t period = state.in_tick_t < 1 ? 1 : state.in_tick_t;
    if (MinuteCandleEnded(state.trend.candles[0], period, clock)) {
      // The newest candle is already over: wait for the refresh the next tick asks for.
      state.trend_chart_state = TrendChartState::kLoading;
      state.history_count = 0;
      state.history_count_before_page = 0;
      state.trend_tick_count = 0;
      return HistoryPageResult{HistoryOutcome::kHistoryCompleted, ChartRequest{}, false};
    }
    MarkReadyAfterCompletion(state);
    return HistoryPageResult{HistoryOutcome::kHistoryCompleted, ChartRequest{}, true};
  }
  return RequestNextPage(state, kMinuteHistoryWindow);
}

HistoryPageResult HandleTickHistoryPage(ChartState& state, const ChartSettings& settings) {
  const bool loading = state.trend_chart_state == TrendChartState::kNotLoaded;
  // The history is complete with what it has once the brokerage has no further page.
  if (state.history_count >= kSeriesLength ||
      (loading && (AddedByPage(state) <= 0 || state.history_page_final))) {
    CompleteHistory(state, settings);
    MarkReadyAfterCompletion(state);
    return HistoryPageResult{HistoryOutcome::kHistoryCompleted, ChartRequest{}, true};
  }
  return RequestNextPage(state, kTickHistoryWindow);
}

}  // namespace trevik
