#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "sim/brokerage/fill_rules.h"
#include "sim/chart_history.h"
#include "sim/market_generator.h"
#include "sim/products.h"
#include "sim/sim_brokerage.h"
#include "sim/tick.h"

namespace trevik {

// One served item's market: where its trades come from, the last trade and quote, its feed.
struct SimBrokerage::ItemMarket {
  std::string code;
  const SimProduct* product = nullptr;
  std::unique_ptr<MarketGenerator> generator;
  std::unique_ptr<ChartHistory> history;
  bool replay = false;
  std::uint64_t replay_taken = 0;  // trades taken from the tick file
  bool active = false;
  bool has_peek = false;
  SimTick peek{};
  std::uint64_t consumed = 0;
  bool has_last = false;
  SimTick last{};
  SimQuote quote;                         // the best bid and ask with the last trade
  bool at_ask = true;                     // the last trade was a buyer's (at the ask)
  bool opening = false;                   // the last trade opened a session
  std::int32_t volume_left = 0;           // of the last trade, not yet taken by resting orders
  std::int64_t spread_block = INT64_MIN;  // the quarter hour `spread` belongs to
  std::int32_t spread = 0;                // the generated market's spread then
  bool feed_on = false;
};

}  // namespace trevik
