#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "persistence/strategy_settings.h"

namespace trevik {

// Where a key's value lives in StrategySettings.
enum class SettingHolder : std::uint8_t {
  kInteger,            // the integer member named like the key
  kForcedOn,           // integer member set to 1 at load, never read from the store
  kWindowStartHour,    // characters 1-2 of timer1_start_time
  kWindowStartMinute,  // characters 3-4 of timer1_start_time
  kWindowEndHour,      // characters 1-2 of timer1_end_time
  kWindowEndMinute,    // characters 3-4 of timer1_end_time
  kPrice,              // manual_losscut, a real stored as an integer
};

// One settings key of the catalogue.
struct SettingKey {
  std::string_view name;
  SettingHolder holder;
  std::int32_t StrategySettings::*member;  // set for kInteger and kForcedOn only
  std::int32_t default_value;
};

inline constexpr std::size_t kIndicatorGroupSize = 64;
inline constexpr std::size_t kStrategyGroupSize = 103;
inline constexpr std::size_t kUnsavedKeyCount = 4;
// Longest key name that fits SettingRecord::name with its terminator.
inline constexpr std::size_t kMaxSettingNameLength = 51;

// The indicator group (charts, lines, D mark, trading strength, points) in save order.
std::span<const SettingKey, kIndicatorGroupSize> IndicatorGroupKeys();
// The strategy group (entries, orders, fees, day limits, exits, window) in save order.
std::span<const SettingKey, kStrategyGroupSize> StrategyGroupKeys();
// The keys that are loaded (inserted with their default when missing) but never saved.
std::span<const SettingKey, kUnsavedKeyCount> UnsavedKeys();

// The key of that name in any of the three tables, or nullptr.
const SettingKey* FindSettingKey(std::string_view name);

}  // namespace trevik
