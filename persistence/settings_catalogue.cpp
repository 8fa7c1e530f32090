/*
 * Catalogues every strategy setting key with its default and the place its value lives. The
 * indicator and strategy groups are turned into SettingRecord arrays for saving; a third table
 * holds keys that are read but belong to neither save group. Most keys reach an int32 member of
 * StrategySettings through a pointer to member. The four window keys instead map to hour and
 * minute parts of the window texts, and manual_losscut maps to a double. ReadSettingKeys passes
 * each key to the caller's reader in table order, stops at the first failure, and then rebuilds
 * the derived fields.
 */
#include "persistence/settings_catalogue.h"

#include <array>
#include <cstring>

#include "base/leading_number.h"

namespace trevik {
namespace {

using S = StrategySettings;
using H = SettingHolder;

// A key held directly in an int32 member. The default is handed to the reader when settings are
// read.
constexpr SettingKey Integer(std::string_view name, std::int32_t S::*member,
                             std::int32_t default_value) {
  return SettingKey{name, H::kInteger, member, default_value};
}

// A member forced to 1 on every read. Saving still writes the member's current value.
constexpr SettingKey ForcedOn(std::string_view name, std::int32_t S::*member) {
  return SettingKey{name, H::kForcedOn, member, 1};
}

// A key with no member. The holder alone decides in StoredValueOf and ReadKeys which field it
// feeds.
constexpr SettingKey Other(std::string_view name, SettingHolder holder,
                           std::int32_t default_value) {
  return SettingKey{name, holder, nullptr, default_value};
}

// The key name is spelled once: it is the member's own name.
#define TREVIK_INT_KEY(key, default_value) Integer(#key, &S::key, default_value)
// Stringizing makes the member name the stored key, so renaming a member renames the key in the
// store.
#define TREVIK_FORCED_KEY(key) ForcedOn(#key, &S::key)

// Record order follows this table. The size is fixed by kIndicatorGroupSize, so adding an entry
// means changing that constant. A list that is too short leaves trailing keys with empty names,
// which the static_assert below rejects.
constexpr std::array<SettingKey, kIndicatorGroupSize> kIndicatorGroup{{
    TREVIK_INT_KEY(prec_add_t, 0),
    TREVIK_INT_KEY(prec_add_sub, 0),
    TREVIK_INT_KEY(in_tick, 20),
    TREVIK_INT_KEY(ma_matype, 1),
    TREVIK_INT_KEY(bong_volume_use, 1),
    TREVIK_INT_KEY(bong_volume, 100),
    TREVIK_INT_KEY(sign_ma, 5),
    TREVIK_FORCED_KEY(sign_use),
    TREVIK_INT_KEY(base_ma, 20),
    TREVIK_FORCED_KEY(base_use),
    TREVIK_INT_KEY(signal_ma, 60),
    TREVIK_FORCED_KEY(signal_use),
    TREVIK_INT_KEY(trevik_ma, 23),
    TREVIK_INT_KEY(trevik_ma_use, 0),
    TREVIK_INT_KEY(macd_use, 0),
    TREVIK_INT_KEY(macd_matype, 1),
    TREVIK_INT_KEY(macd_term1, 20),
    TREVIK_INT_KEY(macd_term2, 50),
    TREVIK_INT_KEY(macd_term3, 4),
    TREVIK_INT_KEY(macd_param, 0),
    TREVIK_INT_KEY(in_tick_t, 10),
    TREVIK_INT_KEY(in_tick_type_t, 1),
    TREVIK_INT_KEY(ma_matype_t, 1),
    TREVIK_INT_KEY(in_bong_cmplt_t, 1),
    TREVIK_INT_KEY(sign_ma_t, 4),
    TREVIK_INT_KEY(sign_use_t, 1),
    TREVIK_INT_KEY(base_ma_t, 6),
    TREVIK_INT_KEY(base_use_t, 1),
    TREVIK_INT_KEY(signal_ma_t, 20),
    TREVIK_INT_KEY(signal_use_t, 1),
    TREVIK_INT_KEY(trend_ma_t, 360),
    TREVIK_INT_KEY(trend_use_t, 1),
    TREVIK_INT_KEY(trend_keep_time, 10),
    TREVIK_INT_KEY(trend_vib_min_use, 0),
    TREVIK_INT_KEY(trend_vib_min, 20),
    TREVIK_INT_KEY(macd_use_t, 1),
    TREVIK_INT_KEY(macd_matype_t, 1),
    TREVIK_INT_KEY(macd_term1_t, 20),
    TREVIK_INT_KEY(macd_term2_t, 50),
    TREVIK_INT_KEY(macd_term3_t, 4),
    TREVIK_INT_KEY(macd_param_t, 0),
    TREVIK_INT_KEY(macd_in_use_t, 0),
    TREVIK_INT_KEY(dmi_use_t, 1),
    TREVIK_INT_KEY(dmi_term_t, 10),
    TREVIK_INT_KEY(dmi_matype_t, 1),
    TREVIK_INT_KEY(dmi_in_use_t, 0),
    TREVIK_INT_KEY(sign_point_t, 10),
    TREVIK_INT_KEY(base_point_t, 5),
    TREVIK_INT_KEY(signal_point_t, 10),
    TREVIK_INT_KEY(trend_point_t, 10),
    TREVIK_INT_KEY(macd_upcross_point, 5),
    TREVIK_INT_KEY(macd_downcross_point, -5),
    TREVIK_INT_KEY(macd_up_point, 5),
    TREVIK_INT_KEY(macd_down_point, -5),
    TREVIK_INT_KEY(macd_0over_point, 3),
    TREVIK_INT_KEY(macd_0under_point, -3),
    TREVIK_INT_KEY(dmi_upcross_point, 5),
    TREVIK_INT_KEY(dmi_downcross_point, -5),
    TREVIK_INT_KEY(trend_losscut_use, 1),
    TREVIK_INT_KEY(trend_losscut_min, 40),
    TREVIK_INT_KEY(up_trend_point, 35),
    TREVIK_INT_KEY(down_trend_point, -35),
    TREVIK_INT_KEY(ms_clear_point, -45),
    TREVIK_INT_KEY(md_clear_point, 45),
}};

// Start and end of the trading window are stored as four separate hour and minute integers, not as
// the window texts.
constexpr std::array<SettingKey, kStrategyGroupSize> kStrategyGroup{{
    TREVIK_INT_KEY(market_off_clear, 1),
    TREVIK_INT_KEY(in_count, 1),
    TREVIK_INT_KEY(in_2th_count, 1),
    TREVIK_INT_KEY(in_2th_type, 0),
    TREVIK_INT_KEY(in_accum_count, 2),
    TREVIK_INT_KEY(in_loss, 8),
    TREVIK_INT_KEY(in_loss_auto, 0),
    TREVIK_INT_KEY(inset_type, 0),
    TREVIK_INT_KEY(in_order_type, 10),
    TREVIK_INT_KEY(in_order_type2, 6),
    TREVIK_INT_KEY(re_in_term_use, 1),
    TREVIK_INT_KEY(re_in_term, 60),
    TREVIK_INT_KEY(permit_term_in_t_use, 0),
    TREVIK_INT_KEY(permit_term_in_t, 200),
    TREVIK_INT_KEY(permit_term_intype_t, 2),
    TREVIK_INT_KEY(in_order_new_bong_cancel, 1),
    TREVIK_INT_KEY(in_order_endure, 40),
    TREVIK_INT_KEY(in_order_endure_use, 1),
    TREVIK_INT_KEY(fee_org, 300),
    TREVIK_INT_KEY(fee_sale, 249),
    TREVIK_INT_KEY(won_dallar, 1200),
    TREVIK_INT_KEY(day_loss_limit_use, 1),
    TREVIK_INT_KEY(day_loss_limit, 250),
    TREVIK_INT_KEY(day_profit_goal_use, 230),
    TREVIK_INT_KEY(day_profit_goal, 230),
    TREVIK_INT_KEY(day_trade_due_count, 10),
    TREVIK_INT_KEY(day_trade_due_count_use, 1),
    TREVIK_INT_KEY(trade_way, 0),
    TREVIK_INT_KEY(trade_type, 2),
    TREVIK_INT_KEY(kor_time_base, 0),
    TREVIK_INT_KEY(timer_zone, 0),
    Other("timer1_start_time_h", H::kWindowStartHour, 8),
    Other("timer1_start_time_m", H::kWindowStartMinute, 11),
    Other("timer1_end_time_h", H::kWindowEndHour, 5),
    Other("timer1_end_time_m", H::kWindowEndMinute, 25),
    TREVIK_INT_KEY(profit_min, 14),
    TREVIK_INT_KEY(loss_min, 20),
    TREVIK_INT_KEY(profit_max, 30),
    TREVIK_INT_KEY(profit_max_use, 1),
    TREVIK_INT_KEY(profit_max_back, 2),
    TREVIK_INT_KEY(profit_ensure_use, 1),
    TREVIK_INT_KEY(profit_ensure, 7),
    TREVIK_INT_KEY(profit_ensure_trigger, 13),
    TREVIK_INT_KEY(profit_guarantee_use, 1),
    TREVIK_INT_KEY(profit_guarantee1_use, 1),
    TREVIK_INT_KEY(profit_guarantee1, 85),
    TREVIK_INT_KEY(profit_guarantee1_trigger, 20),
    TREVIK_INT_KEY(profit_guarantee2_use, 1),
    TREVIK_INT_KEY(profit_guarantee2, 90),
    TREVIK_INT_KEY(profit_guarantee2_trigger, 30),
    TREVIK_INT_KEY(profit_guarantee3_use, 1),
    TREVIK_INT_KEY(profit_guarantee3, 95),
    TREVIK_INT_KEY(profit_guarantee3_trigger, 40),
    TREVIK_INT_KEY(profit_guarantee4_use, 1),
    TREVIK_INT_KEY(profit_guarantee4, 97),
    TREVIK_INT_KEY(profit_guarantee4_trigger, 50),
    TREVIK_INT_KEY(profit_guarantee5_use, 1),
    TREVIK_INT_KEY(profit_guarantee5, 99),
    TREVIK_INT_KEY(profit_guarantee5_trigger, 60),
    TREVIK_INT_KEY(profit_rantee_use, 1),
    TREVIK_INT_KEY(profit_rantee1_use, 1),
    TREVIK_INT_KEY(profit_rantee1, 80),
    TREVIK_INT_KEY(profit_rantee1_trigger, 17),
    TREVIK_INT_KEY(profit_rantee2_use, 1),
    TREVIK_INT_KEY(profit_rantee2, 85),
    TREVIK_INT_KEY(profit_rantee2_trigger, 20),
    TREVIK_INT_KEY(profit_rantee3_use, 1),
    TREVIK_INT_KEY(profit_rantee3, 90),
    TREVIK_INT_KEY(profit_rantee3_trigger, 30),
    TREVIK_INT_KEY(profit_rantee4_use, 1),
    TREVIK_INT_KEY(profit_rantee4, 85),
    TREVIK_INT_KEY(profit_rantee4_trigger, 40),
    TREVIK_INT_KEY(profit_rantee5_use, 1),
    TREVIK_INT_KEY(profit_rantee5, 90),
    TREVIK_INT_KEY(profit_rantee5_trigger, 50),
    TREVIK_INT_KEY(trend_shortcut_use, 1),
    TREVIK_INT_KEY(trend_macdcut_use, 0),
    TREVIK_INT_KEY(trend_autocut_use, 0),
    TREVIK_INT_KEY(losscut_use, 0),
    TREVIK_INT_KEY(losscut, 100),
    TREVIK_INT_KEY(losscut_average_use, 1),
    TREVIK_INT_KEY(losscut_reverse_use, 1),
    TREVIK_INT_KEY(profit_reserve_use, 1),
    TREVIK_INT_KEY(profit_reserve_base, 500000),
    TREVIK_INT_KEY(profit_reserve_trigger, 30),
    TREVIK_INT_KEY(profit_reserve_trigger_type, 0),
    TREVIK_INT_KEY(profit_reserve_rest, 200),
    TREVIK_INT_KEY(x_use, 1),
    TREVIK_INT_KEY(y_use, 1),
    TREVIK_INT_KEY(z_use, 1),
    TREVIK_INT_KEY(only_profit_clear, 1),
    TREVIK_INT_KEY(auto_profit_use, 0),
    TREVIK_INT_KEY(auto_profit, 10),
    TREVIK_INT_KEY(auto_profit_type, 0),
    TREVIK_INT_KEY(auto_loss_use, 0),
    TREVIK_INT_KEY(auto_loss, 10),
    TREVIK_INT_KEY(auto_loss_type, 0),
    TREVIK_INT_KEY(swing_x_bigger_then_y, 1),
    TREVIK_INT_KEY(swing_x_bigger_then_z, 1),
    TREVIK_INT_KEY(swing_x_smaller_then_y, 1),
    TREVIK_INT_KEY(swing_x_smaller_then_z, 1),
    TREVIK_INT_KEY(trend_shorbu_use, 0),
    TREVIK_INT_KEY(trend_safe_in_use, 0),
}};

// Neither Build function uses these keys, so they are only read. manual_losscut is read as an
// integer and widened to a double.
constexpr std::array<SettingKey, kUnsavedKeyCount> kUnsavedKeys{{
    TREVIK_INT_KEY(trend_ma, 80),
    TREVIK_INT_KEY(manual_losscut_use, 0),
    Other("manual_losscut", H::kPrice, 0),
    TREVIK_INT_KEY(manual_out_close_use, 0),
}};

#undef TREVIK_INT_KEY
#undef TREVIK_FORCED_KEY

// Evaluated at compile time. It rejects an empty name and any name longer than
// kMaxSettingNameLength.
template <std::size_t N>
constexpr bool NamesFit(const std::array<SettingKey, N>& keys) {
  for (const SettingKey& key : keys) {
    if (key.name.empty() || key.name.size() > kMaxSettingNameLength) {
      return false;
    }
  }
  return true;
}

static_assert(NamesFit(kIndicatorGroup) && NamesFit(kStrategyGroup) && NamesFit(kUnsavedKeys));

// Linear search that returns the first match, so a name repeated in one table resolves to its
// earliest entry.
template <std::size_t N>
const SettingKey* FindIn(const std::array<SettingKey, N>& keys, std::string_view name) {
  for (const SettingKey& key : keys) {
    if (key.name == name) {
      return &key;
    }
  }
  return nullptr;
}

template <std::size_t N>
void FillRecords(std::span<const SettingKey, N> keys, const StrategySettings& settings,
                 std::array<SettingRecord, N>& records) {
  for (std::size_t i = 0; i < N; ++i) {
    SettingRecord& record = records[i];
    // Zeroing the whole field first terminates the name and leaves no stray bytes after it, since
    // memcpy copies no terminator.
    std::memset(record.name, 0, sizeof record.name);
    std::memcpy(record.name, keys[i].name.data(), keys[i].name.size());
    record.value = StoredValueOf(keys[i], settings);
  }
}

// Collects the four window parts while reading. A text can only be formatted once its hour and
// minute are both known.
struct WindowParts {
  std::int32_t start_hour = 0;
  std::int32_t start_minute = 0;
  std::int32_t end_hour = 0;
  std::int32_t end_minute = 0;
};

template <std::size_t N>
bool ReadKeys(std::span<const SettingKey, N> keys, const SettingReader& read,
              StrategySettings& settings, WindowParts& window) {
  for (const SettingKey& key : keys) {
    if (key.holder == SettingHolder::kForcedOn) {
      // Forced keys never reach the reader, so a stored 0 cannot switch them off.
      settings.*key.member = 1;  // never read from the store
      continue;
    }
    std::int32_t value = 0;
    if (!read(key.name, key.default_value, value)) {
      // Any reader failure ends the whole read. Members already assigned keep their new values.
      return false;
    }
    switch (key.holder) {
      case SettingHolder::kInteger:
      case SettingHolder::kForcedOn:
        settings.*key.member = value;
        break;
      case SettingHolder::kWindowStartHour:
        window.start_hour = value;
        break;
      case SettingHolder::kWindowStartMinute:
        window.start_minute = value;
        break;
      case SettingHolder::kWindowEndHour:
        window.end_hour = value;
        break;
      case SettingHolder::kWindowEndMinute:
        window.end_minute = value;
        break;
      case SettingHolder::kPrice:
        // The integer read from the store becomes the whole-number price.
        settings.manual_losscut = static_cast<double>(value);
        break;
    }
  }
  return true;
}

}  // namespace

// Fixed-extent spans over static arrays, valid for the whole run of the program.
std::span<const SettingKey, kIndicatorGroupSize> IndicatorGroupKeys() {
  return kIndicatorGroup;
}

std::span<const SettingKey, kStrategyGroupSize> StrategyGroupKeys() {
  return kStrategyGroup;
}

std::span<const SettingKey, kUnsavedKeyCount> UnsavedKeys() {
  return kUnsavedKeys;
}

// Searches the indicator group, then the strategy group, then the unsaved keys; nullptr when no
// table has the name.
const SettingKey* FindSettingKey(std::string_view name) {
  if (const SettingKey* key = FindIn(kIndicatorGroup, name)) {
    return key;
  }
  if (const SettingKey* key = FindIn(kStrategyGroup, name)) {
    return key;
  }
  return FindIn(kUnsavedKeys, name);
}

std::int32_t StoredValueOf(const SettingKey& key, const StrategySettings& settings) {
  // Example: manual_losscut 123.75 is stored as 123. Window keys are cut from the texts, so the
  // start time yields two records, hour and minute.
  switch (key.holder) {
    case SettingHolder::kInteger:
    case SettingHolder::kForcedOn:
      return settings.*key.member;
    case SettingHolder::kWindowStartHour:
      return WindowTextHour(settings.timer1_start_time);
    case SettingHolder::kWindowStartMinute:
      return WindowTextMinute(settings.timer1_start_time);
    case SettingHolder::kWindowEndHour:
      return WindowTextHour(settings.timer1_end_time);
    case SettingHolder::kWindowEndMinute:
      return WindowTextMinute(settings.timer1_end_time);
    case SettingHolder::kPrice:
      return TruncateToInt32(settings.manual_losscut);  // its integer part
  }
  // Reached only for a holder value outside the enum.
  return 0;
}

void BuildIndicatorGroup(const StrategySettings& settings, IndicatorGroupRecords& records) {
  // One record per key, in table order.
  FillRecords(IndicatorGroupKeys(), settings, records);
}

void BuildStrategyGroup(const StrategySettings& settings, StrategyGroupRecords& records) {
  FillRecords(StrategyGroupKeys(), settings, records);
}

// Reads the indicator group, then the strategy group, then the unsaved keys. If any read fails,
// the window texts and fee_ratio are left as they were.
bool ReadSettingKeys(const SettingReader& read, StrategySettings& settings) {
  WindowParts window;
  if (!ReadKeys(IndicatorGroupKeys(), read, settings, window) ||
      !ReadKeys(StrategyGroupKeys(), read, settings, window) ||
      !ReadKeys(UnsavedKeys(), read, settings, window)) {
    return false;
  }
  // This member is in no table, so it is set here instead of being read.
  settings.base_fourth_line_use = 1;
  // Formatted only after all keys are in, since hour and minute come from separate keys.
  FormatWindowText(window.start_hour, window.start_minute, settings.timer1_start_time);
  FormatWindowText(window.end_hour, window.end_minute, settings.timer1_end_time);
  // fee_ratio is derived rather than stored. It must follow the reads of fee_sale and fee_org,
  // whose defaults are 249 and 300.
  settings.fee_ratio = FeeRatio(settings.fee_sale, settings.fee_org);
  return true;
}

}  // namespace trevik
