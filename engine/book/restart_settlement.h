#pragma once

// The settlement of the stored book against the brokerage's answers at a restart. A stored set
// keeps the order it wrote before the order left (side, quantity, price type, pending flag) and
// the order's number once it was accepted. After a restart every such order is one of:
// still working at the brokerage (re-attached), gone and filled while the program was away (an
// inferred fill), or gone unfilled (cancelled). What the brokerage holds must then equal what
// the settled sets hold; a difference no stored order explains refuses the start-up. Nothing
// here writes, sends or logs: the engine carries out the plan.

#include <cstdint>

#include "engine/item_slot.h"

namespace trevik {

enum class Settlement : std::uint8_t {
  kReattached,    // still working: the order stays the set's pending order
  kInferredFill,  // gone, and the brokerage's quantity shows it (partly) filled
  kCancelled,     // gone unfilled (or the rest of it, after an inferred part)
};

// What became of one stored order.
struct SettledOrder {
  std::int32_t set_number = 0;  // 1 = oldest open set
  bool entry = true;            // the entry order of the set, else its exit order
  Settlement how = Settlement::kCancelled;
  std::int32_t order_number = 0;  // the brokerage's number, 0 when it was never known
  std::int32_t side = 0;          // the order's side
  // Fills the store did not see (inferred): for a working order what it filled beyond the
  // stored fills, for a gone one what the brokerage's quantity shows.
  std::int32_t inferred_quantity = 0;
  std::int32_t remaining = 0;  // a working order's unfilled quantity
};

inline constexpr int kMaxSettledOrders = 2 * kMaxOpenSets;

struct SettlementPlan {
  // The brokerage's quantity equals the settled sets' and every held set is on its side.
  bool explained = false;
  SettledOrder orders[kMaxSettledOrders] = {};
  std::int32_t count = 0;
  // Signed quantity (+ long, − short) no stored order explains; 0 when explained.
  std::int32_t unexplained = 0;
  std::int32_t stored_quantity = 0;  // signed open quantity of the stored sets
};

// An entry order is outstanding: written ahead or accepted, neither complete nor cancelled.
bool EntryOutstanding(const PositionSet& set);
// An exit order is outstanding: written ahead or accepted, with quantity still open.
bool ExitOutstanding(const PositionSet& set);

// Settles the stored open sets of `book` against the brokerage's position (`side`, `quantity`)
// and its working orders of the item.
SettlementPlan PlanRestartSettlement(const PositionBook& book, std::int32_t side,
                                     std::int32_t quantity, const WorkingOrderAnswer* working,
                                     std::int32_t working_count);

// The brokerage's average price before the fills the store missed: the stored fills of the
// position (its closed and open sets) replayed at average cost, as a brokerage keeps it (an
// exit leaves the average, an entry averages by volume). `held` gets the quantity held.
double StoredAverageCost(const PositionBook& book, std::int32_t& held);

// The price of `quantity` contracts entered while away, from the brokerage's average before
// (`average_before` over `held_before`) and after (`average_after`); 0 when it cannot be told.
double EntryPriceFromAverages(double average_before, std::int32_t held_before, double average_after,
                              std::int32_t quantity);

// The price of `quantity` contracts exited while away from a position held on `held_side` at
// the brokerage's `average`, from the change of the day's realised profit the account answers
// give (won) and the won one price unit of one contract is worth. 0 when it cannot be told: a
// price off the `tick_size` grid, or not above 0, means the change holds more than this exit
// (or another rate), and the caller falls back to the last price.
double ExitPriceFromRealizedChange(double realized_change_won, std::int32_t held_side,
                                   double average, std::int32_t quantity, double won_per_point,
                                   double tick_size);

}  // namespace trevik
