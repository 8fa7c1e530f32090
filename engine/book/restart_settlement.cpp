#include "engine/book/restart_settlement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/book/position_book.h"

namespace trevik {
namespace {

std::int32_t Direction(std::int32_t side) {
  return side == kSideBuy ? 1 : (side == kSideSell ? -1 : 0);
}

// A stored order as the settlement sees it.
struct StoredOrder {
  std::int32_t set_number;
  bool entry;
  std::int32_t number;     // stored order number, 0 when not accepted before the stop
  std::int32_t side;       // the order's side
  std::int32_t direction;  // +1: a fill adds to the long side, −1: to the short side
  std::int32_t capacity;   // the most it can still have filled beyond the stored fills
  std::int32_t ordered;    // the order's quantity
  std::int32_t filled;     // the stored fills of this order
  const WorkingOrderAnswer* working;
};

void Collect(const PositionBook& book, std::vector<StoredOrder>& orders) {
  for (std::int32_t i = 0; i < book.open_count && i < kMaxOpenSets; ++i) {
    const PositionSet& set = book.open_sets[i];
    const std::int32_t direction = Direction(set.in_type);
    if (EntryOutstanding(set)) {
      orders.push_back(StoredOrder{i + 1, true, set.in_id, set.in_type, direction,
                                   set.in_volume - set.in_cheqty, set.in_volume, set.in_cheqty,
                                   nullptr});
    }
    if (ExitOutstanding(set)) {
      // The exit was ordered for what was open then: its own fills are the exit fills since.
      const std::int32_t before = set.in_cheqty - set.out_volume;
      orders.push_back(StoredOrder{i + 1, false, set.out_id, set.out_type, -direction,
                                   OpenQuantity(set), set.out_volume,
                                   std::max(0, set.out_cheqty - std::max(0, before)), nullptr});
    }
  }
}

// Ties each working order to a stored order: by number, else (an acceptance the store did not
// see) to an unnumbered order of its side. A working order tied to nothing is left to the
// link's check of working orders.
void MatchWorking(std::vector<StoredOrder>& orders, const WorkingOrderAnswer* working,
                  std::int32_t working_count) {
  for (std::int32_t w = 0; w < working_count; ++w) {
    for (StoredOrder& order : orders) {
      if (order.working == nullptr && order.number > 0 && order.number == working[w].number) {
        order.working = &working[w];
        break;
      }
    }
  }
  for (std::int32_t w = 0; w < working_count; ++w) {
    const bool taken = std::any_of(orders.begin(), orders.end(), [&](const StoredOrder& order) {
      return order.working == &working[w];
    });
    if (taken) {
      continue;
    }
    for (StoredOrder& order : orders) {
      if (order.working == nullptr && order.number == 0 && order.side == working[w].side) {
        order.working = &working[w];
        order.number = working[w].number;
        break;
      }
    }
  }
}

}  // namespace

bool EntryOutstanding(const PositionSet& set) {
  return set.in_pending != 0 && set.in_cheqty < set.in_volume;
}

bool ExitOutstanding(const PositionSet& set) {
  return set.out_pending != 0 && set.out_volume > 0 && OpenQuantity(set) > 0;
}

SettlementPlan PlanRestartSettlement(const PositionBook& book, std::int32_t side,
                                     std::int32_t quantity, const WorkingOrderAnswer* working,
                                     std::int32_t working_count) {
  SettlementPlan plan;
  std::int32_t stored = 0;
  for (std::int32_t i = 0; i < book.open_count && i < kMaxOpenSets; ++i) {
    stored += Direction(book.open_sets[i].in_type) * OpenQuantity(book.open_sets[i]);
  }
  plan.stored_quantity = stored;
  std::vector<StoredOrder> orders;
  Collect(book, orders);
  MatchWorking(orders, working, working_count);

  const std::int32_t held = Direction(side) * std::max(0, quantity);
  std::int32_t missing = held - stored;
  const auto add = [&plan](const StoredOrder& order, Settlement how, std::int32_t inferred,
                           std::int32_t remaining) {
    if (plan.count < kMaxSettledOrders) {
      plan.orders[plan.count++] = SettledOrder{
          order.set_number, order.entry, how, order.number, order.side, inferred, remaining};
    }
  };
  // A working order tells what it filled: its quantity less what remains.
  for (const StoredOrder& order : orders) {
    if (order.working == nullptr) {
      continue;
    }
    const std::int32_t remaining = std::clamp(order.working->remaining, 0, order.ordered);
    const std::int32_t inferred =
        std::clamp(order.ordered - remaining - order.filled, 0, order.capacity);
    missing -= order.direction * inferred;
    add(order, Settlement::kReattached, inferred, remaining);
  }
  // A gone order filled what the brokerage's quantity still lacks; the newest sets first.
  for (auto it = orders.rbegin(); it != orders.rend(); ++it) {
    if (it->working != nullptr) {
      continue;
    }
    const std::int32_t wanted = missing * it->direction;
    const std::int32_t inferred = std::clamp(wanted, 0, it->capacity);
    missing -= it->direction * inferred;
    if (inferred > 0) {
      add(*it, Settlement::kInferredFill, inferred, 0);
    }
    if (inferred < it->capacity) {
      add(*it, Settlement::kCancelled, 0, 0);
    }
  }
  plan.unexplained = missing;
  plan.explained = missing == 0;
  if (plan.explained && held != 0) {
    // Every set that still holds quantity after the settlement is on the brokerage's side.
    for (std::int32_t i = 0; i < book.open_count && i < kMaxOpenSets; ++i) {
      const PositionSet& set = book.open_sets[i];
      std::int32_t open = OpenQuantity(set);
      for (std::int32_t k = 0; k < plan.count; ++k) {
        const SettledOrder& order = plan.orders[k];
        if (order.set_number == i + 1) {
          open += order.entry ? order.inferred_quantity : -order.inferred_quantity;
        }
      }
      if (open > 0 && set.in_type != side) {
        plan.explained = false;
      }
    }
  }
  return plan;
}

double StoredAverageCost(const PositionBook& book, std::int32_t& held) {
  struct Step {
    const char* time;
    bool entry;
    std::int32_t quantity;
    double price;
  };
  std::vector<Step> steps;
  const std::int32_t kept = std::min(book.closed_count, kMaxClosedSets);
  for (std::int32_t k = book.closed_count - kept; k < book.closed_count; ++k) {
    const PositionSet& set = book.closed_sets[k % kMaxClosedSets];
    steps.push_back(Step{set.in_time, true, set.in_cheqty, set.in_cheprice});
    steps.push_back(Step{set.out_time, false, set.out_cheqty, 0.0});
  }
  for (std::int32_t i = 0; i < book.open_count && i < kMaxOpenSets; ++i) {
    const PositionSet& set = book.open_sets[i];
    if (set.in_cheqty > 0) {
      steps.push_back(Step{set.in_time, true, set.in_cheqty, set.in_cheprice});
    }
    if (set.out_cheqty > 0) {
      // A partial exit of an open set has no stored time: it came after the set's entry.
      steps.push_back(Step{set.in_time, false, set.out_cheqty, 0.0});
    }
  }
  // In time order; at one second entries before exits (an exit needs something to close).
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
    const int order = std::strncmp(a.time, b.time, kSetTimeSize);
    return order != 0 ? order < 0 : (a.entry && !b.entry);
  });
  double average = 0.0;
  held = 0;
  for (const Step& step : steps) {
    if (step.quantity <= 0) {
      continue;
    }
    if (step.entry) {
      average = (average * held + step.price * step.quantity) / (held + step.quantity);
      held += step.quantity;
    } else {
      held = std::max(0, held - step.quantity);
      if (held == 0) {
        average = 0.0;
      }
    }
  }
  return average;
}

double EntryPriceFromAverages(double average_before, std::int32_t held_before, double average_after,
                              std::int32_t quantity) {
  if (quantity <= 0 || !(average_after > 0.0)) {
    return 0.0;
  }
  if (held_before <= 0) {
    return average_after;
  }
  const double price =
      (average_after * (held_before + quantity) - average_before * held_before) / quantity;
  return std::isfinite(price) && price > 0.0 ? price : 0.0;
}

double ExitPriceFromRealizedChange(double realized_change_won, std::int32_t held_side,
                                   double average, std::int32_t quantity, double won_per_point,
                                   double tick_size) {
  const std::int32_t direction = Direction(held_side);
  if (quantity <= 0 || direction == 0 || !(average > 0.0) || !(won_per_point > 0.0) ||
      !(tick_size > 0.0) || !std::isfinite(realized_change_won)) {
    return 0.0;
  }
  const double price = average + direction * realized_change_won / (won_per_point * quantity);
  const double ticks = price / tick_size;
  // The answer rounds the profit to whole won: far less than a hundredth of a tick.
  if (!std::isfinite(price) || !(price > 0.0) || std::fabs(ticks - std::round(ticks)) > 0.01) {
    return 0.0;
  }
  return std::round(ticks) * tick_size;
}

}  // namespace trevik
