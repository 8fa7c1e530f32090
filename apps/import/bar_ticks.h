#pragma once

#include <array>
#include <cstdint>

namespace trevik {

// One trade made from a bar: its place within the bar (0 to 3) and its price and volume.
struct BarTick {
  std::int32_t price;
  std::int32_t volume;
};

// A bar becomes four trades, in this order: the open, the extreme nearer to the open, the
// other extreme, the close (a bar that opens as near its low as its high goes to the low
// first when it closes up, to the high first when it closes down). The bar's volume is split
// evenly, the remainder going to the earlier trades; a bar without volume gives 1 a trade.
// Prices are in ticks; the caller has checked low <= open, close <= high.
std::array<BarTick, 4> TicksOfBar(std::int32_t open, std::int32_t high, std::int32_t low,
                                  std::int32_t close, std::int32_t volume, bool has_volume);

}  // namespace trevik
