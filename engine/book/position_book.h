#pragma once

// The position book's own arithmetic over a slot: which sets are pending, the set numbers,
// fills averaged by volume, the profit of a set, the exit fields and the reset. Nothing here
// sends, stores or logs; the engine's book stages do that with what these return.

#include <cstdint>

#include "engine/item_slot.h"

namespace trevik {

// An entry order is working: from sending the order until the entry is complete, its cancel
// is confirmed or it is rejected. A partly filled set whose rest was cancelled is not pending.
// Every caller (signal entries, operator entries, the window's buttons, the state function)
// asks this one question.
bool EntryPending(const ItemSlot& slot);
// An exit order is out and not yet complete.
bool ExitPending(const ItemSlot& slot);
// The slot holds a position: the brokerage reports a quantity, or an open set has filled
// quantity that is not exited (the brokerage's quantity can lag behind the fills).
bool HoldsPosition(const ItemSlot& slot);

// The number of the next set (open sets + 1), 0 when every set is in use.
std::int32_t NextSetNumber(const PositionBook& book);
// `in_accum_count` as a count of sets: 1 to 10.
std::int32_t AccumLimit(std::int32_t in_accum_count);

// Set n (1 = oldest open set); null outside the open sets.
PositionSet* OpenSetAt(PositionBook& book, std::int32_t n);
const PositionSet* OpenSetAt(const PositionBook& book, std::int32_t n);
PositionSet* NewestOpenSet(PositionBook& book);
const PositionSet* NewestOpenSet(const PositionBook& book);

// Open quantity of a set: filled on entry, not yet exited.
inline std::int32_t OpenQuantity(const PositionSet& set) {
  return set.in_cheqty - set.out_cheqty;
}
// Sum of a set's open and realised profit.
inline double SetProfitSum(const PositionSet& set) {
  return set.in_profit + set.out_profit;
}
// The profit of every closed set of the position (also those the list no longer keeps),
// dollars.
double ClosedSetsProfit(const PositionBook& book);
// The total of the position's sets: every open set's and every closed set's profit sum,
// dollars. The engine's exits and the trades panel both use this one figure.
double SetsTotal(const PositionBook& book);

// Dollars of `quantity` contracts moved from `from` to `to` for a position on `side`
// (reversed for a sell); 0 without a tick size.
double MoveDollars(std::int32_t side, double from, double to, std::int32_t quantity,
                   const InstrumentConstants& instrument);

// Values a set at `price`: the open quantity's profit and the exited quantity's profit.
void ValueSet(PositionSet& set, double price, const InstrumentConstants& instrument);

// A fill into the volume-weighted average of the entry or the exit; fees per contract.
void AddEntryFill(PositionSet& set, std::int32_t quantity, double price, double fee_per_contract);
void AddExitFill(PositionSet& set, std::int32_t quantity, double price, double fee_per_contract);

// The exit order of a set: the opposite side for its open quantity. HSI and MHI items get a
// limit 50 ticks through `price`; every other item a market order.
void PrepareExit(PositionSet& set, const ItemSlot& slot, double price);
// Clears the exit order (a rejected exit); the exit fills already made, their price, fees
// and profit stay, so the set can be exited again for what is still open.
void ClearExitOrder(PositionSet& set);
// The item trades only limit orders (HSI, MHI): "market" becomes a limit 50 ticks through.
bool LimitOnlyItem(const ItemSlot& slot);

// Removes set n from the open sets (the sets above it move down); false when n is no set.
bool RemoveOpenSet(PositionBook& book, std::int32_t n);
// Adds a closed set to the ring and to the sums of the closed sets.
void AddClosedSet(PositionBook& book, const PositionSet& set);
// Moves set n from the open sets to the end of the closed sets and returns it (a set of zeros
// when n is no set).
PositionSet CloseOpenSet(PositionBook& book, std::int32_t n);

// The brokerage's position after a fill: side (kept while the report names none), quantity,
// average price, and the evaluation at the current price. Below 1 contract the average and
// the evaluation are 0; the percent is 0 as well when the balance marker is 0.
void ApplyBrokeragePosition(ItemSlot& slot, std::int32_t side, std::int32_t quantity,
                            double average_price, std::int32_t balance_marker);

// The positions answer's average price, evaluation and tick value, when its row shows the side
// and quantity the book holds.
void TakeListedPosition(ItemSlot& slot);

// Reset of the book: lists, counts, totals, notices, pending sets, liquidation mode, signal
// and exit times and the position summary. The position's realised profit is added to the
// day's realised sum and the side kept as the previous side. The open profit and its peak
// stay: they return to 0 as the last set leaves.
void ResetBook(ItemSlot& slot, std::int64_t now);

}  // namespace trevik
