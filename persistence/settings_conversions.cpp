#include "persistence/settings_conversions.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <system_error>

#include "persistence/formatting.h"

namespace trevik {
namespace {

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view SkipBlanks(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) {
    ++start;
  }
  return text.substr(start);
}

std::int32_t ClampToInt32(std::int64_t value) {
  if (value < kInt32Min) {
    return static_cast<std::int32_t>(kInt32Min);
  }
  if (value > kInt32Max) {
    return static_cast<std::int32_t>(kInt32Max);
  }
  return static_cast<std::int32_t>(value);
}

// Truncates toward zero and holds the result inside the 32-bit range; NaN gives 0.
std::int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  if (value <= static_cast<double>(kInt32Min)) {
    return static_cast<std::int32_t>(kInt32Min);
  }
  if (value >= static_cast<double>(kInt32Max)) {
    return static_cast<std::int32_t>(kInt32Max);
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t ParseLeadingInteger(std::string_view text) {
  std::string_view rest = SkipBlanks(text);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  // Magnitudes beyond the 32-bit range only need to stay beyond it.
  constexpr std::int64_t kCeiling = kInt32Max + 1;
  std::int64_t magnitude = 0;
  for (const char c : rest) {
    if (c < '0' || c > '9') {
      break;
    }
    if (magnitude <= kCeiling) {
      magnitude = magnitude * 10 + (c - '0');
    }
  }
  return ClampToInt32(negative ? -magnitude : magnitude);
}

double ParseLeadingReal(std::string_view text) {
  std::string_view rest = SkipBlanks(text);
  if (!rest.empty() && rest.front() == '+') {
    rest.remove_prefix(1);
    if (!rest.empty() && rest.front() == '-') {
      return 0.0;  // "+-1" is not a number
    }
  }
  double value = 0.0;
  const std::from_chars_result result =
      std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
  if (result.ec != std::errc{}) {
    return 0.0;
  }
  return value;
}

std::string ShowInteger(std::int32_t value) {
  return std::to_string(value);
}

std::int32_t ReadInteger(std::string_view text) {
  return ParseLeadingInteger(text);
}

std::string ShowWon(std::int32_t won) {
  return std::to_string(won / kWonPerEditUnit);
}

std::int32_t ReadWon(std::string_view text) {
  return ClampToInt32(static_cast<std::int64_t>(ParseLeadingInteger(text)) * kWonPerEditUnit);
}

std::string ShowFee(std::int32_t hundredths) {
  return FormatDecimals(static_cast<double>(hundredths) * 0.01, 2);
}

std::int32_t ReadFee(std::string_view text) {
  return TruncateToInt32(ParseLeadingReal(text) * 100.0);
}

}  // namespace trevik
