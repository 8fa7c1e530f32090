/*
 * Tests the text form of local clock time: a moment formatted as 14 digits (year, month, day,
 * hours, minutes, seconds), parsed back, and also parsed from 12 digits without seconds. It also
 * checks that texts of the wrong length or with non-digits are refused, and that dates shift by
 * whole days. A TimeZoneGuard pins the zone for each test, so the results do not depend on the
 * machine's zone.
 */
#include "engine/clock_text.h"

#include <gtest/gtest.h>

#include <string>

#include "time_zone_guard.h"

namespace trevik {
namespace {

TEST(ClockText, FormatsAndParsesLocalTimeInSeoul) {
  TimeZoneGuard zone("Asia/Seoul");
  // 2026-12-16 08:11:05 in Seoul is 2026-12-15 23:11:05 UTC.
  const std::int64_t moment = 1797376265;
  const LocalTime local = LocalTimeOf(moment);
  char text[kClockTextSize];
  FormatClockText(local, text);
  EXPECT_STREQ(text, "20261216081105");
  std::int64_t parsed = 0;
  ASSERT_TRUE(ParseLocalText(text, parsed));
  EXPECT_EQ(parsed, moment);
  ASSERT_TRUE(ParseLocalText("202612160811", parsed));
  // Twelve digits carry no seconds, so the text parses to 08:11:00, five seconds before the
  // moment.
  EXPECT_EQ(parsed, moment - 5);
}

TEST(ClockText, RejectsTextsThatAreNotDigits) {
  std::int64_t parsed = 0;
  // The empty text, a ten-digit text and texts containing letters are each refused.
  for (const char* text : {"", "2026121608", "2026121608x1", "abcdefghijklmn"}) {
    EXPECT_FALSE(ParseLocalText(text, parsed)) << text;
  }
}

TEST(ClockText, ShiftsDatesAcrossMonthsYearsAndLeapDays) {
  TimeZoneGuard zone("Asia/Seoul");
  struct Case {
    const char* date;
    int days;
    const char* expected;
  };
  // The cases cross a month end, a year end, the 2028 leap day, a non-leap February and one
  // backward step.
  const Case cases[] = {{"20261216", 1, "20261217"},
                        {"20261231", 1, "20270101"},
                        {"20280228", 1, "20280229"},
                        {"20270228", 1, "20270301"},
                        {"20260301", -1, "20260228"}};
  for (const Case& c : cases) {
    char out[9];
    ASSERT_TRUE(ShiftDate(c.date, c.days, out)) << c.date;
    EXPECT_STREQ(out, c.expected) << c.date;
  }
  char out[9];
  // An empty or seven-digit date makes ShiftDate fail.
  EXPECT_FALSE(ShiftDate("", 1, out));
  EXPECT_FALSE(ShiftDate("2026121", 1, out));
}

}  // namespace
}  // namespace trevik
