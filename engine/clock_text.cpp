/*
 * Converts between seconds since 1970, the local time in the process's time zone and the fixed
 * digit texts of the clock, through localtime_r and mktime. Formatting writes fixed-width digits
 * without checking them. Parsing checks that the text is digits but leaves ranges and
 * normalisation to mktime.
 */
#include "engine/clock_text.h"

#include <ctime>

namespace trevik {
namespace {

// Does no digit checks: every caller checks its text with IsDigits first.
int DigitsValue(std::string_view text, std::size_t begin, std::size_t count) {
  int value = 0;
  for (std::size_t i = begin; i < begin + count; ++i) {
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Writes `width` decimal digits of a value that is not negative (the lowest ones when larger).
void PutDigits(char* out, int value, int width) {
  // A negative value prints as zeros, and a value too wide is cut: 2024 at width 2 writes "24".
  unsigned rest = value < 0 ? 0u : static_cast<unsigned>(value);
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + rest % 10u);
    rest /= 10u;
  }
}

}  // namespace

LocalTime LocalTimeOf(std::int64_t epoch_seconds) {
  const std::time_t moment = static_cast<std::time_t>(epoch_seconds);
  std::tm parts{};
  localtime_r(&moment, &parts);
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                   parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

void FormatClockText(const LocalTime& time, char* out) {
  PutDigits(out, time.year, 4);
  PutDigits(out + 4, time.month, 2);
  PutDigits(out + 6, time.day, 2);
  PutDigits(out + 8, time.hour, 2);
  PutDigits(out + 10, time.minute, 2);
  PutDigits(out + 12, time.second, 2);
  out[14] = '\0';
}

bool IsDigits(std::string_view text, std::size_t length) {
  if (text.size() != length) {
    return false;
  }
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

bool ParseLocalText(std::string_view text, std::int64_t& epoch_seconds) {
  // Characters past 14 are ignored, so a 12-digit window bound and a 14-digit clock both parse,
  // while 13 digits fail.
  if (text.size() > 14) {
    text = text.substr(0, 14);
  }
  if (!IsDigits(text, 12) && !IsDigits(text, 14)) {
    return false;
  }
  std::tm parts{};
  parts.tm_year = DigitsValue(text, 0, 4) - 1900;
  parts.tm_mon = DigitsValue(text, 4, 2) - 1;
  parts.tm_mday = DigitsValue(text, 6, 2);
  parts.tm_hour = DigitsValue(text, 8, 2);
  parts.tm_min = DigitsValue(text, 10, 2);
  parts.tm_sec = text.size() == 14 ? DigitsValue(text, 12, 2) : 0;
  // With -1, mktime decides for itself whether daylight saving applies.
  parts.tm_isdst = -1;
  // mktime normalises out-of-range fields; for example, minute 60 becomes the next hour.
  epoch_seconds = static_cast<std::int64_t>(std::mktime(&parts));
  return true;
}

bool ShiftDate(std::string_view date, int days, char* out) {
  if (!IsDigits(date, 8)) {
    return false;
  }
  // Calendar arithmetic at noon so that no daylight-saving change moves the date.
  std::tm parts{};
  parts.tm_year = DigitsValue(date, 0, 4) - 1900;
  parts.tm_mon = DigitsValue(date, 4, 2) - 1;
  // Adding to the day and letting mktime normalise crosses month and year ends: 20240131 plus 1
  // day gives 20240201.
  parts.tm_mday = DigitsValue(date, 6, 2) + days;
  parts.tm_hour = 12;
  parts.tm_isdst = -1;
  std::mktime(&parts);
  PutDigits(out, parts.tm_year + 1900, 4);
  PutDigits(out + 4, parts.tm_mon + 1, 2);
  PutDigits(out + 6, parts.tm_mday, 2);
  out[8] = '\0';
  return true;
}

}  // namespace trevik
