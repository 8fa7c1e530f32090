/*
 * Converts stored integer settings values to and from the texts the editors show. Plain integers
 * and fees go through the shared leading-number and formatting helpers, while won amounts are
 * formatted and parsed here in units of kWonPerEditUnit so that ShowWon's text reads back through
 * ReadWonChecked as the same amount. Every function works only on its arguments.
 */
#include "persistence/settings_conversions.h"

#include <climits>
#include <cstdint>

#include "base/formatting.h"
#include "base/leading_number.h"

namespace trevik {

std::string ShowInteger(std::int32_t value) {
  return std::to_string(value);
}

std::int32_t ReadInteger(std::string_view text) {
  return LeadingInteger(text);
}

std::string ShowWon(std::int32_t won) {
  // Widened to 64 bits so that negating INT32_MIN cannot overflow. For example, -1234567 gives
  // magnitude 1234567, text "-123" and fraction 4567.
  const std::int64_t amount = won;
  const std::int64_t magnitude = amount < 0 ? -amount : amount;
  std::string text = (amount < 0 ? "-" : "") + std::to_string(magnitude / kWonPerEditUnit);
  std::int64_t fraction = magnitude % kWonPerEditUnit;
  if (fraction == 0) {
    return text;
  }
  // Adding kWonPerEditUnit pads the fraction to four digits before the leading "1" is cut off, so
  // 230 becomes "10230", then "0230", then "023" after trailing zeros are trimmed.
  std::string digits = std::to_string(fraction + kWonPerEditUnit).substr(1);  // four digits
  while (digits.back() == '0') {
    digits.pop_back();
  }
  return text + "." + digits;
}

bool ReadWonChecked(std::string_view text, std::int32_t& won) {
  std::size_t at = 0;
  // Skips leading space and the ASCII control whitespace from tab through carriage return.
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // The limit is one past INT32_MAX so the magnitude of INT32_MIN can still build up; the check on
  // each digit only stops a long digit run from growing, and the exact range test comes after the
  // sign.
  constexpr std::int64_t kLimit = static_cast<std::int64_t>(INT32_MAX) + 1;
  std::int64_t units = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    units = units * 10 + (text[at] - '0');
    if (units > kLimit) {
      return false;
    }
  }
  std::int64_t fraction = 0;
  std::int64_t scale = kWonPerEditUnit;
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
      // Only the first four fraction digits count, since scale steps 1000, 100, 10, 1; any later
      // digits are consumed and dropped. For example, "0.023" gives 2*100 + 3*10 = 230.
      if (scale > 1) {
        scale /= 10;
        fraction += (text[at] - '0') * scale;
      }
    }
  }
  std::int64_t amount = units * kWonPerEditUnit + fraction;
  if (negative) {
    amount = -amount;
  }
  // The sign decides the bound: "214748.3648" is 2147483648 and fails, while "-214748.3648" fits
  // as INT32_MIN.
  if (amount > INT32_MAX || amount < INT32_MIN) {
    return false;
  }
  won = static_cast<std::int32_t>(amount);
  return true;
}

std::string ShowFee(std::int32_t hundredths) {
  return FormatDecimals(static_cast<double>(hundredths) * 0.01, 2);
}

std::int32_t ReadFee(std::string_view text) {
  return TruncateToInt32(LeadingReal(text) * 100.0);
}

}  // namespace trevik
