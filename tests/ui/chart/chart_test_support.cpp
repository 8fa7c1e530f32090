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

}  // namespace trevik::chart_testing
