#include "persistence/settings_conversions.h"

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
  return std::to_string(won / kWonPerEditUnit);
}

std::int32_t ReadWon(std::string_view text) {
  return SaturateToInt32(static_cast<std::int64_t>(LeadingInteger(text)) * kWonPerEditUnit);
}

bool ReadWonChecked(std::string_view text, std::int32_t& won) {
  std::int64_t typed = 0;
  if (!ReadLeadingWhole(text, typed)) {
    return false;
  }
  constexpr std::int64_t kLimit = INT32_MAX / kWonPerEditUnit;
  if (typed > kLimit || typed < -kLimit) {
    return false;
  }
  won = static_cast<std::int32_t>(typed * kWonPerEditUnit);
  return true;
}

std::string ShowFee(std::int32_t hundredths) {
  return FormatDecimals(static_cast<double>(hundredths) * 0.01, 2);
}

std::int32_t ReadFee(std::string_view text) {
  return TruncateToInt32(LeadingReal(text) * 100.0);
}

}  // namespace trevik
