/*
 * Turns one bar into four trades, ordering the extremes by their distance from the open and
 * splitting the volume among them.
 */
#include "apps/import/bar_ticks.h"

namespace trevik {

std::array<BarTick, 4> TicksOfBar(std::int32_t open, std::int32_t high, std::int32_t low,
                                  std::int32_t close, std::int32_t volume, bool has_volume) {
  const std::int32_t to_high = high - open;
  const std::int32_t to_low = open - low;
  // Open 100, high 104, low 98, close 103: to_low 2 is less than to_high 4, so the prices are 100,
  // 98, 104, 103.
  const bool low_first = to_low < to_high || (to_low == to_high && close >= open);
  const std::int32_t prices[4] = {open, low_first ? low : high, low_first ? high : low, close};
  std::array<BarTick, 4> ticks{};
  for (int i = 0; i < 4; ++i) {
    std::int32_t share = 1;
    if (has_volume) {
      // A volume of 10 gives 10 / 4 = 2 each, plus the remainder 2 to the first two trades: 3, 3,
      // 2, 2.
      share = volume / 4 + (i < volume % 4 ? 1 : 0);
    }
    ticks[static_cast<std::size_t>(i)] = BarTick{prices[i], share};
  }
  return ticks;
}

}  // namespace trevik
