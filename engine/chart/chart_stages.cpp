// The chart stages of the engine's cycle: the minute-roll check of the timer step, the trend
// and base chart parts of the tick step and the pages of the trend history. The chart logic
// itself lives in trend_chart, bricks and history_loader; these methods carry out what it
// returns (requests, run log, display, the brick-since-entry counter).
#include "engine/chart/bricks.h"
#include "engine/chart/chart_settings.h"
#include "engine/chart/history_loader.h"
#include "engine/chart/trend_chart.h"
#include "engine/trading_engine.h"

namespace trevik {
namespace {

ChartSettings ChartSettingsOf(const StrategySettings& settings, const ItemSlot& slot,
                              bool full_recompute) {
  ChartSettings chart =
      MakeChartSettings(settings, slot.instrument.price_decimals, slot.instrument.tick_size);
  chart.incremental_indicators = !full_recompute;
  return chart;
}

bool PositionHeld(const ItemSlot& slot) {
  return slot.position.quantity > 0;
}

}  // namespace

void TradingEngine::CheckMinuteRoll(int index) {
  CheckMinuteCandleRoll(slots_[static_cast<std::size_t>(index)].chart, clock_text_);
}

ChartSettings TradingEngine::ChartSettingsFor(int index) const {
  return ChartSettingsOf(settings_, slots_[static_cast<std::size_t>(index)],
                         full_indicator_recompute_);
}

void TradingEngine::TrendChartTick(int index, const ChartSettings& chart) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  FollowTrendExtremeOnTick(index);
  const TrendTickResult result = ApplyTrendTick(slot.chart, chart);
  if (result.request.window != 0) {
    requests_.PostRequest(result.request.window, index, result.request.page);
  }
  if (result.refresh_display) {
    display_.RefreshChart(index);
  }
}

bool TradingEngine::BaseChartTick(int index, const ChartSettings& chart) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  if (!ApplyBaseTick(slot.chart, chart, slot.quote.price, slot.quote.trade_date,
                     slot.quote.trade_time)) {
    return false;
  }
  if (counters_.bricks_since_entry != 0) {
    ++counters_.bricks_since_entry;
  }
  display_.RefreshChart(index);
  return true;
}

void TradingEngine::HandleHistoryPage(int index, std::int32_t code) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  const ChartSettings settings = ChartSettingsOf(settings_, slot, full_indicator_recompute_);
  const HistoryPageResult result = code == kEventMinuteHistory
                                       ? HandleMinuteHistoryPage(slot.chart, settings, clock_text_)
                                       : HandleTickHistoryPage(slot.chart, settings);
  switch (result.outcome) {
    case HistoryOutcome::kRequestNextPage:
      requests_.PostRequest(result.request.window, index, result.request.page);
      return;
    case HistoryOutcome::kHistoryCompleted:
      WriteRunLog("과거차트 조회완료");
      WarmUpSignalBoard(index);
      display_.RefreshChart(index);
      break;
    case HistoryOutcome::kRefreshCompleted:
      display_.RefreshChart(index);
      break;
  }
  if (result.became_ready && PositionHeld(slot)) {
    ++counters_.bricks_since_entry;
  }
}

// The brick work list is a fixed array inside the chart state: nothing to create or free.
void TradingEngine::CreateChartWork(int) {}
void TradingEngine::FreeChartWork(int) {}

}  // namespace trevik
