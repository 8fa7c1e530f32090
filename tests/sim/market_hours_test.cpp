/*
 * Checks, at a table of Korean-clock instants, that the simulator's open-market test and its
 * activity level agree on when each product trades. For each case the product is looked up by code
 * and the 14-digit clock is turned into seconds. Both SimMarketOpen and a positive SimActivity
 * must then match the expected flag. SCOPED_TRACE labels any failure with the code, clock and
 * reason.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sim/civil_time.h"
#include "sim/products.h"

namespace trevik {
namespace {

// Market hours on the Korean clock, which keeps no daylight saving: Chicago's sessions move by
// an hour between winter and summer, Hong Kong's never.
TEST(SimMarketHours, EachExchangesSessionsInItsOwnTimeZone) {
  // The why text only labels a failing case; the expected result is carried by open alone.
  struct Case {
    const char* code;
    const char* clock;  // Korean time
    bool open;
    const char* why;
  };
  const Case cases[] = {
      {"NQZ20", "20201201063000", true, "winter: open until 07:00 (16:00 in Chicago)"},
      {"NQZ20", "20201201073000", false, "winter: the daily break"},
      {"NQZ20", "20201201080000", true, "winter: open again at 08:00 (17:00 in Chicago)"},
      {"NQU21", "20210701063000", false, "summer: the daily break is an hour earlier"},
      {"NQU21", "20210701073000", true, "summer: open again at 07:00"},
      {"ESZ20", "20201205065900", true, "Friday 15:59 in Chicago"},
      {"ESZ20", "20201205070000", false, "Friday 16:00 in Chicago: the week has ended"},
      {"MESZ20", "20201206120000", false, "Sunday"},
      {"MNQZ20", "20201207075900", false, "Sunday 16:59 in Chicago"},
      {"MNQZ20", "20201207080000", true, "Sunday 17:00 in Chicago: the week opens"},
      {"NQH21", "20210314163000", false, "the Sunday of the change, 02:30 in Chicago"},
      {"NQH21", "20210315063000", false, "the Monday after: the summer break"},
      {"HSIZ20", "20201201101400", false, "09:14 in Hong Kong"},
      {"HSIZ20", "20201201101500", true, "the day session opens at 09:15"},
      {"HSIZ20", "20201201133000", false, "the lunch break (12:30 in Hong Kong)"},
      {"MHIZ20", "20201201140000", true, "the afternoon session"},
      {"MHIZ20", "20201201174500", false, "between the day and the night session"},
      {"MHIZ20", "20201201181500", true, "the night session opens at 17:15"},
      {"HSIZ20", "20201205033000", true, "Saturday 02:30 in Hong Kong: Friday's night session"},
      {"HSIZ20", "20201205040000", false, "Saturday 03:00 in Hong Kong"},
      {"HSIZ20", "20201207030000", false, "Monday 02:00 in Hong Kong: no night session before"},
      {"HSIU21", "20210701120000", true, "summer changes nothing in Hong Kong"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.clock + ": " + c.why);
    const SimProduct* product = FindSimProduct(c.code);
    ASSERT_NE(product, nullptr);
    std::int64_t seconds = 0;
    // Asserting here stops a case whose clock text does not parse, so the checks below never run
    // on the zero the seconds start at.
    ASSERT_TRUE(CivilSecondsOf(c.clock, seconds));
    EXPECT_EQ(SimMarketOpen(*product, seconds), c.open);
    // Activity above zero must agree with the open flag at every listed instant, so these closed
    // times show no simulated activity and these open ones show some.
    EXPECT_EQ(SimActivity(*product, seconds) > 0.0, c.open);
  }
}

}  // namespace
}  // namespace trevik
