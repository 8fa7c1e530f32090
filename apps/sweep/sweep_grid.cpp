/*
 * Turns command-line texts into checked setting axes and combinations of them. Each axis value is
 * read as a 64-bit number, checked against the settings catalogue, and stored as 32 bits. A
 * combination holds one value index per axis. Index k of the grid maps to a combination in mixed
 * radix, with the last axis as the lowest digit. Both ExpandGrid, which walks every index, and
 * DrawCombinations, which picks distinct indices with a seeded splitmix64 generator, use this one
 * mapping, so a drawn combination always lies within the full grid.
 */
#include "apps/sweep/sweep_grid.h"

#include <algorithm>
#include <limits>
#include <set>

#include "apps/sweep/whole_number.h"
#include "persistence/settings_ranges.h"

namespace trevik {

namespace {

bool SplitAssignment(std::string_view text, std::string_view& key, std::string_view& value,
                     std::string& error) {
  const std::size_t equals = text.find('=');
  // "=5" is refused for its empty key. The split happens at the first '=', so "a=b=c" gives key
  // "a" and value "b=c".
  if (equals == std::string_view::npos || equals == 0) {
    error = "needs KEY=VALUE, got '" + std::string(text) + "'";
    return false;
  }
  key = text.substr(0, equals);
  value = text.substr(equals + 1);
  return true;
}

bool ReadAllowedValue(std::string_view key, std::string_view text, std::int32_t& value,
                      std::string& error) {
  std::int64_t wide = 0;
  if (!ReadWholeNumber(text, wide)) {
    error = std::string(key) + " needs whole numbers, got '" + std::string(text) + "'";
    return false;
  }
  // The catalogue check runs on the 64-bit value, and the narrowing cast comes only after it
  // passes.
  if (!CheckSettingValue(key, wide, error)) {
    return false;
  }
  value = static_cast<std::int32_t>(wide);
  return true;
}

// START:STOP:STEP, every value checked; at most kMostCombinations values.
bool ReadRange(std::string_view key, std::string_view text, std::vector<std::int32_t>& values,
               std::string& error) {
  // "1:10:3" gives 1, 4, 7, 10, and "10:1:-4" gives 10, 6, 2. Exactly two colons are accepted.
  const std::size_t first = text.find(':');
  const std::size_t second = text.find(':', first + 1);
  if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos) {
    error = std::string(key) + ": a range is START:STOP:STEP, got '" + std::string(text) + "'";
    return false;
  }
  std::int64_t start = 0;
  std::int64_t stop = 0;
  std::int64_t step = 0;
  if (!ReadWholeNumber(text.substr(0, first), start) ||
      !ReadWholeNumber(text.substr(first + 1, second - first - 1), stop) ||
      !ReadWholeNumber(text.substr(second + 1), step)) {
    error =
        std::string(key) + ": a range needs three whole numbers, got '" + std::string(text) + "'";
    return false;
  }
  // A zero step, or a step pointing away from STOP, would never end the loop, so both are refused
  // before it starts.
  if (step == 0 || (step > 0 && stop < start) || (step < 0 && stop > start)) {
    error = std::string(key) + ": the range " + std::string(text) + " never reaches its end";
    return false;
  }
  for (std::int64_t value = start; step > 0 ? value <= stop : value >= stop; value += step) {
    // The count is checked before each push, so a range stops at kMostCombinations values.
    if (values.size() >= kMostCombinations) {
      error = std::string(key) + ": the range " + std::string(text) + " has too many values";
      return false;
    }
    std::int32_t checked = 0;
    // Each value is turned back into text and passed through the same check as a listed value, so
    // every step is validated.
    if (!ReadAllowedValue(key, std::to_string(value), checked, error)) {
      return false;
    }
    values.push_back(checked);
  }
  return true;
}

// A generator whose output is fixed by its seed on every platform (splitmix64).
class SeededDraws {
 public:
  explicit SeededDraws(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // Uniform in [0, bound), without the modulo's bias.
  std::uint64_t Below(std::uint64_t bound) {
    // limit is the largest multiple of bound that fits in 64 bits. Draws at or above it are drawn
    // again, so each remainder has equal weight. bound must be at least 1.
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() -
                                std::numeric_limits<std::uint64_t>::max() % bound;
    std::uint64_t draw = Next();
    while (draw >= limit) {
      draw = Next();
    }
    return draw % bound;
  }

 private:
  std::uint64_t state_;
};

// The combination at `index` of the full grid, the last axis changing fastest.
Combination CombinationAt(const std::vector<GridAxis>& axes, std::uint64_t index) {
  Combination combination(axes.size());
  // The last axis is read as the lowest digit. For axis sizes 2 and 3, index 4 gives 4%3=1 on the
  // last axis, then 1%2=1 on the first, so the combination is {1,1}.
  for (std::size_t i = axes.size(); i-- > 0;) {
    const std::uint64_t size = axes[i].values.size();
    combination[i] = static_cast<std::size_t>(index % size);
    index /= size;
  }
  return combination;
}

}  // namespace

bool ParseGridAxis(std::string_view text, GridAxis& axis, std::string& error) {
  // The axis is reset first, so a refused text leaves no values from an earlier call.
  axis = GridAxis{};
  std::string_view key;
  std::string_view list;
  if (!SplitAssignment(text, key, list, error)) {
    return false;
  }
  axis.key = key;
  if (list.empty()) {
    error = axis.key + " has no values";
    return false;
  }
  if (list.find(':') != std::string_view::npos) {
    if (!ReadRange(key, list, axis.values, error)) {
      return false;
    }
  } else {
    std::string_view rest = list;
    // "1,4,7" is read piece by piece. The last piece, which has no comma after it, ends the loop,
    // and every piece must pass ReadAllowedValue.
    while (true) {
      const std::size_t comma = rest.find(',');
      std::int32_t value = 0;
      if (!ReadAllowedValue(key, rest.substr(0, comma), value, error)) {
        return false;
      }
      axis.values.push_back(value);
      if (comma == std::string_view::npos) {
        break;
      }
      rest.remove_prefix(comma + 1);
    }
  }
  // A set holds each value once, so a smaller set means some value was listed twice.
  const std::set<std::int32_t> distinct(axis.values.begin(), axis.values.end());
  if (distinct.size() != axis.values.size()) {
    error = axis.key + " lists a value twice";
    return false;
  }
  return true;
}

bool ParseSettingValue(std::string_view text, SettingValue& setting, std::string& error) {
  std::string_view key;
  std::string_view value_text;
  if (!SplitAssignment(text, key, value_text, error)) {
    return false;
  }
  std::int32_t value = 0;
  if (!ReadAllowedValue(key, value_text, value, error)) {
    return false;
  }
  setting = {std::string(key), value};
  return true;
}

std::uint64_t GridSize(const std::vector<GridAxis>& axes) {
  // With no axes at all, the grid has one combination with no settings.
  std::uint64_t size = 1;
  for (const GridAxis& axis : axes) {
    if (axis.values.empty()) {
      return 0;
    }
    size *= axis.values.size();
    // The size is checked after each axis, so the product stops as soon as it passes the limit.
    if (size > kMostCombinations) {
      return 0;
    }
  }
  return size;
}

std::vector<Combination> ExpandGrid(const std::vector<GridAxis>& axes) {
  std::vector<Combination> combinations;
  const std::uint64_t size = GridSize(axes);
  // A size of 0, from an empty or oversized grid, gives no combinations.
  combinations.reserve(size);
  for (std::uint64_t index = 0; index < size; ++index) {
    combinations.push_back(CombinationAt(axes, index));
  }
  return combinations;
}

bool DrawCombinations(const std::vector<GridAxis>& axes, std::uint64_t count, std::uint64_t seed,
                      std::vector<Combination>& draws, std::string& error) {
  draws.clear();
  const std::uint64_t size = GridSize(axes);
  // An oversized grid has size 0, so any count is refused for it. Since count is at most size, the
  // loop below always ends.
  if (count == 0 || count > size) {
    error = "--random " + std::to_string(count) + " needs 1 to " + std::to_string(size) +
            " draws (the grid's size)";
    return false;
  }
  SeededDraws generator(seed);
  std::set<std::uint64_t> taken;
  while (draws.size() < count) {
    const std::uint64_t index = generator.Below(size);
    // Repeated indices are skipped, and each one costs an extra draw. The order of draws fixes the
    // output order.
    if (taken.insert(index).second) {
      draws.push_back(CombinationAt(axes, index));
    }
  }
  return true;
}

std::vector<SettingValue> CombinationSettings(const std::vector<GridAxis>& axes,
                                              const Combination& combination) {
  std::vector<SettingValue> settings;
  // Stops at the shorter of axes and combination, so a combination of the wrong length yields only
  // the pairs both have.
  for (std::size_t i = 0; i < axes.size() && i < combination.size(); ++i) {
    settings.emplace_back(axes[i].key, axes[i].values[combination[i]]);
  }
  return settings;
}

std::string CombinationLabel(const std::vector<GridAxis>& axes, const Combination& combination) {
  std::string label;
  for (const SettingValue& setting : CombinationSettings(axes, combination)) {
    if (!label.empty()) {
      label += ' ';
    }
    label += setting.first + "=" + std::to_string(setting.second);
  }
  return label;
}

}  // namespace trevik
