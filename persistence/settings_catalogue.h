#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "persistence/setting_record.h"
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

// The value a key is saved with: the member's integer, a window hour or minute cut from the
// window texts, or the manual stop price truncated to an integer.
std::int32_t StoredValueOf(const SettingKey& key, const StrategySettings& settings);

// The save groups as the store receives them, in save order.
using IndicatorGroupRecords = std::array<SettingRecord, kIndicatorGroupSize>;
using StrategyGroupRecords = std::array<SettingRecord, kStrategyGroupSize>;
void BuildIndicatorGroup(const StrategySettings& settings, IndicatorGroupRecords& records);
void BuildStrategyGroup(const StrategySettings& settings, StrategyGroupRecords& records);

// Reads one stored key: sets value to the stored value (or to the default, which the store
// inserts when the key is missing) and returns true; false when the store cannot be read.
using SettingReader =
    std::function<bool(std::string_view name, std::int32_t default_value, std::int32_t& value)>;

// Applies the load rules to settings: every key of both groups and every unsaved key is read
// through read, except sign_use, base_use and signal_use, which are set to 1 with the base
// chart's fourth line switch; then the window texts and the fee ratio are derived.
// Stops at the first failed read and returns false, leaving settings partly written, so
// callers read into a scratch holder. Neither the administrator password nor the loaded flag
// is touched.
bool ReadSettingKeys(const SettingReader& read, StrategySettings& settings);

}  // namespace trevik
