// The signal stages of the engine's cycle: the signal board of every decision step, its
// warm-up over the history and the trend extreme of every tick. The board itself lives in
// signal_board; these methods feed it the slot and keep the trend extremes in the slot.
#include "engine/book/position_book.h"
#include "engine/strategy/signal_board.h"
#include "engine/trading_engine.h"

namespace trevik {
namespace {

TrendTracking TrackingOf(const ItemSlot& slot) {
  return TrendTracking{slot.trend_extremes.high, slot.trend_extremes.low,
                       slot.orders.trend_change_time};
}

void StoreTracking(const TrendTracking& tracking, ItemSlot& slot) {
  slot.trend_extremes.high = tracking.extreme_high;
  slot.trend_extremes.low = tracking.extreme_low;
  slot.orders.trend_change_time = tracking.changed_at;
}

}  // namespace

void TradingEngine::UpdateSignalBoard(int index, bool new_brick) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  const SignalContext context{slot.instrument.tick_size,
                              slot.instrument.price_decimals,
                              slot.quote.price,
                              slot.orders.exit_time != 0,
                              !HoldsPosition(slot),
                              clock_.EpochSeconds(),
                              new_brick};
  TrendTracking tracking = TrackingOf(slot);
  UpdateBoard(slot.chart, settings_, context, signals_, tracking);
  StoreTracking(tracking, slot);
}

void TradingEngine::WarmUpSignalBoard(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  TrendTracking tracking = TrackingOf(slot);
  WarmUpBoard(slot.chart, settings_, slot.instrument.tick_size, clock_.EpochSeconds(), signals_,
              tracking);
  StoreTracking(tracking, slot);
}

void TradingEngine::FollowTrendExtremeOnTick(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  if (slot.chart.trend_chart_state != TrendChartState::kReady) {
    return;
  }
  TrendTracking tracking = TrackingOf(slot);
  FollowTrendExtreme(signals_.trend_state, slot.chart.trend.candles[0].close, tracking);
  StoreTracking(tracking, slot);
}

}  // namespace trevik
