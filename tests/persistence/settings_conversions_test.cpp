/*
 * Checks the conversions between stored 32-bit setting values and what a settings editor shows:
 * plain integers, won amounts shown in units of ten thousand, fees shown in dollars with two
 * decimals, check boxes and list positions. Round trips are tested where an untouched edit must
 * store back what it loaded, and text that overflows once scaled is checked to be refused without
 * touching the output.
 */
#include "persistence/settings_conversions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace trevik {
namespace {

struct TextCase {
  std::string_view text;
  std::int32_t value;
};

// Reading skips leading spaces and stops at the first non-digit, a text with no leading number
// reads as 0, and "-99999999999999999999" saturates at the int32 minimum instead of wrapping.
TEST(SettingsConversions, EditTextsReadAsLeadingInteger) {
  // How the leading integer is read is covered in leading_number_test.cpp.
  const TextCase cases[] = {
      {"  17 ticks", 17},
      {"x5", 0},
      {"-99999999999999999999", -2147483647 - 1},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(ReadInteger(c.text), c.value) << "\"" << c.text << "\"";
  }
  EXPECT_EQ(ShowInteger(-35), "-35");
  EXPECT_EQ(ShowInteger(0), "0");
}

// The shown text is stored / 10000 with up to four decimals and trailing zeros dropped: 259999
// shows "25.9999", 500000 shows "50" and 250 shows "0.025".
TEST(SettingsConversions, WonKeysAreEditedInTenThousandsWithoutLosingWon) {
  // Every amount shows exactly, so an untouched edit stores what it was loaded with.
  const struct {
    std::int32_t stored;
    std::string_view shown;
  } shown_cases[] = {
      {250, "0.025"},  // the default day loss limit
      {230, "0.023"},  // the default day profit goal
      {500000, "50"},
      {259999, "25.9999"},
      {-250000, "-25"},
      {1234567, "123.4567"},
      {-5000, "-0.5"},
      {0, "0"},
      {2147483647, "214748.3647"},
      {-2147483647 - 1, "-214748.3648"},
  };
  for (const auto& c : shown_cases) {
    EXPECT_EQ(ShowWon(c.stored), c.shown) << c.stored;
    // Starting at 7 proves ReadWonChecked writes the output rather than leaving a value that
    // happens to match.
    std::int32_t read_back = 7;
    ASSERT_TRUE(ReadWonChecked(ShowWon(c.stored), read_back)) << c.stored;
    EXPECT_EQ(read_back, c.stored);
  }
  // Reading multiplies by 10000 and truncates past four decimals, so "0.12345" gives 1234;
  // trailing text, as in "12만원", is ignored after the number.
  const TextCase read_cases[] = {
      {"25", 250000},     {"0", 0},        {"50", 500000},    {"-3", -30000}, {"x", 0},
      {"1.5", 15000},     {" 0.023", 230}, {"0.12345", 1234},  // finer than a won drops
      {"12만원", 120000}, {"+2", 20000},   {".5", 5000},
  };
  for (const TextCase& c : read_cases) {
    std::int32_t won = 7;
    EXPECT_TRUE(ReadWonChecked(c.text, won)) << "\"" << c.text << "\"";
    EXPECT_EQ(won, c.value) << "\"" << c.text << "\"";
  }
  // Each of these exceeds int32 once scaled: 214749 becomes 2147490000 and 214748.3648 becomes
  // 2147483648, one past the maximum, so the read fails and won keeps its 7.
  for (std::string_view too_big : {"214749", "-214749", "99999999999999999999999", "214748.3648"}) {
    std::int32_t won = 7;
    EXPECT_FALSE(ReadWonChecked(too_big, won)) << too_big;
    EXPECT_EQ(won, 7) << too_big;
  }
}

// Fees are stored in cents: ShowFee prints stored / 100 with exactly two decimals, so 5 shows
// "0.05".
TEST(SettingsConversions, FeesAreShownInDollarsAndReadTruncated) {
  const struct {
    std::int32_t stored;
    std::string_view shown;
  } shown_cases[] = {
      {300, "3.00"}, {249, "2.49"}, {115, "1.15"}, {5, "0.05"}, {0, "0.00"},
  };
  for (const auto& c : shown_cases) {
    EXPECT_EQ(ShowFee(c.stored), c.shown) << c.stored;
  }
  // Reading turns dollars into cents by multiplying and truncating toward zero, so "0.009" gives 0
  // and "-1.5" gives -150; "1e9" is 1e11 cents and is clamped to the int32 maximum.
  const TextCase read_cases[] = {
      {"1.15", 114},  // 1.15 * 100 lies just below 115: truncation keeps 114
      {"2.49", 249}, {"3", 300},
      {"3.00", 300}, {" 2.5 dollars", 250},
      {"0.009", 0},  {"-1.5", -150},
      {"abc", 0},    {"", 0},
      {".5", 50},    {"1e9", 2147483647},
      {"inf", 0},    {"nan", 0},  // only the decimal form is a number
  };
  for (const TextCase& c : read_cases) {
    EXPECT_EQ(ReadFee(c.text), c.value) << "\"" << c.text << "\"";
  }
}

// Any nonzero value counts as checked, negatives and 230 included, while writing a box back only
// ever stores 0 or 1.
TEST(SettingsConversions, CheckBoxes) {
  EXPECT_TRUE(CheckedFromValue(230));  // day_profit_goal_use's default counts as on
  EXPECT_TRUE(CheckedFromValue(1));
  EXPECT_TRUE(CheckedFromValue(-1));
  EXPECT_FALSE(CheckedFromValue(0));
  EXPECT_EQ(ValueFromChecked(true), 1);
  EXPECT_EQ(ValueFromChecked(false), 0);
  // market_off_clear: the "hold over" box is checked when the key is 0.
  EXPECT_TRUE(InvertedCheckedFromValue(0));
  EXPECT_FALSE(InvertedCheckedFromValue(1));
  EXPECT_EQ(ValueFromInvertedChecked(true), 0);
  EXPECT_EQ(ValueFromInvertedChecked(false), 1);
}

struct ListCase {
  const char* list_name;
  ListMapping list;
  // Position in the list control; -1 means no entry is selected.
  std::int32_t index;
  std::int32_t value;
};

// Each list maps position to value by its own rule: negative points give -index, count gives index
// + 1, precision gives index - 2, and the others give the index itself; every case is checked in
// both directions.
TEST(SettingsConversions, ListIndexesMapBothWays) {
  const ListCase cases[] = {
      {"negative points", kNegativePointList, 0, 0},
      {"negative points", kNegativePointList, 35, -35},
      {"negative points", kNegativePointList, 45, -45},
      {"negative points", kNegativePointList, 100, -100},
      {"points", kPointList, 10, 10},
      {"points", kPointList, 100, 100},
      {"count", kCountList, 0, 1},
      {"count", kCountList, 1, 2},
      {"count", kCountList, 9, 10},
      {"precision", kPrecisionList, 0, -2},
      {"precision", kPrecisionList, 2, 0},
      {"precision", kPrecisionList, 4, 2},
      {"endure", kEndureList, 40, 40},
      {"order price", kOrderPriceList, 52, 52},
      {"hour", kHourList, 8, 8},
      {"minute", kMinuteList, 59, 59},
      {"plain 3", PlainList(3), 2, 2},
  };
  for (const ListCase& c : cases) {
    EXPECT_EQ(ValueFromListIndex(c.list, c.index), c.value) << c.list_name << " " << c.index;
    EXPECT_EQ(ListIndexFromValue(c.list, c.value), c.index) << c.list_name << " " << c.value;
  }
}

// Values outside a list's range map to -1; the int32 minimum is included because its negation does
// not fit in int32.
TEST(SettingsConversions, ValuesNoEntryShowsSelectNothing) {
  const ListCase cases[] = {
      {"negative points", kNegativePointList, -1, 5},
      {"negative points", kNegativePointList, -1, -101},
      {"points", kPointList, -1, -5},
      {"points", kPointList, -1, 101},
      {"count", kCountList, -1, 0},
      {"count", kCountList, -1, 11},
      {"precision", kPrecisionList, -1, -3},
      {"precision", kPrecisionList, -1, 3},
      {"hour", kHourList, -1, 24},
      {"points", kPointList, -1, -2147483647 - 1},
      {"negative points", kNegativePointList, -1, -2147483647 - 1},
  };
  for (const ListCase& c : cases) {
    EXPECT_EQ(ListIndexFromValue(c.list, c.value), -1) << c.list_name << " " << c.value;
  }
}

}  // namespace
}  // namespace trevik
