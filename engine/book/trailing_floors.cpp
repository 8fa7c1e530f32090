/*
 * Builds the two trailing profit floors, each with five levels, from the strategy settings and
 * applies them. FloorLevel picks the highest switched-on level whose trigger the per-contract peak
 * exceeds. RecomputeFloor then sets the floor to that level's percentage of the whole peak, not of
 * the per-contract peak.
 */
#include "engine/book/trailing_floors.h"

namespace trevik {

FloorLevels IndividualFloorLevels(const StrategySettings& s) {
  return FloorLevels{
      s.profit_rantee_use != 0,
      {s.profit_rantee1_use != 0, s.profit_rantee2_use != 0, s.profit_rantee3_use != 0,
       s.profit_rantee4_use != 0, s.profit_rantee5_use != 0},
      {s.profit_rantee1, s.profit_rantee2, s.profit_rantee3, s.profit_rantee4, s.profit_rantee5},
      {s.profit_rantee1_trigger, s.profit_rantee2_trigger, s.profit_rantee3_trigger,
       s.profit_rantee4_trigger, s.profit_rantee5_trigger}};
}

FloorLevels AverageFloorLevels(const StrategySettings& s) {
  return FloorLevels{
      s.profit_guarantee_use != 0,
      {s.profit_guarantee1_use != 0, s.profit_guarantee2_use != 0, s.profit_guarantee3_use != 0,
       s.profit_guarantee4_use != 0, s.profit_guarantee5_use != 0},
      {s.profit_guarantee1, s.profit_guarantee2, s.profit_guarantee3, s.profit_guarantee4,
       s.profit_guarantee5},
      {s.profit_guarantee1_trigger, s.profit_guarantee2_trigger, s.profit_guarantee3_trigger,
       s.profit_guarantee4_trigger, s.profit_guarantee5_trigger}};
}

int FloorLevel(const FloorLevels& levels, double peak_per_contract) {
  if (!levels.use) {
    return 0;
  }
  for (int k = kFloorLevels; k >= 1; --k) {
    // Scanning from level 5 down makes the first hit the highest level that applies. The
    // comparison is strict, so a peak equal to a trigger does not qualify: with triggers 100 and
    // 200 both on, 150 gives level 1.
    if (levels.level_use[k - 1] && peak_per_contract > static_cast<double>(levels.trigger[k - 1])) {
      return k;
    }
  }
  return 0;
}

void RecomputeFloor(const FloorLevels& levels, double peak, std::int32_t quantity, double& floor) {
  if (quantity <= 0) {
    floor = 0.0;  // nothing held: no peak per contract and no floor
    return;
  }
  const int level = FloorLevel(levels, peak / static_cast<double>(quantity));
  if (level > 0) {
    // Example: a peak of 600 over 3 contracts is 200 per contract; if level 2 applies at 50
    // percent, the floor is 0.5 × 600 = 300.
    floor = static_cast<double>(levels.percent[level - 1]) / 100.0 * peak;
  }
}

}  // namespace trevik
