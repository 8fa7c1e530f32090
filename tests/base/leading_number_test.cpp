#include "base/leading_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace trevik {
namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

struct IntegerCase {
  std::string_view text;
  std::int32_t value;
};

TEST(LeadingNumber, IntegerReadsBlanksSignAndDigitsOnly) {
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
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(LeadingInteger(c.text), c.value) << "\"" << c.text << "\"";
  }
}

TEST(LeadingNumber, WholeIn64BitsFailsOnlyBeyondItsRange) {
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
    std::int64_t value = 77;
    EXPECT_EQ(ReadLeadingWhole(c.text, value), c.read) << "\"" << c.text << "\"";
    EXPECT_EQ(value, c.value) << "\"" << c.text << "\"";
  }
}

TEST(LeadingNumber, RealReadsTheDecimalFormOnly) {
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
    double value = 77.0;
    EXPECT_EQ(ReadLeadingReal(c.text, value), c.read) << "\"" << c.text << "\"";
    EXPECT_DOUBLE_EQ(value, c.value) << "\"" << c.text << "\"";
    EXPECT_DOUBLE_EQ(LeadingReal(c.text), c.read ? c.value : 0.0) << "\"" << c.text << "\"";
  }
  EXPECT_TRUE(std::signbit(LeadingReal("-0")));
}

TEST(LeadingNumber, ConversionsAreHeldInsideThe32BitRange) {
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
