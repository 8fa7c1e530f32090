#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trevik {

// Conversions between stored settings values and what the two settings editors show.
// Every function is pure; the editors only move texts and list indexes in and out.

// A plain numeric edit: shown with "%d", read as the leading integer (see leading_number.h).
std::string ShowInteger(std::int32_t value);
std::int32_t ReadInteger(std::string_view text);

// Won keys (day_loss_limit, day_profit_goal, profit_reserve_base) are edited in units of
// 10,000 won (the label beside the edit says "만원"). The edit shows the exact amount in that
// unit, with as many of four decimals as it needs (250000 shows "25", 230 shows "0.023",
// 1234567 shows "123.4567"), so an amount the user did not touch reads back unchanged.
inline constexpr std::int32_t kWonPerEditUnit = 10000;
std::string ShowWon(std::int32_t won);
// Reads a typed amount in units of 10,000 won: an optional sign, digits, and an optional
// fraction of which the first four digits count (finer than one won is dropped). Text that
// does not start with a number reads 0. False, with won untouched, when the amount lies
// outside the 32-bit range.
bool ReadWonChecked(std::string_view text, std::int32_t& won);

// Fee keys (fee_org, fee_sale) hold hundredths of a dollar: shown as value * 0.01 with
// "%.2f" and read as the typed leading real * 100 truncated toward zero ("1.15" reads as 114,
// because 1.15 * 100 lies just below 115 in binary).
std::string ShowFee(std::int32_t hundredths);
std::int32_t ReadFee(std::string_view text);

// Check boxes: checked for any non-zero value (so a day_profit_goal_use of 230 is on),
// 1 when checked and 0 otherwise.
constexpr bool CheckedFromValue(std::int32_t value) {
  return value != 0;
}
constexpr std::int32_t ValueFromChecked(bool checked) {
  return checked ? 1 : 0;
}
// market_off_clear is shown inverted ("오버 (홀딩)" is checked when the key is 0).
constexpr bool InvertedCheckedFromValue(std::int32_t value) {
  return value == 0;
}
constexpr std::int32_t ValueFromInvertedChecked(bool checked) {
  return checked ? 0 : 1;
}

// A drop-down list that stores sign * index + offset of the selected entry.
struct ListMapping {
  std::int32_t entry_count;
  std::int32_t sign;    // 1, or -1 for the lists of negative points
  std::int32_t offset;  // added to sign * index
};

// Plain lists whose stored value is the index (order price types, directions, hours, ...).
constexpr ListMapping PlainList(std::int32_t entry_count) {
  return {entry_count, 1, 0};
}
// in_count, in_2th_count, in_accum_count: ten entries "1" to "10", value = index + 1.
inline constexpr ListMapping kCountList{10, 1, 1};
// prec_add_t, prec_add_sub: entries "-2" to "2", value = index - 2.
inline constexpr ListMapping kPrecisionList{5, 1, -2};
// Point lists with entries "0" to "100": value = index.
inline constexpr ListMapping kPointList{101, 1, 0};
// Negative point lists with entries "0", "-1" ... "-100": value = -index.
inline constexpr ListMapping kNegativePointList{101, -1, 0};
// in_order_endure: entries "0" to "50".
inline constexpr ListMapping kEndureList{51, 1, 0};
// The 53 order price entries of in_order_type and in_order_type2.
inline constexpr ListMapping kOrderPriceList{53, 1, 0};
// Window hour and minute lists ("%02d" of 0-23 and 0-59).
inline constexpr ListMapping kHourList{24, 1, 0};
inline constexpr ListMapping kMinuteList{60, 1, 0};

// The stored value of the entry at index.
constexpr std::int32_t ValueFromListIndex(const ListMapping& list, std::int32_t index) {
  return list.sign * index + list.offset;
}

// The entry that shows value, or -1 (no selection) when no entry of the list shows it.
constexpr std::int32_t ListIndexFromValue(const ListMapping& list, std::int32_t value) {
  const std::int64_t index =
      (static_cast<std::int64_t>(value) - list.offset) * static_cast<std::int64_t>(list.sign);
  if (index < 0 || index >= list.entry_count) {
    return -1;
  }
  return static_cast<std::int32_t>(index);
}

}  // namespace trevik
