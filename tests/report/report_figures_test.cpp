/*
 * Tests ComputeFigures on hand-worked lists of closed trades, and EquityCurve and MaxDrawdown on
 * small inputs, including empty ones. Trade builds a trade from its profit, fee and exit time,
 * with the entry time set equal to the exit.
 */
#include "apps/report/report_figures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trevik {
namespace {

ClosedTrade Trade(double profit, double fee, std::string out_time) {
  ClosedTrade trade;
  trade.code = "NQZ20";
  trade.out_time = std::move(out_time);
  trade.in_time = trade.out_time;
  trade.side = 2;
  trade.volume = 1;
  trade.profit = profit;
  trade.fee = fee;
  return trade;
}

// For "two days", profits 100, -50, 25, -75, 200 sum to 200, with fees of 20 and net 180. Gross
// profit 325 over gross loss 125 gives a factor of 2.6. Equity peaks at 100 and falls to 0, a
// drawdown of 100. Profit per day is realized profit over days, 200 / 2, before fees. With only
// losses the factor exists but is 0. With none it is absent. The last case falls from its peak of
// 100 to -5: 105.
TEST(ReportFigures, KnownSetsGiveKnownFigures) {
  struct Case {
    const char* name;
    std::vector<ClosedTrade> trades;
    ReportFigures expected;
  };
  const std::vector<Case> cases = {
      {"no set", {}, ReportFigures{}},
      {"two days, wins and losses",
       {Trade(100.0, 4.0, "20261214093000"), Trade(-50.0, 4.0, "20261214100000"),
        Trade(25.0, 4.0, "20261214110000"), Trade(-75.0, 4.0, "20261215090000"),
        Trade(200.0, 4.0, "20261215093000")},
       ReportFigures{5, 3, 2, 200.0, 20.0, 180.0, 325.0, 125.0, true, 2.6, -75.0, 100.0, 2, 100.0}},
      {"a set at 0 is neither won nor lost",
       {Trade(0.0, 5.0, "20261214093000"), Trade(12.5, 5.0, "20261214100000")},
       ReportFigures{2, 1, 0, 12.5, 10.0, 2.5, 12.5, 0.0, false, 0.0, 0.0, 0.0, 1, 12.5}},
      {"only losses fall from the start",
       {Trade(-10.0, 1.0, "20261214093000"), Trade(-20.0, 1.0, "20261216093000"),
        Trade(-5.0, 1.0, "20261217093000")},
       ReportFigures{3, 0, 3, -35.0, 3.0, -38.0, 0.0, 35.0, true, 0.0, -20.0, 35.0, 3,
                     -35.0 / 3.0}},
      {"the deepest fall comes after a later peak",
       {Trade(50.0, 0.0, "20261214093000"), Trade(-30.0, 0.0, "20261214093100"),
        Trade(80.0, 0.0, "20261214093200"), Trade(-60.0, 0.0, "20261214093300"),
        Trade(-45.0, 0.0, "20261214093400"), Trade(10.0, 0.0, "20261214093500")},
       ReportFigures{6, 3, 3, 5.0, 0.0, 5.0, 140.0, 135.0, true, 140.0 / 135.0, -60.0, 105.0, 1,
                     5.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReportFigures got = ComputeFigures(c.trades);
    const ReportFigures& want = c.expected;
    EXPECT_EQ(got.trades, want.trades);
    EXPECT_EQ(got.wins, want.wins);
    EXPECT_EQ(got.losses, want.losses);
    EXPECT_DOUBLE_EQ(got.realized_profit, want.realized_profit);
    EXPECT_DOUBLE_EQ(got.fees, want.fees);
    EXPECT_DOUBLE_EQ(got.net_profit, want.net_profit);
    EXPECT_DOUBLE_EQ(got.gross_profit, want.gross_profit);
    EXPECT_DOUBLE_EQ(got.gross_loss, want.gross_loss);
    EXPECT_EQ(got.has_profit_factor, want.has_profit_factor);
    EXPECT_DOUBLE_EQ(got.profit_factor, want.profit_factor);
    EXPECT_DOUBLE_EQ(got.largest_loss, want.largest_loss);
    EXPECT_DOUBLE_EQ(got.max_drawdown, want.max_drawdown);
    EXPECT_EQ(got.trading_days, want.trading_days);
    EXPECT_DOUBLE_EQ(got.profit_per_day, want.profit_per_day);
  }
}

TEST(ReportFigures, EquityCurveStartsAtZeroAndAddsEachProfitInOrder) {
  const std::vector<ClosedTrade> trades = {Trade(10.0, 1.0, "20261214093000"),
                                           Trade(-4.5, 1.0, "20261214093100"),
                                           Trade(2.25, 1.0, "20261214093200")};
  // The curve always starts with 0, so an empty list still gives one point, and an empty curve has
  // no drawdown.
  EXPECT_EQ(EquityCurve(trades), (std::vector<double>{0.0, 10.0, 5.5, 7.75}));
  EXPECT_EQ(EquityCurve({}), (std::vector<double>{0.0}));
  EXPECT_DOUBLE_EQ(MaxDrawdown(std::vector<double>{}), 0.0);
}

}  // namespace
}  // namespace trevik
