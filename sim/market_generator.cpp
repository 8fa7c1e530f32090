#include "sim/market_generator.h"

#include <algorithm>
#include <cmath>

#include "sim/civil_time.h"

namespace trevik {
namespace {

std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::uint64_t Rotate(std::uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}

constexpr double kAnchorFollow = 0.0005;  // per trade
constexpr double kPull = 0.002;           // share of the distance to the anchor, per trade
constexpr double kTrendChance = 1.0 / 4000.0;
constexpr double kTrendDecay = 0.9995;
constexpr double kNewsChance = 1.0 / 50000.0;
// Sessions open and close on quarter hours: activity is looked up once per quarter hour.
constexpr std::int64_t kBlockMs = 15 * 60 * 1000;

}  // namespace

MarketGenerator::MarketGenerator(const SimProduct& product, std::uint64_t seed,
                                 std::int64_t start_time, double tick_rate)
    : product_(product),
      tick_rate_(tick_rate > 0.0 ? tick_rate : 1.0),
      time_ms_(start_time * 1000),
      price_(product.start_price),
      anchor_(product.start_price),
      trend_(0.0),
      regime_(1.0) {
  // Each product draws its own stream from the seed.
  std::uint64_t mix = seed;
  for (const char c : product.root) {
    mix = mix * 131 + static_cast<std::uint64_t>(static_cast<unsigned char>(c));
  }
  for (std::uint64_t& word : state_) {
    word = SplitMix(mix);
  }
}

std::uint64_t MarketGenerator::NextBits() {
  // xoshiro256**
  const std::uint64_t result = Rotate(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = Rotate(state_[3], 45);
  return result;
}

double MarketGenerator::Uniform() {
  return (static_cast<double>(NextBits() >> 11) + 0.5) * (1.0 / 9007199254740992.0);
}

double MarketGenerator::Normal() {
  // Four uniforms have mean 2 and variance 1/3.
  const double sum = Uniform() + Uniform() + Uniform() + Uniform();
  return (sum - 2.0) * 1.7320508075688772;
}

double MarketGenerator::ActivityAt(std::int64_t time_ms) {
  const std::int64_t hour_begin = FloorDiv(time_ms, kBlockMs) * kBlockMs;
  if (hour_begin != hour_begin_ms_) {
    hour_begin_ms_ = hour_begin;
    hour_activity_ = SimActivity(product_, FloorDiv(hour_begin, 1000));
    hour_sigma_ = product_.step_sigma * std::sqrt(hour_activity_);
  }
  return hour_activity_;
}

SimTick MarketGenerator::Next() {
  // When the next trade comes: exponential waiting time at the rate of the hour.
  double activity = ActivityAt(time_ms_);
  bool gap = false;
  if (activity <= 0.0) {
    gap = true;
  } else {
    const double wait = -std::log(Uniform()) / (tick_rate_ * activity);
    time_ms_ += std::max<std::int64_t>(1, static_cast<std::int64_t>(wait * 1000.0));
    activity = ActivityAt(time_ms_);
    gap = activity <= 0.0;
  }
  if (gap) {
    // Skip the closed blocks to the next open one; the first trade there opens with a gap.
    std::int64_t hour_start = FloorDiv(time_ms_, kBlockMs) * kBlockMs;
    while (SimActivity(product_, FloorDiv(hour_start, 1000)) <= 0.0) {
      hour_start += kBlockMs;
    }
    time_ms_ = std::max(time_ms_, hour_start) + 1 + static_cast<std::int64_t>(Uniform() * 2000.0);
    activity = ActivityAt(time_ms_);
    was_closed_ = true;
  }

  regime_ += 0.0005 * (1.0 - regime_) + 0.01 * Normal() * regime_;
  regime_ = std::clamp(regime_, 0.3, 3.5);
  if (Uniform() < kTrendChance) {
    trend_ = 0.04 * Normal();
  }
  trend_ *= kTrendDecay;

  const double sigma = hour_sigma_ * regime_;
  double step = trend_ + kPull * (anchor_ - price_) + sigma * Normal();
  if (was_closed_) {
    step += 12.0 * product_.step_sigma * Normal();
    was_closed_ = false;
  } else if (Uniform() < kNewsChance) {
    step += 40.0 * product_.step_sigma * Normal();
  }
  price_ = std::max(1.0, std::round(price_ + step));
  anchor_ += kAnchorFollow * (price_ - anchor_);

  SimTick tick{};
  tick.time = FloorDiv(time_ms_, 1000);
  tick.price = static_cast<std::int32_t>(std::min(price_, 2.0e9));
  // Mostly single lots, more in busy hours.
  const double u = Uniform();
  tick.volume = 1 + static_cast<std::int32_t>(u * u * 4.0 * activity);
  return tick;
}

}  // namespace trevik
