#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/chart/chart_state.h"
#include "persistence/position_set.h"

namespace trevik {

inline constexpr int kItemSlotCount = 5;  // only slot 0 is traded
inline constexpr int kItemCodeLength = 8;

// Position phases of a slot.
inline constexpr std::int32_t kPhaseNone = 0;  // before item initialisation
inline constexpr std::int32_t kPhaseFlat = 1;
inline constexpr std::int32_t kPhaseEntryOrdered = 2;
inline constexpr std::int32_t kPhaseHeldNoQuantity = 3;
inline constexpr std::int32_t kPhaseHeld = 6;

// Side codes.
inline constexpr std::int32_t kSideNone = 0;
inline constexpr std::int32_t kSideSell = 1;
inline constexpr std::int32_t kSideBuy = 2;

// What the slot's orders are doing to the held sets. Zero is none, so a zero-filled slot is idle.
enum class LiquidationMode : std::int32_t {
  kNone = 0,
  kOneSet = 1,                 // the exit of one set
  kAllSets = 2,                // every set, newest first, each exit after the previous closed
  kEntryCancelPriceMoved = 3,  // the pending entry is being cancelled: price ran away, or the
                               // operator's cancel
  kEntryCancelNewBrick = 4,    // the pending entry is being cancelled: a brick formed
};

// Add-on re-entry after a set closed at a loss while others stay open.
enum class ReEntryState : std::int32_t {
  kIdle = 0,
  kArmed = 1,
  kOrderableAsked = 2,  // the orderable quantity was asked for; the answer places the add-on
};

// Identity of the item in a slot.
struct ItemIdentity {
  char item_code[kItemCodeLength + 1];  // left-aligned, at most 8 characters
  char currency[4];                     // "USD"
  char business_date[9];                // YYYYMMDD of the last quote answer
  bool master_found;                    // the item master file knows the item
};

// Constants of the instrument from the item master file (tick value from the brokerage).
struct InstrumentConstants {
  double tick_size;
  double tick_value;  // dollars per tick per contract
  std::int32_t price_decimals;
  std::int32_t price_display_code;  // 32: prices shown in 32nds
  double fee_per_contract;          // dollars per contract per side
};

// The last trade of the item, written by the quote answer and the quote feed.
struct Quote {
  double price;
  char trade_date[9];  // YYYYMMDD
  char trade_time[7];  // HHMMSS
};

// The position as the book holds it: taken from the brokerage's start-up positions answer
// and from each fill's balance report. Only the engine writes it.
struct PositionSummary {
  std::int32_t side;      // kSide*
  std::int32_t quantity;  // negative: the brokerage holds a position in another item
  double average_price;
  double eval_profit;  // dollars
  double eval_profit_percent;
  double notional;                  // quantity × price
  std::int32_t orderable_quantity;  // of the last orderable answer (written by the link)
};

// A working order of the item as the unfilled-orders answer lists it.
struct WorkingOrderAnswer {
  std::int32_t number;     // the brokerage's order number
  std::int32_t side;       // kSide*
  std::int32_t remaining;  // unfilled quantity
};

// Working orders of one item the engine can settle: two per set (entry and exit).
inline constexpr int kMaxWorkingOrders = 20;

// What the brokerage last answered about the item. Only the brokerage link writes it; the
// engine reads it when the answer's event arrives.
struct BrokerageAnswers {
  std::int32_t closable_quantity;  // "청산가능수량" of the last orderable answer
  // The item's row of the last open-positions answer.
  bool other_item_held;  // the answer listed an item that is not traded
  bool position_listed;  // the answer held a row for this item
  std::int32_t position_side;
  std::int32_t position_quantity;
  double position_average;
  double position_eval;
  double position_tick_value;
  // The item's working orders of the last unfilled-orders answer (the first kMaxWorkingOrders;
  // `working_count` counts them all).
  WorkingOrderAnswer working[kMaxWorkingOrders];
  std::int32_t working_count;
};

// Orders of the slot: the last notice, pending sets and the times of the last decisions.
struct OrderTracking {
  char order_number[16];  // of the last order notice
  std::int32_t order_side;
  std::int32_t order_quantity;
  double order_price;
  double fill_price;
  std::int32_t fill_quantity;
  std::int32_t fill_side;
  std::int32_t pending_entry_set;  // 0 when none
  std::int32_t pending_exit_set;   // 0 when none
  LiquidationMode liquidation_mode;
  std::int32_t last_exit_reason;
  std::int32_t waiting_exit_reason;  // an exit decided that could not start yet: logged once
  std::int32_t position_phase;       // kPhase*
  std::int64_t entry_signal_time;    // seconds since 1970
  std::int64_t trend_change_time;
  std::int64_t exit_signal_time;
  std::int64_t exit_time;
  char entry_time_text[15];  // entry time of the first open set, for display
  bool positions_requested;  // open positions asked for since the last answer
  bool orderable_requested;  // orderable quantity asked for and not yet answered
  ReEntryState re_entry_state;
  bool chained_add_on;   // a complete entry fill asked for the orderable quantity
  bool operator_cancel;  // the operator cancelled the pending entry: no add-on re-entry after it
  // Kept by the book.
  bool cancel_on_accept;         // liquidate-all came before the entry order was accepted
  std::int64_t first_fill_time;  // seconds since 1970
  std::int64_t cancel_time;
  std::int64_t rejection_time;
  std::int32_t previous_side;  // side of the last position that went flat
};

// Highest and lowest price since the trend state last turned.
struct TrendExtremes {
  double high;
  double low;
};

inline constexpr int kMaxClosedSets = 100;  // closed sets kept of the current position

// The position book of a slot: the current position's open and closed sets with their counts
// and totals.
struct PositionBook {
  std::int32_t trade_id;
  bool lists_created;  // the open and closed lists exist (from start-up step 0 to shutdown)
  PositionSet open_sets[kMaxOpenSets];  // set number = index + 1, oldest first
  std::int32_t open_count;
  // The newest kMaxClosedSets closed sets of the position in a ring: closed set k (from 0) is at
  // k % kMaxClosedSets.
  PositionSet closed_sets[kMaxClosedSets];
  std::int32_t closed_count;  // every closed set of the position
  // Realised profit (in_profit + out_profit) and fees (in_fee + out_fee) of every closed set of
  // the position, those the ring no longer holds included.
  double closed_profit_sum;
  double closed_fee_sum;
  std::int32_t entered_quantity;  // sum of the entry fills of the position
  double total_profit;            // dollars
  double open_profit;             // dollars
  double open_profit_peak;
  double total_profit_peak;
  double average_trailing_floor;
  double fee_total;  // two-sided, dollars
  // The order-notice handler's sums of the position: price difference × quantity of the exit
  // fills, and the fee per contract once per fill notice.
  double notice_realized_sum;
  double notice_fee_sum;
  std::int32_t order_time_of_day;  // seconds of the day of the last accepted notice
  bool order_accepted;             // the last order notice was an acceptance
  bool fill_pending;               // a fill notice waits for its balance report
  double last_set_profit;          // in_profit of the newest open set at the last valuation
  double day_realized_sum;         // realised profit of the positions closed today, dollars
};

// One item of the engine. The block of slots is allocated once, zero-filled: every member is
// plain data whose zero bytes mean "empty".
struct ItemSlot {
  ItemIdentity identity;
  InstrumentConstants instrument;
  Quote quote;
  PositionSummary position;
  BrokerageAnswers answers;
  OrderTracking orders;
  bool ready;             // item initialised, the state function may trade it
  std::int32_t near_end;  // 0, 1 or 2 before the window end
  ChartState chart;       // both series, their arrays and the counters of candle building
  TrendExtremes trend_extremes;
  PositionBook book;
};

// A block of zero bytes is a valid empty slot: clearing a slot writes zeros over it.
static_assert(std::is_trivially_copyable_v<ItemSlot>);
static_assert(std::is_standard_layout_v<ItemSlot>);

}  // namespace trevik
