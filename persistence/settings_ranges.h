#pragma once

#include <cstdint>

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

}  // namespace trevik
