#pragma once

#include <cstdint>
#include <string_view>

#include "engine/ports.h"

namespace trevik {

// Clock texts: the clock as 14 digits YYYYMMDDHHMMSS of the local time, window bounds as 12
// digits YYYYMMDDHHMM, dates as 8 digits YYYYMMDD. Texts are compared as text.
inline constexpr std::size_t kClockTextSize = 15;  // 14 digits and the terminating zero

// The local time of a moment (in the process's time zone).
LocalTime LocalTimeOf(std::int64_t epoch_seconds);

// "%04d%02d%02d%02d%02d%02d" of the time into `out` (at least kClockTextSize characters).
void FormatClockText(const LocalTime& time, char* out);

// Seconds since 1970 of a local-time text of at least 12 digits (seconds taken as 0 when the
// text has only 12, or from characters 13-14 otherwise). False when the text is not digits.
bool ParseLocalText(std::string_view text, std::int64_t& epoch_seconds);

// The date YYYYMMDD `days` days after the date `date` into `out` (9 characters). False when
// `date` is not 8 digits.
bool ShiftDate(std::string_view date, int days, char* out);

// True when the text is exactly `length` decimal digits.
bool IsDigits(std::string_view text, std::size_t length);

}  // namespace trevik
