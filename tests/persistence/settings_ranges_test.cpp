/*
 * Checks the per-key value ranges: selected keys against values at and just past their bounds, the
 * three keys forced at load that must have no range at all, and every default of every group
 * against its own key's range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include "persistence/settings_catalogue.h"
#include "persistence/settings_ranges.h"

namespace trevik {
namespace {

struct RangeCase {
  std::string_view name;
  std::int32_t value;
  bool allowed;
};

// Cases sit at a bound and one step past it: in_count allows 1 and 10 but refuses 0 and 11, and
// timer1_end_time_m allows 59 but refuses 60.
TEST(SettingsRangesTest, ValuesAreCheckedAgainstTheKeysRange) {
  const RangeCase cases[] = {
      {"in_count", 1, true},
      {"in_count", 10, true},
      {"in_count", 0, false},
      {"in_count", 11, false},
      {"day_loss_limit_use", 1, true},
      {"day_loss_limit_use", 2, false},
      {"profit_guarantee3_use", -1, false},
      {"macd_down_point", -100, true},
      {"macd_down_point", 1, false},
      {"prec_add_t", -2, true},
      {"prec_add_t", -3, false},
      {"in_order_type", 52, true},
      {"in_order_type", 53, false},
      {"timer1_end_time_m", 59, true},
      {"timer1_end_time_m", 60, false},
      {"day_loss_limit", 2500000, true},
      {"day_loss_limit", -1, false},
      {"macd_param", -7, true},
      {"timer_zone", 1, false},
  };
  for (const RangeCase& test : cases) {
    // A nullptr means the catalogue lacks the name; ASSERT stops before it is dereferenced.
    const SettingKey* key = FindSettingKey(test.name);
    ASSERT_NE(key, nullptr) << test.name;
    EXPECT_EQ(SettingValueAllowed(*key, test.value), test.allowed)
        << test.name << "=" << test.value;
  }
}

TEST(SettingsRangesTest, KeysFixedAtLoadCannotBeSet) {
  for (const std::string_view name : {"sign_use", "base_use", "signal_use"}) {
    const SettingKey* key = FindSettingKey(name);
    ASSERT_NE(key, nullptr) << name;
    SettingRange range{};
    // No range is reported and even their forced value 1 is refused, so no editor can set them.
    EXPECT_FALSE(SettingRangeOf(*key, range)) << name;
    EXPECT_FALSE(SettingValueAllowed(*key, 1)) << name;
  }
}

// A range that refused a key's own default would make the stored settings unsettable.
TEST(SettingsRangesTest, EveryDefaultLiesInItsRange) {
  const auto check = [](std::span<const SettingKey> keys) {
    for (const SettingKey& key : keys) {
      SettingRange range{};
      // Keys without a range are skipped, since SettingValueAllowed refuses every value for them,
      // as the test above shows.
      if (!SettingRangeOf(key, range)) {
        continue;
      }
      EXPECT_TRUE(SettingValueAllowed(key, key.default_value)) << key.name;
    }
  };
  check(IndicatorGroupKeys());
  check(StrategyGroupKeys());
  check(UnsavedKeys());
}

}  // namespace
}  // namespace trevik
