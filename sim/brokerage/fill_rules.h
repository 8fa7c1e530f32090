#pragma once

#include <cstdint>

#include "sim/tick.h"

namespace trevik {

// How the simulated brokerage quotes and fills, apart from its state. Prices in ticks; sides
// as the account counts them (kSimSell, kSimBuy).

struct SimQuote {
  std::int32_t bid = 0;
  std::int32_t ask = 0;
};

// The quote a trade was made against: its own bid and ask when it carries them; else `spread`
// ticks wide with the trade at the ask after an uptick (a buyer took it), at the bid after a
// downtick, and on the side of the trade before when the price did not change (`at_ask` keeps
// that side from trade to trade). The bid is never below one tick.
SimQuote QuoteOfTrade(const SimTick& trade, std::int32_t previous_price, bool& at_ask,
                      std::int32_t spread);

// The generated market's spread: `narrowest` ticks when busy (activity 0.8 and up), twice
// that at 0.4 and up, three times when quiet.
std::int32_t GeneratedSpread(std::int32_t narrowest, double activity);

// A market order fills at the opposite side, `slippage` ticks beyond it (never below a tick).
std::int32_t MarketFillPrice(std::int32_t side, SimQuote quote, std::int32_t slippage);

// A limit order that reaches the opposite side when it is placed fills at once there.
bool LimitFillsOnEntry(std::int32_t side, std::int32_t limit, SimQuote quote, std::int32_t& price);

// A resting limit order fills on a trade through its price (with `at_touch` also on a trade
// at it), at its price; on a trade that opened a session beyond its price, at that better
// opening price.
bool LimitFillsOnTrade(std::int32_t side, std::int32_t limit, std::int32_t trade_price,
                       bool at_touch, bool opening, std::int32_t& price);

}  // namespace trevik
