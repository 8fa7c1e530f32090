/*
 * Checks ExitPriceFromRealizedChange, which works an exit price back from a realized change in
 * won, the held side, average, quantity, won per point and tick size, and answers 0 when no single
 * exit on the tick grid explains the change.
 */
#include "engine/book/restart_settlement.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace trevik {
namespace {

// One contract of a quarter-point item worth $5 a tick at 1,200 won to the dollar: 24,000 won
// a point.
constexpr double kWonPerPoint = 5.0 / 0.25 * 1200.0;

// Traced at 24,000 won a point: 24,000 won on one long contract at 12000.0 is one point up, so
// 12001.0.
struct ExitPriceCase {
  const char* name;
  double realized_change_won;
  std::int32_t held_side;
  double average;
  std::int32_t quantity;
  double expected;  // 0: not told
};

TEST(ExitPriceFromRealizedChangeTest, TellsTheExitPriceOnlyWhenTheChangeFitsOneExit) {
  // 3,000 won is 0.125 point, so 12000.125 moves onto the tick 12000.25; 5,000 won lands between
  // ticks and is refused.
  const ExitPriceCase cases[] = {
      {"a long sold 4 ticks higher", 24000.0, kSideBuy, 12000.0, 1, 12001.0},
      {"a long sold lower, two contracts", -2.0 * 12000.0, kSideBuy, 12000.0, 2, 11999.5},
      {"a short bought back lower", 6000.0, kSideSell, 12000.0, 1, 11999.75},
      {"an average between ticks", 3000.0, kSideBuy, 12000.125, 1, 12000.25},
      {"the answer rounds to whole won", 24000.4, kSideBuy, 12000.0, 1, 12001.0},
      {"no change: at the average", 0.0, kSideBuy, 12000.0, 1, 12000.0},
      {"off the tick grid: more than this exit", 5000.0, kSideBuy, 12000.0, 1, 0.0},
      {"no side", 24000.0, 0, 12000.0, 1, 0.0},
      {"no quantity", 24000.0, kSideBuy, 12000.0, 0, 0.0},
      {"no average", 24000.0, kSideBuy, 0.0, 1, 0.0},
      {"a price below zero", -24000.0 * 20000.0, kSideBuy, 12000.0, 1, 0.0},
  };
  for (const ExitPriceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(ExitPriceFromRealizedChange(c.realized_change_won, c.held_side, c.average,
                                                 c.quantity, kWonPerPoint, 0.25),
                     c.expected);
  }
  // A zero won-per-point or zero tick size also answers 0.
  EXPECT_EQ(ExitPriceFromRealizedChange(24000.0, kSideBuy, 12000.0, 1, 0.0, 0.25), 0.0);
  EXPECT_EQ(ExitPriceFromRealizedChange(24000.0, kSideBuy, 12000.0, 1, kWonPerPoint, 0.0), 0.0);
}

}  // namespace
}  // namespace trevik
