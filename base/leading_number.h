#pragma once

// Reading the number a text starts with, the way the C library's atoi and atof read it but
// independent of the locale: leading blanks (space, tab, new line, carriage return, vertical
// tab, form feed), one optional sign, then the number; reading stops at the first character
// that does not belong to it, so "12abc" reads 12 and "1,000" reads 1.
//
// Only the decimal form counts: "0x10", "inf" and "nan" are not read as numbers (the first
// reads its leading 0). A whole number is digits only ("1e3" and "12.9" read 1 and 12); a
// real number is digits with an optional fraction and exponent ("1e3" reads 1000, ".5" and
// "5." read 0.5 and 5).

#include <cstdint>
#include <string_view>

namespace trevik {

// The leading whole number, held at the ends of the 32-bit range when it lies beyond them.
// Text that does not start with a number gives 0.
std::int32_t LeadingInteger(std::string_view text);

// The leading whole number in 64 bits; a text without leading digits reads as 0. False, with
// value untouched, when the digits go beyond ±(2^63 - 1).
bool ReadLeadingWhole(std::string_view text, std::int64_t& value);

// The leading real number. False, with value untouched, when the text does not start with a
// number or the number lies beyond the range of double (1e999, 1e-400).
bool ReadLeadingReal(std::string_view text, double& value);

// The leading real number, or 0 when ReadLeadingReal finds none.
double LeadingReal(std::string_view text);

// A whole number held inside the 32-bit range.
std::int32_t SaturateToInt32(std::int64_t value);

// A real truncated toward zero and held inside the 32-bit range; NaN gives 0.
std::int32_t TruncateToInt32(double value);

}  // namespace trevik
