#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trevik {

// Texts of the simulated brokerage's answers and notices.

// The CP949 form of a UTF-8 text.
std::string Cp949(std::string_view utf8);
// The CP949 form of a field name, converted once per thread (the names are a fixed set).
const std::string& Cp949Name(std::string_view utf8);

// Feed names in the control's code page, converted once.
struct SimFeedNames {
  std::string quote_feed;
  std::string book_feed;
};
const SimFeedNames& SimFeeds();

// `value` with that many decimals ("0" when it cannot be written).
std::string Fixed(double value, int decimals);
std::string Whole(std::int64_t value);
// A plain decimal number, blanks around it ignored; false for anything else.
bool ParseDecimal(std::string_view text, double& value);

}  // namespace trevik
