#pragma once

// The settings a sweep varies: one axis per key, each with the values to try, checked against
// the settings catalogue's ranges; the combinations of a full grid or of seeded random draws.
// Pure: no files, no processes.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trevik {

// One varied key and the values it takes, in the order given.
struct GridAxis {
  std::string key;
  std::vector<std::int32_t> values;
};

// One fixed key=value (--set).
using SettingValue = std::pair<std::string, std::int32_t>;

// One combination: the value index on each axis (same order as the axes).
using Combination = std::vector<std::size_t>;

// More combinations than this are refused: a sweep that large is a typing mistake.
inline constexpr std::uint64_t kMostCombinations = 100000;

// "KEY=V1,V2,..." or "KEY=START:STOP:STEP" (STOP included when the steps reach it; a negative
// step counts down). Every value must be allowed for the key; a value given twice, an empty
// list, a zero step or a range that never reaches STOP's side is refused. False with a
// one-line reason in error.
bool ParseGridAxis(std::string_view text, GridAxis& axis, std::string& error);

// "KEY=VALUE" with a settable key and an allowed value.
bool ParseSettingValue(std::string_view text, SettingValue& setting, std::string& error);

// Number of combinations of the full grid; 0 when it would pass kMostCombinations.
std::uint64_t GridSize(const std::vector<GridAxis>& axes);

// Every combination of the full grid, the last axis changing fastest.
std::vector<Combination> ExpandGrid(const std::vector<GridAxis>& axes);

// `count` distinct combinations drawn from the grid with a generator seeded by `seed`, in the
// order drawn. The same axes, count and seed always give the same draws, on every machine.
// False when count is 0 or larger than the grid.
bool DrawCombinations(const std::vector<GridAxis>& axes, std::uint64_t count, std::uint64_t seed,
                      std::vector<Combination>& draws, std::string& error);

// The settings of one combination as key=value pairs, in axis order.
std::vector<SettingValue> CombinationSettings(const std::vector<GridAxis>& axes,
                                              const Combination& combination);

// "in_loss=8 losscut=100", used in tables and pages.
std::string CombinationLabel(const std::vector<GridAxis>& axes, const Combination& combination);

}  // namespace trevik
