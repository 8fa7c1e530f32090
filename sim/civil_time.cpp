/*
 * Converts between calendar dates and day counts since 1970-01-01, and between 14-digit clock text
 * and civil seconds. CivilSecondsOf checks and parses the text, then DaysFromCivil gives the day
 * count; FormatCivil and CivilText go back through CivilFromDays. Divisions that can see negative
 * values go through FloorDiv, so times before 1970 still land on the right day.
 */
#include "sim/civil_time.h"

namespace trevik {

std::int64_t DaysFromCivil(int year, int month, int day) {
  // Days from civil, proleptic Gregorian calendar.
  const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
  // Years are counted from March, so the leap day is the last day of a year; 146097 is the number
  // of days in 400 Gregorian years. Example 1970-01-01: y=1969, era=4, yoe=369, doy=306,
  // doe=135080, and 4*146097+135080-719468 gives 0.
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t m = month;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // Takes the era's leap days out of doe before dividing by 365, so yoe is the year of the era,
  // 0..399.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

namespace {

// The caller must keep begin+count within text; CivilSecondsOf checks the length of 14 before any
// call.
bool Digits(std::string_view text, std::size_t begin, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = begin; i < begin + count; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Every fourth year is a leap year, except whole centuries not divisible by 400: 1900 has 28
  // days in February, 2000 has 29.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool CivilSecondsOf(std::string_view clock14, std::int64_t& seconds) {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  if (clock14.size() != 14 || !Digits(clock14, 0, 4, year) || !Digits(clock14, 4, 2, month) ||
      !Digits(clock14, 6, 2, day) || !Digits(clock14, 8, 2, hour) ||
      !Digits(clock14, 10, 2, minute) || !Digits(clock14, 12, 2, second)) {
    return false;
  }
  // Digits never yields a negative value, so only the upper bounds and the 1970 floor need
  // checking; February 29 passes only in a leap year.
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  seconds = DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  return true;
}

void FormatCivil(std::int64_t seconds, char* out) {
  const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
  const std::int64_t in_day = seconds - days * kSecondsPerDay;
  int year = 0;
  int month = 0;
  int day = 0;
  CivilFromDays(days, year, month, day);
  // Years past 9999 keep their last four digits and negative fields print as zeros, so the output
  // is always 14 digits and a terminator. Example: 90061 seconds gives 19700102010101.
  const int fields[6] = {year % 10000,
                         month,
                         day,
                         static_cast<int>(in_day / 3600),
                         static_cast<int>(in_day / 60 % 60),
                         static_cast<int>(in_day % 60)};
  char* at = out;
  for (int i = 0; i < 6; ++i) {
    const int width = i == 0 ? 4 : 2;
    int value = fields[i] < 0 ? 0 : fields[i];
    for (int d = width - 1; d >= 0; --d) {
      at[d] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    at += width;
  }
  *at = '\0';
}

std::string CivilText(std::int64_t seconds) {
  // Room for the 15 characters FormatCivil writes.
  char text[16];
  FormatCivil(seconds, text);
  return text;
}

int DayOfWeek(std::int64_t seconds) {
  // 1970-01-01 was a Thursday.
  const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
  // The floor remainder of days+4 by 7: day 0 gives 4, Thursday, and day -1 gives 3.
  return static_cast<int>(FloorDiv(days + 4, 7) * -7 + days + 4);
}

}  // namespace trevik
