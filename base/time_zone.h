#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace trevik {

// A time zone of the system's zone database: a TZif file under /usr/share/zoneinfo, its
// transitions for the years they list and its closing rule (a POSIX TZ text such as
// "CST6CDT,M3.2.0,M11.1.0") after them. The zones the program's own markets need
// (America/Chicago, Asia/Hong_Kong, Asia/Seoul) fall back to their rule when the database
// lacks them.
//
// Times are counted in seconds since 1970: UTC seconds, or local civil seconds (the local
// clock's digits counted as seconds, as if the clock were UTC).
class TimeZone {
 public:
  // False with a one-line reason for a name that is not a zone name (letters, digits, '_',
  // '-', '+' and '/' between parts) or a zone that cannot be read.
  static bool Load(std::string_view name, TimeZone& zone, std::string& error,
                   const std::filesystem::path& database = "/usr/share/zoneinfo");

  const std::string& name() const { return name_; }
  // Seconds east of UTC at that instant.
  std::int32_t OffsetAt(std::int64_t utc_seconds) const;
  std::int64_t LocalOf(std::int64_t utc_seconds) const {
    return utc_seconds + OffsetAt(utc_seconds);
  }
  // The instant of a local time. A time the clock skipped (spring forward) is taken with the
  // offset before the change; one it showed twice (fall back), the first time.
  std::int64_t UtcOf(std::int64_t local_seconds) const;
  // The instants at which the local clock reads `local_seconds`: none in a gap (clocks put
  // forward), two when clocks were put back (earlier first), else one. Returns how many were
  // written.
  int InstantsOf(std::int64_t local_seconds, std::int64_t instants[2]) const;

  // Reads a POSIX TZ rule ("HKT-8", "CST6CDT,M3.2.0,M11.1.0/2"); false when it is not one.
  bool SetRule(std::string_view posix_rule);
  // Reads the contents of a TZif file (versions 2 and later); false when they are not one, or
  // when an offset lies a day or more from UTC (a damaged file: its times would land on other
  // days).
  bool ReadTzif(std::string_view bytes);

 private:
  struct RuleDate {
    int month = 0;  // 1-12
    int week = 0;   // 1-5, 5 the last
    int weekday = 0;
    std::int32_t time = 7200;  // local seconds after midnight
  };
  std::int32_t RuleOffsetAt(std::int64_t utc_seconds) const;

  std::string name_;
  std::vector<std::int64_t> transitions_;  // UTC seconds
  std::vector<std::int32_t> offsets_;      // in force from the transition of the same index
  std::int32_t first_offset_ = 0;          // before the first transition
  bool has_rule_ = false;
  std::int32_t standard_ = 0;  // seconds east of UTC
  std::int32_t daylight_ = 0;
  bool has_daylight_ = false;
  RuleDate start_;
  RuleDate end_;
};

}  // namespace trevik
