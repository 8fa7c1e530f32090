#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sim/products.h"

namespace trevik {

// Sides as the program counts them: 1 sell (short), 2 buy (long), 0 none.
inline constexpr std::int32_t kSimSell = 1;
inline constexpr std::int32_t kSimBuy = 2;

struct SimPosition {
  std::string code;
  std::int32_t side = 0;
  std::int32_t quantity = 0;
  double average = 0.0;  // price
};

struct SimOrder {
  std::int32_t number = 0;
  std::string code;
  std::int32_t side = 0;
  std::int32_t quantity = 0;
  std::int32_t filled = 0;
  std::int32_t price_type = 1;  // 1 market, 2 limit
  std::int32_t limit = 0;       // limit price in ticks
  std::int32_t remaining() const { return quantity - filled; }
};

// Money rules of the simulated account.
struct SimMoneyRules {
  double won_per_usd = 1200.0;
  double won_per_hkd = 155.0;
  std::map<std::string, double, std::less<>> fees;  // by product root; else the product's
  double WonRate(const SimProduct& product) const {
    return product.currency == SimCurrency::kHkd ? won_per_hkd : won_per_usd;
  }
  // Per contract per side, in the product's currency.
  double Fee(const SimProduct& product) const {
    const auto found = fees.find(product.root);
    return found != fees.end() ? found->second : product.fee;
  }
};

// What the account summary answers, in won.
struct SimAccountFigures {
  double deposit_balance = 0.0;  // deposit + realized - fees of the day
  double margin = 0.0;
  double additional_margin = 0.0;
  double realized = 0.0;
  double evaluation = 0.0;
  double fees = 0.0;  // positive here; the answer reports it negative
  double asset_evaluation = 0.0;
  double withdrawable = 0.0;
  double orderable = 0.0;
};

// The account: deposit, the day's realized profit and fees, positions and working orders.
class SimAccount {
 public:
  double deposit_won = 0.0;
  double realized_won = 0.0;
  double fees_won = 0.0;
  std::int64_t business_day = -1;  // days since 1970 of the trading day the sums belong to
  std::int32_t next_order_number = 1;
  std::int64_t closed_contracts = 0;   // contracts closed over the account's life
  std::vector<SimPosition> positions;  // only items with a quantity
  std::vector<SimOrder> orders;        // working orders, oldest first

  const SimPosition* Find(std::string_view code) const;
  SimOrder* FindOrder(std::int32_t number);

  // Books a fill: adds to the position or closes it (realizing profit in won), charges the
  // fee. Returns the position after the fill (side 0 and quantity 0 when flat).
  SimPosition ApplyFill(const SimProduct& product, const SimMoneyRules& rules,
                        std::string_view code, std::int32_t side, std::int32_t quantity,
                        double price);

  // A new trading day: the day's sums move into the deposit.
  void StartDay(std::int64_t day);

  // Profit of a position at `price` in the product's currency.
  static double Evaluation(const SimProduct& product, const SimPosition& position, double price);
};

}  // namespace trevik
