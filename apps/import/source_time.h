#pragma once

#include <cstdint>
#include <string_view>

namespace trevik {

// A time as a market data file writes it. `absolute`: an instant (epoch seconds or
// milliseconds, or ISO 8601 with "Z" or an offset), `seconds` since 1970-01-01 00:00 UTC.
// Otherwise a reading of the file's local clock, `seconds` counted the same way on its own
// calendar. Fractions of a second are cut off (trades keep their order within a second).
struct SourceTime {
  std::int64_t seconds = 0;
  bool absolute = false;
};

// One field holding date and time:
//   YYYYMMDDHHMMSS, "YYYYMMDD HHMMSS", "YYYYMMDD HH:MM[:SS]",
//   ISO 8601 "YYYY-MM-DDTHH:MM[:SS[.fff]][Z|+HH:MM|-HHMM]" (a blank for the "T" too),
//   "MM/DD/YYYY HH:MM[:SS]", "YYYY/MM/DD HH:MM[:SS]",
//   epoch seconds (9 or 10 digits) or milliseconds (12 or 13 digits).
bool ParseDateTimeField(std::string_view text, SourceTime& time);

// A date field (YYYYMMDD, YYYY-MM-DD, YYYY/MM/DD, MM/DD/YYYY) and a time field (HHMMSS,
// HHMM, HH:MM, HH:MM:SS, with a fraction after the seconds).
bool ParseDateAndTimeFields(std::string_view date, std::string_view time, SourceTime& result);

}  // namespace trevik
