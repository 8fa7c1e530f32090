/*
 * Turns number texts into the printed price forms and moves compact civil date-time texts by a
 * number of seconds. For a price, the value is first written with a fixed count of decimals, then
 * reshaped either into the 32nds form or with thousands separators. A date-time is checked field
 * by field, passed through mktime to seconds, moved with an overflow check, brought back with
 * localtime_r and rewritten at the input's length. Trimming and splitting work on white space and
 * delimiter sets, independent of the rest.
 */
#include "base/formatting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <system_error>
#include <utility>

#include "base/leading_number.h"

namespace trevik {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\r\v\f";

// Position the separators count from: the first ".", or the end when there is none or it
// is the first character.
std::size_t IntegerPartEnd(std::string_view text) {
  const std::size_t dot = text.find('.');
  // "1234.5" gives 4 and "1234" gives 4, while ".5" gives 2, so a leading dot leaves the whole
  // text counted as integer part.
  return (dot == std::string_view::npos || dot == 0) ? text.size() : dot;
}

// 32nds form of a number text; false when the text is not a number.
bool To32ndsForm(std::string& text) {
  double value = 0.0;
  std::int64_t whole = 0;
  // The real value and, separately, the whole number written before the dot are both read; either
  // failing marks the text as no number.
  if (!ReadLeadingReal(text, value) ||
      !ReadLeadingWhole(std::string_view(text).substr(0, IntegerPartEnd(text)), whole)) {
    return false;
  }
  // Worked on the magnitude so a negative value shows one sign in front ("-120'16.00").
  const bool negative = value < 0.0;
  // The sign comes from the real value, not the whole part, since "-0.5" has whole part 0 yet must
  // show "-0'16.00".
  const std::int64_t whole_magnitude = whole < 0 ? -whole : whole;
  const double fraction = (std::fabs(value) - static_cast<double>(whole_magnitude)) * 32.0;
  std::string thirty_seconds = FormatDecimals(fraction, 2);
  // Pads the 32nds to five characters: 120.25 gives a fraction of 8, written "8.00", padded to
  // "08.00", so the text is "120'08.00".
  if (thirty_seconds.size() < 5) {
    thirty_seconds.insert(0, 5 - thirty_seconds.size(), '0');
  }
  std::string shaped;
  if (negative) {
    shaped.push_back('-');
  }
  shaped.append(std::to_string(whole_magnitude)).append(1, '\'').append(thirty_seconds);
  text = std::move(shaped);
  return true;
}

bool IsLeapYear(int year) {
  // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Month must already be within 1 to 12, since it indexes the table.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Fields of a compact date-time text; the parts the text does not hold stay 0.
struct DateTimeFields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Does no checking: every character from pos to pos + count must be a present decimal digit, which
// ReadDateTime ensures first.
int DigitsAt(std::string_view text, std::size_t pos, std::size_t count) {
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool ReadDateTime(std::string_view text, DateTimeFields& fields) {
  // Only the three compact lengths are accepted; the fields not present (time, or seconds) stay 0.
  if (text.size() != 8 && text.size() != 12 && text.size() != 14) {
    return false;
  }
  // Rejects signs and blanks as well as letters, so DigitsAt sees digits only.
  if (text.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  fields.year = DigitsAt(text, 0, 4);
  fields.month = DigitsAt(text, 4, 2);
  fields.day = DigitsAt(text, 6, 2);
  if (text.size() >= 12) {
    fields.hour = DigitsAt(text, 8, 2);
    fields.minute = DigitsAt(text, 10, 2);
  }
  if (text.size() == 14) {
    fields.second = DigitsAt(text, 12, 2);
  }
  // The month range is tested before DaysInMonth, and && stops at the first false, so a month of 0
  // or 13 never reaches the table index.
  return fields.year >= 1 && fields.month >= 1 && fields.month <= 12 && fields.day >= 1 &&
         fields.day <= DaysInMonth(fields.year, fields.month) && fields.hour <= 23 &&
         fields.minute <= 59 && fields.second <= 59;
}

// The length of the input picks the form; any length other than 8 or 12 writes seconds.
std::string WriteDateTime(const std::tm& local, std::size_t form_length) {
  char buffer[96];
  const int year = local.tm_year + 1900;
  const int month = local.tm_mon + 1;
  if (form_length == 8) {
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", year, month, local.tm_mday);
  } else if (form_length == 12) {
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02d%02d", year, month, local.tm_mday,
                  local.tm_hour, local.tm_min);
  } else {
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02d%02d%02d", year, month, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
  }
  return buffer;
}

}  // namespace

std::string DecimalsFormat(int decimals) {
  // Decimals of 2 give "%.2f"; -1 gives "%.0f".
  return "%." + std::to_string(std::max(decimals, 0)) + "f";
}

std::string FormatDecimals(double value, int decimals) {
  const int precision = std::max(decimals, 0);
  // Room for the 309 digits of the largest double, sign, point and the decimals.
  std::string buffer(static_cast<std::size_t>(precision) + 330, '\0');
  // Fixed notation with the exact precision, independent of the locale, so the point is always
  // ".".
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, precision);
  if (error != std::errc()) {
    return {};
  }
  // Cuts the buffer back to the characters to_chars wrote.
  buffer.resize(static_cast<std::size_t>(end - buffer.data()));
  return buffer;
}

void ApplyPriceRule(std::string& text, int display_code) {
  if (display_code == kPriceDisplay32nds) {
    To32ndsForm(text);  // a text that is no number stays as it is
    return;
  }
  AddThousandsSeparators(text);
}

void AddThousandsSeparators(std::string& text) {
  std::size_t p = IntegerPartEnd(text);
  // Each comma goes in three places left of p, which leaves everything left of p in place:
  // "1234567" gets a comma at 4, then at 1, giving "1,234,567".
  while (p > 3) {
    // Stops "-123" from becoming "-,123": at p 4 the only character left of the group is the sign.
    if (p == 4 && (text.front() == '+' || text.front() == '-')) {
      break;
    }
    p -= 3;
    text.insert(p, 1, ',');
  }
}

std::string FormatPrice(double value, int decimals, int display_code) {
  std::string text = FormatDecimals(value, decimals);
  ApplyPriceRule(text, display_code);
  return text;
}

bool ShiftDateTime(std::string_view text, std::int64_t seconds, std::string& shifted) {
  // Set before any check so every false return leaves the input in shifted.
  shifted.assign(text);
  DateTimeFields fields;
  if (!ReadDateTime(text, fields)) {
    return false;
  }
  std::tm local{};
  local.tm_year = fields.year - 1900;
  local.tm_mon = fields.month - 1;
  local.tm_mday = fields.day;
  local.tm_hour = fields.hour;
  local.tm_min = fields.minute;
  local.tm_sec = fields.second;
  local.tm_isdst = -1;  // the platform decides daylight saving
  local.tm_wday = -1;   // mktime sets it on success; -1 is also a valid time_t
  // mktime normalizes the fields as local time in the zone TZ names.
  const std::time_t start = std::mktime(&local);
  if (local.tm_wday == -1) {
    return false;
  }
  std::time_t moved = 0;
  // Adds the seconds to the time_t, checking for overflow.
  if (__builtin_add_overflow(start, seconds, &moved)) {
    return false;
  }
  std::tm result{};
  if (localtime_r(&moved, &result) == nullptr) {
    return false;
  }
  const int year = result.tm_year + 1900;
  // Keeps the result writable as four year digits.
  if (year < 1 || year > 9999) {
    return false;
  }
  // "202403311230" moved by 3600 seconds comes back as "202403311330", in the same twelve-digit
  // form.
  shifted = WriteDateTime(result, text.size());
  return true;
}

std::string ShiftMinutes(std::string_view text, int minutes) {
  std::string shifted;
  // The multiplication is done in 64 bits so a large minute count cannot overflow int; the result
  // flag is not needed because shifted already holds the input on failure.
  ShiftDateTime(text, static_cast<std::int64_t>(minutes) * 60, shifted);
  return shifted;
}

std::string ShiftHours(std::string_view text, int hours) {
  std::string shifted;
  ShiftDateTime(text, static_cast<std::int64_t>(hours) * 3600, shifted);
  return shifted;
}

void TrimBoth(std::string& text) {
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  const std::size_t last = text.find_last_not_of(kWhiteSpace);
  // The tail is erased first so the index first still points at the same character.
  text.erase(last + 1);
  text.erase(0, first);
}

std::vector<std::string> SplitText(std::string_view text, std::string_view delimiters) {
  std::vector<std::string> parts;
  // Leading delimiters are skipped, so no empty part comes from them.
  std::size_t start = text.find_first_not_of(delimiters);
  while (start != std::string_view::npos) {
    const std::size_t end = text.find_first_of(delimiters, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    // Runs of delimiters are skipped as one, which is why "b||c" makes no empty part between b and
    // c.
    start = end == std::string_view::npos ? end : text.find_first_not_of(delimiters, end);
  }
  // The trailing empty part is added after the loop.
  parts.emplace_back();
  return parts;
}

}  // namespace trevik
