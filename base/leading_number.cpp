#include "base/leading_number.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <system_error>

namespace trevik {
namespace {

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::uint64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The text after its leading blanks and one optional sign; negative tells the sign.
std::string_view SkipBlanksAndSign(std::string_view text, bool& negative) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) {
    ++start;
  }
  text.remove_prefix(start);
  negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    text.remove_prefix(1);
  }
  return text;
}

// The leading digits of a whole number.
struct WholeDigits {
  std::uint64_t magnitude = 0;  // no more than 2^63 - 1
  bool negative = false;
  bool beyond = false;  // the digits go beyond 2^63 - 1
};

WholeDigits ScanWhole(std::string_view text) {
  WholeDigits digits;
  text = SkipBlanksAndSign(text, digits.negative);
  for (const char c : text) {
    if (!IsDigit(c)) {
      break;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (digits.magnitude > (kInt64Max - digit) / 10) {
      digits.beyond = true;
      break;
    }
    digits.magnitude = digits.magnitude * 10 + digit;
  }
  return digits;
}

// Exact powers of ten as doubles (10^22 is the largest one a double holds exactly).
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Plain decimals as prices come ("12345.25"): digits, an optional point and more digits, no
// exponent. When the digits form a whole number below 2^53 and there are at most 22 after the
// point, one division of two exact doubles gives the correctly rounded value, the same that
// from_chars gives. False when the text needs the full parser.
bool ReadPlainDecimal(std::string_view text, double& value) {
  constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
  std::uint64_t digits = 0;
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < text.size() && IsDigit(text[at])) {
    digits = digits * 10 + static_cast<std::uint64_t>(text[at] - '0');
    ++count;
    ++at;
    if (count > 15) {
      return false;
    }
  }
  const std::size_t whole_count = count;
  std::size_t fraction_count = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && IsDigit(text[at])) {
      digits = digits * 10 + static_cast<std::uint64_t>(text[at] - '0');
      ++count;
      ++fraction_count;
      ++at;
      if (count > 15) {
        return false;
      }
    }
  }
  if (whole_count + fraction_count == 0 || digits >= kExactLimit ||
      (at < text.size() && (text[at] == 'e' || text[at] == 'E'))) {
    return false;
  }
  value = static_cast<double>(digits) / kExactPowersOfTen[fraction_count];
  return true;
}

}  // namespace

std::int32_t LeadingInteger(std::string_view text) {
  const WholeDigits digits = ScanWhole(text);
  if (digits.beyond) {
    return static_cast<std::int32_t>(digits.negative ? kInt32Min : kInt32Max);
  }
  const auto magnitude = static_cast<std::int64_t>(digits.magnitude);
  return SaturateToInt32(digits.negative ? -magnitude : magnitude);
}

bool ReadLeadingWhole(std::string_view text, std::int64_t& value) {
  const WholeDigits digits = ScanWhole(text);
  if (digits.beyond) {
    return false;
  }
  const auto magnitude = static_cast<std::int64_t>(digits.magnitude);
  value = digits.negative ? -magnitude : magnitude;
  return true;
}

bool ReadLeadingReal(std::string_view text, double& value) {
  bool negative = false;
  text = SkipBlanksAndSign(text, negative);
  // Checked first so that neither a second sign nor "inf" or "nan" reaches from_chars.
  if (text.empty() || !(IsDigit(text.front()) || text.front() == '.')) {
    return false;
  }
  double magnitude = 0.0;
  if (ReadPlainDecimal(text, magnitude)) {
    value = negative ? -magnitude : magnitude;
    return true;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude,
                                            std::chars_format::general);
  if (error != std::errc{}) {
    return false;  // "." alone, or beyond the range of double
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

double LeadingReal(std::string_view text) {
  double value = 0.0;
  ReadLeadingReal(text, value);
  return value;
}

std::int32_t SaturateToInt32(std::int64_t value) {
  if (value < kInt32Min) {
    return static_cast<std::int32_t>(kInt32Min);
  }
  if (value > kInt32Max) {
    return static_cast<std::int32_t>(kInt32Max);
  }
  return static_cast<std::int32_t>(value);
}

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

}  // namespace trevik
