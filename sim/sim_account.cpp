/*
 * Keeps a simulated account's open positions, one per item code, and its orders, and books fills
 * against them in won. ApplyFill closes any opposite quantity first, then opens the rest at an
 * averaged price. Realized profit and fees collect until StartDay moves them into the deposit when
 * the business day changes.
 */
#include "sim/sim_account.h"

#include <algorithm>

namespace trevik {

// The pointer points into positions and no longer holds once ApplyFill adds or erases a position.
const SimPosition* SimAccount::Find(std::string_view code) const {
  for (const SimPosition& position : positions) {
    if (position.code == code) {
      return &position;
    }
  }
  return nullptr;
}

SimOrder* SimAccount::FindOrder(std::int32_t number) {
  for (SimOrder& order : orders) {
    if (order.number == number) {
      return &order;
    }
  }
  return nullptr;
}

double SimAccount::Evaluation(const SimProduct& product, const SimPosition& position,
                              double price) {
  if (position.quantity < 1 || product.tick_size <= 0.0) {
    return 0.0;
  }
  // Example: long 2 at 4400.00 valued at 4401.00, tick 0.25 worth 5.0: 1.0/0.25 is 4 ticks, times
  // 5.0 times 2 gives 40.0.
  const double difference =
      position.side == kSimBuy ? price - position.average : position.average - price;
  return difference / product.tick_size * product.tick_value * position.quantity;
}

SimPosition SimAccount::ApplyFill(const SimProduct& product, const SimMoneyRules& rules,
                                  std::string_view code, std::int32_t side, std::int32_t quantity,
                                  double price) {
  auto it = std::find_if(positions.begin(), positions.end(),
                         [&](const SimPosition& p) { return p.code == code; });
  if (it == positions.end()) {
    positions.push_back(SimPosition{std::string(code), 0, 0, 0.0});
    it = positions.end() - 1;
  }
  SimPosition& position = *it;
  // Fees are charged on the whole filled quantity, the closing part and the opening part alike.
  fees_won += quantity * rules.Fee(product) * rules.WonRate(product);
  std::int32_t opening = quantity;
  // Example: long 3 and a sell of 5: 3 close with realized profit, the position goes flat and its
  // average resets, then 2 open short at the fill price.
  if (position.quantity > 0 && position.side != side) {
    const std::int32_t closing = std::min(position.quantity, quantity);
    SimPosition closed = position;
    closed.quantity = closing;
    realized_won += Evaluation(product, closed, price) * rules.WonRate(product);
    position.quantity -= closing;
    closed_contracts += closing;
    opening = quantity - closing;
    if (position.quantity == 0) {
      position.side = 0;
      position.average = 0.0;
    }
  }
  if (opening > 0) {
    const double held = position.quantity;
    position.average = (position.average * held + price * opening) / (held + opening);
    position.quantity += opening;
    position.side = side;
  }
  // Copied before erasing, so a fill that leaves the item flat still returns it with quantity 0.
  const SimPosition after = position;
  if (position.quantity == 0) {
    positions.erase(it);
  }
  return after;
}

void SimAccount::StartDay(std::int64_t day) {
  // The first call only records the day; calling again with the same day changes nothing.
  if (business_day >= 0 && day != business_day) {
    deposit_won += realized_won - fees_won;
    realized_won = 0.0;
    fees_won = 0.0;
  }
  business_day = day;
}

}  // namespace trevik
