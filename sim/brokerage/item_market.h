#pragma once

#include <cstdint>
#include <memory>
#include <string>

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
  bool feed_on = false;
  bool feed_before_loss = false;  // the feed resumes when a lost connection comes back
};

}  // namespace trevik
