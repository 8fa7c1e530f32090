#pragma once

#include <cstdint>
#include <string_view>

namespace trevik {

// Order types of an entry: 0 market, 1 limit at the base price, 2 one tick through it,
// 3 to 52 N = index - 2 ticks away on the waiting side.
inline constexpr std::int32_t kOrderTypeCount = 53;
inline constexpr std::int32_t kOrderTypeMarket = 0;
inline constexpr std::int32_t kMarketThroughTicks = 50;  // a "market" order on HSI and MHI

// Price types of a set's order.
inline constexpr std::int32_t kPriceTypeMarket = 1;
inline constexpr std::int32_t kPriceTypeLimit = 2;

// The label the dialogs show for an order type ("시장가", "현재가", "현재가+1", "현재가-N").
// Outside the table: empty.
std::string_view OrderTypeLabel(std::int32_t index, char (&buffer)[24]);

// An index kept inside the table.
std::int32_t BoundOrderType(std::int32_t index);

// Items whose code contains "HSI" or "MHI" never get market orders.
bool NoMarketOrders(std::string_view item_code);

struct OrderPrice {
  std::int32_t price_type;  // kPriceType*
  double price;             // 0 for a market order
};

// Price of an entry order of `side` (1 sell, 2 buy) of order type `index` (bounded into the
// table). `base` is the price limits are counted from, `current` the last trade. Every limit
// lies on the tick grid: a base off the grid is moved to the waiting side first.
OrderPrice EntryOrderPrice(std::int32_t index, std::int32_t side, double base, double current,
                           double tick_size, std::int32_t price_decimals,
                           std::string_view item_code);

// `price` moved onto the tick grid toward the waiting side of `side` (down for a buy, up for a
// sell); a price already on the grid stays.
double OnTickGrid(double price, double tick_size, std::int32_t side, std::int32_t decimals);

}  // namespace trevik
