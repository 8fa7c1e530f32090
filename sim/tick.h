#pragma once

#include <cstdint>

namespace trevik {

// One trade: civil seconds, price as a whole number of ticks, volume, and the best bid and
// ask quoted with it in ticks (both 0 when the source gave none).
struct SimTick {
  std::int64_t time;
  std::int32_t price;
  std::int32_t volume;
  std::int32_t bid;
  std::int32_t ask;
};

// What a whole tick file holds, found by reading it once.
struct TickFileSummary {
  std::uint64_t trades = 0;
  std::int64_t first_time = 0;
  std::int64_t last_time = 0;
  SimTick first{};
};

}  // namespace trevik
