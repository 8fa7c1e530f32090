#pragma once

#include <cstdint>

namespace trevik {

// Which half of which set an order belongs to, as the brokerage link knows it from the order it
// sent: n > 0 the entry of set n, n < 0 the exit of set -n, 0 not known.
using SetOrderNumber = std::int32_t;

// What the brokerage said about one order of a slot. The brokerage link hands it to the engine
// just before it sends the event (15 to 20); the book alone decides what it changes.
struct OrderReport {
  SetOrderNumber set_number = 0;
  std::int32_t order_number = 0;  // 0 while the brokerage has given none
  std::int32_t side = 0;          // the order's side (kSide*)
  std::int32_t quantity = 0;      // ordered quantity
  double price = 0.0;             // order price
  std::int32_t time_of_day = 0;   // seconds since midnight of an acceptance
  // A fill (event 16): the quantity the brokerage's open quantity confirmed and its price.
  std::int32_t fill_quantity = 0;
  double fill_price = 0.0;
  // The brokerage's position of the item after a fill.
  std::int32_t position_side = 0;
  std::int32_t position_quantity = 0;
  double average_price = 0.0;
  std::int32_t balance_marker = 0;
  // The order-notice handler's sums of the position (for the closing log line).
  double realized_sum = 0.0;
  double fee_sum = 0.0;
};

}  // namespace trevik
