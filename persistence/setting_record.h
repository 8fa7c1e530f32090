#pragma once

#include <cstdint>

namespace trevik {

// One strategy settings key with the value to store, as a save group hands it to the store.
struct SettingRecord {
  char name[52];  // zero-terminated key name
  std::int32_t value;
};

}  // namespace trevik
