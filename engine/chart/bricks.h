#pragma once

#include <cstdint>

#include "engine/chart/chart_settings.h"
#include "engine/chart/chart_state.h"

namespace trevik {

// Box size of the base chart: `in_tick` ticks (at least 1) of `tick_size`.
double BoxSize(std::int32_t in_tick, double tick_size);

// Builds the base series from the trend series: walks candles 720 to 1 (the forming candle 0
// is not used), skipping candles whose close is 0; a rising candle whose high passes the up
// threshold and a falling candle whose low passes the down threshold make one brick per box.
// The newest brick becomes index 0 and only the newest 721 are kept. The base arrays are not
// touched. With no brick at all, the thresholds the first brick will need are kept as seed.
// Returns the number of bricks the walk formed (including those not kept).
std::int64_t BuildBricksFromHistory(ChartState& state, double box);

// Applies one live tick to the base chart (trend chart ready): counts it and, when the tick is
// tested (every tick, or every `bong_volume`-th tick when `bong_volume_use`), forms at most
// one brick when the price passes a threshold of brick 0. The new brick's close is the
// threshold, not the price; it takes the tick's date and time and is mirrored into element 720
// of the base arrays. Returns true when a brick formed (the indicators are not recomputed).
bool ApplyBrickTick(ChartState& state, double box, bool bong_volume_use, double price,
                    const char* date, const char* time);

// Base chart part of the tick step: while the trend chart is ready, applies the tick to the
// bricks and, when a brick formed, recomputes the base indicators and the directions of brick
// 0. True when a brick formed: the caller counts it since entry and runs the decision step.
bool ApplyBaseTick(ChartState& state, const ChartSettings& settings, double price, const char* date,
                   const char* time);

}  // namespace trevik
