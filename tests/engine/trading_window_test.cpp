/*
 * Tests how the engine places a trading window from a clock, a business date and HHMM start and
 * end settings, how a clock compares with the window's bounds, and how the near-end indicator
 * changes as the end nears. The tests are table-driven: each case goes through the engine call,
 * and its name or clock is attached to any failure. Tests that depend on local time fix the zone
 * to Asia/Seoul through a TimeZoneGuard for their duration. The last test checks that the variant
 * keeping a WindowEndMemo across calls always agrees with the variant that keeps nothing.
 */
#include "engine/trading_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "time_zone_guard.h"

namespace trevik {
namespace {

// The window start always falls on the clock's date, whatever the business date is. An end not
// later than the start (0525 after 0811, or 0900 after 0900) moves to the next calendar day. In
// the table, the next business date is the business date itself when it is ahead of the clock, and
// the day after it when it is the same or behind. When the business date is empty or not 8 digits,
// it is the day after the clock.
TEST(TradingWindow, PlacesTheWindowFromTheBusinessDate) {
  TimeZoneGuard zone("Asia/Seoul");
  // The clock is YYYYMMDDhhmmss, the settings are HHMM, the window bounds are YYYYMMDDhhmm and the
  // dates are YYYYMMDD.
  struct Case {
    const char* name;
    const char* clock;
    const char* business_date;
    const char* start;
    const char* end;
    const char* window_start;
    const char* window_end;
    const char* next_business_date;
  };
  const Case cases[] = {
      {"business date ahead of the PC", "20261216090000", "20261217", "0811", "0525",
       "202612160811", "202612170525", "20261217"},
      {"same date", "20261216090000", "20261216", "0811", "0525", "202612160811", "202612170525",
       "20261217"},
      {"business date behind the PC", "20261216090000", "20261215", "0811", "0525", "202612160811",
       "202612170525", "20261216"},
      {"empty business date", "20261216090000", "", "0811", "0525", "202612160811", "202612170525",
       "20261217"},
      {"business date not 8 digits", "20261216090000", "2026121", "0811", "0525", "202612160811",
       "202612170525", "20261217"},
      {"window inside one day", "20261216090000", "20261216", "0900", "1530", "202612160900",
       "202612161530", "20261217"},
      {"equal start and end cross midnight", "20261216090000", "20261216", "0900", "0900",
       "202612160900", "202612170900", "20261217"},
      {"end of year", "20261231230000", "20261231", "0811", "0525", "202612310811", "202701010525",
       "20270101"},
  };
  for (const Case& c : cases) {
    // A fresh, value-initialised window for each case, so no case sees bounds left by the one
    // before.
    TradingWindow window{};
    ASSERT_TRUE(ComputeTradingWindow(c.clock, c.business_date, c.start, c.end, window)) << c.name;
    EXPECT_STREQ(window.start, c.window_start) << c.name;
    EXPECT_STREQ(window.end, c.window_end) << c.name;
    EXPECT_STREQ(window.next_business_date, c.next_business_date) << c.name;
  }
}

// An empty clock, a 3-digit start or an end holding a colon each make the call return false. The
// final check expects start to still be empty after these refused calls.
TEST(TradingWindow, RefusesMalformedClockOrSettings) {
  TradingWindow window{};
  EXPECT_FALSE(ComputeTradingWindow("", "20261216", "0811", "0525", window));
  EXPECT_FALSE(ComputeTradingWindow("20261216090000", "20261216", "811", "0525", window));
  EXPECT_FALSE(ComputeTradingWindow("20261216090000", "20261216", "0811", "05:5", window));
  EXPECT_STREQ(window.start, "");
}

// Per the table, the start is inclusive: 08:10:59 is before it and 08:11:00 is inside. The end
// minute is excluded: 05:24:59 is inside, but 05:25:00 is already after the end.
TEST(TradingWindow, ClockAgainstTheWindowCrossingMidnight) {
  const std::string start = "202612160811";
  const std::string end = "202612170525";
  struct Case {
    const char* clock;
    bool before_start;
    bool after_end;
  };
  const Case cases[] = {
      {"20261216081059", true, false},  {"20261216081100", false, false},
      {"20261216235959", false, false}, {"20261217052459", false, false},
      {"20261217052500", false, true},  {"20261217060000", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClockBeforeWindowStart(c.clock, start), c.before_start) << c.clock;
    EXPECT_EQ(ClockAfterWindowEnd(c.clock, end), c.after_end) << c.clock;
  }
  // A bare HHMM setting does not count as a set bound; the 12-digit date-time does.
  EXPECT_FALSE(WindowBoundSet("0811"));
  EXPECT_TRUE(WindowBoundSet(start));
}

// With the end at 05:25, the indicator is 0 through 05:05:00 (twenty minutes before). It is 1 from
// 05:05:01 through 05:15:00, and 2 from 05:15:01 on, at and after the end included. An empty end
// or clock gives 0.
TEST(NearEndIndicator, ChangesJustAfterTwentyAndTenMinutesBeforeTheEnd) {
  TimeZoneGuard zone("Asia/Seoul");
  struct Case {
    const char* clock;
    std::int32_t indicator;
  };
  const Case cases[] = {
      {"20261217040000", 0}, {"20261217050500", 0}, {"20261217050501", 1}, {"20261217051500", 1},
      {"20261217051501", 2}, {"20261217052500", 2}, {"20261217060000", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearEndIndicator(c.clock, "202612170525"), c.indicator) << c.clock;
  }
  EXPECT_EQ(NearEndIndicator("20261217052000", ""), 0);
  EXPECT_EQ(NearEndIndicator("", "202612170525"), 0);
}

// The engine keeps what it read before across seconds, minutes and a new window end; every
// answer must be the one read afresh, including the seconds just around the two limits and a
// clock or an end that cannot be read in between.
TEST(NearEndIndicator, ReadingsKeptBetweenCallsGiveTheFreshAnswer) {
  TimeZoneGuard zone("Asia/Seoul");
  WindowEndMemo memo;
  // The ends are: the usual end, an earlier one, an empty one, one with a non-digit, and one a day
  // later. The memo must notice each change of end.
  const char* ends[] = {"202612170525", "202612170500", "", "2026121705x0", "202612180525"};
  for (const char* end : ends) {
    // Walks 04:58:00 up to 05:26:59 in steps of 7 seconds. Successive clocks therefore differ in
    // second and often in minute, crossing both indicator limits.
    for (int second = 4 * 3600 + 58 * 60; second < 5 * 3600 + 27 * 60; second += 7) {
      // 14 digits plus the terminating null.
      char clock[15];
      std::snprintf(clock, sizeof clock, "20261217%02d%02d%02d", second / 3600, second / 60 % 60,
                    second % 60);
      EXPECT_EQ(NearEndIndicator(clock, end, memo), NearEndIndicator(clock, end))
          << clock << " " << end;
    }
    // A 13-digit clock, a 12-digit clock and a clock with a letter, each after a run of valid
    // ones. The memo must not answer with what it kept.
    EXPECT_EQ(NearEndIndicator("2026121705151", end, memo), NearEndIndicator("2026121705151", end));
    EXPECT_EQ(NearEndIndicator("202612170515", end, memo), NearEndIndicator("202612170515", end));
    EXPECT_EQ(NearEndIndicator("20261217051a01", end, memo),
              NearEndIndicator("20261217051a01", end));
  }
  // The memo last held the next-day end. Switching back, then stepping the clock back one second
  // from 2 to 1, checks that it follows a new end and a clock that goes backwards.
  EXPECT_EQ(NearEndIndicator("20261217051501", "202612170525", memo), 2);
  EXPECT_EQ(NearEndIndicator("20261217051500", "202612170525", memo), 1);
}

}  // namespace
}  // namespace trevik
