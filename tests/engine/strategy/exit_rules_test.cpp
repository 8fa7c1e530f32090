/*
 * Tests exit-rule evaluation. EvaluateExitRules picks a single exit reason from ExitInputs and
 * StrategySettings in a fixed priority order. TestExitConditions reports every condition
 * separately, and WriteExitMarks turns those results into a row of 0/1 marks. Each case starts
 * from a fresh held buy (HeldBuy) and exit-free settings (QuietSettings), then switches on only
 * what it needs, with a trend candle attached by pointer for the cross exits. The file also checks
 * ConsecutiveBricks and the trailing-floor helpers (level lookup and floor recomputation).
 */
#include "engine/strategy/exit_rules.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "engine/book/trailing_floors.h"
#include "persistence/settings_catalogue.h"

namespace trevik {
namespace {

// Settings with every exit switched off; each case switches on what it needs.
StrategySettings QuietSettings() {
  // Default-constructed first, so any field not zeroed below keeps its default. trade_type 2 is
  // the only style in which the cross exits act, as CrossExitsOnlyInTrendStyle shows.
  StrategySettings s;
  s.losscut_use = s.losscut_average_use = s.losscut_reverse_use = 0;
  s.trend_losscut_use = s.trend_shortcut_use = s.trend_macdcut_use = s.trend_autocut_use = 0;
  s.auto_profit_use = s.auto_loss_use = 0;
  s.profit_max_use = s.profit_ensure_use = s.profit_guarantee_use = s.profit_rantee_use = 0;
  s.manual_losscut_use = 0;
  s.manual_losscut = 0.0;
  s.market_off_clear = 0;
  s.only_profit_clear = 0;
  s.trade_type = 2;
  s.profit_min = 14;
  s.loss_min = 14;
  return s;
}

// A buy of 2 contracts on a 0.25 tick worth 5, trading, nothing firing.
ExitInputs HeldBuy() {
  // Value-initialised, so every field not set here is zero, false or null; trend_candle stays null
  // until a test points it at a candle. side 2 is the buy; ShortPositionExits switches it to 1 for
  // a sell.
  ExitInputs in{};
  in.side = 2;
  in.price = 100.0;
  in.position_quantity = 2;
  in.tick_value = 5.0;
  in.entered_quantity = 2;
  // In the shown cases, an exit that closes one stage returns this first StageView field as its
  // result, as with 2 and 3 below. Full closes return 0.
  in.stage = StageView{1, 0.0, 0.0, 0.0};
  in.run_mode = 0;
  in.trading_state = 0;
  return in;
}

// A result of -1 with reason 0 means no exit. arrange edits both the inputs and the settings
// copies before evaluation.
struct ExitCase {
  const char* name;
  void (*arrange)(ExitInputs&, StrategySettings&);
  std::int32_t result;
  std::int32_t reason;
};

// Each case makes its reason fire; the cases after the first also arrange the condition of the
// reason that comes later in the order, which must stay shadowed.
const ExitCase kExitCases[] = {
    {"manual stop reached",
     [](ExitInputs& in, StrategySettings& s) {
       // A stop at 99 with the price at 99 counts as reached for a buy. The loss cut is armed as
       // well, and total -50 against losscut 10 would fire it, so the manual stop must win the
       // ordering.
       s.manual_losscut_use = 1;
       s.manual_losscut = 99.0;
       in.price = 99.0;
       in.open_profit = -50.0;
       in.total_profit = -50.0;
       s.losscut_use = 1;
       s.losscut = 10;
     },
     0, kExitManualStop},
    {"manual stop set with a loss shadows the loss cut",
     [](ExitInputs& in, StrategySettings& s) {
       // The stop at 98 is not yet reached at price 99, and the loss cut that would fire on its
       // own is suppressed too.
       s.manual_losscut_use = 1;
       s.manual_losscut = 98.0;
       in.price = 99.0;
       in.open_profit = -50.0;
       in.total_profit = -50.0;
       s.losscut_use = 1;
       s.losscut = 10;
     },
     -1, 0},
    {"stopped: nothing",
     [](ExitInputs& in, StrategySettings& s) {
       // run_mode 1 turns off every exit, even a loss cut whose numbers hold.
       in.run_mode = 1;
       s.losscut_use = 1;
       s.losscut = 10;
       in.total_profit = -50.0;
       in.open_profit = -50.0;
     },
     -1, 0},
    {"loss cut before the trend stop",
     [](ExitInputs& in, StrategySettings& s) {
       s.losscut_use = 1;
       s.losscut = 10;
       in.total_profit = -50.0;
       in.open_profit = -50.0;
       // The trend stop is armed alongside a firing loss cut to prove the loss cut comes first.
       s.trend_losscut_use = 1;
       s.trend_losscut_min = 1;
       s.ms_clear_point = 5;
     },
     0, kExitLossCut},
    {"average loss cut divides by the entered quantity",
     [](ExitInputs& in, StrategySettings& s) {
       s.losscut_use = 1;
       // Without the average switch, -50 is below -30 and would fire. With it, -50 / 2 entered
       // contracts = -25, which stays above -30.
       s.losscut = 30;
       s.losscut_average_use = 1;
       in.total_profit = -50.0;  // -25 per contract: not below -30
       in.open_profit = -50.0;
     },
     -1, 0},
    {"trend stop before the day loss",
     [](ExitInputs& in, StrategySettings& s) {
       s.trend_losscut_use = 1;
       s.trend_losscut_min = 1;
       s.ms_clear_point = 5;
       // Open profit -20 / (2 contracts × tick value 5) = -2 ticks. day_loss is set only to stay
       // shadowed.
       in.down_points = 3;
       in.open_profit = -20.0;  // -2 ticks
       in.day_loss = true;
     },
     0, kExitTrendStop},
    {"day loss before the window end",
     [](ExitInputs& in, StrategySettings& s) {
       in.day_loss = true;
       // market_off_clear is what enables the window-end exit once window_end_passed is set.
       s.market_off_clear = 1;
       in.window_end_passed = true;
     },
     0, kExitDayLoss},
    {"window end before the day goal",
     [](ExitInputs& in, StrategySettings& s) {
       s.market_off_clear = 1;
       in.window_end_passed = true;
       in.day_goal = true;
     },
     0, kExitWindowEnd},
    {"paused at a loss: no loss cut, no window end",
     [](ExitInputs& in, StrategySettings& s) {
       // run_mode 2 with zero open profit and a total of -50 suppresses the loss cut, the day loss
       // and the window end. The next case shows a positive open profit lets the window end
       // through.
       in.run_mode = 2;
       in.open_profit = 0.0;
       in.total_profit = -50.0;
       s.losscut_use = 1;
       s.losscut = 10;
       in.day_loss = true;
       s.market_off_clear = 1;
       in.window_end_passed = true;
     },
     -1, 0},
    {"paused in profit: the window end still closes",
     [](ExitInputs& in, StrategySettings& s) {
       in.run_mode = 2;
       in.open_profit = 10.0;
       s.market_off_clear = 1;
       in.window_end_passed = true;
     },
     0, kExitWindowEnd},
    {"day goal before the profit reserve",
     [](ExitInputs& in, StrategySettings&) {
       in.day_goal = true;
       in.profit_reserve = true;
     },
     0, kExitDayGoal},
    {"profit reserve before the give-back",
     [](ExitInputs& in, StrategySettings& s) {
       // The give-back condition also holds here (peak 150 above profit_max 100, total fallen 50
       // from it), yet the reserve wins.
       in.profit_reserve = true;
       s.profit_max_use = 1;
       s.profit_max = 100;
       s.profit_max_back = 30;
       in.total_profit_peak = 150.0;
       in.total_profit = 100.0;
     },
     0, kExitProfitReserve},
    {"give-back before the minimum profit ensure",
     [](ExitInputs& in, StrategySettings& s) {
       s.profit_max_use = 1;
       s.profit_max = 100;
       s.profit_max_back = 30;
       in.total_profit_peak = 150.0;
       in.total_profit = 100.0;
       // The ensure condition is armed with StageView values 5 and 60 against ensure 10 and
       // trigger 50, and must stay behind the give-back.
       s.profit_ensure_use = 1;
       s.profit_ensure = 10;
       s.profit_ensure_trigger = 50;
       in.stage = StageView{2, 5.0, 60.0, 0.0};
     },
     0, kExitProfitGiveBack},
    {"minimum profit ensure, one stage, before the average floor",
     [](ExitInputs& in, StrategySettings& s) {
       s.profit_ensure_use = 1;
       s.profit_ensure = 10;
       s.profit_ensure_trigger = 50;
       in.stage = StageView{2, 5.0, 60.0, 0.0};
       s.profit_guarantee_use = 1;
       // 85.5 is the level-3 floor of the trailing test: a peak of 90 on 2 contracts is 45 per
       // contract, above 40, so 95 % of 90. An open profit of 85 sits under it.
       in.average_floor = 85.5;
       in.open_profit = 85.0;
     },
     2, kExitProfitEnsure},
    {"average floor 85.5 against an open profit of 85",
     [](ExitInputs& in, StrategySettings& s) {
       s.profit_guarantee_use = 1;
       in.average_floor = 85.5;
       in.open_profit = 85.0;
       s.profit_rantee_use = 1;
       // In this StageView, 21.25 is 85 % of 25 (the individual level-2 floor), and the stage
       // value 10 lies under it. The individual rule would hold too and must stay shadowed.
       in.stage = StageView{1, 10.0, 25.0, 21.25};
     },
     0, kExitAverageTrailing},
    {"individual floor, one stage",
     [](ExitInputs& in, StrategySettings& s) {
       s.profit_rantee_use = 1;
       in.stage = StageView{3, 20.0, 25.0, 21.25};
       // 200 / (2 × 5) = 20 ticks.
       in.open_profit = 200.0;  // 20 ticks: the cross exits would follow
       s.trend_shortcut_use = 1;
     },
     3, kExitIndividualTrailing},
    {"trend take-profit before the crosses",
     [](ExitInputs& in, StrategySettings& s) {
       // 150 / (2 × 5) = 15 ticks. The lead-line switch is on with the default candle's cross, so
       // the take-profit must come first.
       in.open_profit = 150.0;  // 15 ticks
       s.trend_autocut_use = 1;
       s.trend_shortcut_use = 1;
     },
     0, kExitTrendTakeProfit},
    {"lead-line cross at 15 ticks",
     [](ExitInputs& in, StrategySettings& s) {
       in.open_profit = 150.0;
       s.trend_shortcut_use = 1;
       // With only_profit_clear on, the cross fires at 15 ticks of profit, while the next case at
       // 100 / (2 × 5) = 10 ticks gets no exit.
       s.only_profit_clear = 1;
     },
     0, kExitLeadCross},
    {"lead-line cross at 10 ticks with no loss closing",
     [](ExitInputs& in, StrategySettings& s) {
       in.open_profit = 100.0;
       s.trend_shortcut_use = 1;
       s.only_profit_clear = 1;
     },
     -1, 0},
    {"D-mark cross in a loss of 15 ticks",
     [](ExitInputs& in, StrategySettings& s) {
       // The default candle has macd 1 below its signal 2, which is the D-mark cross for a buy.
       // Here it closes a position 15 ticks in loss.
       in.open_profit = -150.0;
       s.trend_macdcut_use = 1;
     },
     0, kExitMacdCross},
    {"both crosses must hold together",
     [](ExitInputs& in, StrategySettings& s) {
       // With both switches on and both crosses present, the combined reason replaces either
       // single one.
       in.open_profit = 150.0;
       s.trend_shortcut_use = 1;
       s.trend_macdcut_use = 1;
     },
     0, kExitLeadAndMacdCross},
    {"scalp close on a falling brick",
     [](ExitInputs& in, StrategySettings& s) {
       // trade_type 0 is scalp, and the newest brick falling against the buy closes it. The
       // pattern take-profit (3 bricks in favour against auto_profit 1) is armed to stay shadowed.
       s.trade_type = 0;
       in.open_profit = 150.0;
       in.new_brick = true;
       in.newest_brick_direction = -1;
       s.auto_profit_use = 1;
       s.auto_profit = 1;
       in.bricks_in_favour = 3;
     },
     0, kExitScalp},
    {"swing close on an X signal against",
     [](ExitInputs& in, StrategySettings& s) {
       // trade_type 1 is swing. An X signal of -1 runs against the buy.
       s.trade_type = 1;
       in.open_profit = 150.0;
       in.new_brick = true;
       in.x_signal = -1;
     },
     0, kExitSwing},
    {"pattern close before the pattern take-profit",
     [](ExitInputs& in, StrategySettings& s) {
       // Two bricks against reach auto_loss 2. The pattern take-profit, with 1 brick against
       // auto_profit 1, holds as well but comes later.
       in.open_profit = -150.0;
       in.new_brick = true;
       s.auto_loss_use = 1;
       s.auto_loss = 2;
       in.bricks_against = 2;
       s.auto_profit_use = 1;
       s.auto_profit = 1;
       in.bricks_in_favour = 1;
     },
     0, kExitPatternClose},
    {"pattern take-profit on the third brick, one stage",
     [](ExitInputs& in, StrategySettings& s) {
       // Three bricks in favour reach auto_profit 3. The result 2 is the stage count from the
       // StageView.
       in.open_profit = 150.0;
       in.new_brick = true;
       s.auto_profit_use = 1;
       s.auto_profit = 3;
       in.bricks_in_favour = 3;
       in.stage = StageView{2, 0.0, 0.0, 0.0};
     },
     2, kExitPatternProfit},
    {"pattern take-profit needs a new brick",
     [](ExitInputs& in, StrategySettings& s) {
       // The same counts without new_brick give no exit, because brick exits are tested only on a
       // brick-forming tick.
       in.open_profit = 150.0;
       s.auto_profit_use = 1;
       s.auto_profit = 3;
       in.bricks_in_favour = 3;
     },
     -1, 0},
    {"no tick value: nothing",
     [](ExitInputs& in, StrategySettings& s) {
       // With a tick value of 0, no exit is returned at all, even with a loss cut whose total is
       // below its limit.
       in.tick_value = 0.0;
       s.losscut_use = 1;
       s.losscut = 10;
       in.total_profit = -50.0;
     },
     -1, 0},
};

// The candle lives in the loop body and in.trend_candle points at it, so it stays valid through
// the EvaluateExitRules call. SCOPED_TRACE tags every failure with the case name.
TEST(ExitRulesTest, EachReasonFiresInItsPlace) {
  for (const ExitCase& c : kExitCases) {
    SCOPED_TRACE(c.name);
    ExitInputs in = HeldBuy();
    StrategySettings s = QuietSettings();
    Candle trend{};
    trend.sign_line = 100.0;    // lead line
    trend.base_line = 101.0;    // progress line above the lead line: a cross for a buy
    trend.signal_line = 102.0;  // center line above the progress line
    trend.macd = 1.0;
    trend.macd_signal = 2.0;  // signal above the MACD: a D-mark cross for a buy
    in.trend_candle = &trend;
    c.arrange(in, s);
    const ExitDecision decision = EvaluateExitRules(in, s);
    EXPECT_EQ(decision.result, c.result);
    EXPECT_EQ(decision.reason, c.reason);
  }
}

// Each condition alone makes its own column of the indicator panel's marks hold, and only it.
TEST(ExitRulesTest, EachConditionMarksItsColumn) {
  // column indexes the kExitMarkCount marks written by WriteExitMarks, so it must stay below that
  // count.
  struct Case {
    const char* name;
    int column;
    void (*arrange)(ExitInputs&, StrategySettings&);
  };
  // The default candle carries both crosses, but their switches are off in QuietSettings, so
  // columns 12 and 13 hold only when a case turns them on.
  const Case cases[] = {
      {"day loss", 0, [](ExitInputs& in, StrategySettings&) { in.day_loss = true; }},
      {"day goal", 1, [](ExitInputs& in, StrategySettings&) { in.day_goal = true; }},
      {"manual stop", 2,
       [](ExitInputs&, StrategySettings& s) {
         s.manual_losscut_use = 1;
         // A stop of 100 equals the HeldBuy price of 100, which counts as reached.
         s.manual_losscut = 100.0;
       }},
      {"profit give-back", 3,
       [](ExitInputs& in, StrategySettings& s) {
         s.profit_max_use = 1;
         s.profit_max = 100;
         s.profit_max_back = 20;
         in.total_profit_peak = 150.0;
         in.total_profit = 120.0;
       }},
      {"average trailing", 4,
       [](ExitInputs& in, StrategySettings& s) {
         s.profit_guarantee_use = 1;
         in.average_floor = 85.5;
         in.open_profit = 85.0;
       }},
      {"individual trailing", 5,
       [](ExitInputs& in, StrategySettings& s) {
         s.profit_rantee_use = 1;
         in.stage = StageView{1, 40.0, 50.0, 42.5};
       }},
      {"pattern take-profit", 6,
       [](ExitInputs& in, StrategySettings& s) {
         s.auto_profit_use = 1;
         s.auto_profit = 3;
         in.bricks_in_favour = 3;
         in.new_brick = true;
       }},
      {"pattern close", 7,
       [](ExitInputs& in, StrategySettings& s) {
         s.auto_loss_use = 1;
         s.auto_loss = 2;
         in.bricks_against = 2;
         in.new_brick = true;
       }},
      {"scalp close", 8,
       [](ExitInputs& in, StrategySettings& s) {
         s.trade_type = 0;
         in.newest_brick_direction = -1;
         in.new_brick = true;
       }},
      {"swing close", 9,
       [](ExitInputs& in, StrategySettings& s) {
         s.trade_type = 1;
         in.x_signal = -1;
         in.new_brick = true;
       }},
      {"trend stop", 10,
       [](ExitInputs& in, StrategySettings& s) {
         s.trend_losscut_use = 1;
         s.trend_losscut_min = 10;
         s.ms_clear_point = 0;
         in.open_profit = -150.0;  // 15 ticks on 2 contracts
         // Unlike the ordering case above, this trend stop uses down_points -3 with
         // trend_losscut_min 10 and ms_clear_point 0.
         in.down_points = -3;
       }},
      {"trend take-profit", 11,
       [](ExitInputs& in, StrategySettings& s) {
         s.trend_autocut_use = 1;
         in.open_profit = 150.0;
       }},
      {"lead-line cross", 12, [](ExitInputs&, StrategySettings& s) { s.trend_shortcut_use = 1; }},
      {"D-mark cross", 13, [](ExitInputs&, StrategySettings& s) { s.trend_macdcut_use = 1; }},
      {"profit ensure", 14,
       [](ExitInputs& in, StrategySettings& s) {
         s.profit_ensure_use = 1;
         s.profit_ensure = 10;
         s.profit_ensure_trigger = 50;
         // StageView values 10 and 60 stand against ensure 10 and trigger 50.
         in.stage = StageView{1, 10.0, 60.0, 0.0};
       }},
      {"loss cut", 15,
       [](ExitInputs& in, StrategySettings& s) {
         s.losscut_use = 1;
         s.losscut = 10;
         in.total_profit = -50.0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExitInputs in = HeldBuy();
    StrategySettings s = QuietSettings();
    Candle trend{};
    trend.sign_line = 100.0;
    trend.base_line = 101.0;
    trend.signal_line = 102.0;
    trend.macd = 1.0;
    trend.macd_signal = 2.0;
    in.trend_candle = &trend;
    c.arrange(in, s);
    // TestExitConditions returns every condition at once, and WriteExitMarks flattens them into
    // the 0/1 array compared below.
    std::int32_t marks[kExitMarkCount];
    WriteExitMarks(TestExitConditions(in, s), marks);
    std::vector<std::int32_t> expected(kExitMarkCount, 0);
    expected[static_cast<std::size_t>(c.column)] = 1;
    EXPECT_EQ(std::vector<std::int32_t>(std::begin(marks), std::end(marks)), expected);
  }
}

// The brick exits hold only on the tick that formed a brick.
TEST(ExitRulesTest, BrickExitsAreTestedOnlyOnANewBrick) {
  // A scalp exit with a falling newest brick: false without new_brick, true once it is set, with
  // nothing else changed.
  ExitInputs in = HeldBuy();
  StrategySettings s = QuietSettings();
  s.trade_type = 0;
  in.newest_brick_direction = -1;
  EXPECT_FALSE(TestExitConditions(in, s).scalp_close);
  in.new_brick = true;
  EXPECT_TRUE(TestExitConditions(in, s).scalp_close);
}

// The cross exits belong to trend style: in scalp and swing a cross closes nothing, though the
// lead-line switch is on by default.
TEST(ExitRulesTest, CrossExitsOnlyInTrendStyle) {
  struct Case {
    std::int32_t trade_type;
    // The reason column expects 0 for scalp (0) and swing (1) whatever the switches, and the
    // matching cross reason for trend (2).
    std::int32_t lead, macd;  // the switches
    std::int32_t reason;      // 0: no exit
  };
  const Case cases[] = {
      {0, 1, 0, 0},
      {0, 0, 1, 0},
      {0, 1, 1, 0},
      {1, 1, 0, 0},
      {1, 0, 1, 0},
      {1, 1, 1, 0},
      {2, 1, 0, kExitLeadCross},
      {2, 0, 1, kExitMacdCross},
      {2, 1, 1, kExitLeadAndMacdCross},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "style " << c.trade_type << " lead " << c.lead << " macd " << c.macd);
    ExitInputs in = HeldBuy();
    StrategySettings s = QuietSettings();
    s.trade_type = c.trade_type;
    s.trend_shortcut_use = c.lead;
    s.trend_macdcut_use = c.macd;
    // 150 / (2 × 5) = 15 ticks. signal_line is left at 0 in this candle.
    in.open_profit = 150.0;  // 15 ticks on 2 contracts
    Candle trend{};
    trend.sign_line = 100.0;
    trend.base_line = 101.0;
    trend.macd = 1.0;
    trend.macd_signal = 2.0;
    in.trend_candle = &trend;
    const ExitDecision decision = EvaluateExitRules(in, s);
    EXPECT_EQ(decision.reason, c.reason);
    EXPECT_EQ(decision.result, c.reason == 0 ? -1 : 0);
    const ExitTests tests = TestExitConditions(in, s);
    // Beyond the decision, neither cross condition even holds outside trend style.
    EXPECT_EQ(tests.lead_cross || tests.macd_cross, c.trade_type == 2);
  }
}

// A sell position: the manual stop is reached from below, the crosses run the other way, the
// loss cut's reverse candle is a rising brick.
TEST(ExitRulesTest, ShortPositionExits) {
  // The candle lines and MACD are all equal, so no cross exists until a case moves one value.
  struct Case {
    const char* name;
    void (*arrange)(ExitInputs&, StrategySettings&, Candle&);
    std::int32_t reason;  // 0: no exit
  };
  const Case cases[] = {
      {"manual stop reached at the price",
       [](ExitInputs& in, StrategySettings& s, Candle&) {
         s.manual_losscut_use = 1;
         // For a sell the stop lies above. At price 101 it is reached; at 100.75, in the next
         // case, it is not.
         s.manual_losscut = 101.0;
         in.price = 101.0;
         in.open_profit = -40.0;
       },
       kExitManualStop},
      {"manual stop above the price is not reached yet",
       [](ExitInputs& in, StrategySettings& s, Candle&) {
         s.manual_losscut_use = 1;
         s.manual_losscut = 101.0;
         in.price = 100.75;
         in.open_profit = 10.0;
       },
       0},
      {"progress line below the lead line: lead-line cross",
       [](ExitInputs& in, StrategySettings& s, Candle& c) {
         s.trend_shortcut_use = 1;
         c.base_line = 99.0;
         in.open_profit = 150.0;
       },
       kExitLeadCross},
      {"progress line above the lead line: no cross for a sell",
       [](ExitInputs& in, StrategySettings& s, Candle& c) {
         s.trend_shortcut_use = 1;
         c.base_line = 101.0;
         in.open_profit = 150.0;
       },
       0},
      {"MACD signal below the MACD: D-mark cross",
       [](ExitInputs& in, StrategySettings& s, Candle& c) {
         s.trend_macdcut_use = 1;
         // A signal of 0.5 below the MACD of 1 is the D-mark cross for a sell.
         c.macd_signal = 0.5;
         in.open_profit = -150.0;
       },
       kExitMacdCross},
      {"loss cut on a rising brick",
       [](ExitInputs& in, StrategySettings& s, Candle&) {
         s.losscut_use = 1;
         s.losscut = 10;
         s.losscut_reverse_use = 1;
         // With the reverse switch on, the loss cut needs a brick against the position; for a sell
         // that is a rising brick (1).
         in.total_profit = in.open_profit = -50.0;
         in.newest_brick_direction = 1;
       },
       kExitLossCut},
      {"no loss cut on a falling brick",
       [](ExitInputs& in, StrategySettings& s, Candle&) {
         s.losscut_use = 1;
         s.losscut = 10;
         s.losscut_reverse_use = 1;
         in.total_profit = in.open_profit = -50.0;
         in.newest_brick_direction = -1;
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExitInputs in = HeldBuy();
    in.side = 1;
    StrategySettings s = QuietSettings();
    Candle trend{};
    trend.sign_line = 100.0;  // lead line
    trend.base_line = 100.0;
    trend.signal_line = 100.0;
    trend.macd = 1.0;
    trend.macd_signal = 1.0;
    in.trend_candle = &trend;
    c.arrange(in, s, trend);
    const ExitDecision decision = EvaluateExitRules(in, s);
    EXPECT_EQ(decision.reason, c.reason);
    EXPECT_EQ(decision.result, c.reason == 0 ? -1 : 0);
  }
}

// The loss cut waits for a brick against the position unless its reverse-candle switch is
// cleared; the switch is on in the settings a new installation starts with.
TEST(ExitRulesTest, LossCutWaitsForTheReverseCandleByDefault) {
  // ASSERT_NE ends the test on a null key before the dereference below.
  const SettingKey* key = FindSettingKey("losscut_reverse_use");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->default_value, 1);
  struct Case {
    std::int32_t reverse_use;
    std::int32_t brick;  // newest brick, for the buy
    std::int32_t reason;
  };
  // Columns are the reverse switch, the newest brick and the expected reason. With the switch on,
  // a rising brick (in favour of the buy) holds the cut back. With the switch off, the cut fires
  // on either brick.
  const Case cases[] = {
      {1, 1, 0}, {1, -1, kExitLossCut}, {0, 1, kExitLossCut}, {0, -1, kExitLossCut}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reverse_use << " " << c.brick);
    ExitInputs in = HeldBuy();
    StrategySettings s = QuietSettings();
    s.losscut_use = 1;
    s.losscut = 10;
    s.losscut_reverse_use = c.reverse_use;
    in.total_profit = in.open_profit = -50.0;
    in.newest_brick_direction = c.brick;
    EXPECT_EQ(EvaluateExitRules(in, s).reason, c.reason);
  }
}

TEST(ExitRulesTest, EveryReasonThatFiresHasItsLogLine) {
  // Firing reasons map to fixed log strings. The two operator reasons have no line and return
  // nullptr.
  EXPECT_STREQ(ExitReasonLogLine(kExitAverageTrailing), "평균익절 청산조건");
  EXPECT_STREQ(ExitReasonLogLine(kExitLeadAndMacdCross), "리드선 & D 마크 교차 청산조건");
  EXPECT_EQ(ExitReasonLogLine(kExitOperatorAll), nullptr);
  EXPECT_EQ(ExitReasonLogLine(kExitOperatorOne), nullptr);
}

TEST(ExitRulesTest, PatternCountsStopAtTheBricksSinceTheFirstFill) {
  // Value-initialised, so every brick beyond the five set below has direction 0.
  CandleSeries bricks{};
  const std::int32_t directions[] = {1, 1, 1, 1, -1};  // newest first
  for (int i = 0; i < 5; ++i) {
    bricks.candles[i].direction = directions[i];
  }
  struct Case {
    std::int32_t direction;
    std::int32_t limit;
    std::int32_t count;
  };
  // Each case is direction, limit and count. The newest four bricks rise before a fall, so an
  // unlimited count is 4. A limit of 2 caps it at 2, a limit of 0 or below gives 0, and a falling
  // direction gives 0 because the newest brick rises.
  const Case cases[] = {{1, 10, 4}, {1, 2, 2}, {1, 0, 0}, {1, -1, 0}, {-1, 10, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ConsecutiveBricks(bricks, c.direction, c.limit), c.count)
        << c.direction << " " << c.limit;
  }
}

// Average floors use 85–99 % with per-contract triggers 20–60. Individual floors use 80–90 % with
// triggers 17–50, each level needing its own switch plus the group switch.
TEST(TrailingFloorTest, LevelsAndFloorsWithTheDefaultPercentages) {
  StrategySettings s{};
  s.profit_guarantee_use = 1;
  s.profit_guarantee1_use = s.profit_guarantee2_use = s.profit_guarantee3_use = 1;
  s.profit_guarantee4_use = s.profit_guarantee5_use = 1;
  s.profit_guarantee1 = 85;
  s.profit_guarantee2 = 90;
  s.profit_guarantee3 = 95;
  s.profit_guarantee4 = 97;
  s.profit_guarantee5 = 99;
  s.profit_guarantee1_trigger = 20;
  s.profit_guarantee2_trigger = 30;
  s.profit_guarantee3_trigger = 40;
  s.profit_guarantee4_trigger = 50;
  s.profit_guarantee5_trigger = 60;
  s.profit_rantee_use = 1;
  s.profit_rantee1_use = s.profit_rantee2_use = s.profit_rantee3_use = 1;
  s.profit_rantee4_use = s.profit_rantee5_use = 1;
  s.profit_rantee1 = 80;
  s.profit_rantee2 = 85;
  s.profit_rantee3 = 90;
  s.profit_rantee4 = 85;
  s.profit_rantee5 = 90;
  s.profit_rantee1_trigger = 17;
  s.profit_rantee2_trigger = 20;
  s.profit_rantee3_trigger = 30;
  s.profit_rantee4_trigger = 40;
  s.profit_rantee5_trigger = 50;

  const FloorLevels average = AverageFloorLevels(s);
  const FloorLevels individual = IndividualFloorLevels(s);
  struct Case {
    const FloorLevels* levels;
    double peak;
    std::int32_t quantity;
    int level;
    double floor;
  };
  // The floor is a percentage of the whole peak, not of the per-contract value. A peak of 130 on 2
  // contracts is 65 per contract, above 60, giving level 5 and 99 % of 130 = 128.7. On the
  // individual side, 51 on 1 contract passes 50, giving level 5 and 90 % = 45.9.
  const Case cases[] = {
      {&average, 90.0, 2, 3, 85.5},      // 45 per contract > 40
      {&average, 40.0, 2, 0, 7.0},       // 20 is not above 20: the floor stays
      {&average, 130.0, 2, 5, 128.7},    // 65 > 60
      {&average, 90.0, 0, 0, 0.0},       // nothing held: no floor, no division
      {&individual, 25.0, 1, 2, 21.25},  // 25 per contract > 20: 85 %
      {&individual, 50.0, 2, 2, 42.5},  {&individual, 51.0, 1, 5, 45.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peak);
    // FloorLevel takes the per-contract peak, so it is called only when something is held, to
    // avoid dividing by zero.
    if (c.quantity > 0) {
      EXPECT_EQ(FloorLevel(*c.levels, c.peak / c.quantity), c.level);
    }
    // The floor is seeded at 7.0 so each case shows whether RecomputeFloor overwrites it (a level
    // is reached or nothing is held) or leaves it, as at level 0.
    double floor = 7.0;
    RecomputeFloor(*c.levels, c.peak, c.quantity, floor);
    EXPECT_NEAR(floor, c.floor, 1e-9);
  }
  // With level 3 off, 45 per contract falls back to level 2 (above 30). With the group switch off,
  // no level holds.
  s.profit_guarantee3_use = 0;
  EXPECT_EQ(FloorLevel(AverageFloorLevels(s), 45.0), 2);
  s.profit_guarantee_use = 0;
  EXPECT_EQ(FloorLevel(AverageFloorLevels(s), 45.0), 0);
}

}  // namespace
}  // namespace trevik
