#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace trevik {

// A time zone of the system's time-zone database (the TZif files under /usr/share/zoneinfo,
// or under TZDIR when that is set): the UTC offset at any instant, daylight saving included,
// and the instants of a local clock reading.
class TimeZone {
 public:
  // Loads the zone of an IANA name ("America/Chicago", "Asia/Seoul", "UTC"). False with the
  // reason when the name is not a plain zone name or its file cannot be read.
  bool Load(std::string_view name, std::string& error);
  // The same from the bytes of a TZif file.
  bool Parse(std::string_view bytes, std::string& error);

  const std::string& name() const { return name_; }

  // Seconds east of UTC in effect at the UTC instant (seconds since 1970-01-01 00:00 UTC).
  std::int32_t OffsetAt(std::int64_t utc) const;

  // The UTC instants at which the local clock reads `local` (seconds since 1970-01-01 00:00
  // of the same calendar): none in a gap (clocks put forward), two when clocks were put back
  // (earlier first), else one. Returns how many were written.
  int InstantsOf(std::int64_t local, std::int64_t instants[2]) const;

 private:
  bool ParseFooter(std::string_view footer, std::string& error);
  std::int32_t FooterOffsetAt(std::int64_t utc) const;

  struct Change {
    std::int64_t at;  // UTC
    std::int32_t offset;
  };
  std::string name_;
  std::vector<Change> changes_;      // in time order
  std::int32_t initial_offset_ = 0;  // before the first change
  // The footer: the standard offset, and when `has_dst_` the daylight offset with the day
  // rules of its start and end (of a local reading, month/week/weekday/seconds).
  bool has_footer_ = false;
  std::int32_t std_offset_ = 0;
  bool has_dst_ = false;
  std::int32_t dst_offset_ = 0;
  struct DayRule {
    int month = 0;    // 1..12
    int week = 0;     // 1..5 (5: the last)
    int weekday = 0;  // 0 Sunday
    std::int32_t seconds = 7200;
  };
  DayRule dst_start_;
  DayRule dst_end_;
};

}  // namespace trevik
