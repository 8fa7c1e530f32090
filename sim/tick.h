#pragma once

#include <cstdint>

namespace trevik {

// One trade: civil seconds, price as a whole number of ticks, volume.
struct SimTick {
  std::int64_t time;
  std::int32_t price;
  std::int32_t volume;
};

// What a whole tick file holds, found by reading it once.
struct TickFileSummary {
  std::uint64_t trades = 0;
  std::int64_t first_time = 0;
  std::int64_t last_time = 0;
  SimTick first{};
};

}  // namespace trevik
