#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "persistence/settings_catalogue.h"

namespace trevik {

// The values a settings key may hold: the editors' lists and check boxes bound the keys they
// edit; a count, a period, a distance or an amount is never negative.
struct SettingRange {
  std::int32_t lowest;
  std::int32_t highest;
};

// False for the keys that are set at load and never read from the store (they cannot be
// set); otherwise true with the key's range.
bool SettingRangeOf(const SettingKey& key, SettingRange& range);

// The key exists, can be stored and the value lies in its range.
bool SettingValueAllowed(const SettingKey& key, std::int32_t value);

// Whether `value` may be written to the key called `name`. False with a one-line reason in
// `reason` when the key is unknown, fixed at load, or the value lies outside its range (or
// outside 32 bits).
bool CheckSettingValue(std::string_view name, std::int64_t value, std::string& reason);

}  // namespace trevik
