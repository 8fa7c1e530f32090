#pragma once

#include "engine/chart/candle_series.h"

namespace trevik {

// Moves of a line within this distance of its reference value are not counted.
inline constexpr double kDirectionTolerance = 0.00001;

// Directions and reference values of the sign, signal and base lines of every candle, walking
// from the oldest candle to the newest. Candles older than the first one whose line is above 0
// get direction 0 and reference 0; that candle gets direction 0 and its value as reference.
void UpdateSeriesDirections(CandleSeries& series);

// Directions and reference values of candle `index` from its older neighbour (none for the
// oldest candle): copied, then moved by the candle's value unless that or the copied
// reference is 0.
void UpdateCandleDirections(CandleSeries& series, int index);

}  // namespace trevik
