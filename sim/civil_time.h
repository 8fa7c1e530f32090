#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trevik {

// The simulated market keeps its clock as civil seconds: the digits of a local time
// YYYYMMDDHHMMSS counted as seconds since 1970-01-01 00:00:00 of the same calendar, with no
// time zone and no daylight saving. The same digits always give the same number, on every
// machine.
inline constexpr std::int64_t kSecondsPerDay = 86400;

// False when the text is not 14 digits of a real date and time.
bool CivilSecondsOf(std::string_view clock14, std::int64_t& seconds);

// The 14 digits of a civil time into `out` (at least 15 characters, zero-terminated).
void FormatCivil(std::int64_t seconds, char* out);
std::string CivilText(std::int64_t seconds);

// Days since 1970-01-01 of a calendar date, and back.
std::int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(std::int64_t days, int& year, int& month, int& day);

// 0 Sunday .. 6 Saturday.
int DayOfWeek(std::int64_t seconds);

// Floor division for negative times as well.
inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace trevik
