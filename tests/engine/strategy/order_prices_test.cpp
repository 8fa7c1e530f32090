// Order types of an entry: market, limits counted from the base price, the HSI/MHI rule and
// the tick grid.

#include "engine/strategy/order_prices.h"

#include <gtest/gtest.h>

#include <string>

namespace trevik {
namespace {

constexpr std::int32_t kBuy = 2;
constexpr std::int32_t kSell = 1;

TEST(OrderPricesTest, PriceTable) {
  struct Case {
    std::int32_t index, side;
    double base, current, tick;
    std::int32_t decimals;
    const char* item;
    std::int32_t price_type;
    double price;
  };
  const Case cases[] = {
      {5, kBuy, 100.00, 100.00, 0.25, 2, "NQH27", kPriceTypeLimit, 99.25},  // 3 ticks under
      {5, kSell, 100.00, 100.00, 0.25, 2, "NQH27", kPriceTypeLimit, 100.75},
      {1, kBuy, 100.00, 101.00, 0.25, 2, "NQH27", kPriceTypeLimit, 100.00},  // at the base
      {2, kBuy, 100.00, 100.00, 0.25, 2, "NQH27", kPriceTypeLimit, 100.25},  // one tick through
      {2, kSell, 100.00, 100.00, 0.25, 2, "NQH27", kPriceTypeLimit, 99.75},
      {52, kBuy, 100.00, 100.00, 0.25, 2, "NQH27", kPriceTypeLimit, 87.50},  // 50 ticks under
      {0, kBuy, 100.00, 100.00, 0.25, 2, "NQH27", kPriceTypeMarket, 0.0},
      {0, kBuy, 19990, 20000, 1.0, 0, "HSIZ6", kPriceTypeLimit, 20050},  // 50 ticks through
      {0, kSell, 19990, 20000, 1.0, 0, "HSIZ6", kPriceTypeLimit, 19950},
      {0, kBuy, 19990, 20000, 1.0, 0, "MHIZ6", kPriceTypeLimit, 20050},
      {3, kBuy, 20000, 20000, 1.0, 0, "MHIZ6", kPriceTypeLimit, 19999},
      // A base off the grid (an average fill price) moves to the waiting side first.
      {3, kBuy, 100.10, 100.00, 0.25, 2, "NQH27", kPriceTypeLimit, 99.75},
      {3, kSell, 100.10, 100.00, 0.25, 2, "NQH27", kPriceTypeLimit, 100.50},
      {1, kBuy, 20000.5, 20000, 1.0, 0, "HSIZ6", kPriceTypeLimit, 20000},
      {1, kSell, 20000.5, 20000, 1.0, 0, "HSIZ6", kPriceTypeLimit, 20001},
      // Outside the table: bounded to its ends.
      {60, kBuy, 100.00, 100.00, 0.25, 2, "NQH27", kPriceTypeLimit, 87.50},
      {-3, kBuy, 100.00, 100.00, 0.25, 2, "NQH27", kPriceTypeMarket, 0.0},
  };
  for (const Case& c : cases) {
    const OrderPrice price =
        EntryOrderPrice(c.index, c.side, c.base, c.current, c.tick, c.decimals, c.item);
    EXPECT_EQ(price.price_type, c.price_type) << c.index << " " << c.item;
    EXPECT_DOUBLE_EQ(price.price, c.price) << c.index << " " << c.side << " " << c.base;
  }
}

TEST(OrderPricesTest, LabelsOfTheTable) {
  char buffer[24];
  EXPECT_EQ(std::string(OrderTypeLabel(0, buffer)), "시장가");
  EXPECT_EQ(std::string(OrderTypeLabel(1, buffer)), "현재가");
  EXPECT_EQ(std::string(OrderTypeLabel(2, buffer)), "현재가+1");
  EXPECT_EQ(std::string(OrderTypeLabel(3, buffer)), "현재가-1");
  EXPECT_EQ(std::string(OrderTypeLabel(52, buffer)), "현재가-50");
  EXPECT_TRUE(OrderTypeLabel(53, buffer).empty());
  EXPECT_TRUE(NoMarketOrders("HSIZ6"));
  EXPECT_TRUE(NoMarketOrders("MHIZ6"));
  EXPECT_FALSE(NoMarketOrders("NQH27"));
}

}  // namespace
}  // namespace trevik
