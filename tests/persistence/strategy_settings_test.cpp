/*
 * Checks the settings catalogue and the StrategySettings helpers without a database. The catalogue
 * tests pin the three key tables (indicator group, strategy group, unsaved keys): their counts,
 * names, save positions, defaults and holders. The helper tests cover the fee ratio, the
 * four-character window texts and the cut of the administrator password. MemoryStore keeps rows in
 * a map and applies the store's insert-the-default-on-miss rule, so ReadSettingKeys,
 * BuildIndicatorGroup and BuildStrategyGroup can be traced as a full load, save and reload cycle.
 */
#include "persistence/strategy_settings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/settings_catalogue.h"

namespace trevik {
namespace {

// Concatenates the tables in a fixed order: indicator group, then strategy group, then unsaved
// keys. OnlyTheThreeLineSwitchesAreForcedOn compares against a list in exactly this order, so
// reordering the loops changes what that test sees.
std::vector<SettingKey> AllKeys() {
  std::vector<SettingKey> keys;
  for (const SettingKey& key : IndicatorGroupKeys()) {
    keys.push_back(key);
  }
  for (const SettingKey& key : StrategyGroupKeys()) {
    keys.push_back(key);
  }
  for (const SettingKey& key : UnsavedKeys()) {
    keys.push_back(key);
  }
  return keys;
}

TEST(SettingsCatalogue, GroupsHoldTheirKeyCounts) {
  EXPECT_EQ(IndicatorGroupKeys().size(), 64U);
  EXPECT_EQ(StrategyGroupKeys().size(), 103U);
  EXPECT_EQ(UnsavedKeys().size(), 4U);
}

TEST(SettingsCatalogue, NamesAreUniqueLowerCaseAndFitARecord) {
  std::set<std::string_view> names;
  for (const SettingKey& key : AllKeys()) {
    EXPECT_TRUE(names.insert(key.name).second) << "duplicate key " << key.name;
    EXPECT_GE(key.name.size(), 1U);
    // A name of exactly 51 bytes passes; a name of 52 bytes would fill the record field with no
    // room for a terminator.
    EXPECT_LE(key.name.size(), 51U) << key.name;
    for (const char c : key.name) {
      EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << key.name;
    }
  }
  EXPECT_EQ(names.size(), 64U + 103U + 4U);
}

// A key must carry a member pointer exactly when its holder is kInteger or kForcedOn. Every such
// member must sit at its own byte offset inside StrategySettings, so two keys never load into or
// save from the same integer.
TEST(SettingsCatalogue, EveryIntegerKeyHasItsOwnMember) {
  std::set<std::size_t> offsets;
  const StrategySettings settings;
  for (const SettingKey& key : AllKeys()) {
    const bool has_member =
        key.holder == SettingHolder::kInteger || key.holder == SettingHolder::kForcedOn;
    ASSERT_EQ(key.member != nullptr, has_member) << key.name;
    if (has_member) {
      const auto* base = reinterpret_cast<const char*>(&settings);
      const auto* field = reinterpret_cast<const char*>(&(settings.*key.member));
      // The offset is the distance in bytes from the start of the object to the member. A repeated
      // offset means two catalogue entries point at one field.
      EXPECT_TRUE(offsets.insert(static_cast<std::size_t>(field - base)).second) << key.name;
    }
  }
}

// One expected catalogue entry: which group it belongs to, where it stands, its name and its
// default value.
struct PositionCase {
  bool indicator_group;
  std::size_t position;  // counted from 1, as the tables count
  std::string_view name;
  std::int32_t default_value;
};

// Spot checks of the save order. The order is part of the stored format, because group records are
// built by index. The cases include the first and last entries of each group and the negative
// point defaults.
TEST(SettingsCatalogue, KeysStandAtTheirSavePositionsWithTheirDefaults) {
  const PositionCase cases[] = {
      {true, 1, "prec_add_t", 0},
      {true, 3, "in_tick", 20},
      {true, 8, "sign_use", 1},
      {true, 12, "signal_use", 1},
      {true, 13, "trevik_ma", 23},
      {true, 31, "trend_ma_t", 360},
      {true, 52, "macd_downcross_point", -5},
      {true, 56, "macd_0under_point", -3},
      {true, 62, "down_trend_point", -35},
      {true, 63, "ms_clear_point", -45},
      {true, 64, "md_clear_point", 45},
      {false, 1, "market_off_clear", 1},
      {false, 2, "in_count", 1},
      {false, 9, "in_order_type", 10},
      {false, 19, "fee_org", 300},
      {false, 20, "fee_sale", 249},
      {false, 23, "day_loss_limit", 250},
      {false, 24, "day_profit_goal_use", 230},
      {false, 25, "day_profit_goal", 230},
      {false, 32, "timer1_start_time_h", 8},
      {false, 33, "timer1_start_time_m", 11},
      {false, 34, "timer1_end_time_h", 5},
      {false, 35, "timer1_end_time_m", 25},
      {false, 36, "profit_min", 14},
      {false, 53, "profit_guarantee3_trigger", 40},
      {false, 60, "profit_rantee_use", 1},
      {false, 70, "profit_rantee4_use", 1},
      {false, 84, "profit_reserve_base", 500000},
      {false, 98, "swing_x_bigger_then_y", 1},
      {false, 103, "trend_safe_in_use", 0},
  };
  for (const PositionCase& c : cases) {
    // Positions count from 1, so a position p is found at index p - 1. For example, in_tick at
    // position 3 is IndicatorGroupKeys()[2].
    const SettingKey& key = c.indicator_group ? IndicatorGroupKeys()[c.position - 1]
                                              : StrategyGroupKeys()[c.position - 1];
    EXPECT_EQ(key.name, c.name) << "position " << c.position;
    EXPECT_EQ(key.default_value, c.default_value) << c.name;
  }
}

TEST(SettingsCatalogue, TrailingLevelsFollowTheirTables) {
  const std::int32_t average_percent[] = {85, 90, 95, 97, 99};
  const std::int32_t average_trigger[] = {20, 30, 40, 50, 60};
  const std::int32_t single_percent[] = {80, 85, 90, 85, 90};
  const std::int32_t single_trigger[] = {17, 20, 30, 40, 50};
  // For level 4, the single-price "use" key lands at 61 + 9 = 70, which the earlier table also
  // lists as profit_rantee4_use with default 1.
  for (int level = 1; level <= 5; ++level) {
    const auto i = static_cast<std::size_t>(level - 1);
    const std::string n = std::to_string(level);
    const struct {
      std::string name;
      std::int32_t value;
      std::size_t position;
    } expected[] = {
        {"profit_guarantee" + n + "_use", 1, 45 + 3 * i},
        {"profit_guarantee" + n, average_percent[i], 46 + 3 * i},
        {"profit_guarantee" + n + "_trigger", average_trigger[i], 47 + 3 * i},
        {"profit_rantee" + n + "_use", 1, 61 + 3 * i},
        {"profit_rantee" + n, single_percent[i], 62 + 3 * i},
        {"profit_rantee" + n + "_trigger", single_trigger[i], 63 + 3 * i},
    };
    for (const auto& e : expected) {
      const SettingKey& key = StrategyGroupKeys()[e.position - 1];
      EXPECT_EQ(key.name, e.name);
      EXPECT_EQ(key.default_value, e.value) << e.name;
    }
  }
}

// Exactly three keys have the kForcedOn holder, collected in the order AllKeys returns them.
TEST(SettingsCatalogue, OnlyTheThreeLineSwitchesAreForcedOn) {
  std::vector<std::string_view> forced;
  for (const SettingKey& key : AllKeys()) {
    if (key.holder == SettingHolder::kForcedOn) {
      forced.push_back(key.name);
    }
  }
  EXPECT_EQ(forced, (std::vector<std::string_view>{"sign_use", "base_use", "signal_use"}));
}

TEST(SettingsCatalogue, UnsavedKeysAndTheirDefaults) {
  const auto keys = UnsavedKeys();
  EXPECT_EQ(keys[0].name, "trend_ma");
  EXPECT_EQ(keys[0].default_value, 80);
  EXPECT_EQ(keys[1].name, "manual_losscut_use");
  EXPECT_EQ(keys[2].name, "manual_losscut");
  EXPECT_EQ(keys[2].holder, SettingHolder::kPrice);
  EXPECT_EQ(keys[3].name, "manual_out_close_use");
}

// FindSettingKey searches all three tables by exact name. It returns null for an unknown name and
// for the empty string, so callers must check the result before dereferencing it.
TEST(SettingsCatalogue, FindsKeysInEveryTable) {
  ASSERT_NE(FindSettingKey("macd_param"), nullptr);
  EXPECT_EQ(FindSettingKey("won_dallar")->default_value, 1200);
  EXPECT_EQ(FindSettingKey("manual_losscut")->holder, SettingHolder::kPrice);
  EXPECT_EQ(FindSettingKey("timer1_end_time_m")->holder, SettingHolder::kWindowEndMinute);
  EXPECT_EQ(FindSettingKey("no_such_key"), nullptr);
  EXPECT_EQ(FindSettingKey(""), nullptr);
}

// A default-constructed StrategySettings already holds every catalogue default, yet loaded stays
// false until a load happens. The derived fields start from the defaults as well. The window texts
// come from hour and minute 8/11 and 5/25, and fee_ratio is fee_sale over fee_org, 249 over 300.
TEST(StrategySettingsDefaults, HolderStartsFromTheCatalogueButNotLoaded) {
  const StrategySettings settings;
  for (const SettingKey& key : AllKeys()) {
    if (key.member != nullptr) {
      EXPECT_EQ(settings.*key.member, key.default_value) << key.name;
    }
  }
  EXPECT_FALSE(settings.loaded);
  EXPECT_STREQ(settings.timer1_start_time, "0811");
  EXPECT_STREQ(settings.timer1_end_time, "0525");
  EXPECT_DOUBLE_EQ(settings.fee_ratio, 249.0 / 300.0);
  EXPECT_DOUBLE_EQ(settings.manual_losscut, 0.0);
  EXPECT_EQ(settings.base_fourth_line_use, 1);
  EXPECT_STREQ(settings.admin_password, "");
  // A few members read by name, as the engine reads them.
  EXPECT_EQ(settings.in_count, 1);
  EXPECT_EQ(settings.day_profit_goal_use, 230);
  EXPECT_EQ(settings.day_loss_limit, 250);
  EXPECT_EQ(settings.profit_guarantee3_trigger, 40);
  EXPECT_EQ(settings.profit_rantee4, 85);
  EXPECT_EQ(settings.ms_clear_point, -45);
  EXPECT_EQ(settings.trend_ma, 80);
  EXPECT_EQ(settings.sign_use, 1);
}

// The sale fee is divided by the standard fee. A standard fee of zero or below gives 1.0 instead
// of dividing. For example, 249 / 300 is 0.83, and 249 with -10 gives 1.0.
TEST(FeeRatio, DividesSaleByStandardAndGuardsZero) {
  EXPECT_DOUBLE_EQ(FeeRatio(249, 300), 0.83);
  EXPECT_DOUBLE_EQ(FeeRatio(300, 300), 1.0);
  EXPECT_DOUBLE_EQ(FeeRatio(249, 0), 1.0);
  EXPECT_DOUBLE_EQ(FeeRatio(249, -10), 1.0);
  EXPECT_DOUBLE_EQ(FeeRatio(0, 300), 0.0);
}

// The texts are written into a five-byte buffer. Hour and minute are each printed as two digits,
// and at most four characters plus a terminator are kept. So 123:04 prints as "12304", which is
// cut to "1230", and -5:03 becomes "-503".
TEST(WindowText, FormatsHourAndMinute) {
  const struct {
    std::int32_t hour;
    std::int32_t minute;
    const char* text;
  } cases[] = {
      {8, 11, "0811"},  {5, 25, "0525"},  {0, 0, "0000"},
      {23, 59, "2359"}, {123, 4, "1230"},  // too long: only four characters are kept
      {-5, 3, "-503"},
  };
  for (const auto& c : cases) {
    // The buffer starts filled with 'x' so that a character left unwritten, or a missing
    // terminator, shows up in the comparison.
    char text[5] = "xxxx";
    FormatWindowText(c.hour, c.minute, text);
    EXPECT_STREQ(text, c.text) << c.hour << ":" << c.minute;
  }
}

// The hour is read from the first two characters and the minute from the next two. A pair that
// does not start with a digit or sign reads as 0, as in "ab12". A short text reads only what is
// there: "7" gives 7:00 and "" gives 0:00.
TEST(WindowText, CutsHourAndMinuteBack) {
  const struct {
    char text[5];
    std::int32_t hour;
    std::int32_t minute;
  } cases[] = {
      {"0811", 8, 11}, {"0525", 5, 25}, {"2359", 23, 59}, {"ab12", 0, 12},
      {"-503", -5, 3}, {"7", 7, 0},     {"", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WindowTextHour(c.text), c.hour) << c.text;
    EXPECT_EQ(WindowTextMinute(c.text), c.minute) << c.text;
  }
}

// All 1,440 valid times of day must survive format-then-parse. ASSERT stops at the first failure
// instead of reporting hundreds of them.
TEST(WindowText, EveryListTimeRoundTrips) {
  for (std::int32_t hour = 0; hour < 24; ++hour) {
    for (std::int32_t minute = 0; minute < 60; ++minute) {
      char text[5] = {};
      FormatWindowText(hour, minute, text);
      ASSERT_EQ(WindowTextHour(text), hour);
      ASSERT_EQ(WindowTextMinute(text), minute);
    }
  }
}

// SetAdminPasswordText keeps at most 29 characters and returns the number of bytes kept. A
// multi-byte character counts as one character and is never split. For example, 28 'a' followed by
// one three-byte character and then 'b' is 32 bytes; the cut falls after the 29th character,
// keeping 31 bytes.
TEST(AdminPasswordText, KeepsAtMost29CharactersWithoutSplittingOne) {
  const std::string hangul = "\xea\xb0\x80";  // one three-byte character
  std::string thirty_hangul;
  for (int i = 0; i < 30; ++i) {
    thirty_hangul += hangul;
  }
  const struct {
    std::string text;
    std::size_t kept_bytes;
  } cases[] = {
      {"", 0},
      {"secret", 6},
      {std::string(29, 'a'), 29},
      {std::string(35, 'a'), 29},
      {thirty_hangul, 29 * 3},
      {std::string(28, 'a') + hangul + "b", 31},
      {std::string(28, 'a') + "\xea\xb0", 30},         // a cut character at the end stays
      {std::string(200, static_cast<char>(0x80)), 0},  // one endless malformed character
  };
  for (const auto& c : cases) {
    StrategySettings settings;
    // The field is pre-filled with 'z' so that the string comparison also shows the terminator was
    // written right after the kept bytes.
    std::memset(settings.admin_password, 'z', sizeof settings.admin_password);
    EXPECT_EQ(SetAdminPasswordText(settings, c.text), c.kept_bytes);
    EXPECT_EQ(std::string(settings.admin_password), c.text.substr(0, c.kept_bytes));
  }
}

// Keys kept in memory the way the store keeps them: a missing key is inserted with its
// default; reading fails once the failing key is reached.
class MemoryStore {
 public:
  // The returned reader captures this, so the MemoryStore must outlive every call to it. Every
  // name asked for is recorded in reads_. Asking for the failing key yields value 0 and false. Any
  // other key is inserted with the given default only if it is absent, then its stored value is
  // returned, the same way the store inserts missing keys.
  SettingReader Reader() {
    return [this](std::string_view name, std::int32_t default_value, std::int32_t& value) {
      reads_.emplace_back(name);
      if (name == failing_key_) {
        value = 0;
        return false;
      }
      const auto [it, inserted] = rows_.try_emplace(std::string(name), default_value);
      value = it->second;
      return true;
    };
  }
  // Writes each record under its name, overwriting earlier values. Group arrays of either size can
  // be passed, since N is deduced.
  template <std::size_t N>
  void Save(const std::array<SettingRecord, N>& records) {
    for (const SettingRecord& record : records) {
      rows_[record.name] = record.value;
    }
  }

  // Rows by key name; tests seed it directly to act as stored values.
  std::map<std::string, std::int32_t> rows_;
  // Names in the order the reader was called, duplicates included.
  std::vector<std::string> reads_;
  std::string failing_key_;
};

// Loading from an empty store inserts every key that is read, each with its default. The three
// forced switches are never read, which gives 64 - 3 + 103 + 4 = 168 rows. Since each read adds
// one row, equal counts mean no key is read twice.
TEST(SettingsLoadRules, EmptyStoreGetsEveryReadKeyWithItsDefault) {
  MemoryStore store;
  StrategySettings settings;
  settings.in_count = 7;
  ASSERT_TRUE(ReadSettingKeys(store.Reader(), settings));
  EXPECT_EQ(store.rows_.size(), 64U - 3U + 103U + 4U);
  EXPECT_EQ(store.reads_.size(), store.rows_.size());  // each key is read once
  for (const SettingKey& key : AllKeys()) {
    if (key.holder == SettingHolder::kForcedOn) {
      EXPECT_EQ(store.rows_.count(std::string(key.name)), 0U) << key.name;
    } else {
      EXPECT_EQ(store.rows_.at(std::string(key.name)), key.default_value) << key.name;
    }
  }
  // in_count was set to 7 before loading, and the load put the catalogue default back.
  EXPECT_EQ(settings.in_count, 1);
  EXPECT_EQ(settings.day_profit_goal_use, 230);
  EXPECT_STREQ(settings.timer1_start_time, "0811");
  EXPECT_STREQ(settings.timer1_end_time, "0525");
  EXPECT_DOUBLE_EQ(settings.fee_ratio, 249.0 / 300.0);
}

// Stored values override every kind of holder except the forced switches, which load as 1 even
// when 0 is stored. base_fourth_line_use is also set to 1 even though it was 0 before. The window
// texts are rebuilt from the stored hour and minute, so 9 and 30 give "0930". fee_ratio is
// recomputed, 100 / 400 = 0.25, and the integer 18250 fills the double manual_losscut.
TEST(SettingsLoadRules, StoredValuesReplaceEveryKindOfValue) {
  MemoryStore store;
  store.rows_ = {{"sign_use", 0},
                 {"base_use", 0},
                 {"signal_use", 0},
                 {"in_count", 3},
                 {"ms_clear_point", -60},
                 {"timer1_start_time_h", 9},
                 {"timer1_start_time_m", 30},
                 {"timer1_end_time_h", 4},
                 {"timer1_end_time_m", 0},
                 {"fee_org", 400},
                 {"fee_sale", 100},
                 {"manual_losscut", 18250},
                 {"trend_ma", 120}};
  StrategySettings settings;
  settings.base_fourth_line_use = 0;
  ASSERT_TRUE(ReadSettingKeys(store.Reader(), settings));
  EXPECT_EQ(settings.sign_use, 1);
  EXPECT_EQ(settings.base_use, 1);
  EXPECT_EQ(settings.signal_use, 1);
  EXPECT_EQ(settings.base_fourth_line_use, 1);
  EXPECT_EQ(settings.in_count, 3);
  EXPECT_EQ(settings.ms_clear_point, -60);
  EXPECT_STREQ(settings.timer1_start_time, "0930");
  EXPECT_STREQ(settings.timer1_end_time, "0400");
  EXPECT_DOUBLE_EQ(settings.fee_ratio, 0.25);
  EXPECT_DOUBLE_EQ(settings.manual_losscut, 18250.0);
  EXPECT_EQ(settings.trend_ma, 120);
  EXPECT_EQ(store.rows_.at("sign_use"), 0);  // loading never writes the forced switches
}

// A stored standard fee of 0 still goes through FeeRatio's guard, so the ratio is 1.0 rather than
// a division by zero.
TEST(SettingsLoadRules, StandardFeeOfZeroGivesRatioOne) {
  MemoryStore store;
  store.rows_ = {{"fee_org", 0}, {"fee_sale", 249}};
  StrategySettings settings;
  ASSERT_TRUE(ReadSettingKeys(store.Reader(), settings));
  EXPECT_DOUBLE_EQ(settings.fee_ratio, 1.0);
}

// The three keys are the first indicator key, a strategy key and the last unsaved key. For each
// one, the load returns false and the failing key is the last one read, so nothing after it is
// asked for.
TEST(SettingsLoadRules, StopsAtTheFirstFailedRead) {
  for (const char* failing : {"prec_add_t", "in_count", "manual_out_close_use"}) {
    MemoryStore store;
    store.failing_key_ = failing;
    StrategySettings settings;
    EXPECT_FALSE(ReadSettingKeys(store.Reader(), settings)) << failing;
    EXPECT_EQ(store.reads_.back(), failing);
  }
}

// The builders copy each name in catalogue order into a zero-terminated field, with the current
// value. Indices are positions minus one. For example, strategy[22] is day_loss_limit, which keeps
// its default of 250. The timer slots 31 to 34 hold 22, 5, 6 and 45, taken from the window texts
// that FormatWindowText wrote.
TEST(SettingsSaveGroups, RecordsFollowTheSaveOrderWithCurrentValues) {
  StrategySettings settings;
  settings.in_tick = 33;
  settings.md_clear_point = 50;
  settings.in_count = 4;
  settings.trend_safe_in_use = 1;
  FormatWindowText(22, 5, settings.timer1_start_time);
  FormatWindowText(6, 45, settings.timer1_end_time);

  IndicatorGroupRecords indicator{};
  BuildIndicatorGroup(settings, indicator);
  for (std::size_t i = 0; i < indicator.size(); ++i) {
    EXPECT_EQ(std::string_view(indicator[i].name), IndicatorGroupKeys()[i].name);
    EXPECT_EQ(indicator[i].name[sizeof indicator[i].name - 1], '\0');
  }
  EXPECT_EQ(indicator[2].value, 33);
  // A forced switch is saved as 1 whatever the store holds.
  EXPECT_EQ(indicator[7].value, 1);  // sign_use
  EXPECT_EQ(indicator[63].value, 50);

  StrategyGroupRecords strategy{};
  BuildStrategyGroup(settings, strategy);
  for (std::size_t i = 0; i < strategy.size(); ++i) {
    EXPECT_EQ(std::string_view(strategy[i].name), StrategyGroupKeys()[i].name);
  }
  EXPECT_EQ(strategy[1].value, 4);
  EXPECT_EQ(strategy[22].value, 250);
  EXPECT_EQ(strategy[31].value, 22);
  EXPECT_EQ(strategy[32].value, 5);
  EXPECT_EQ(strategy[33].value, 6);
  EXPECT_EQ(strategy[34].value, 45);
  EXPECT_EQ(strategy[102].value, 1);
}

// Builds both groups from edited values, saves them to the memory store and loads them into a
// fresh object. Comparing StoredValueOf for every key checks integer members and the derived
// fields alike.
TEST(SettingsSaveGroups, SavedGroupsLoadBackUnchanged) {
  StrategySettings edited;
  edited.prec_add_t = -2;
  edited.down_trend_point = -20;
  edited.day_loss_limit = 1500000;
  edited.profit_rantee4 = 70;
  FormatWindowText(8, 11, edited.timer1_start_time);
  FormatWindowText(5, 25, edited.timer1_end_time);
  IndicatorGroupRecords indicator{};
  StrategyGroupRecords strategy{};
  BuildIndicatorGroup(edited, indicator);
  BuildStrategyGroup(edited, strategy);

  MemoryStore store;
  store.Save(indicator);
  store.Save(strategy);
  StrategySettings loaded;
  ASSERT_TRUE(ReadSettingKeys(store.Reader(), loaded));
  for (const SettingKey& key : AllKeys()) {
    EXPECT_EQ(StoredValueOf(key, loaded), StoredValueOf(key, edited)) << key.name;
  }
  EXPECT_STREQ(loaded.timer1_start_time, "0811");
  EXPECT_STREQ(loaded.timer1_end_time, "0525");
}

// StoredValueOf truncates the double stop price toward zero, so -3.5 becomes -3. A price beyond
// the 32-bit range is clamped to 2147483647.
TEST(SettingsSaveGroups, ManualStopPriceIsStoredAsItsIntegerPart) {
  const SettingKey* key = FindSettingKey("manual_losscut");
  ASSERT_NE(key, nullptr);
  StrategySettings settings;
  const struct {
    double price;
    std::int32_t stored;
  } cases[] = {{18250.75, 18250}, {-3.5, -3}, {0.0, 0}, {1e12, 2147483647}};
  for (const auto& c : cases) {
    settings.manual_losscut = c.price;
    EXPECT_EQ(StoredValueOf(*key, settings), c.stored) << c.price;
  }
}

}  // namespace
}  // namespace trevik
