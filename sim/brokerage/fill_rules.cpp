/*
 * Pure pricing rules with no brokerage state: QuoteOfTrade rebuilds a bid and ask around each
 * trade, GeneratedSpread widens the spread as activity falls, and the fill functions turn a side
 * with a quote or trade price into a fill price. Callers keep `at_ask` between calls, so an
 * unchanged price keeps the side of the trade before.
 */
#include "sim/brokerage/fill_rules.h"

#include <algorithm>

#include "sim/sim_account.h"

namespace trevik {

SimQuote QuoteOfTrade(const SimTick& trade, std::int32_t previous_price, bool& at_ask,
                      std::int32_t spread) {
  // A trade's own quote is used only when the bid is positive and not above the ask.
  if (trade.bid > 0 && trade.ask >= trade.bid) {
    return {trade.bid, trade.ask};
  }
  if (previous_price > 0 && trade.price != previous_price) {
    at_ask = trade.price > previous_price;
  }
  // With price 100 and spread 2, an uptick gives {98, 100} and a downtick {100, 102}; a negative
  // spread counts as 0.
  spread = std::max(0, spread);
  if (at_ask) {
    return {std::max(1, trade.price - spread), trade.price};
  }
  return {trade.price, trade.price + spread};
}

std::int32_t GeneratedSpread(std::int32_t narrowest, double activity) {
  // With narrowest 2 and activity 0.5 the spread is 4.
  const std::int32_t times = activity >= 0.8 ? 1 : activity >= 0.4 ? 2 : 3;
  return std::max(0, narrowest) * times;
}

std::int32_t MarketFillPrice(std::int32_t side, SimQuote quote, std::int32_t slippage) {
  slippage = std::max(0, slippage);
  return side == kSimBuy ? quote.ask + slippage : std::max(1, quote.bid - slippage);
}

bool LimitFillsOnEntry(std::int32_t side, std::int32_t limit, SimQuote quote, std::int32_t& price) {
  if (side == kSimBuy && limit >= quote.ask) {
    price = quote.ask;
    return true;
  }
  if (side == kSimSell && limit <= quote.bid) {
    price = quote.bid;
    return true;
  }
  return false;
}

bool LimitFillsOnTrade(std::int32_t side, std::int32_t limit, std::int32_t trade_price,
                       bool at_touch, bool opening, std::int32_t& price) {
  // A buy at limit 100: a trade at 98 fills at 100, or at 98 when it opened a session; a trade at
  // 100 fills only with `at_touch`.
  const bool through = side == kSimBuy ? trade_price < limit : trade_price > limit;
  if (!through && !(at_touch && trade_price == limit)) {
    return false;
  }
  price = opening && through ? trade_price : limit;
  return true;
}

}  // namespace trevik
