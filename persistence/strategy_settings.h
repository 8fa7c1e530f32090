#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace trevik {

// Longest administrator password the engine keeps, in characters (UTF-8 code points).
inline constexpr std::size_t kAdminPasswordMaxChars = 29;
// Bytes for the longest password: four bytes per UTF-8 character plus the terminator.
inline constexpr std::size_t kAdminPasswordCapacity = kAdminPasswordMaxChars * 4 + 1;

// The strategy settings the engine trades with: one signed 32-bit integer per settings key,
// named exactly as the key, plus the few values held in another form.
//
// A default-constructed holder carries every key's catalogue default (so nothing ever runs on
// all-zero settings) but `loaded` stays false until LoadStrategySettings succeeds.
struct StrategySettings {
  StrategySettings();

  // ---- indicator group ----
  std::int32_t prec_add_t{};
  std::int32_t prec_add_sub{};
  std::int32_t in_tick{};
  std::int32_t ma_matype{};
  std::int32_t bong_volume_use{};
  std::int32_t bong_volume{};
  std::int32_t sign_ma{};
  std::int32_t sign_use{};  // forced to 1 at load
  std::int32_t base_ma{};
  std::int32_t base_use{};  // forced to 1 at load
  std::int32_t signal_ma{};
  std::int32_t signal_use{};  // forced to 1 at load
  std::int32_t trevik_ma{};
  std::int32_t trevik_ma_use{};
  std::int32_t macd_use{};
  std::int32_t macd_matype{};
  std::int32_t macd_term1{};
  std::int32_t macd_term2{};
  std::int32_t macd_term3{};
  std::int32_t macd_param{};
  std::int32_t in_tick_t{};
  std::int32_t in_tick_type_t{};
  std::int32_t ma_matype_t{};
  std::int32_t in_bong_cmplt_t{};
  std::int32_t sign_ma_t{};
  std::int32_t sign_use_t{};
  std::int32_t base_ma_t{};
  std::int32_t base_use_t{};
  std::int32_t signal_ma_t{};
  std::int32_t signal_use_t{};
  std::int32_t trend_ma_t{};
  std::int32_t trend_use_t{};
  std::int32_t trend_keep_time{};
  std::int32_t trend_vib_min_use{};
  std::int32_t trend_vib_min{};
  std::int32_t macd_use_t{};
  std::int32_t macd_matype_t{};
  std::int32_t macd_term1_t{};
  std::int32_t macd_term2_t{};
  std::int32_t macd_term3_t{};
  std::int32_t macd_param_t{};
  std::int32_t macd_in_use_t{};
  std::int32_t dmi_use_t{};
  std::int32_t dmi_term_t{};
  std::int32_t dmi_matype_t{};
  std::int32_t dmi_in_use_t{};
  std::int32_t sign_point_t{};
  std::int32_t base_point_t{};
  std::int32_t signal_point_t{};
  std::int32_t trend_point_t{};
  std::int32_t macd_upcross_point{};
  std::int32_t macd_downcross_point{};
  std::int32_t macd_up_point{};
  std::int32_t macd_down_point{};
  std::int32_t macd_0over_point{};
  std::int32_t macd_0under_point{};
  std::int32_t dmi_upcross_point{};
  std::int32_t dmi_downcross_point{};
  std::int32_t trend_losscut_use{};
  std::int32_t trend_losscut_min{};
  std::int32_t up_trend_point{};
  std::int32_t down_trend_point{};
  std::int32_t ms_clear_point{};
  std::int32_t md_clear_point{};

  // ---- strategy group ----
  std::int32_t market_off_clear{};
  std::int32_t in_count{};
  std::int32_t in_2th_count{};
  std::int32_t in_2th_type{};
  std::int32_t in_accum_count{};
  std::int32_t in_loss{};
  std::int32_t in_loss_auto{};
  std::int32_t inset_type{};
  std::int32_t in_order_type{};
  std::int32_t in_order_type2{};
  std::int32_t re_in_term_use{};
  std::int32_t re_in_term{};
  std::int32_t permit_term_in_t_use{};
  std::int32_t permit_term_in_t{};
  std::int32_t permit_term_intype_t{};
  std::int32_t in_order_new_bong_cancel{};
  std::int32_t in_order_endure{};
  std::int32_t in_order_endure_use{};
  std::int32_t fee_org{};   // hundredths of a dollar per contract per side
  std::int32_t fee_sale{};  // hundredths of a dollar per contract per side
  std::int32_t won_dallar{};
  std::int32_t day_loss_limit_use{};
  std::int32_t day_loss_limit{};       // won
  std::int32_t day_profit_goal_use{};  // any non-zero value is on
  std::int32_t day_profit_goal{};      // won
  std::int32_t day_trade_due_count{};
  std::int32_t day_trade_due_count_use{};
  std::int32_t trade_way{};
  std::int32_t trade_type{};
  std::int32_t kor_time_base{};
  std::int32_t timer_zone{};
  // The four window keys timer1_{start,end}_time_{h,m} are held as the texts below.
  std::int32_t profit_min{};
  std::int32_t loss_min{};
  std::int32_t profit_max{};
  std::int32_t profit_max_use{};
  std::int32_t profit_max_back{};
  std::int32_t profit_ensure_use{};
  std::int32_t profit_ensure{};
  std::int32_t profit_ensure_trigger{};
  std::int32_t profit_guarantee_use{};
  std::int32_t profit_guarantee1_use{};
  std::int32_t profit_guarantee1{};
  std::int32_t profit_guarantee1_trigger{};
  std::int32_t profit_guarantee2_use{};
  std::int32_t profit_guarantee2{};
  std::int32_t profit_guarantee2_trigger{};
  std::int32_t profit_guarantee3_use{};
  std::int32_t profit_guarantee3{};
  std::int32_t profit_guarantee3_trigger{};
  std::int32_t profit_guarantee4_use{};
  std::int32_t profit_guarantee4{};
  std::int32_t profit_guarantee4_trigger{};
  std::int32_t profit_guarantee5_use{};
  std::int32_t profit_guarantee5{};
  std::int32_t profit_guarantee5_trigger{};
  std::int32_t profit_rantee_use{};
  std::int32_t profit_rantee1_use{};
  std::int32_t profit_rantee1{};
  std::int32_t profit_rantee1_trigger{};
  std::int32_t profit_rantee2_use{};
  std::int32_t profit_rantee2{};
  std::int32_t profit_rantee2_trigger{};
  std::int32_t profit_rantee3_use{};
  std::int32_t profit_rantee3{};
  std::int32_t profit_rantee3_trigger{};
  std::int32_t profit_rantee4_use{};
  std::int32_t profit_rantee4{};
  std::int32_t profit_rantee4_trigger{};
  std::int32_t profit_rantee5_use{};
  std::int32_t profit_rantee5{};
  std::int32_t profit_rantee5_trigger{};
  std::int32_t trend_shortcut_use{};
  std::int32_t trend_macdcut_use{};
  std::int32_t trend_autocut_use{};
  std::int32_t losscut_use{};
  std::int32_t losscut{};
  std::int32_t losscut_average_use{};
  std::int32_t losscut_reverse_use{};
  std::int32_t profit_reserve_use{};
  std::int32_t profit_reserve_base{};  // won
  std::int32_t profit_reserve_trigger{};
  std::int32_t profit_reserve_trigger_type{};
  std::int32_t profit_reserve_rest{};
  std::int32_t x_use{};
  std::int32_t y_use{};
  std::int32_t z_use{};
  std::int32_t only_profit_clear{};
  std::int32_t auto_profit_use{};
  std::int32_t auto_profit{};
  std::int32_t auto_profit_type{};
  std::int32_t auto_loss_use{};
  std::int32_t auto_loss{};
  std::int32_t auto_loss_type{};
  std::int32_t swing_x_bigger_then_y{};
  std::int32_t swing_x_bigger_then_z{};
  std::int32_t swing_x_smaller_then_y{};
  std::int32_t swing_x_smaller_then_z{};
  std::int32_t trend_shorbu_use{};
  std::int32_t trend_safe_in_use{};

  // ---- keys loaded but never saved ----
  std::int32_t trend_ma{};
  std::int32_t manual_losscut_use{};
  double manual_losscut{};  // a price; stored as an integer
  std::int32_t manual_out_close_use{};

  // ---- values that are not keys ----
  // Trading window start and end as "HHMM" (from timer1_start_time_h/m, timer1_end_time_h/m).
  char timer1_start_time[5]{};
  char timer1_end_time[5]{};
  // fee_sale / fee_org, derived at load and when the strategy dialog applies its values.
  double fee_ratio{};
  // Switch of the base chart's fourth line (the trend average of period trend_ma); no key.
  std::int32_t base_fourth_line_use{};
  // The operator's administrator password, zero-terminated, at most kAdminPasswordMaxChars
  // characters; empty when none is stored.
  char admin_password[kAdminPasswordCapacity]{};
  // Set once every value came from the store.
  bool loaded{false};
};

// fee_sale / fee_org as reals; 1 when fee_org is 0 or below (no division by zero).
double FeeRatio(std::int32_t fee_sale, std::int32_t fee_org);

// Writes "%02d%02d" of hour and minute into out, keeping at most four characters.
void FormatWindowText(std::int32_t hour, std::int32_t minute, char (&out)[5]);

// Hour and minute of a window text: the leading integers of characters 1-2 and 3-4.
std::int32_t WindowTextHour(const char (&text)[5]);
std::int32_t WindowTextMinute(const char (&text)[5]);

// Copies text into the holder's administrator password, cut to kAdminPasswordMaxChars
// characters without splitting a UTF-8 character. Returns the number of bytes kept.
std::size_t SetAdminPasswordText(StrategySettings& settings, std::string_view text);

}  // namespace trevik
