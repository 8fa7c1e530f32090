#pragma once

#include <cstdint>

#include "engine/item_slot.h"
#include "persistence/strategy_settings.h"

namespace trevik {

// Results of the entry decision.
inline constexpr std::int32_t kEntryNone = 0;
inline constexpr std::int32_t kEntryBuy = 1;
inline constexpr std::int32_t kEntrySell = -1;
inline constexpr std::int32_t kEntryAddOn = 2;  // an add-on in the held direction

// Results of the entry-order cancel check.
inline constexpr std::int32_t kCancelNone = 0;
inline constexpr std::int32_t kCancelPriceRanAway = 1;
inline constexpr std::int32_t kCancelNewBrick = 2;

// What the entry decision reads besides the slot and the settings.
struct EntryDecisionInputs {
  bool trading;                       // run mode 0 and no non-trading state announced
  bool day_loss_ban;                  // no new entries after a day-loss close
  std::int64_t now;                   // seconds since 1970
  const std::int32_t* entry_signals;  // scalp, swing, trend
};

struct EntryDecision {
  std::int32_t result;    // kEntry*
  bool automatic_add_on;  // the trend add-on fired: log it
  // The decision's own conditions, each tested whatever the others gave: not near the window
  // end, the re-entry wait after the last exit passed, an add-on allowed.
  bool window_open;
  bool re_entry_wait_passed;
  bool add_on_allowed;
};

// The newest set loses at least `in_loss` ticks per contract. False when its filled quantity
// or the tick value is 0: nothing to measure.
bool TrendAddOnLossMet(const PositionSet& newest, double tick_value, std::int32_t in_loss);

// The side the slot holds: the side of its open sets, else the brokerage's side of a held
// quantity, else 0.
std::int32_t HeldSide(const ItemSlot& slot);

// The entry decision of a tick: its five conditions, then the automatic trend add-on or the
// signal of the active style in the allowed directions.
EntryDecision DecideEntry(const ItemSlot& slot, const StrategySettings& settings,
                          const EntryDecisionInputs& in);

// Quantity of the next set before its cap at the orderable quantity: `in_count` for the first
// set; for an add-on set n by `in_2th_type`: 0 `in_2th_count`, 1 n × `in_2th_count`, 2 the
// newest set's `in_volume` × `in_2th_count`. The one rule of the entry and of the operator's
// check.
std::int32_t NextSetQuantity(const PositionBook& book, const StrategySettings& settings);

// Order type of set `n`: `in_order_type` for the first set; for add-ons `in_order_type2` in
// trend style or for the operator, else `in_loss` + 2; always inside the table.
std::int32_t EntryOrderType(std::int32_t n, const StrategySettings& settings, bool by_operator);

// Base price of set `n`'s limit: the current price for the first set, in trend style and for
// the operator; else the previous set's order price, or its fill price when that order had no
// price of its own or went through the market (the latest fill, after a restart the average).
double EntryBasePrice(const ItemSlot& slot, std::int32_t n, const StrategySettings& settings,
                      bool by_operator);

// The cancel check of the newest set's working limit order.
std::int32_t PendingEntryCancelCheck(const ItemSlot& slot, const StrategySettings& settings,
                                     bool new_brick);

// Shown when the operator orders while the connection is lost or the book is being reconciled.
inline constexpr const char* kOrdersWaitForConnectionText =
    "서버 재접속 및 잔고 확인 중이므로 주문할 수 없습니다.";

// Outcome of an operator entry.
enum class UserEntryResult : std::int32_t {
  kPlaced = 0,      // the entry path ran (it may still log why nothing was sent)
  kOppositeSide,    // the slot holds, or the direction setting allows, only the other side
  kEntryPending,    // an entry order is working (accepted or not)
  kExitInProgress,  // a liquidation or an exit order is under way
  kQuantityShort,   // the orderable quantity is below the next set's quantity
  kTooManySets,     // `in_accum_count` sets are open
  kDisconnected,    // the connection is lost or the book is being reconciled after it
};

// The operator's entry checks, in order. `entry_pending` and `exit_busy` come from the book.
UserEntryResult CheckUserEntry(const ItemSlot& slot, const StrategySettings& settings,
                               std::int32_t side, bool entry_pending, bool exit_busy);

// The message box text of a refusal; null for kPlaced.
const char* UserEntryRefusalText(UserEntryResult result);

}  // namespace trevik
