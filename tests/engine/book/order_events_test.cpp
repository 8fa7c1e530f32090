#include <gtest/gtest.h>

#include <string>

#include "book_fixture.h"
#include "engine/book/position_book.h"
#include "engine/trading_states.h"

namespace trevik {
namespace {

using OrderEventsTest = BookTest;

// A buy set 1 of one contract filled at 100.00.
void HoldOne(OrderEventsTest& t) {
  t.Enter(kSideBuy, 1);
  t.Accept(1001, kSideBuy, 1);
  t.Fill(kSideBuy, 1, 100.00, 1, 100.00);
}

TEST_F(OrderEventsTest, ARejectedFirstEntryLeavesTheSlotFlatAcceptedOrNot) {
  for (const bool accepted : {true, false}) {
    SCOPED_TRACE(accepted);
    Trading();
    Enter(kSideBuy, 1);
    if (accepted) {
      Accept(1001, kSideBuy, 1);
    }
    Rejected(kSideBuy);
    EXPECT_EQ(slot().orders.position_phase, kPhaseFlat);
    EXPECT_EQ(slot().position.side, kSideNone);
    EXPECT_EQ(slot().book.open_count, 0);
    EXPECT_FALSE(EntryPending(slot()));
    EXPECT_EQ(StoredRows().open_count, 0);
    ASSERT_FALSE(display_.messages.empty());
    EXPECT_EQ(display_.messages.back(), "진입 주문이 거부되었습니다.");
    EXPECT_TRUE(Logged("진입 주문이 거부되었습니다."));
    EXPECT_EQ(display_.Count("PlaySoundCode(3)"), 1);
    engine_.reset();
    display_ = RecordingDisplay{};
  }
}

TEST_F(OrderEventsTest, ARejectedAddOnKeepsTheHeldSet) {
  Trading();
  HoldOne(*this);
  Enter(kSideBuy, 1);
  Accept(1002, kSideBuy, 1);
  Rejected(kSideBuy);
  EXPECT_EQ(slot().book.open_count, 1);
  EXPECT_EQ(slot().orders.position_phase, kPhaseHeld);
  EXPECT_EQ(slot().position.side, kSideBuy);
  EXPECT_EQ(StoredRows().open_count, 1);
}

TEST_F(OrderEventsTest, ARejectedExitClearsItsOrderAndCanBeSentAgain) {
  Trading();
  HoldOne(*this);
  ASSERT_TRUE(engine_->LiquidateOneStage());
  Accept(2001, kSideSell, 1);
  EXPECT_FALSE(engine_->LiquidateOneStage());  // one exit at a time
  Rejected(kSideSell);
  EXPECT_EQ(display_.messages.back(), "청산 주문이 거부되었습니다.");
  EXPECT_EQ(set(1).out_id, 0);
  EXPECT_EQ(set(1).out_volume, 0);
  EXPECT_EQ(set(1).out_pending, 0);
  EXPECT_EQ(set(1).in_cheqty, 1);
  EXPECT_EQ(slot().orders.pending_exit_set, 0);
  EXPECT_EQ(slot().orders.liquidation_mode, LiquidationMode::kNone);
  requests_.TakeAll();
  ASSERT_TRUE(engine_->LiquidateOneStage());
  EXPECT_TRUE(Posted(Request(kRequestOrder, 0, -1)));
}

TEST_F(OrderEventsTest, ARejectionWithNothingPendingChangesNothing) {
  Trading();
  HoldOne(*this);
  slot().orders.order_side = kSideSell;
  Send(kEventOrderError, 0);  // a server error with no order out
  EXPECT_TRUE(display_.messages.empty());
  EXPECT_EQ(slot().book.open_count, 1);
}

TEST_F(OrderEventsTest, CancelOfAnAddOnWithoutFillsRemovesOnlyThatSet) {
  Trading();
  HoldOne(*this);
  Enter(kSideBuy, 2, 2, 99.00);
  Accept(1002, kSideBuy, 2, 99.00);
  set(2).in_cancel = 1;
  slot().orders.liquidation_mode = LiquidationMode::kEntryCancelPriceMoved;
  CancelConfirmed(1002, kSideBuy);
  EXPECT_EQ(slot().book.open_count, 1);
  EXPECT_EQ(set(1).in_cheqty, 1);
  EXPECT_FALSE(EntryPending(slot()));
  EXPECT_EQ(slot().orders.liquidation_mode, LiquidationMode::kNone);
  EXPECT_EQ(slot().orders.re_entry_state, ReEntryState::kArmed);
  EXPECT_EQ(StoredRows().open_count, 1);
  EXPECT_FALSE(engine_->control().shut_down);
}

TEST_F(OrderEventsTest, ACancelNoticeForAnUnknownOrderChangesNothing) {
  Trading();
  HoldOne(*this);
  CancelConfirmed(4711, kSideBuy);
  EXPECT_EQ(slot().book.open_count, 1);
  EXPECT_TRUE(Logged("----- 확인되지 않은 취소확인 통보 무시"));
  Enter(kSideBuy, 1, 2, 99.0);
  Accept(1002, kSideBuy, 1, 99.0);
  CancelConfirmed(4711, kSideBuy);  // another order's number
  EXPECT_TRUE(EntryPending(slot()));
  EXPECT_EQ(slot().book.open_count, 2);
}

TEST_F(OrderEventsTest, CloseWhenFlatWhileACancelArrivesLiquidatesFirst) {
  Trading();
  HoldOne(*this);
  Enter(kSideBuy, 1, 2, 99.00);
  Accept(1002, kSideBuy, 1, 99.00);
  engine_->SetCloseWhenFlat(true);
  requests_.TakeAll();
  ASSERT_TRUE(engine_->LiquidateAll());
  EXPECT_TRUE(Posted(Request(kRequestCancel, 0, 2)));
  EXPECT_TRUE(Logged("----- 청산조건관련 진입 미체결 취소요청: 주문번호:1002"));
  CancelConfirmed(1002, kSideBuy);
  EXPECT_FALSE(engine_->control().shut_down);
  EXPECT_TRUE(Posted(Request(kRequestOrder, 0, -1)));
  EXPECT_TRUE(Logged("~~~~~ 전체 청산조건: 1단계 잔고 시장가 청산주문 요청~~"));
  Accept(2001, kSideSell, 1);
  Fill(kSideSell, 1, 100.25, 0, 0.0);
  EXPECT_TRUE(engine_->control().shut_down);
  EXPECT_EQ(display_.Count("PostExitWhenFlat"), 1);
}

TEST_F(OrderEventsTest, EndingAfterACancelIsHonouredWhateverIsHeld) {
  Trading();
  HoldOne(*this);
  Enter(kSideBuy, 1, 2, 99.00);
  Accept(1002, kSideBuy, 1, 99.00);
  engine_->EndAfterEntryCancel();
  EXPECT_TRUE(Posted(Request(kRequestCancel, 0, 2)));
  CancelConfirmed(1002, kSideBuy);
  EXPECT_TRUE(engine_->control().shut_down);
  EXPECT_EQ(display_.Count("PostExitWhenFlat"), 1);
  EXPECT_EQ(StoredRows().open_count, 1);  // the held set is saved for the next start
}

TEST_F(OrderEventsTest, LiquidateAllBeforeTheEntryIsAcceptedCancelsOnAcceptance) {
  Trading();
  Enter(kSideBuy, 1);
  requests_.TakeAll();
  ASSERT_TRUE(engine_->LiquidateAll());
  EXPECT_TRUE(requests_.posted.empty());  // no exit of a set with nothing filled
  Accept(1001, kSideBuy, 1);
  EXPECT_TRUE(Posted(Request(kRequestCancel, 0, 1)));
  CancelConfirmed(1001, kSideBuy);
  EXPECT_EQ(slot().orders.position_phase, kPhaseFlat);
  EXPECT_EQ(slot().book.open_count, 0);
  EXPECT_FALSE(Posted(Request(kRequestOrder, 0, -1)));
}

// The cancel of an entry is out when its fills arrive: they all count, and the complete entry
// starts the liquidation the cancel confirmation would have started.
TEST_F(OrderEventsTest, FillsDuringACancelCountAndCompleteTheEntry) {
  Trading();
  HoldOne(*this);
  Enter(kSideBuy, 2, 2, 99.00);
  Accept(1002, kSideBuy, 2, 99.00);
  ASSERT_TRUE(engine_->LiquidateAll());
  Fill(kSideBuy, 1, 99.00, 2, 99.50);
  EXPECT_TRUE(EntryPending(slot()));
  EXPECT_EQ(slot().orders.liquidation_mode, LiquidationMode::kAllSets);
  requests_.TakeAll();
  Fill(kSideBuy, 1, 99.00, 3, 99.333);
  EXPECT_EQ(set(2).in_cheqty, 2);
  EXPECT_FALSE(EntryPending(slot()));
  EXPECT_TRUE(Posted(Request(kRequestOrder, 0, -2)));
  EXPECT_FALSE(slot().orders.chained_add_on);
}

TEST_F(OrderEventsTest, OperatorOneStageIsRefusedWhileAnEntryIsPending) {
  Trading();
  HoldOne(*this);
  Enter(kSideBuy, 1);
  EXPECT_FALSE(engine_->LiquidateOneStage());
}

TEST_F(OrderEventsTest, LiquidateAllWithNothingHeldSaysSo) {
  Trading();
  EXPECT_FALSE(engine_->LiquidateAll());
  EXPECT_EQ(display_.messages.back(), "청산가능한 잔고가 없습니다.");
  EXPECT_EQ(slot().orders.liquidation_mode, LiquidationMode::kNone);
}

TEST_F(OrderEventsTest, OperatorResetLeavesTenBlankRowsForLaterSets) {
  Trading();
  HoldOne(*this);
  Tick(101.00);
  ASSERT_TRUE(engine_->ResetPositionBook());
  EXPECT_TRUE(Logged("현재 매매현황 데이타를 리셋합니다."));
  EXPECT_EQ(slot().book.open_count, 0);
  EXPECT_DOUBLE_EQ(slot().book.open_profit, 0.0);
  EXPECT_DOUBLE_EQ(slot().book.open_profit_peak, 0.0);
  EXPECT_EQ(engine_->counters().bricks_since_entry, 0);
  EXPECT_TRUE(Posted(Request(kRequestOrderable, 0, kSideBuy)));
  slot().position.quantity = 0;
  Enter(kSideBuy, 1);
  Accept(1005, kSideBuy, 1);
  Fill(kSideBuy, 1, 100.00, 1, 100.00);
  int quantity = 0;
  EXPECT_EQ(StoredRows(&quantity).open_count, 1);
  EXPECT_EQ(quantity, 1);
}

TEST_F(OrderEventsTest, TheBrickCounterStartsAtTheFirstFillOfThePosition) {
  Trading();
  EXPECT_EQ(engine_->counters().bricks_since_entry, 0);
  HoldOne(*this);
  engine_->counters().bricks_since_entry = 4;  // three bricks formed since
  Enter(kSideBuy, 1);
  Accept(1002, kSideBuy, 1);
  Fill(kSideBuy, 1, 100.00, 2, 100.00);
  EXPECT_EQ(engine_->counters().bricks_since_entry, 4);
}

TEST_F(OrderEventsTest, HoldingFilledSetsCountsAsHoldingAtTheWindowEnd) {
  Trading();
  HoldOne(*this);
  slot().position.quantity = 0;  // the brokerage's quantity lags behind the fill
  loop_.SetTime(kBookMorning + 20 * 3600 + 30 * 60);  // 05:30 the next day, after the end
  loop_.RunSeconds(1);
  EXPECT_EQ(engine_->control().trading_state, kStateOutsideWindow);
  EXPECT_FALSE(engine_->control().shut_down);
}

TEST_F(OrderEventsTest, AStopDuringTheReserveWaitHolds) {
  Trading();
  engine_->control().reserve_wait = true;
  engine_->Stop();
  engine_->EndReserveWait();
  EXPECT_FALSE(engine_->control().reserve_wait);
  EXPECT_EQ(engine_->control().run_mode, kRunStopped);
  engine_->control().reserve_wait = true;
  engine_->Start();
  engine_->EndReserveWait();
  EXPECT_EQ(engine_->control().run_mode, kRunRunning);
}

TEST_F(OrderEventsTest, AProfitReserveCloseWaitsAfterTheFlat) {
  Trading();
  HoldOne(*this);
  engine_->settings().profit_reserve_rest = 30;
  slot().orders.last_exit_reason = 13;
  ASSERT_TRUE(engine_->LiquidateAll());
  slot().orders.last_exit_reason = 13;  // as the exit evaluation records it
  Accept(2001, kSideSell, 1);
  Fill(kSideSell, 1, 100.00, 0, 0.0);
  EXPECT_TRUE(engine_->control().reserve_wait);
  EXPECT_EQ(display_.Count("StartReserveRestartTimer(30000)"), 1);
}

TEST_F(OrderEventsTest, TheDaysClosedSetsAreReadAtStartup) {
  PositionSet closed;
  closed.in_type = kSideBuy;
  closed.out_cheqty = 1;
  std::strcpy(closed.in_time, "20261216080000");
  struct Row {
    const char* out_time;
  };
  const Row rows[] = {
      {"20261216080500"}, {"20261217050000"}, {"20261215230000"}, {"20261217063000"}};
  int sequence = 0;
  for (const Row& r : rows) {
    std::strcpy(closed.out_time, r.out_time);
    ASSERT_EQ(database_->LogClosedSet(kBookAccount, "NQH27", 1, ++sequence, 1, closed), 1);
  }
  Trading();
  EXPECT_EQ(engine_->counters().closed_trades_today, 2);
}

}  // namespace
}  // namespace trevik
