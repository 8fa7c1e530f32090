#include "base/formatting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace trevik {
namespace {

TEST(FormattingTest, DecimalsFormatTreatsNegativeAsZero) {
  const struct {
    int decimals;
    const char* format;
  } cases[] = {{-1, "%.0f"}, {-7, "%.0f"}, {0, "%.0f"}, {2, "%.2f"}, {5, "%.5f"}, {10, "%.10f"}};
  for (const auto& c : cases) {
    EXPECT_EQ(DecimalsFormat(c.decimals), c.format) << c.decimals;
  }
}

TEST(FormattingTest, FormatDecimalsWritesWhatTheFormatWrites) {
  const double values[] = {0.0,   -0.0,     1.005,  120.5,     -1234.5,  0.125,
                           2.675, 1e15 / 3, 7.0e-7, 123456.75, -0.00049, 99.995};
  for (int decimals = -1; decimals <= 7; ++decimals) {
    const std::string format = DecimalsFormat(decimals);
    for (double value : values) {
      char expected[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      std::snprintf(expected, sizeof expected, format.c_str(), value);
#pragma GCC diagnostic pop
      EXPECT_EQ(FormatDecimals(value, decimals), expected) << format << " of " << value;
    }
  }
}

struct TextCase {
  const char* input;
  const char* expected;
};

constexpr TextCase kSeparatorCases[] = {
    {"1234567.25", "1,234,567.25"},
    {"-1234.5", "-1,234.5"},
    {"-123.45", "-123.45"},
    {"999.99", "999.99"},
    {"1000", "1,000"},
    {"+1000", "+1,000"},
    {"-100000", "-100,000"},
    {"+123", "+123"},
    {"1234567", "1,234,567"},
    {"0.123456", "0.123456"},
    {"12", "12"},
    {"", ""},
    {".12345", ".12,345"},  // a "." in front does not count: the whole text gets separators
    {"1234.5678.9", "1,234.5678.9"},
};

TEST(FormattingTest, AddThousandsSeparators) {
  for (const TextCase& c : kSeparatorCases) {
    std::string text = c.input;
    AddThousandsSeparators(text);
    EXPECT_EQ(text, c.expected) << c.input;
  }
}

struct PriceRuleCase {
  const char* input;
  int display_code;
  const char* expected;
};

constexpr PriceRuleCase kPriceRuleCases[] = {
    {"120.5", 32, "120'16.00"},
    {"120.25", 32, "120'08.00"},
    {"120.015625", 32, "120'00.50"},
    {"120.984375", 32, "120'31.50"},
    {"120", 32, "120'00.00"},
    {"0.5", 32, "0'16.00"},
    {"-120.5", 32, "-120'16.00"},
    {"-0.5", 32, "-0'16.00"},
    {"-0.000", 32, "0'00.00"},
    {"12345.5", 32, "12345'16.00"},  // no separators in 32nds
    {"abc", 32, "abc"},
    {"", 32, ""},
    {"--5", 32, "--5"},  // one sign only
    {"inf", 32, "inf"},
    {"99999999999999999999.5", 32, "99999999999999999999.5"},  // whole part beyond 64 bits
    {"1234567.25", 0, "1,234,567.25"},
    {"1234567.25", 2, "1,234,567.25"},
    {"120.5", 31, "120.5"},
    {"-1234.5", 33, "-1,234.5"},
    {"999.99", 4, "999.99"},
};

TEST(FormattingTest, ApplyPriceRule) {
  for (const PriceRuleCase& c : kPriceRuleCases) {
    std::string text = c.input;
    ApplyPriceRule(text, c.display_code);
    EXPECT_EQ(text, c.expected) << c.input << " with code " << c.display_code;
  }
}

TEST(FormattingTest, FormatPriceUsesDecimalsThenPriceRule) {
  EXPECT_EQ(FormatPrice(120.5, 3, kPriceDisplay32nds), "120'16.00");
  EXPECT_EQ(FormatPrice(120.25, 2, kPriceDisplay32nds), "120'08.00");
  EXPECT_EQ(FormatPrice(1234567.25, 2, 0), "1,234,567.25");
  EXPECT_EQ(FormatPrice(-1234.5, 1, 0), "-1,234.5");
  EXPECT_EQ(FormatPrice(-123.45, 2, 0), "-123.45");
  EXPECT_EQ(FormatPrice(999.99, 2, 0), "999.99");
  EXPECT_EQ(FormatPrice(1000, 0, 0), "1,000");
  EXPECT_EQ(FormatPrice(15234.75, -1, 0), "15,235");
}

// Sets TZ for one test and puts the previous value back.
class FormattingTimeTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* previous = std::getenv("TZ");
    had_zone_ = previous != nullptr;
    if (had_zone_) {
      previous_zone_ = previous;
    }
  }
  void TearDown() override {
    if (had_zone_) {
      setenv("TZ", previous_zone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  bool had_zone_ = false;
  std::string previous_zone_;
};

struct ShiftCase {
  const char* zone;
  const char* input;
  int minutes;
  const char* expected;
};

constexpr ShiftCase kShiftCases[] = {
    {"Asia/Seoul", "202012312350", 15, "202101010005"},
    {"Asia/Seoul", "20201231", 15, "20201231"},
    {"Asia/Seoul", "20201231", 24 * 60, "20210101"},
    {"Asia/Seoul", "20201201070000", -60, "20201201060000"},
    {"Asia/Seoul", "202101010000", -1, "202012312359"},
    {"Asia/Seoul", "20200228235959", 1, "20200229000059"},
    {"Asia/Seoul", "20210228235959", 1, "20210301000059"},
    {"Asia/Seoul", "20201231235959", 0, "20201231235959"},
    {"Asia/Seoul", "20200101", 366 * 24 * 60, "20210101"},
    {"Asia/Seoul", "202103140130", 60, "202103140230"},
    // New York moves to summer time at 02:00 on 14 March 2021: an hour after 01:30 is 03:30.
    {"America/New_York", "202103140130", 60, "202103140330"},
    {"America/New_York", "20210313120000", 24 * 60, "20210314130000"},
    {"America/New_York", "202111070030", 180, "202111070230"},
};

TEST_F(FormattingTimeTest, ShiftMinutesKeepsTheForm) {
  for (const ShiftCase& c : kShiftCases) {
    UseZone(c.zone);
    EXPECT_EQ(ShiftMinutes(c.input, c.minutes), c.expected)
        << c.input << " by " << c.minutes << " in " << c.zone;
  }
}

TEST_F(FormattingTimeTest, ShiftHours) {
  UseZone("Asia/Seoul");
  EXPECT_EQ(ShiftHours("20201201070000", -1), "20201201060000");
  EXPECT_EQ(ShiftHours("202012312300", 2), "202101010100");
  EXPECT_EQ(ShiftHours("20201231", 23), "20201231");
  EXPECT_EQ(ShiftHours("20201231", 24), "20210101");
  UseZone("America/New_York");
  EXPECT_EQ(ShiftHours("202103140130", 1), "202103140330");
}

TEST_F(FormattingTimeTest, TextsThatAreNoDateAreNotShifted) {
  UseZone("Asia/Seoul");
  const char* const not_dates[] = {"20201301",       "20200230",
                                   "20210229",       "20201200",
                                   "00000000",       "20200431",
                                   "202012312400",   "202012312360",
                                   "20201231235960", "2020AB31",
                                   "2020123",        "2020123123",
                                   "202012312",      "",
                                   " 20201231",      "+0201231",
                                   "2020-12-31",     "202012310000000"};
  for (const char* text : not_dates) {
    std::string shifted = "left over";
    EXPECT_FALSE(ShiftDateTime(text, 60, shifted)) << text;
    EXPECT_EQ(shifted, text);
    EXPECT_EQ(ShiftMinutes(text, 15), text);
    EXPECT_EQ(ShiftHours(text, 1), text);
  }
}

TEST_F(FormattingTimeTest, ResultOutsideFourDigitYearsIsNotShifted) {
  UseZone("Asia/Seoul");
  std::string shifted;
  EXPECT_FALSE(ShiftDateTime("99991231230000", 2 * 3600, shifted));
  EXPECT_EQ(shifted, "99991231230000");
  EXPECT_TRUE(ShiftDateTime("99991231230000", 3599, shifted));
  EXPECT_EQ(shifted, "99991231235959");
}

constexpr TextCase kTrimCases[] = {
    {"  a b  ", "a b"}, {"\t\r\nx\n", "x"}, {"", ""},
    {" \t\v\f ", ""},   {"abc", "abc"},     {" 미니 나스닥 ", "미니 나스닥"},
    {"a\n", "a"},       {"\ta", "a"},
};

TEST(FormattingTest, TrimBoth) {
  for (const TextCase& c : kTrimCases) {
    std::string text = c.input;
    TrimBoth(text);
    EXPECT_EQ(text, c.expected) << testing::PrintToString(std::string(c.input));
  }
}

struct SplitCase {
  const char* text;
  const char* delimiters;
  std::vector<std::string> parts;
};

TEST(FormattingTest, SplitTextEndsWithOneEmptyPart) {
  const SplitCase cases[] = {
      {"a|b|c", "|", {"a", "b", "c", ""}},
      {"a||b", "|", {"a", "b", ""}},
      {"|a|", "|", {"a", ""}},
      {"", "|", {""}},
      {"|||", "|", {""}},
      {"norun", "|", {"norun", ""}},
      {"a|b;c", "|;", {"a", "b", "c", ""}},
      {"a b", "", {"a b", ""}},
      {"미니|나스닥", "|", {"미니", "나스닥", ""}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitText(c.text, c.delimiters), c.parts) << c.text;
  }
}

}  // namespace
}  // namespace trevik
