#pragma once

// The heat map of a two-parameter sweep: the ranking figure of each combination in a table of
// the first key's values (columns) by the second key's (rows), coloured from worst (red) to
// best (green). The cells and colours are pure; WriteHeatMapPng draws them with Qt.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "apps/sweep/sweep_results.h"

namespace trevik {

struct HeatCell {
  bool present = false;  // a combination of the sweep (random draws leave holes)
  bool failed = false;   // a run of it failed: no figure
  double value = 0.0;    // the metric (may be infinite for a profit factor without loss)
  std::string text;      // the figure as shown
};

struct HeatMap {
  std::string title;
  std::string column_key;
  std::string row_key;
  std::vector<std::int32_t> column_values;
  std::vector<std::int32_t> row_values;
  std::vector<HeatCell> cells;  // row by row
  RankMetric metric = RankMetric::kNetProfit;
};

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
};

// Only for exactly two varied keys; false otherwise.
bool BuildHeatMap(const std::vector<GridAxis>& axes, const std::vector<CombinationResult>& results,
                  RankMetric metric, HeatMap& map);

// The cell's colour: red for the worst finite value of the map, green for the best, amber
// between; grey for a failed or missing cell; an infinite best value is the best colour.
Rgb HeatColour(const HeatMap& map, const HeatCell& cell);

// Draws the map into a PNG (needs a QGuiApplication). False with the reason in error.
bool WriteHeatMapPng(const HeatMap& map, const std::filesystem::path& file, std::string& error);

}  // namespace trevik
