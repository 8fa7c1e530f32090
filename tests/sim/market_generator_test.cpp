/*
 * Checks the simulated market's trade stream and its product table. Each generator test draws a
 * fixed number of trades from a MarketGenerator started at the same civil time. It then checks
 * that a seed always gives the same stream, that every trade is ordered, priced, sized and inside
 * open hours, that a busy hour trades and moves more than a quiet one, and that the first trade
 * after a long pause jumps. A last test checks that FindSimProduct maps codes to tick size, tick
 * value and decimals.
 */
#include "sim/market_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "sim/civil_time.h"
#include "sim/products.h"

namespace trevik {
namespace {

// Marks the test failed when the text does not parse.
std::int64_t Civil(const char* text) {
  std::int64_t seconds = 0;
  EXPECT_TRUE(CivilSecondsOf(text, seconds)) << text;
  return seconds;
}

std::vector<SimTick> Generate(const SimProduct& product, std::uint64_t seed, std::size_t count) {
  // Every stream starts at the same time, so only the product, seed and count differ between
  // calls.
  MarketGenerator generator(product, seed, Civil("20201127070000"), 2.0);
  std::vector<SimTick> ticks;
  for (std::size_t i = 0; i < count; ++i) {
    ticks.push_back(generator.Next());
  }
  return ticks;
}

TEST(MarketGenerator, SameSeedSameStreamOtherSeedOtherStream) {
  for (const SimProduct* product : AllSimProducts()) {
    const std::vector<SimTick> a = Generate(*product, 7, 20000);
    const std::vector<SimTick> b = Generate(*product, 7, 20000);
    const std::vector<SimTick> c = Generate(*product, 8, 20000);
    std::size_t same_as_other_seed = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(a[i].time, b[i].time) << product->root << " " << i;
      ASSERT_EQ(a[i].price, b[i].price) << product->root << " " << i;
      ASSERT_EQ(a[i].volume, b[i].volume) << product->root << " " << i;
      same_as_other_seed += a[i].price == c[i].price ? 1U : 0U;
    }
    // Different seeds must not mostly agree: fewer than half of the prices may match position by
    // position.
    EXPECT_LT(same_as_other_seed, a.size() / 2) << product->root;
  }
}

TEST(MarketGenerator, TradesMoveForwardInOpenHoursWithPositivePricesAndVolumes) {
  for (const SimProduct* product : AllSimProducts()) {
    const std::vector<SimTick> ticks = Generate(*product, 3, 200000);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      ASSERT_GE(ticks[i].price, 1) << product->root;
      ASSERT_GE(ticks[i].volume, 1) << product->root;
      // Each trade must fall inside the product's open hours; times may repeat but never go back.
      ASSERT_TRUE(SimMarketOpen(*product, ticks[i].time))
          << product->root << " trade at " << CivilText(ticks[i].time);
      if (i > 0) {
        ASSERT_GE(ticks[i].time, ticks[i - 1].time) << product->root;
      }
    }
    // The stream covers days, including a weekend with no trade.
    EXPECT_GT(ticks.back().time - ticks.front().time, 3 * kSecondsPerDay) << product->root;
  }
}

TEST(MarketGenerator, BusyHoursMoveMoreAndTradeMoreThanQuietOnes) {
  const SimProduct& nq = *FindSimProduct("NQZ20");
  const std::vector<SimTick> ticks = Generate(nq, 11, 400000);
  double busy_moves = 0;
  double quiet_moves = 0;
  std::size_t busy = 0;
  std::size_t quiet = 0;
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    // The hour of the day comes from civil seconds; for example, time % 86400 = 84600 gives hour
    // 23, the busy bucket, and hour 12 is the quiet one.
    const std::int64_t hour = (ticks[i].time % kSecondsPerDay) / 3600;
    const double move = std::abs(ticks[i].price - ticks[i - 1].price);
    if (hour == 23) {
      busy_moves += move;
      ++busy;
    } else if (hour == 12) {
      quiet_moves += move;
      ++quiet;
    }
  }
  ASSERT_GT(busy, 0U);
  ASSERT_GT(quiet, 0U);
  EXPECT_GT(busy, 3 * quiet);  // 1.5 against 0.25 trades a second
  // The mean absolute price move per trade in the busy hour must exceed 1.5 times that of the
  // quiet hour.
  EXPECT_GT(busy_moves / static_cast<double>(busy), 1.5 * quiet_moves / static_cast<double>(quiet));
}

TEST(MarketGenerator, TheFirstTradeAfterTheDailyBreakOpensWithAGap) {
  const SimProduct& es = *FindSimProduct("ESZ20");
  const std::vector<SimTick> ticks = Generate(es, 5, 400000);
  double gap_moves = 0;
  double other_moves = 0;
  std::size_t gaps = 0;
  std::size_t others = 0;
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    const double move = std::abs(ticks[i].price - ticks[i - 1].price);
    // A pause of an hour or more counts as a reopening after a break. The trade after it must move
    // on average more than three times as much as other trades.
    if (ticks[i].time - ticks[i - 1].time >= 3600) {
      gap_moves += move;
      ++gaps;
    } else {
      other_moves += move;
      ++others;
    }
  }
  // Over 400,000 trades, the stream must hold at least three such pauses.
  ASSERT_GE(gaps, 3U);
  EXPECT_GT(gap_moves / static_cast<double>(gaps), 3.0 * other_moves / static_cast<double>(others));
}

TEST(SimProducts, CodesAndInstrumentConstants) {
  struct Case {
    const char* code;
    const char* root;  // nullptr: not a product
    double tick_size;
    double tick_value;
    int decimals;
  };
  // Codes may carry spaces around them. A code with no year digits, a four-digit year, A after the
  // root, or a prefix before the root must find nothing.
  const Case cases[] = {
      {"NQZ20", "NQ", 0.25, 5.0, 2},   {"MNQZ20", "MNQ", 0.25, 0.5, 2},
      {"ESZ20", "ES", 0.25, 12.5, 2},  {"MESH21", "MES", 0.25, 1.25, 2},
      {"HSIZ20", "HSI", 1.0, 50.0, 0}, {" MHIZ20 ", "MHI", 1.0, 10.0, 0},
      {"NQZ", nullptr, 0, 0, 0},       {"NQA20", nullptr, 0, 0, 0},
      {"XNQZ20", nullptr, 0, 0, 0},    {"NQZ2020", nullptr, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const SimProduct* product = FindSimProduct(c.code);
    // A null root marks a code that must find no product.
    if (c.root == nullptr) {
      EXPECT_EQ(product, nullptr) << c.code;
      continue;
    }
    ASSERT_NE(product, nullptr) << c.code;
    EXPECT_EQ(product->root, c.root);
    EXPECT_DOUBLE_EQ(product->tick_size, c.tick_size) << c.code;
    EXPECT_DOUBLE_EQ(product->tick_value, c.tick_value) << c.code;
    EXPECT_EQ(product->decimals, c.decimals) << c.code;
  }
}

}  // namespace
}  // namespace trevik
