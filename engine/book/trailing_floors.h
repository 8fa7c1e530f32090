#pragma once

// The two five-level trailing profit floors. A level applies when its switch is on and the
// peak per contract is above its trigger; the highest such level sets the floor to its
// percentage of the peak.

#include <cstdint>

#include "persistence/strategy_settings.h"

namespace trevik {

inline constexpr int kFloorLevels = 5;

struct FloorLevels {
  bool use;
  bool level_use[kFloorLevels];
  std::int32_t percent[kFloorLevels];
  std::int32_t trigger[kFloorLevels];  // dollars per contract
};

// The individual floor of a set ("profit_rantee" keys) and the average floor of the position
// ("profit_guarantee" keys).
FloorLevels IndividualFloorLevels(const StrategySettings& settings);
FloorLevels AverageFloorLevels(const StrategySettings& settings);

// The level (1 to 5) that applies to a peak per contract, 0 when none does or the floor is
// switched off.
int FloorLevel(const FloorLevels& levels, double peak_per_contract);

// Recomputes a floor from a peak and its quantity. The floor is left as it is when no level
// applies; with a quantity of 0 (no per-contract peak) the floor is 0.
void RecomputeFloor(const FloorLevels& levels, double peak, std::int32_t quantity, double& floor);

}  // namespace trevik
