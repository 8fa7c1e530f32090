/*
 * Checks the lenient number readers. LeadingInteger takes optional ASCII blanks, one sign and
 * decimal digits, and clamps the result to the 32-bit range. ReadLeadingWhole fails only when the
 * digits overflow 64 bits, and then leaves its output as it was. ReadLeadingReal and LeadingReal
 * accept only the decimal form with an optional exponent, and refuse named values and results that
 * are out of range. SaturateToInt32 and TruncateToInt32 hold wider values inside int32. Most tests
 * walk a table of rows and print the input text on failure; one compares real reading bit for bit
 * against std::from_chars.
 */
#include "base/leading_number.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace trevik {
namespace {

// These are the bounds the clamping readers must hit. kInt32Min has no positive counterpart, so
// "-2147483648" reads exactly while "2147483648" clamps to kInt32Max.
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// One row: the input and the int32 LeadingInteger must return. The text is a view, so a row can
// give an embedded NUL byte with an explicit length.
struct IntegerCase {
  std::string_view text;
  std::int32_t value;
};

TEST(LeadingNumber, IntegerReadsBlanksSignAndDigitsOnly) {
  // Reading stops at the first non-digit after the sign, so "12.9" gives 12, "1e3" gives 1 and
  // "0x10" gives 0 from its leading 0. Input that leaves no digit after the blanks and one sign
  // yields 0; this includes a blank between sign and digit, a second sign, and a NUL before the
  // digit. Overflow clamps instead of wrapping, even past the int64 range in the last row.
  const IntegerCase cases[] = {
      {"42", 42},
      {"  17 ticks", 17},
      {" \t\n\v\f\r7", 7},
      {"-35", -35},
      {"+8", 8},
      {"  +5", 5},
      {"007", 7},
      {"12.9", 12},
      {"1e3", 1},
      {"1,000", 1},
      {"0x10", 0},
      {".5", 0},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {" - 5", 0},
      {"+-5", 0},
      {"--5", 0},
      {"x5", 0},
      {"inf", 0},
      {"nan", 0},
      {"\xA0"
       "5",
       0},  // only the six ASCII blanks are skipped
      {std::string_view("\0"
                        "5",
                        2),
       0},
      {"2147483647", kInt32Max},
      {"2147483648", kInt32Max},
      {"-2147483648", kInt32Min},
      {"-2147483649", kInt32Min},
      {"99999999999999999999", kInt32Max},
      {"-99999999999999999999", kInt32Min},
      {"9223372036854775808", kInt32Max},
  };
  // Streaming the text into the failure message shows which row broke.
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(LeadingInteger(c.text), c.value) << "\"" << c.text << "\"";
  }
}

TEST(LeadingNumber, WholeIn64BitsFailsOnlyBeyondItsRange) {
  // Unlike LeadingInteger, input with no digits still succeeds with 0, and -120.5 stops at the
  // point to give -120. Only overflow fails, and that includes -9223372036854775808, so the limit
  // on the magnitude is kInt64Max on both sides.
  const struct {
    std::string_view text;
    bool read;
    std::int64_t value;  // 77 when not read: the value is left as it was
  } cases[] = {
      {"120", true, 120},
      {"-120.5", true, -120},
      {"12345678901", true, 12345678901},
      {"", true, 0},  // no digits read as 0
      {"-", true, 0},
      {".5", true, 0},
      {"abc", true, 0},
      {"9223372036854775807", true, kInt64Max},
      {"-9223372036854775807", true, -kInt64Max},
      {"9223372036854775808", false, 77},
      {"-9223372036854775808", false, 77},
      {"99999999999999999999999", false, 77},
  };
  for (const auto& c : cases) {
    // Seeding 77 shows two things: failing calls leave the output alone, and succeeding calls
    // overwrite it, even with 0.
    std::int64_t value = 77;
    EXPECT_EQ(ReadLeadingWhole(c.text, value), c.read) << "\"" << c.text << "\"";
    EXPECT_EQ(value, c.value) << "\"" << c.text << "\"";
  }
}

TEST(LeadingNumber, RealReadsTheDecimalFormOnly) {
  // An exponent counts only when a digit follows it, so "1e" and "1e+" stop before the e and give
  // 1. Reading fails on a lone point, on no digits, on a doubled or detached sign, on inf,
  // infinity and nan, and on results too large (1e999) or too small to represent (1e-400). "0x10"
  // reads only the 0, and "1,000" reads only the 1.
  const struct {
    std::string_view text;
    bool read;
    double value;  // 77 when not read: the value is left as it was
  } cases[] = {
      {"2.75x", true, 2.75},   {"  -0.5", true, -0.5}, {"+4", true, 4.0},
      {"  +5", true, 5.0},     {"1e3", true, 1000.0},  {"1.5E-2", true, 0.015},
      {"1e", true, 1.0},       {"1e+", true, 1.0},     {".5", true, 0.5},
      {"-.5", true, -0.5},     {"5.", true, 5.0},      {"1,000", true, 1.0},
      {"0x10", true, 0.0},     {"007.25", true, 7.25}, {"+-4", false, 77.0},
      {"--4", false, 77.0},    {"- 4", false, 77.0},   {".", false, 77.0},
      {"", false, 77.0},       {"abc", false, 77.0},   {"e5", false, 77.0},
      {"inf", false, 77.0},    {"-inf", false, 77.0},  {"infinity", false, 77.0},
      {"nan", false, 77.0},    {"1e999", false, 77.0}, {"-1e999", false, 77.0},
      {"1e-400", false, 77.0},
  };
  for (const auto& c : cases) {
    // The same 77 seed tells untouched output apart from written output.
    double value = 77.0;
    EXPECT_EQ(ReadLeadingReal(c.text, value), c.read) << "\"" << c.text << "\"";
    EXPECT_DOUBLE_EQ(value, c.value) << "\"" << c.text << "\"";
    // LeadingReal gives the same value when reading succeeds and 0 otherwise.
    EXPECT_DOUBLE_EQ(LeadingReal(c.text), c.read ? c.value : 0.0) << "\"" << c.text << "\"";
  }
  // EXPECT_DOUBLE_EQ cannot see a lost sign, because -0.0 equals 0.0, so signbit checks it
  // directly.
  EXPECT_TRUE(std::signbit(LeadingReal("-0")));
}

// Prices and figures arrive as plain decimals; whatever way they are read, the value must be
// the correctly rounded one the standard parser gives, to the last bit.
TEST(LeadingNumber, PlainDecimalsReadExactlyAsTheStandardParser) {
  // std::from_chars gives the correctly rounded double for the plain decimal form. If it fails,
  // value stays 0.
  const auto standard = [](std::string_view text) {
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  };
  const auto expect_same = [&](const std::string& text) {
    const double read = LeadingReal(text);
    const double wanted = standard(text);
    // memcmp compares bit patterns with no tolerance, so even a zero of the wrong sign counts as a
    // mismatch.
    EXPECT_EQ(std::memcmp(&read, &wanted, sizeof read), 0)
        << "\"" << text << "\" read " << read << " wanted " << wanted;
  };
  // 0.1, 0.2 and 0.3 are not exact in binary. 9007199254740993 is 2^53 + 1, which lies halfway
  // between two adjacent doubles, so only correct tie rounding matches. Eighteen or more
  // significant digits go past what simple digit accumulation keeps exactly. The last entries
  // check long integer parts and leading zeros.
  for (const char* text : {"0",
                           "0.0",
                           "0.1",
                           "0.2",
                           "0.3",
                           "12345.25",
                           "11946.75",
                           "3000.125",
                           "7.8125",
                           "0.000000000000001",
                           "999999999999999",
                           "99999999999999.9",
                           "9007199254740993",
                           "123456789012345678",
                           "0.1234567890123456789",
                           "1.7976931348623157",
                           "4.9406564584124654",
                           "2.2250738585072014",
                           "8.5",
                           "100000000000000000000000.5",
                           "000000000000000000012.5"}) {
    expect_same(text);
  }
  // Every split of up to 18 digits into whole and fraction digits, from a fixed sequence.
  std::uint64_t state = 0x9e3779b97f4a7c15ULL;
  // A fixed linear congruential step makes the 2000 inputs the same on every run. digits runs from
  // 1 to 18 and point from 0 to digits; a point of 0 or of digits writes no '.'.
  for (int round = 0; round < 2000; ++round) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const int digits = 1 + static_cast<int>((state >> 33) % 18);
    const int point = static_cast<int>((state >> 45) % static_cast<std::uint64_t>(digits + 1));
    std::string text;
    std::uint64_t source = state;
    for (int i = 0; i < digits; ++i) {
      if (i == point && i > 0) {
        text += '.';
      }
      text += static_cast<char>('0' + source % 10);
      // Adding state >> 7 keeps source from shrinking to zero, so longer strings do not end in
      // runs of zeros.
      source = source / 10 + (state >> 7);
    }
    expect_same(text);
  }
}

TEST(LeadingNumber, ConversionsAreHeldInsideThe32BitRange) {
  // SaturateToInt32 clamps a 64-bit value at either end. -kInt64Max - 1 spells the int64 minimum
  // without overflowing.
  const struct {
    std::int64_t value;
    std::int32_t held;
  } whole_cases[] = {
      {0, 0},
      {-7, -7},
      {kInt32Max, kInt32Max},
      {std::int64_t{kInt32Max} + 1, kInt32Max},
      {kInt32Min, kInt32Min},
      {std::int64_t{kInt32Min} - 1, kInt32Min},
      {kInt64Max, kInt32Max},
      {-kInt64Max - 1, kInt32Min},
  };
  for (const auto& c : whole_cases) {
    EXPECT_EQ(SaturateToInt32(c.value), c.held) << c.value;
  }
  // TruncateToInt32 drops the fraction toward zero: 3.9 gives 3, -3.9 gives -3, and 2147483646.5
  // gives 2147483646. It clamps large magnitudes and infinities, and maps NaN to 0.
  const struct {
    double value;
    std::int32_t held;
  } real_cases[] = {
      {3.9, 3},
      {-3.9, -3},
      {0.0, 0},
      {2147483646.5, 2147483646},
      {1e12, kInt32Max},
      {-1e12, kInt32Min},
      {std::numeric_limits<double>::infinity(), kInt32Max},
      {-std::numeric_limits<double>::infinity(), kInt32Min},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : real_cases) {
    EXPECT_EQ(TruncateToInt32(c.value), c.held) << c.value;
  }
}

}  // namespace
}  // namespace trevik
