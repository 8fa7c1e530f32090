/*
 * Tests how TimeZone loads zones and converts between UTC and local time. `At` turns a civil date
 * into epoch seconds, and `ExpectOffsets` checks one table of known offsets against whichever zone
 * was loaded. The first test loads each zone twice: once with a zoneinfo folder that does not
 * exist, so only the built-in rules can answer, and once from the system database. The other tests
 * cover times around clock changes and names or rules that must be refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

#include "base/time_zone.h"

namespace trevik {
namespace {

// Seconds since 1970 of a UTC (or local civil) date and time.
std::int64_t At(int year, int month, int day, int hour, int minute) {
  // `timegm` reads the fields as UTC and ignores the process zone, so the same helper can also
  // stand for a local wall-clock time handed to `UtcOf`.
  struct std::tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return static_cast<std::int64_t>(timegm(&t));
}

struct OffsetCase {
  const char* zone;
  std::int64_t utc;
  std::int32_t offset;
};

// Only rows whose zone matches the loaded zone are checked, so one table serves all three zones.
// `source` tells rule failures from database failures.
void ExpectOffsets(const TimeZone& zone, const char* source) {
  const OffsetCase cases[] = {
      // Chicago changes at 02:00 local on the second Sunday of March and the first of November.
      {"America/Chicago", At(2020, 12, 1, 12, 0), -6 * 3600},
      {"America/Chicago", At(2021, 3, 14, 7, 59), -6 * 3600},
      {"America/Chicago", At(2021, 3, 14, 8, 0), -5 * 3600},
      {"America/Chicago", At(2021, 11, 7, 6, 59), -5 * 3600},
      {"America/Chicago", At(2021, 11, 7, 7, 0), -6 * 3600},
      {"America/Chicago", At(2045, 7, 1, 0, 0), -5 * 3600},  // after the file's transitions
      {"Asia/Hong_Kong", At(2021, 7, 1, 0, 0), 8 * 3600},
      {"Asia/Seoul", At(2020, 12, 1, 0, 0), 9 * 3600},
  };
  for (const OffsetCase& c : cases) {
    if (zone.name() == c.zone) {
      // Example: Chicago on 2021-03-14 at 07:59 UTC is 01:59 at −6h, and at 08:00 UTC it is 03:00
      // at −5h.
      EXPECT_EQ(zone.OffsetAt(c.utc), c.offset) << source << " " << c.zone << " " << c.utc;
    }
  }
}

TEST(TimeZone, ReadsTheSystemDatabaseAndFallsBackToTheRulesItKnows) {
  for (const char* name : {"America/Chicago", "Asia/Hong_Kong", "Asia/Seoul"}) {
    TimeZone fallback;
    std::string error;
    // The fourth argument points at a folder that does not exist, so Load must succeed from its
    // built-in rules alone.
    ASSERT_TRUE(TimeZone::Load(name, fallback, error, "/nonexistent/zoneinfo")) << error;
    ExpectOffsets(fallback, "rule");
    if (!std::filesystem::exists(std::filesystem::path("/usr/share/zoneinfo") / name)) {
      // GTEST_SKIP returns from the test body, so the zones after the first missing entry are not
      // checked either.
      GTEST_SKIP() << "the system has no zone database entry for " << name;
    }
    TimeZone zone;
    ASSERT_TRUE(TimeZone::Load(name, zone, error)) << error;
    ExpectOffsets(zone, "database");
  }
}

TEST(TimeZone, LocalTimesAroundTheChangesOfClock) {
  TimeZone chicago;
  std::string error;
  ASSERT_TRUE(TimeZone::Load("America/Chicago", chicago, error, "/nonexistent")) << error;
  // 2021-03-14 02:30 never showed; 2021-11-07 01:30 showed twice (the first is daylight time).
  EXPECT_EQ(chicago.UtcOf(At(2021, 3, 14, 2, 30)), At(2021, 3, 14, 8, 30));
  // 01:30 happens twice that night. The daylight offset (−5h) is chosen, giving 06:30 UTC rather
  // than 07:30.
  EXPECT_EQ(chicago.UtcOf(At(2021, 11, 7, 1, 30)), At(2021, 11, 7, 6, 30));
  // In July Chicago is at −5h, so 09:00 local is 14:00 UTC.
  EXPECT_EQ(chicago.UtcOf(At(2021, 7, 1, 9, 0)), At(2021, 7, 1, 14, 0));
  // In the other direction, January is at −6h, so 15:00 UTC is 09:00 local.
  EXPECT_EQ(chicago.LocalOf(At(2021, 1, 4, 15, 0)), At(2021, 1, 4, 9, 0));
}

TEST(TimeZone, RefusesNamesThatAreNotZones) {
  TimeZone zone;
  std::string error;
  // The list holds an empty name, paths that climb out of the folder or are absolute, an empty
  // segment and an unknown area. Each must fail and leave an error text.
  for (const char* name : {"", "../etc/passwd", "/etc/localtime", "Asia/../../x", "Asia//Seoul",
                           "Mars/Olympus_Mons"}) {
    EXPECT_FALSE(TimeZone::Load(name, zone, error)) << name;
    EXPECT_FALSE(error.empty());
  }
  // SetRule is refused for this rule text but accepted for the next one. In that rule a minus sign
  // means east of UTC, so the offset is +8h.
  EXPECT_FALSE(zone.SetRule("CST6CDT,J60,J300"));
  EXPECT_TRUE(zone.SetRule("<+08>-8"));
  EXPECT_EQ(zone.OffsetAt(0), 8 * 3600);
}

}  // namespace
}  // namespace trevik
