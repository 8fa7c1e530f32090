// The account room: the account's figures in won, positions and working orders.
#include "sim/sim_brokerage.h"

#include <algorithm>

#include "sim/brokerage/item_market.h"

namespace trevik {

// The last price is kept in ticks and multiplied by tick_size. When the item has no last price, or
// its code is not among the items, the position's average is used instead.
double SimBrokerage::MarkPrice(const SimPosition& position) const {
  const std::size_t index = ItemIndex(position.code);
  return index < items_.size() && items_[index].has_last
             ? items_[index].last.price * items_[index].product->tick_size
             : position.average;
}

// The caller must hold mutex_; Figures is the locking wrapper. The deposit balance is deposit plus
// realized minus fees, e.g. 1,000,000 + 50,000 − 3,000 = 1,047,000.
SimAccountFigures SimBrokerage::FiguresLocked() const {
  SimAccountFigures f;
  f.realized = account_.realized_won;
  f.fees = account_.fees_won;
  f.deposit_balance = account_.deposit_won + account_.realized_won - account_.fees_won;
  double working_margin = 0.0;
  for (const SimPosition& position : account_.positions) {
    const SimProduct& product = *FindSimProduct(position.code);
    const double rate = rules_.WonRate(product);
    f.margin += position.quantity * product.margin * rate;
    f.evaluation += SimAccount::Evaluation(product, position, MarkPrice(position)) * rate;
  }
  // Working orders add margin only when they could add exposure: no position in the item, or an
  // order on the position's side. Orders against the open side count nothing.
  for (const SimOrder& order : account_.orders) {
    const SimProduct& product = *FindSimProduct(order.code);
    const SimPosition* position = account_.Find(order.code);
    if (position == nullptr || position->side == order.side) {
      working_margin += order.remaining() * product.margin * rules_.WonRate(product);
    }
  }
  f.asset_evaluation = f.deposit_balance + f.evaluation;
  // Additional margin is how far margin exceeds the asset evaluation. Withdrawable also subtracts
  // working-order margin, and both are floored at 0.
  f.additional_margin = std::max(0.0, f.margin - f.asset_evaluation);
  f.withdrawable = std::max(0.0, f.asset_evaluation - f.margin - working_margin);
  f.orderable = f.withdrawable;
  return f;
}

SimAccountFigures SimBrokerage::Figures() const {
  const std::lock_guard lock(mutex_);
  return FiguresLocked();
}

// Returns a copy. An item with no position gets a zeroed position under the trimmed code.
SimPosition SimBrokerage::PositionOf(std::string_view item_code) const {
  const std::lock_guard lock(mutex_);
  const SimPosition* position = account_.Find(TrimBlanks(item_code));
  return position != nullptr ? *position
                             : SimPosition{std::string(TrimBlanks(item_code)), 0, 0, 0.0};
}

// A sell position is negative: 3 contracts sold gives −3.
std::int32_t SimBrokerage::SignedPosition(std::string_view item_code) const {
  const SimPosition position = PositionOf(item_code);
  return position.side == kSimSell ? -position.quantity : position.quantity;
}

std::vector<SimOrder> SimBrokerage::WorkingOrders() const {
  const std::lock_guard lock(mutex_);
  return account_.orders;
}

}  // namespace trevik
