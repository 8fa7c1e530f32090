#pragma once

#include <cstdint>

#include "sim/products.h"
#include "sim/tick.h"

namespace trevik {

// A seeded stream of trades for one product. The same seed, product and start always give
// the same ticks, and every price is a whole number of ticks (at least one).
//
// The model: trades arrive faster and prices move more in the busy hours of the product's
// sessions; volatility wanders between calm and hectic regimes; a trend comes and goes; the
// price is pulled back toward a slowly following anchor; the first trade after a closed
// period opens with a gap, and rare news jumps gap within a session.
class MarketGenerator {
 public:
  // `tick_rate`: mean trades per second at activity 1.
  MarketGenerator(const SimProduct& product, std::uint64_t seed, std::int64_t start_time,
                  double tick_rate);

  SimTick Next();

 private:
  std::uint64_t NextBits();
  double Uniform();  // in (0, 1)
  double Normal();   // mean 0, deviation 1 (sum of four uniforms)
  // Activity at the time, looked up once per quarter hour.
  double ActivityAt(std::int64_t time_ms);

  const SimProduct& product_;
  double tick_rate_;
  std::uint64_t state_[4];
  std::int64_t time_ms_;
  double price_;
  double anchor_;
  double trend_;
  double regime_;
  bool was_closed_ = false;
  std::int64_t hour_begin_ms_ = 1;  // the quarter hour the cached activity belongs to
  double hour_activity_ = 0.0;
  double hour_sigma_ = 0.0;
};

}  // namespace trevik
