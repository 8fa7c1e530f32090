/*
 * Parses the date and time fields of market data into SourceTime, from either one combined field
 * or separate date and time fields. Small helpers take digits, characters, a date, a clock reading
 * and a zone offset from the front of a view. TakeDate and TakeClock work on a copy and advance
 * the caller's view only on success. The two public parsers chain the helpers and refuse any
 * unused trailing text. Epoch times and times with a zone come out as absolute instants, and the
 * rest as local civil seconds.
 */
#include "apps/import/source_time.h"

#include "sim/civil_time.h"

namespace trevik {
namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

// Callers pass only checked runs of two or four digits, so the int cannot overflow.
int NumberOf(std::string_view digits) {
  int value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
  }
  return value;
}

// Takes `count` digits from the front.
bool TakeDigits(std::string_view& text, std::size_t count, int& value) {
  if (text.size() < count || !AllDigits(text.substr(0, count))) {
    return false;
  }
  value = NumberOf(text.substr(0, count));
  text.remove_prefix(count);
  return true;
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) {
    return false;
  }
  text.remove_prefix(1);
  return true;
}

// The month's length is the difference between the first days of this month and the next, so leap
// years follow DaysFromCivil: February 2024 gives 29 days and February 2023 gives 28.
bool ValidDate(int year, int month, int day) {
  if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1) {
    return false;
  }
  const std::int64_t first = DaysFromCivil(year, month, 1);
  const std::int64_t next =
      month == 12 ? DaysFromCivil(year + 1, 1, 1) : DaysFromCivil(year, month + 1, 1);
  return day <= next - first;
}

// The date at the front of `text`, in days since 1970-01-01.
bool TakeDate(std::string_view& text, std::int64_t& days) {
  int year = 0;
  int month = 0;
  int day = 0;
  std::string_view rest = text;
  bool read = false;
  // Slashes at positions 2 and 5 can only be MM/DD/YYYY, because in a year-first date those places
  // are digits. Both dashed and slashed year-first dates need the same separator twice, so
  // "2024-03/15" fails.
  if (rest.size() >= 10 && rest[2] == '/' && rest[5] == '/') {  // MM/DD/YYYY
    read = TakeDigits(rest, 2, month) && TakeChar(rest, '/') && TakeDigits(rest, 2, day) &&
           TakeChar(rest, '/') && TakeDigits(rest, 4, year);
  } else if (rest.size() >= 10 && (rest[4] == '-' || rest[4] == '/')) {  // YYYY-MM-DD
    const char separator = rest[4];
    read = TakeDigits(rest, 4, year) && TakeChar(rest, separator) && TakeDigits(rest, 2, month) &&
           TakeChar(rest, separator) && TakeDigits(rest, 2, day);
  } else {  // YYYYMMDD
    // The compact form is the fallback, so any other text fails here at its first non-digit.
    read = TakeDigits(rest, 4, year) && TakeDigits(rest, 2, month) && TakeDigits(rest, 2, day);
  }
  if (!read || !ValidDate(year, month, day)) {
    return false;
  }
  days = DaysFromCivil(year, month, day);
  text = rest;
  return true;
}

// HHMMSS, HHMM, HH:MM, HH:MM:SS, then an optional fraction; the seconds of the day.
bool TakeClock(std::string_view& text, std::int64_t& seconds) {
  int hour = 0;
  int minute = 0;
  int second = 0;
  std::string_view rest = text;
  if (!TakeDigits(rest, 2, hour)) {
    return false;
  }
  // Whether a colon follows the hour decides the form. With colons, seconds need a second colon.
  // Without them, a digit right after the minutes means seconds follow. "0930" ends after the
  // minutes as 34200 seconds.
  const bool colons = TakeChar(rest, ':');
  if (!TakeDigits(rest, 2, minute)) {
    return false;
  }
  if (colons ? TakeChar(rest, ':')
             : (!rest.empty() && rest.front() >= '0' && rest.front() <= '9')) {
    if (!TakeDigits(rest, 2, second)) {
      return false;
    }
    // Fraction digits are skipped, not rounded, and are allowed only after seconds. A point with
    // no digit after it fails.
    if (TakeChar(rest, '.') || TakeChar(rest, ',')) {
      std::size_t fraction = 0;
      while (fraction < rest.size() && rest[fraction] >= '0' && rest[fraction] <= '9') {
        ++fraction;
      }
      if (fraction == 0) {
        return false;
      }
      rest.remove_prefix(fraction);
    }
  }
  if (hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  seconds = hour * 3600 + minute * 60 + second;
  text = rest;
  return true;
}

// "", "Z", "+HH:MM", "-HHMM", "+HH": the offset east of UTC.
bool TakeZone(std::string_view& text, bool& present, std::int64_t& east) {
  present = false;
  east = 0;
  if (text.empty()) {
    return true;
  }
  if (text == "Z" || text == "z") {
    present = true;
    text = {};
    return true;
  }
  const char sign = text.front();
  if (sign != '+' && sign != '-') {
    return false;
  }
  text.remove_prefix(1);
  int hours = 0;
  int minutes = 0;
  if (!TakeDigits(text, 2, hours)) {
    return false;
  }
  // The colon is optional and the minutes may be absent: "+09" gives east 32400 and "+0930" gives
  // 34200.
  TakeChar(text, ':');
  if (!text.empty() && !TakeDigits(text, 2, minutes)) {
    return false;
  }
  if (!text.empty() || hours > 14 || minutes > 59) {
    return false;
  }
  present = true;
  east = (sign == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
  return true;
}

}  // namespace

bool ParseDateTimeField(std::string_view text, SourceTime& time) {
  // Runs of eight and fourteen digits are compact dates and date-times and go to the calendar path
  // below. A lone date then fails there because no clock follows.
  if (AllDigits(text) && text.size() != 8 && text.size() != 14) {
    // Epoch: seconds from 1973 on (9 or 10 digits) or milliseconds (12 or 13). Other lengths
    // are refused before they are added up (a long run of digits would overflow).
    const bool seconds = text.size() == 9 || text.size() == 10;
    const bool milliseconds = text.size() == 12 || text.size() == 13;
    if (!seconds && !milliseconds) {
      return false;
    }
    std::int64_t value = 0;
    for (const char c : text) {
      value = value * 10 + (c - '0');
    }
    // Milliseconds are cut to whole seconds.
    time = SourceTime{seconds ? value : value / 1000, true};
    return true;
  }
  std::string_view rest = text;
  std::int64_t days = 0;
  std::int64_t clock = 0;
  if (!TakeDate(rest, days)) {
    return false;
  }
  if (!rest.empty() && (rest.front() == 'T' || rest.front() == ' ')) {
    rest.remove_prefix(1);
  }
  if (!TakeClock(rest, clock)) {
    return false;
  }
  bool zoned = false;
  std::int64_t east = 0;
  if (!TakeZone(rest, zoned, east)) {
    return false;
  }
  // Subtracting the offset turns the local reading into UTC: "2024-03-15T09:00:00+09:00" gives
  // midnight UTC of that day. Without a zone, east is 0 and the value stays a local reading.
  time = SourceTime{days * kSecondsPerDay + clock - east, zoned};
  return true;
}

bool ParseDateAndTimeFields(std::string_view date, std::string_view time, SourceTime& result) {
  std::int64_t days = 0;
  std::int64_t clock = 0;
  // Each field must be used up whole, so trailing text in either field refuses the row.
  if (!TakeDate(date, days) || !date.empty() || !TakeClock(time, clock) || !time.empty()) {
    return false;
  }
  // Separate fields carry no zone, so the result here is always a local reading.
  result = SourceTime{days * kSecondsPerDay + clock, false};
  return true;
}

}  // namespace trevik
