#pragma once

#include <cstdint>

namespace trevik {

// One trade: civil seconds, price as a whole number of ticks, volume.
struct SimTick {
  std::int64_t time;
  std::int32_t price;
  std::int32_t volume;
};

}  // namespace trevik
