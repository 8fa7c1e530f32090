// Every settings key with its save group, its position in the save order of the group and its
// default, typed from the settings reference rather than from the catalogue source, so that a
// slip in the catalogue shows up here.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "persistence/settings_catalogue.h"

namespace trevik {
namespace {

// The enumerators double as indexes into the counts array of the test below, so their order and
// their number, three, must match it.
enum Group { kIndicator, kStrategy, kNeverSaved };

// One row of the reference: the group list the key belongs in, its place there, its name and its
// default.
struct ExpectedKey {
  Group group;
  std::size_t position;  // in save order, counted from 1
  // Compared with the catalogue's name at the same position, so a key moved within its group fails
  // here even when its default happens to match.
  std::string_view name;
  // Not every default of a *_use key is 0 or 1: day_profit_goal_use defaults to 230, which the
  // check box still reads as on.
  std::int32_t default_value;
};

// sign_use, base_use and signal_use have no stored default: the load sets them to 1, which
// the catalogue carries as their default.
constexpr ExpectedKey kExpectedKeys[] = {
    {kIndicator, 1, "prec_add_t", 0},
    {kIndicator, 2, "prec_add_sub", 0},
    {kIndicator, 3, "in_tick", 20},
    {kIndicator, 4, "ma_matype", 1},
    {kIndicator, 5, "bong_volume_use", 1},
    {kIndicator, 6, "bong_volume", 100},
    {kIndicator, 7, "sign_ma", 5},
    {kIndicator, 8, "sign_use", 1},  // forced to 1 at load
    {kIndicator, 9, "base_ma", 20},
    {kIndicator, 10, "base_use", 1},  // forced to 1 at load
    {kIndicator, 11, "signal_ma", 60},
    {kIndicator, 12, "signal_use", 1},  // forced to 1 at load
    {kIndicator, 13, "trevik_ma", 23},
    {kIndicator, 14, "trevik_ma_use", 0},
    {kIndicator, 15, "macd_use", 0},
    {kIndicator, 16, "macd_matype", 1},
    {kIndicator, 17, "macd_term1", 20},
    {kIndicator, 18, "macd_term2", 50},
    {kIndicator, 19, "macd_term3", 4},
    {kIndicator, 20, "macd_param", 0},
    {kIndicator, 21, "in_tick_t", 10},
    {kIndicator, 22, "in_tick_type_t", 1},
    {kIndicator, 23, "ma_matype_t", 1},
    {kIndicator, 24, "in_bong_cmplt_t", 1},
    {kIndicator, 25, "sign_ma_t", 4},
    {kIndicator, 26, "sign_use_t", 1},
    {kIndicator, 27, "base_ma_t", 6},
    {kIndicator, 28, "base_use_t", 1},
    {kIndicator, 29, "signal_ma_t", 20},
    {kIndicator, 30, "signal_use_t", 1},
    {kIndicator, 31, "trend_ma_t", 360},
    {kIndicator, 32, "trend_use_t", 1},
    {kIndicator, 33, "trend_keep_time", 10},
    {kIndicator, 34, "trend_vib_min_use", 0},
    {kIndicator, 35, "trend_vib_min", 20},
    {kIndicator, 36, "macd_use_t", 1},
    {kIndicator, 37, "macd_matype_t", 1},
    {kIndicator, 38, "macd_term1_t", 20},
    {kIndicator, 39, "macd_term2_t", 50},
    {kIndicator, 40, "macd_term3_t", 4},
    {kIndicator, 41, "macd_param_t", 0},
    {kIndicator, 42, "macd_in_use_t", 0},
    {kIndicator, 43, "dmi_use_t", 1},
    {kIndicator, 44, "dmi_term_t", 10},
    {kIndicator, 45, "dmi_matype_t", 1},
    {kIndicator, 46, "dmi_in_use_t", 0},
    {kIndicator, 47, "sign_point_t", 10},
    {kIndicator, 48, "base_point_t", 5},
    {kIndicator, 49, "signal_point_t", 10},
    {kIndicator, 50, "trend_point_t", 10},
    {kIndicator, 51, "macd_upcross_point", 5},
    {kIndicator, 52, "macd_downcross_point", -5},
    {kIndicator, 53, "macd_up_point", 5},
    {kIndicator, 54, "macd_down_point", -5},
    {kIndicator, 55, "macd_0over_point", 3},
    {kIndicator, 56, "macd_0under_point", -3},
    {kIndicator, 57, "dmi_upcross_point", 5},
    {kIndicator, 58, "dmi_downcross_point", -5},
    {kIndicator, 59, "trend_losscut_use", 1},
    {kIndicator, 60, "trend_losscut_min", 40},
    {kIndicator, 61, "up_trend_point", 35},
    {kIndicator, 62, "down_trend_point", -35},
    {kIndicator, 63, "ms_clear_point", -45},
    {kIndicator, 64, "md_clear_point", 45},
    {kStrategy, 1, "market_off_clear", 1},
    {kStrategy, 2, "in_count", 1},
    {kStrategy, 3, "in_2th_count", 1},
    {kStrategy, 4, "in_2th_type", 0},
    {kStrategy, 5, "in_accum_count", 2},
    {kStrategy, 6, "in_loss", 8},
    {kStrategy, 7, "in_loss_auto", 0},
    {kStrategy, 8, "inset_type", 0},
    {kStrategy, 9, "in_order_type", 10},
    {kStrategy, 10, "in_order_type2", 6},
    {kStrategy, 11, "re_in_term_use", 1},
    {kStrategy, 12, "re_in_term", 60},
    {kStrategy, 13, "permit_term_in_t_use", 0},
    {kStrategy, 14, "permit_term_in_t", 200},
    {kStrategy, 15, "permit_term_intype_t", 2},
    {kStrategy, 16, "in_order_new_bong_cancel", 1},
    {kStrategy, 17, "in_order_endure", 40},
    {kStrategy, 18, "in_order_endure_use", 1},
    {kStrategy, 19, "fee_org", 300},
    {kStrategy, 20, "fee_sale", 249},
    {kStrategy, 21, "won_dallar", 1200},
    {kStrategy, 22, "day_loss_limit_use", 1},
    {kStrategy, 23, "day_loss_limit", 250},
    {kStrategy, 24, "day_profit_goal_use", 230},
    {kStrategy, 25, "day_profit_goal", 230},
    {kStrategy, 26, "day_trade_due_count", 10},
    {kStrategy, 27, "day_trade_due_count_use", 1},
    {kStrategy, 28, "trade_way", 0},
    {kStrategy, 29, "trade_type", 2},
    {kStrategy, 30, "kor_time_base", 0},
    {kStrategy, 31, "timer_zone", 0},
    {kStrategy, 32, "timer1_start_time_h", 8},
    {kStrategy, 33, "timer1_start_time_m", 11},
    {kStrategy, 34, "timer1_end_time_h", 5},
    {kStrategy, 35, "timer1_end_time_m", 25},
    {kStrategy, 36, "profit_min", 14},
    {kStrategy, 37, "loss_min", 20},
    {kStrategy, 38, "profit_max", 30},
    {kStrategy, 39, "profit_max_use", 1},
    {kStrategy, 40, "profit_max_back", 2},
    {kStrategy, 41, "profit_ensure_use", 1},
    {kStrategy, 42, "profit_ensure", 7},
    {kStrategy, 43, "profit_ensure_trigger", 13},
    {kStrategy, 44, "profit_guarantee_use", 1},
    {kStrategy, 45, "profit_guarantee1_use", 1},
    {kStrategy, 46, "profit_guarantee1", 85},
    {kStrategy, 47, "profit_guarantee1_trigger", 20},
    {kStrategy, 48, "profit_guarantee2_use", 1},
    {kStrategy, 49, "profit_guarantee2", 90},
    {kStrategy, 50, "profit_guarantee2_trigger", 30},
    {kStrategy, 51, "profit_guarantee3_use", 1},
    {kStrategy, 52, "profit_guarantee3", 95},
    {kStrategy, 53, "profit_guarantee3_trigger", 40},
    {kStrategy, 54, "profit_guarantee4_use", 1},
    {kStrategy, 55, "profit_guarantee4", 97},
    {kStrategy, 56, "profit_guarantee4_trigger", 50},
    {kStrategy, 57, "profit_guarantee5_use", 1},
    {kStrategy, 58, "profit_guarantee5", 99},
    {kStrategy, 59, "profit_guarantee5_trigger", 60},
    {kStrategy, 60, "profit_rantee_use", 1},
    {kStrategy, 61, "profit_rantee1_use", 1},
    {kStrategy, 62, "profit_rantee1", 80},
    {kStrategy, 63, "profit_rantee1_trigger", 17},
    {kStrategy, 64, "profit_rantee2_use", 1},
    {kStrategy, 65, "profit_rantee2", 85},
    {kStrategy, 66, "profit_rantee2_trigger", 20},
    {kStrategy, 67, "profit_rantee3_use", 1},
    {kStrategy, 68, "profit_rantee3", 90},
    {kStrategy, 69, "profit_rantee3_trigger", 30},
    {kStrategy, 70, "profit_rantee4_use", 1},
    {kStrategy, 71, "profit_rantee4", 85},
    {kStrategy, 72, "profit_rantee4_trigger", 40},
    {kStrategy, 73, "profit_rantee5_use", 1},
    {kStrategy, 74, "profit_rantee5", 90},
    {kStrategy, 75, "profit_rantee5_trigger", 50},
    {kStrategy, 76, "trend_shortcut_use", 1},
    {kStrategy, 77, "trend_macdcut_use", 0},
    {kStrategy, 78, "trend_autocut_use", 0},
    {kStrategy, 79, "losscut_use", 0},
    {kStrategy, 80, "losscut", 100},
    {kStrategy, 81, "losscut_average_use", 1},
    {kStrategy, 82, "losscut_reverse_use", 1},
    {kStrategy, 83, "profit_reserve_use", 1},
    {kStrategy, 84, "profit_reserve_base", 500000},
    {kStrategy, 85, "profit_reserve_trigger", 30},
    {kStrategy, 86, "profit_reserve_trigger_type", 0},
    {kStrategy, 87, "profit_reserve_rest", 200},
    {kStrategy, 88, "x_use", 1},
    {kStrategy, 89, "y_use", 1},
    {kStrategy, 90, "z_use", 1},
    {kStrategy, 91, "only_profit_clear", 1},
    {kStrategy, 92, "auto_profit_use", 0},
    {kStrategy, 93, "auto_profit", 10},
    {kStrategy, 94, "auto_profit_type", 0},
    {kStrategy, 95, "auto_loss_use", 0},
    {kStrategy, 96, "auto_loss", 10},
    {kStrategy, 97, "auto_loss_type", 0},
    {kStrategy, 98, "swing_x_bigger_then_y", 1},
    {kStrategy, 99, "swing_x_bigger_then_z", 1},
    {kStrategy, 100, "swing_x_smaller_then_y", 1},
    {kStrategy, 101, "swing_x_smaller_then_z", 1},
    {kStrategy, 102, "trend_shorbu_use", 0},
    {kStrategy, 103, "trend_safe_in_use", 0},
    {kNeverSaved, 1, "trend_ma", 80},
    {kNeverSaved, 2, "manual_losscut_use", 0},
    {kNeverSaved, 3, "manual_losscut", 0},
    {kNeverSaved, 4, "manual_out_close_use", 0},
};

// Returns the catalogue's span for a group, so each ExpectedKey is looked up in the list its group
// names.
std::span<const SettingKey> KeysOf(Group group) {
  switch (group) {
    case kIndicator:
      return IndicatorGroupKeys();
    case kStrategy:
      return StrategyGroupKeys();
    case kNeverSaved:
      return UnsavedKeys();
  }
  // Reached only for a value outside the three enumerators; the empty span then fails the size
  // assertion instead of being indexed.
  return {};
}

// Label for SCOPED_TRACE messages, so a failure names the group in words.
const char* GroupName(Group group) {
  switch (group) {
    case kIndicator:
      return "indicator";
    case kStrategy:
      return "strategy";
    case kNeverSaved:
      return "never saved";
  }
  // Fallback for values outside the enumeration.
  return "?";
}

// Walks the reference table once, checking each key's name and default at its position in its
// group's list, then checks that each group list holds exactly as many keys as the table gives it,
// so an extra, missing or reordered key fails.
TEST(SettingsDefaults, EveryKeyStandsAtItsPlaceWithItsDefault) {
  // One tally per Group enumerator, all starting at zero.
  std::size_t counts[3] = {};
  for (const ExpectedKey& expected : kExpectedKeys) {
    ++counts[expected.group];
    const std::span<const SettingKey> keys = KeysOf(expected.group);
    // The trace adds, for example, "strategy #19 fee_org" to every failure inside this iteration.
    SCOPED_TRACE(testing::Message()
                 << GroupName(expected.group) << " #" << expected.position << " " << expected.name);
    // Positions count from 1, so a position may equal the size but not exceed it; ASSERT ends the
    // test before the subscript below could read past the span.
    ASSERT_LE(expected.position, keys.size());
    // Minus one turns the 1-based position into a span index: position 1 is keys[0].
    const SettingKey& key = keys[expected.position - 1];
    EXPECT_EQ(key.name, expected.name);
    EXPECT_EQ(key.default_value, expected.default_value);
  }
  // 64 + 103 + 4 = 171 keys in all; the settings store tests expect a first load to store 168, the
  // 171 less the three forced line switches.
  EXPECT_EQ(counts[kIndicator], 64U);
  EXPECT_EQ(counts[kStrategy], 103U);
  EXPECT_EQ(counts[kNeverSaved], 4U);
  // Equal sizes mean the catalogue holds no key beyond those listed here; the loop alone would
  // miss an extra key at the end of a list.
  EXPECT_EQ(IndicatorGroupKeys().size(), counts[kIndicator]);
  EXPECT_EQ(StrategyGroupKeys().size(), counts[kStrategy]);
  EXPECT_EQ(UnsavedKeys().size(), counts[kNeverSaved]);
}

}  // namespace
}  // namespace trevik
