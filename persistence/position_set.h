#pragma once

#include <cstdint>
#include <vector>

namespace trevik {

// Width of the stored time texts: YYYYMMDDHHMMSS plus the terminator, with room to spare.
inline constexpr int kSetTimeSize = 16;

// One entry leg with its exit. The stored fields come first, in the column order of a
// TvTrading row (after sid and tr_id); the fields the store does not keep follow.
struct PositionSet {
  std::int32_t in_id = 0;            // order number of the entry order, 0 until accepted
  std::int32_t in_type = 0;          // entry side: 1 sell, 2 buy
  std::int32_t in_volume = 0;        // entry quantity ordered
  std::int32_t in_pricetype = 0;     // 1 market order, 2 limit order
  std::int32_t in_pending = 0;       // the order side from acceptance until complete or cancelled
  std::int32_t in_cheqty = 0;        // entry quantity filled
  std::int32_t in_cancel = 0;        // 1 once a cancel of the entry order was requested
  char in_time[kSetTimeSize] = {};   // first entry fill, YYYYMMDDHHMMSS
  double in_price = 0.0;             // entry order price (0 for a market order)
  double in_cheprice = 0.0;          // average entry fill price
  double in_fee = 0.0;               // entry fees, dollars
  double in_profit = 0.0;            // profit of the quantity still open, dollars
  double in_profitmaxprice = 0.0;    // peak of in_profit while not pending, dollars
  std::int32_t out_id = 0;           // order number of the exit order
  std::int32_t out_type = 0;         // exit side, the opposite of in_type
  std::int32_t out_volume = 0;       // exit quantity ordered
  std::int32_t out_pricetype = 0;    // 1 market order, 2 limit order
  std::int32_t out_pending = 0;      // the order side from acceptance until the exit is complete
  std::int32_t out_cheqty = 0;       // exit quantity filled
  std::int32_t out_cancel = 0;       // kept for the stored row, always 0
  char out_time[kSetTimeSize] = {};  // fill that completed the exit, YYYYMMDDHHMMSS
  double out_price = 0.0;            // exit order price (0 for a market order)
  double out_cheprice = 0.0;         // average exit fill price
  double out_fee = 0.0;              // exit fees, dollars
  double out_profit = 0.0;           // profit realised on the exited quantity, dollars
  double out_profitmaxprice = 0.0;   // kept for the stored row, always 0

  // Not stored.
  double in_lastprice = 0.0;    // price of the latest entry fill
  double out_lastprice = 0.0;   // price of the latest exit fill
  double trailing_floor = 0.0;  // individual trailing profit floor, dollars
  bool in_market = false;       // sent as a market order (HSI, MHI: a limit through the market)
};

inline constexpr int kMaxOpenSets = 10;

// The position book as the store restores it at start-up: the sets of the position in
// progress and the sets of that position already closed. Closed sets are unbounded within a
// position (sets can be closed and entered again), so they are kept in a vector.
struct StoredBook {
  std::int32_t trade_id = 0;
  PositionSet open_sets[kMaxOpenSets] = {};
  int open_count = 0;
  std::vector<PositionSet> closed_sets;
  int closed_count = 0;
  std::int32_t entered_quantity = 0;  // sum of the entry fills of the position
};

}  // namespace trevik
