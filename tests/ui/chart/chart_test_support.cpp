/*
 * Turns the known test slots into chart snapshots. KnownSnapshot fills from KnownSlot with a
 * chosen trend state. FullSnapshot builds its own slot, with the same code, decimals and tick as
 * KnownSlot but kSeriesLength candles on both charts and no book sets, so its snapshot has no
 * markers.
 */
#include "chart_test_support.h"

#include "engine/trading_engine.h"

namespace trevik::chart_testing {

std::unique_ptr<ChartSnapshot> KnownSnapshot(std::int32_t trend_state) {
  const auto slot = KnownSlot();
  SignalBoard board{};
  board.trend_state = trend_state;
  auto snapshot = std::make_unique<ChartSnapshot>();
  FillChartSnapshot(*slot, board, *snapshot);
  return snapshot;
}

std::unique_ptr<ChartSnapshot> FullSnapshot() {
  auto slot = std::make_unique<ItemSlot>();
  std::snprintf(slot->identity.item_code, sizeof slot->identity.item_code, "%s", "NQZ20");
  slot->instrument.price_decimals = 2;
  slot->instrument.tick_size = 0.25;
  slot->chart.is_minute_chart = true;
  FillKnownSeries(slot->chart.trend, true, kSeriesLength);
  FillKnownSeries(slot->chart.base, false, kSeriesLength);
  SignalBoard board{};
  board.trend_state = 1;
  auto snapshot = std::make_unique<ChartSnapshot>();
  FillChartSnapshot(*slot, board, *snapshot);
  return snapshot;
}

}  // namespace trevik::chart_testing
