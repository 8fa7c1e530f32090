/*
 * Tests the day figures and the three daily checks that read them. DayFiguresFromAnswer builds the
 * day result, its after-cost form and their peaks from an account answer, and
 * DayFiguresOnValuation moves them with the live evaluation. DayLossReached, DayGoalReached (with
 * its DayGoalLatch) and ProfitReserveReached then compare those figures with the limit settings.
 * As these tests use it, a CostBasis holds the exchange rate, the fee ratio, the quantity held,
 * the fee per contract in dollars and the tick value in dollars. Lower results leave the peaks
 * unchanged, and several checks depend on that.
 */
#include "engine/day_limits.h"

#include <gtest/gtest.h>

namespace trevik {
namespace {

// Rate 1300 and fee ratio 1 with no contract held, so no closing cost applies.
constexpr CostBasis kFlat{1300.0, 1.0, 0, 2.49, 5.0};

TEST(DayFigures, AnswerGivesDayResultAfterFeesAndClosingCost) {
  // Of the answer's values, the fourth and fifth (200,000 and 50,000) add into the result, the
  // sixth (−30,000) is the fees and the ninth becomes orderable_amount.
  const AccountAnswer answer{10'000'000.0, 500'000.0,   0.0,         200'000.0,  50'000.0,
                             -30'000.0,    9'000'000.0, 8'000'000.0, 7'000'000.0};
  DayFigures day{};
  // Mock server: fees count at the fee ratio; two contracts held.
  const CostBasis cost{1300.0, 0.83, 2, 2.49, 5.0};
  DayFiguresFromAnswer(answer, cost, day);
  EXPECT_DOUBLE_EQ(day.stored_fees, 30'000.0);
  // Worked: 250,000 − 30,000 × 0.83 = 250,000 − 24,900 = 225,100.
  const double result = 200'000.0 + 50'000.0 - 30'000.0 * 0.83;
  EXPECT_DOUBLE_EQ(day.day_result, result);
  EXPECT_DOUBLE_EQ(day.day_result_at_answer, result);
  // Closing cost for two contracts: 1300 × 2 × (2.0667 + 5.0) ≈ 18,373.4 won, so the after-cost
  // result is about 206,726.6.
  const double closing = 1300.0 * (2.0 * (2.49 * 0.83 + 5.0));
  EXPECT_DOUBLE_EQ(day.day_result_after_cost, result - closing);
  EXPECT_DOUBLE_EQ(day.day_result_peak, result);
  EXPECT_DOUBLE_EQ(day.day_result_after_cost_peak, result - closing);
  EXPECT_DOUBLE_EQ(day.orderable_amount, 7'000'000.0);
  // A lower answer later leaves the peaks where they were.
  AccountAnswer lower = answer;
  lower.realized_profit = 0.0;
  DayFiguresFromAnswer(lower, cost, day);
  EXPECT_DOUBLE_EQ(day.day_result_peak, result);
  EXPECT_LT(day.day_result, result);
  // With 1 as first argument the given ratio applies; with 0 the rate is 1.0 and fees count in
  // full.
  EXPECT_DOUBLE_EQ(FeeRate(1, 0.83), 0.83);
  EXPECT_DOUBLE_EQ(FeeRate(0, 0.83), 1.0);
}

TEST(DayFigures, ValuationTickMovesEvaluationAndAmountsBySameChange) {
  DayFigures day{};
  // The answer gives a result of 100,000 + 13,000 = 113,000 with no fees; deposit evaluation
  // 1,000,000, withdrawable 900,000, orderable 800,000.
  DayFiguresFromAnswer(
      AccountAnswer{0, 0, 0, 100'000.0, 13'000.0, 0, 1'000'000.0, 900'000.0, 800'000.0}, kFlat,
      day);
  // One contract held: a valuation of 20 dollars at 1300 is 26,000 won and replaces the answer's
  // 13,000, so each amount rises by 13,000.
  const CostBasis held{1300.0, 1.0, 1, 2.49, 5.0};
  DayFiguresOnValuation(20.0, held, day);  // 20 dollars = 26,000 won, 13,000 more
  EXPECT_DOUBLE_EQ(day.eval_profit, 26'000.0);
  EXPECT_DOUBLE_EQ(day.deposit_asset_eval, 1'013'000.0);
  EXPECT_DOUBLE_EQ(day.withdrawable, 913'000.0);
  EXPECT_DOUBLE_EQ(day.orderable_amount, 813'000.0);
  EXPECT_DOUBLE_EQ(day.day_result, 126'000.0);
  // After cost: 126,000 − 1300 × (2.49 + 5.0) = 126,000 − 9,737 = 116,263.
  EXPECT_DOUBLE_EQ(day.day_result_after_cost, 126'000.0 - 1300.0 * (2.49 + 5.0));
  EXPECT_DOUBLE_EQ(day.day_result_at_answer, 113'000.0);  // the answer's value stays
  EXPECT_DOUBLE_EQ(day.day_result_peak, 126'000.0);
  // −10 dollars is −13,000 won: 100,000 − 13,000 = 87,000, while the peak stays at 126,000.
  DayFiguresOnValuation(-10.0, held, day);
  EXPECT_DOUBLE_EQ(day.day_result, 87'000.0);
  EXPECT_DOUBLE_EQ(day.day_result_peak, 126'000.0);
}

TEST(DayLoss, ComparesTheDayResultAgainstTheLimit) {
  DayLimitSettings limits{};
  limits.loss_use = true;
  limits.loss_limit = 500'000;
  struct Case {
    const char* name;
    double day_result;
    double at_answer;
    std::int32_t quantity;
    bool reached;
  };
  // Only a result strictly below −500,000 counts: exactly −500,000 does not reach the limit.
  const Case cases[] = {
      // Flat: the result at the last answer counts, not the live one.
      {"flat, answer above", -600'000.0, -499'999.0, 0, false},
      {"flat, answer at the limit", -600'000.0, -500'000.0, 0, false},
      {"flat, answer below", 0.0, -500'001.0, 0, true},
      // Held: the live result less the fee in dollars (2 × 2.49, not converted).
      {"held, above after the fee", -499'994.0, 0.0, 2, false},
      {"held, below after the fee", -499'995.1, 0.0, 2, true},
  };
  // Held case traced: −499,995.1 − 2 × 2.49 = −500,000.08 is below the limit; −499,994 − 4.98 =
  // −499,998.98 is not.
  for (const Case& c : cases) {
    DayFigures day{};
    day.day_result = c.day_result;
    day.day_result_at_answer = c.at_answer;
    const CostBasis cost{1300.0, 1.0, c.quantity, 2.49, 5.0};
    EXPECT_EQ(DayLossReached(limits, day, cost), c.reached) << c.name;
  }
  // With loss_use off, even a result of −1e9 at the answer does not count.
  limits.loss_use = false;
  DayFigures deep{};
  deep.day_result_at_answer = -1e9;
  EXPECT_FALSE(DayLossReached(limits, deep, kFlat));
}

// A goal of 1,000,000 that counts only once the closed-trade count passes due_count (10).
DayLimitSettings GoalSettings() {
  DayLimitSettings limits{};
  limits.goal_use = true;
  limits.goal = 1'000'000;
  limits.due_count_use = true;
  limits.due_count = 10;
  return limits;
}

// DayGoalReached takes the settings, figures, cost, closed-trade count, a flat flag and the latch;
// a goal already met when flat is first checked sets the latch and never fires afterwards.
TEST(DayGoal, AGoalMetAtTheFirstFlatCheckNeverFires) {
  DayFigures day{};
  day.day_result_after_cost = 1'500'000.0;
  DayGoalLatch latch{};
  // 1,500,000 is over the goal at the first flat check, so the latch is set and the call returns
  // false.
  EXPECT_FALSE(DayGoalReached(GoalSettings(), day, kFlat, 11, true, latch));
  EXPECT_TRUE(latch.latched);
  EXPECT_TRUE(latch.first_flat_checked);
  day.day_result_after_cost = 3'000'000.0;
  EXPECT_FALSE(DayGoalReached(GoalSettings(), day, kFlat, 20, true, latch));
  EXPECT_FALSE(DayGoalReached(GoalSettings(), day, kFlat, 20, false, latch));
}

TEST(DayGoal, FiresLaterWhenNotMetAtTheFirstCheck) {
  DayFigures day{};
  day.day_result_after_cost = 100'000.0;
  DayGoalLatch latch{};
  // Below the goal at the first check: only first_flat_checked is set, so a later rise can still
  // fire.
  EXPECT_FALSE(DayGoalReached(GoalSettings(), day, kFlat, 11, true, latch));
  EXPECT_FALSE(latch.latched);
  EXPECT_TRUE(latch.first_flat_checked);
  day.day_result_after_cost = 1'000'001.0;
  EXPECT_TRUE(DayGoalReached(GoalSettings(), day, kFlat, 11, true, latch));
  // A held contract counts its tick value against the goal: 1 × 5 $ × 1300.
  const CostBasis held{1300.0, 1.0, 1, 2.49, 5.0};
  // 1,000,001 does not exceed 1,000,000 + 6,500 = 1,006,500; 1,006,501 does, by one won.
  EXPECT_FALSE(DayGoalReached(GoalSettings(), day, held, 11, false, latch));
  day.day_result_after_cost = 1'006'501.0;
  EXPECT_TRUE(DayGoalReached(GoalSettings(), day, held, 11, false, latch));
}

TEST(DayGoal, CountsOnlyFromTheEleventhClosedTrade) {
  DayFigures day{};
  day.day_result_after_cost = 2'000'000.0;
  DayGoalLatch latch{false, true};  // past the first flat check, not latched
  struct Case {
    bool count_use;
    std::int32_t trades;
    bool reached;
  };
  // Nine and ten trades do not count and eleven does; with counting off, zero trades suffice.
  const Case cases[] = {{true, 9, false}, {true, 10, false}, {true, 11, true}, {false, 0, true}};
  for (const Case& c : cases) {
    DayLimitSettings limits = GoalSettings();
    limits.due_count_use = c.count_use;
    EXPECT_EQ(DayGoalReached(limits, day, kFlat, c.trades, true, latch), c.reached) << c.trades;
  }
  DayLimitSettings off = GoalSettings();
  off.goal_use = false;
  // With goal_use off nothing fires, even at 20 trades and 2,000,000.
  EXPECT_FALSE(DayGoalReached(off, day, kFlat, 20, true, latch));
}

// Peak 1,000,000, base 500,000 and trigger 30 give back 300,000 in both modes: 699,999 is reached
// and 700,000 is not. In the percentage mode 699,999.5 is not reached either, so a fall under one
// won below 700,000 does not count.
TEST(ProfitReserve, GivesBackThreeHundredThousandWonForBothTriggerTypes) {
  struct Case {
    bool in_units;
    double current;
    bool reached;
  };
  const Case cases[] = {
      {false, 700'000.0, false}, {false, 699'999.0, true}, {false, 699'999.5, false},
      {true, 700'000.0, false},  {true, 699'999.0, true},
  };
  for (const Case& c : cases) {
    DayLimitSettings limits{};
    limits.reserve_use = true;
    limits.reserve_base = 500'000;
    limits.reserve_trigger = 30;
    limits.reserve_trigger_in_units = c.in_units;
    DayFigures day{};
    day.day_result_after_cost_peak = 1'000'000.0;
    day.day_result_after_cost = c.current;
    EXPECT_EQ(ProfitReserveReached(limits, day), c.reached) << c.in_units << " " << c.current;
  }
}

// The peak must be strictly above the base: a peak equal to the base of 1,000,000 does not fire
// even with the current result at 0; 1,000,001 does.
TEST(ProfitReserve, NeedsThePeakAboveTheBaseAndTheSwitch) {
  DayLimitSettings limits{};
  limits.reserve_use = true;
  limits.reserve_base = 1'000'000;
  limits.reserve_trigger = 30;
  DayFigures day{};
  day.day_result_after_cost_peak = 1'000'000.0;
  day.day_result_after_cost = 0.0;
  EXPECT_FALSE(ProfitReserveReached(limits, day));
  day.day_result_after_cost_peak = 1'000'001.0;
  EXPECT_TRUE(ProfitReserveReached(limits, day));
  limits.reserve_use = false;
  EXPECT_FALSE(ProfitReserveReached(limits, day));
}

}  // namespace
}  // namespace trevik
