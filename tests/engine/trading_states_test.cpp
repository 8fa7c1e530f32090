/*
 * Tests TradingStateOf, which turns a StateInputs snapshot and a DayGoalLatch into one state code,
 * and StateLogMessage, which maps a code to log text or null. Each table row starts from a
 * baseline that yields kStateTrading and changes one or two inputs, so the expected codes show
 * which rule wins when several apply. StateInputs keeps a pointer to DayFigures, so edits to the
 * day made after building the inputs are still seen. The latch carries state between calls, so the
 * goal test reuses one latch across calls.
 */
#include "engine/trading_states.h"

#include <gtest/gtest.h>

namespace trevik {
namespace {

// One table row: a label printed on failure, a change applied to the baseline inputs and day
// figures, and the state code expected afterwards.
struct StateCase {
  const char* name;
  void (*change)(StateInputs&, DayFigures&);
  std::int32_t expected;
};

// Builds inputs under which every rule passes: slot ready, running, clock inside the window, flat,
// quantity above zero, and both day limits switched on.
StateInputs TradingInputs(const DayFigures& day) {
  StateInputs in{};
  in.slot_ready = true;
  in.run_mode = kRunRunning;
  in.clock = "20261216120000";
  in.window_start = "202612160811";
  in.window_end = "202612170525";
  in.flat = true;
  in.orderable_quantity = 5;
  in.in_count = 1;
  in.limits.loss_use = true;
  in.limits.loss_limit = 500'000;
  in.limits.goal_use = true;
  in.limits.goal = 1'000'000;
  // Only the address is kept, so the caller's DayFigures must outlive the returned inputs, and
  // later edits to it reach TradingStateOf.
  in.day = &day;
  in.cost = CostBasis{1300.0, 1.0, 0, 2.49, 5.0};
  return in;
}

TEST(TradingState, FirstRuleThatAppliesWins) {
  const StateCase cases[] = {
      {"trading", [](StateInputs&, DayFigures&) {}, kStateTrading},
      {"not ready", [](StateInputs& in, DayFigures&) { in.slot_ready = false; }, kStateNotReady},
      {"stopped", [](StateInputs& in, DayFigures&) { in.run_mode = kRunStopped; },
       kStateWaitingForStart},
      {"paused", [](StateInputs& in, DayFigures&) { in.run_mode = kRunPaused; }, kStatePaused},
      {"before the start", [](StateInputs& in, DayFigures&) { in.clock = "20261216081059"; },
       kStateOutsideWindow},
      {"flat after the end", [](StateInputs& in, DayFigures&) { in.clock = "20261217052500"; },
       kStateTradingTimeOver},
      {"holding after the end",
       [](StateInputs& in, DayFigures&) {
         // A clock equal to the window end already counts as past it, and holding a position there
         // reports outside window instead of time over.
         in.clock = "20261217052500";
         in.flat = false;
       },
       kStateOutsideWindow},
      {"flat after the end, no window start",
       [](StateInputs& in, DayFigures&) {
         // A missing window start does not stop a flat position from reaching time over.
         in.clock = "20261217052500";
         in.window_start = "";
       },
       kStateTradingTimeOver},
      {"entry pending after the end",
       [](StateInputs& in, DayFigures&) {
         in.clock = "20261217052500";
         in.entry_pending = true;
       },
       kStateOutsideWindow},
      {"entry pending after the end, no window start",
       [](StateInputs& in, DayFigures&) {
         in.clock = "20261217052500";
         in.window_start = "";
         in.entry_pending = true;
       },
       kStateOutsideWindow},
      {"entry pending inside the window",
       [](StateInputs& in, DayFigures&) { in.entry_pending = true; }, kStateTrading},
      {"entry pending leaves the day limits alone",
       [](StateInputs& in, DayFigures& day) {
         in.entry_pending = true;
         // A result of -600,000 is past the 500,000 loss limit, and a pending entry does not
         // bypass that check.
         day.day_result_at_answer = -600'000.0;
       },
       kStateDayLoss},
      {"window that could not be computed",
       [](StateInputs& in, DayFigures&) {
         in.window_start = "";
         in.window_end = "";
         in.window_invalid = true;
       },
       kStateOutsideWindow},
      {"stopped with a window that could not be computed",
       [](StateInputs& in, DayFigures&) {
         // The run-mode rule is checked before the window rule, so a stopped run hides an invalid
         // window.
         in.run_mode = kRunStopped;
         in.window_invalid = true;
       },
       kStateWaitingForStart},
      {"day loss", [](StateInputs&, DayFigures& day) { day.day_result_at_answer = -600'000.0; },
       kStateDayLoss},
      {"reserve wait", [](StateInputs& in, DayFigures&) { in.reserve_wait = true; },
       kStateReserveWait},
      {"quantity short", [](StateInputs& in, DayFigures&) { in.orderable_quantity = 0; },
       kStateQuantityShort},
      {"manual stop ended",
       [](StateInputs& in, DayFigures&) {
         in.last_exit_reason = kExitReasonManualStop;
         // A manual stop ends trading only when this switch is set; without it the next row stays
         // in trading.
         in.manual_out_close_use = 1;
       },
       kStateManualStopEnded},
      {"manual stop without the switch",
       [](StateInputs& in, DayFigures&) { in.last_exit_reason = kExitReasonManualStop; },
       kStateTrading},
      {"day loss comes before the reserve wait",
       [](StateInputs& in, DayFigures& day) {
         in.reserve_wait = true;
         day.day_result_at_answer = -600'000.0;
       },
       kStateDayLoss},
  };
  // Each row gets a fresh day and fresh inputs, so no change leaks into the next row.
  for (const StateCase& c : cases) {
    DayFigures day{};
    StateInputs in = TradingInputs(day);
    c.change(in, day);
    DayGoalLatch latch{false, true};
    EXPECT_EQ(TradingStateOf(in, latch), c.expected) << c.name;
  }
}

TEST(TradingState, HoldingAPositionIgnoresEveryDayLimit) {
  DayFigures day{};
  day.day_result_at_answer = -600'000.0;
  day.day_result = -600'000.0;
  day.day_result_after_cost = 2'000'000.0;
  StateInputs in = TradingInputs(day);
  // Not being flat skips the day loss, reserve wait, quantity, manual stop and goal rules, even
  // though each input here would trigger one of them.
  in.flat = false;
  in.reserve_wait = true;
  in.orderable_quantity = 0;
  in.last_exit_reason = kExitReasonManualStop;
  in.manual_out_close_use = true;
  DayGoalLatch latch{false, false};
  EXPECT_EQ(TradingStateOf(in, latch), kStateTrading);
  EXPECT_FALSE(latch.first_flat_checked);  // the goal test did not run
}

TEST(TradingState, DayGoalFiresOnlyAfterTheFirstFlatCheck) {
  DayFigures day{};
  day.day_result_after_cost = 500'000.0;
  StateInputs in = TradingInputs(day);
  DayGoalLatch latch{};
  EXPECT_EQ(TradingStateOf(in, latch), kStateTrading);
  // The goal is judged on the after-cost result: 1,500,000 passes the 1,000,000 goal once an
  // earlier flat check saw it unmet.
  day.day_result_after_cost = 1'500'000.0;
  EXPECT_EQ(TradingStateOf(in, latch), kStateDayGoal);

  // A latch whose first check already sees the goal met latches instead of firing, and later calls
  // keep reporting trading.
  DayGoalLatch met_at_start{};
  EXPECT_EQ(TradingStateOf(in, met_at_start), kStateTrading);
  EXPECT_EQ(TradingStateOf(in, met_at_start), kStateTrading);
  EXPECT_TRUE(met_at_start.latched);
}

TEST(TradingState, LogMessagesOfTheStates) {
  EXPECT_STREQ(StateLogMessage(kStateTrading), "매매수행 시작");
  EXPECT_STREQ(StateLogMessage(kStateTradingTimeOver), "매매종료 시간 경과");
  EXPECT_STREQ(StateLogMessage(kStateReserveWait), "수익보전 후 대기");
  // Stopped, paused and unknown codes have no message and return null.
  EXPECT_EQ(StateLogMessage(kStateStopped), nullptr);
  EXPECT_EQ(StateLogMessage(kStatePaused), nullptr);
  EXPECT_EQ(StateLogMessage(99), nullptr);
}

}  // namespace
}  // namespace trevik
