/*
 * Gives each catalogue key its allowed integer range. An entry in the named table wins. Otherwise
 * a switch key is bounded to 0..1, and any other key may hold any non-negative value.
 * SettingValueAllowed and CheckSettingValue both take their answer from SettingRangeOf;
 * CheckSettingValue first resolves the name and writes a reason for each kind of failure. Keys
 * held as kForcedOn have no range, so neither check ever accepts them.
 */
#include "persistence/settings_ranges.h"

#include <limits>
#include <string_view>

namespace trevik {
namespace {

struct NamedRange {
  std::string_view name;
  SettingRange range;
};

constexpr SettingRange kSwitch{0, 1};
constexpr SettingRange kPoints{0, 100};
constexpr SettingRange kNegativePoints{-100, 0};
constexpr SettingRange kMaType{0, 2};
// Keys given this range accept negative values too, unlike the default range, which starts at 0.
constexpr SettingRange kAnyInteger{std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max()};

// Keys whose editor or meaning bounds them more tightly than "not negative".
constexpr NamedRange kNamedRanges[] = {
    {"prec_add_t", {-2, 2}},
    {"prec_add_sub", {-2, 2}},
    {"ma_matype", {0, 1}},
    {"macd_matype", kMaType},
    {"macd_param", kAnyInteger},
    {"in_tick_type_t", {0, 1}},
    {"ma_matype_t", kMaType},
    {"macd_matype_t", kMaType},
    {"macd_param_t", kAnyInteger},
    {"dmi_matype_t", kMaType},
    {"sign_point_t", kPoints},
    {"base_point_t", kPoints},
    {"signal_point_t", kPoints},
    {"trend_point_t", kPoints},
    {"macd_upcross_point", kPoints},
    {"macd_downcross_point", kNegativePoints},
    {"macd_up_point", kPoints},
    {"macd_down_point", kNegativePoints},
    {"macd_0over_point", kPoints},
    {"macd_0under_point", kNegativePoints},
    {"dmi_upcross_point", kPoints},
    {"dmi_downcross_point", kNegativePoints},
    {"up_trend_point", kPoints},
    {"down_trend_point", kNegativePoints},
    {"ms_clear_point", kNegativePoints},
    {"md_clear_point", kPoints},
    {"in_count", {1, 10}},
    {"in_2th_count", {1, 10}},
    {"in_2th_type", {0, 2}},
    {"in_accum_count", {1, 10}},
    {"inset_type", kAnyInteger},
    {"in_order_type", {0, 52}},
    {"in_order_type2", {0, 52}},
    {"permit_term_intype_t", {0, 3}},
    {"in_order_endure", {0, 50}},
    {"trade_way", {0, 2}},
    {"trade_type", {0, 2}},
    {"kor_time_base", {0, 0}},
    {"day_profit_goal_use", {0, std::numeric_limits<std::int32_t>::max()}},  // any non-zero: on
    {"timer_zone", {0, 0}},
    {"timer1_start_time_h", {0, 23}},
    {"timer1_start_time_m", {0, 59}},
    {"timer1_end_time_h", {0, 23}},
    {"timer1_end_time_m", {0, 59}},
    {"profit_reserve_trigger_type", {0, 1}},
    {"auto_profit_type", {0, 0}},
    {"auto_loss_type", {0, 0}},
    {"manual_losscut", {0, std::numeric_limits<std::int32_t>::max()}},
};

// The on/off keys of the editors' check boxes: every key named "..._use" and these.
constexpr std::string_view kSwitches[] = {
    "in_bong_cmplt_t",          "market_off_clear",       "in_loss_auto",
    "in_order_new_bong_cancel", "only_profit_clear",      "swing_x_bigger_then_y",
    "swing_x_bigger_then_z",    "swing_x_smaller_then_y", "swing_x_smaller_then_z",
};

// A name ending in "_use" always counts as a switch here, but SettingRangeOf checks the named
// table first, so day_profit_goal_use gets 0..INT32_MAX rather than 0..1.
bool IsSwitch(std::string_view name) {
  if (name.ends_with("_use")) {
    return true;
  }
  for (std::string_view known : kSwitches) {
    if (known == name) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool SettingRangeOf(const SettingKey& key, SettingRange& range) {
  // Tested before any table lookup, so a forced key gets no range even if its name also appears in
  // a table.
  if (key.holder == SettingHolder::kForcedOn) {
    return false;
  }
  // Linear scan in which the first matching name wins; the order of the three steps sets the
  // precedence table, then switches, then not negative.
  for (const NamedRange& named : kNamedRanges) {
    if (named.name == key.name) {
      range = named.range;
      return true;
    }
  }
  if (IsSwitch(key.name)) {
    range = kSwitch;
    return true;
  }
  // The default range for counts, periods, distances and amounts: 0 up to INT32_MAX.
  range = SettingRange{0, std::numeric_limits<std::int32_t>::max()};
  return true;
}

bool SettingValueAllowed(const SettingKey& key, std::int32_t value) {
  SettingRange range{};
  // Short-circuits, so range is compared only when SettingRangeOf filled it; a forced key is
  // rejected whatever the value.
  return SettingRangeOf(key, range) && value >= range.lowest && value <= range.highest;
}

// The value is 64-bit so that a number outside 32 bits reaches the range test and fails there;
// 2147483648 exceeds every highest bound.
bool CheckSettingValue(std::string_view name, std::int64_t value, std::string& reason) {
  const SettingKey* key = FindSettingKey(name);
  if (key == nullptr) {
    reason = "unknown settings key '" + std::string(name) + "'";
    return false;
  }
  SettingRange range{};
  if (!SettingRangeOf(*key, range)) {
    reason = std::string(name) + " is fixed at load and cannot be set";
    return false;
  }
  // Bounds are inclusive; kAnyInteger keys fail here only for values outside 32 bits.
  if (value < range.lowest || value > range.highest) {
    reason = std::string(name) + "=" + std::to_string(value) + " is outside " +
             std::to_string(range.lowest) + " to " + std::to_string(range.highest);
    return false;
  }
  return true;
}

}  // namespace trevik
