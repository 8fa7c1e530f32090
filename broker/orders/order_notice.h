#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace trevik {

// The field numbers of an order notice's field list: every number followed by ";" is one
// entry, in order; text after the last ";" is not an entry.
std::vector<std::int32_t> SplitFieldList(std::string_view field_list);

// Order report fields.
inline constexpr std::int32_t kFieldOrderNumber = 9203;
inline constexpr std::int32_t kFieldAccount = 979;
inline constexpr std::int32_t kFieldItemCode = 9001;
inline constexpr std::int32_t kFieldOrderQuantity = 900;
inline constexpr std::int32_t kFieldOrderPrice = 901;
inline constexpr std::int32_t kFieldSide = 907;
inline constexpr std::int32_t kFieldFillPrice = 910;
inline constexpr std::int32_t kFieldFillQuantity = 911;
inline constexpr std::int32_t kFieldStatus = 913;
// Balance report fields.
inline constexpr std::int32_t kFieldAveragePrice = 13334;
inline constexpr std::int32_t kFieldBalanceMarker = 8009;
inline constexpr std::int32_t kFieldTickValue = 853;
inline constexpr std::int32_t kFieldOpenQuantity = 930;

// Order report statuses.
inline constexpr std::int32_t kStatusAcceptedOrFilled = 11;
inline constexpr std::int32_t kStatusCancelled = 31;
inline constexpr std::int32_t kStatusRejected = 90;

}  // namespace trevik
