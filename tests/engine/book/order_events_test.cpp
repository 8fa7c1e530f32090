#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "book_fixture.h"
#include "engine/book/position_book.h"
#include "engine/strategy/exit_rules.h"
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

// The book raises the chained add-on when an entry is completely filled in scalp or swing
// style while trading runs: it asks for the orderable quantity, and the answer places the next
// set.
TEST_F(OrderEventsTest, ACompleteEntryFillChainsTheNextSet) {
  struct Case {
    const char* what;
    std::int32_t trade_type;
    bool paused;
    std::int32_t filled;  // of 2 contracts
    bool chains;
  };
  const Case cases[] = {
      {"scalp, complete", 0, false, 2, true},
      {"swing, complete", 1, false, 2, true},
      {"scalp, partly filled", 0, false, 1, false},
      {"trend style", 2, false, 2, false},
      {"paused", 0, true, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Trading();
    engine_->settings().trade_type = c.trade_type;
    engine_->settings().in_2th_type = 0;
    engine_->settings().in_2th_count = 1;
    engine_->settings().in_accum_count = 3;
    if (c.paused) {
      engine_->Pause();
    }
    Enter(kSideBuy, 2);
    Accept(1001, kSideBuy, 2);
    requests_.TakeAll();
    display_.log.clear();
    Fill(kSideBuy, c.filled, 100.00, c.filled, 100.00);
    EXPECT_EQ(slot().orders.chained_add_on, c.chains);
    EXPECT_EQ(Posted(Request(kRequestOrderable, 0, kSideBuy)), c.chains);
    requests_.TakeAll();
    Send(kEventOrderable, 0);
    EXPECT_FALSE(slot().orders.chained_add_on);
    EXPECT_EQ(Posted(Request(kRequestOrder, 0, 2)), c.chains);
    EXPECT_EQ(Logged("체결 후 추가차수 연쇄 진입"), c.chains);
    EXPECT_EQ(slot().book.open_count, c.chains ? 2 : 1);
  }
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
  slot().position.quantity = 0;  // the brokerage holds nothing: the book is stale
  ASSERT_TRUE(engine_->ResetPositionBook());
  EXPECT_TRUE(Logged("현재 매매현황 데이타를 리셋합니다."));
  EXPECT_EQ(slot().book.open_count, 0);
  EXPECT_DOUBLE_EQ(slot().book.open_profit, 0.0);
  EXPECT_DOUBLE_EQ(slot().book.open_profit_peak, 0.0);
  EXPECT_EQ(engine_->counters().bricks_since_entry, 0);
  EXPECT_TRUE(Posted(Request(kRequestOrderable, 0, kSideBuy)));
  Enter(kSideBuy, 1);
  Accept(1005, kSideBuy, 1);
  Fill(kSideBuy, 1, 100.00, 1, 100.00);
  int quantity = 0;
  EXPECT_EQ(StoredRows(&quantity).open_count, 1);
  EXPECT_EQ(quantity, 1);
}

// A reset would forget sets the brokerage still holds or orders that may still fill, and
// leave the held quantity with no side, free for entries both ways.
TEST_F(OrderEventsTest, OperatorResetIsRefusedWhileHeldOrWorking) {
  struct Case {
    const char* what;
    void (*setup)(OrderEventsTest&);
  };
  const Case cases[] = {
      {"a quantity held", [](OrderEventsTest& t) { HoldOne(t); }},
      {"an entry order working", [](OrderEventsTest& t) { t.Enter(kSideBuy, 1); }},
      {"an exit order working, the brokerage not yet reporting the flat",
       [](OrderEventsTest& t) {
         HoldOne(t);
         ASSERT_TRUE(t.engine_->LiquidateOneStage());
         t.slot().position.quantity = 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Trading();
    c.setup(*this);
    const std::int32_t sets = slot().book.open_count;
    const std::int32_t side = slot().position.side;
    display_.messages.clear();
    EXPECT_FALSE(engine_->ResetPositionBook());
    EXPECT_EQ(display_.messages,
              std::vector<std::string>{"보유 잔고나 미체결 주문이 있어 리셋할 수 없습니다."});
    EXPECT_FALSE(Logged("현재 매매현황 데이타를 리셋합니다."));
    EXPECT_EQ(slot().book.open_count, sets);
    EXPECT_EQ(slot().position.side, side);
    display_ = RecordingDisplay{};
  }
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

// The profit reserve closes the position; the operator's liquidate-all pressed while its exit
// is out sends nothing of its own, so the reserve's reason stands and its wait follows the flat.
TEST_F(OrderEventsTest, AProfitReserveCloseWaitsAfterTheFlat) {
  Trading();
  StrategySettings& s = engine_->settings();
  s.profit_guarantee_use = 0;
  s.profit_rantee_use = 0;
  s.profit_max_use = 0;
  s.profit_ensure_use = 0;
  s.losscut_use = 0;
  s.auto_profit_use = 0;
  s.auto_loss_use = 0;
  s.trend_shortcut_use = 0;
  s.trend_macdcut_use = 0;
  s.day_loss_limit_use = 0;
  s.day_profit_goal_use = 0;
  s.profit_reserve_use = 1;
  s.profit_reserve_base = 0;
  s.profit_reserve_trigger = 1;  // give back more than 10,000 won of the day's peak
  s.profit_reserve_trigger_type = 1;
  s.profit_reserve_rest = 30;
  HoldOne(*this);
  Tick(110.00);  // 40 ticks up: the day's peak
  ASSERT_FALSE(ExitPending(slot()));
  Tick(100.00);  // all of it given back
  ASSERT_TRUE(ExitPending(slot()));
  ASSERT_EQ(slot().orders.last_exit_reason, kExitProfitReserve);
  EXPECT_TRUE(Logged("일 수익보전 청산조건"));
  requests_.TakeAll();
  EXPECT_TRUE(engine_->LiquidateAll());
  EXPECT_TRUE(requests_.posted.empty());
  EXPECT_EQ(slot().orders.last_exit_reason, kExitProfitReserve);
  Accept(2001, kSideSell, 1);
  Fill(kSideSell, 1, 100.00, 0, 0.0);
  EXPECT_TRUE(engine_->control().reserve_wait);
  EXPECT_EQ(display_.Count("StartReserveRestartTimer(30000)"), 1);
}

// Liquidate-all that sends the exit records the operator's reason.
TEST_F(OrderEventsTest, LiquidateAllThatSendsTheExitRecordsTheOperatorsReason) {
  Trading();
  HoldOne(*this);
  slot().orders.last_exit_reason = kExitProfitReserve;  // of an earlier position
  ASSERT_TRUE(engine_->LiquidateAll());
  EXPECT_TRUE(Posted(Request(kRequestOrder, 0, -1)));
  EXPECT_EQ(slot().orders.last_exit_reason, kExitOperatorAll);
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

// An automatic exit meets an entry order on top of the held set. A market entry cannot be
// cancelled: the exit waits, its line written once however many ticks decide it again, and it
// starts from the newest set once the entry is filled. A limit entry with a number is
// cancelled first and the liquidation goes on when the cancel is confirmed.
TEST_F(OrderEventsTest, AnAutomaticExitMeetsAPendingEntry) {
  struct Case {
    const char* what;
    std::int32_t price_type;
  };
  const Case cases[] = {{"a market entry", 1}, {"a limit entry", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Trading();
    engine_->settings().manual_losscut_use = 1;
    engine_->settings().manual_losscut = 99.0;
    HoldOne(*this);
    Enter(kSideBuy, 1, c.price_type, c.price_type == 2 ? 99.50 : 0.0);
    Accept(1002, kSideBuy, 1, c.price_type == 2 ? 99.50 : 0.0);
    requests_.TakeAll();
    display_.log.clear();
    Tick(99.00);
    Tick(98.75);
    Tick(98.50);
    EXPECT_EQ(std::count(display_.log.begin(), display_.log.end(), "임의 손절조건"), 1);
    if (c.price_type == 1) {
      EXPECT_FALSE(Posted(Request(kRequestCancel, 0, 2)));
      EXPECT_EQ(slot().orders.liquidation_mode, LiquidationMode::kNone);
      EXPECT_FALSE(ExitPending(slot()));
      Fill(kSideBuy, 1, 98.50, 2, 99.25);
      Tick(98.50);
      EXPECT_TRUE(Posted(Request(kRequestOrder, 0, -2)));
      EXPECT_TRUE(Logged("~~~~~ 전체 청산조건: 2단계 잔고 시장가 청산주문 요청~~"));
      Accept(2002, kSideSell, 1);
      Fill(kSideSell, 1, 98.50, 1, 100.00);
    } else {
      EXPECT_TRUE(Posted(Request(kRequestCancel, 0, 2)));
      EXPECT_TRUE(Logged("----- 청산조건관련 진입 미체결 취소요청: 주문번호:1002"));
      EXPECT_EQ(slot().orders.liquidation_mode, LiquidationMode::kAllSets);
      CancelConfirmed(1002, kSideBuy);
      EXPECT_EQ(slot().book.open_count, 1);
    }
    // The liquidation goes on with set 1 and ends flat with the stop's reason.
    EXPECT_TRUE(Posted(Request(kRequestOrder, 0, -1)));
    EXPECT_TRUE(Logged("~~~~~ 전체 청산조건: 1단계 잔고 시장가 청산주문 요청~~"));
    Accept(2001, kSideSell, 1);
    Fill(kSideSell, 1, 98.50, 0, 0.0);
    EXPECT_EQ(slot().orders.position_phase, kPhaseFlat);
    EXPECT_EQ(slot().orders.last_exit_reason, kExitManualStop);
  }
}

// An exit that waited and was then overtaken (here by the operator's liquidate-all) is a new
// decision the next time: its line is written again.
TEST_F(OrderEventsTest, AWaitingExitOvertakenIsLoggedAgainNextTime) {
  Trading();
  engine_->settings().manual_losscut_use = 1;
  engine_->settings().manual_losscut = 99.0;
  HoldOne(*this);
  Enter(kSideBuy, 1);
  Accept(1002, kSideBuy, 1);
  display_.log.clear();
  Tick(99.00);  // decided, waits for the market entry
  ASSERT_TRUE(engine_->LiquidateAll());
  CancelConfirmed(1002, kSideBuy);
  Accept(2001, kSideSell, 1);
  Fill(kSideSell, 1, 99.00, 0, 0.0);
  ASSERT_EQ(slot().orders.position_phase, kPhaseFlat);
  engine_->settings().manual_losscut_use = 1;  // switched off at the flat
  HoldOne(*this);
  Tick(98.75);
  EXPECT_EQ(std::count(display_.log.begin(), display_.log.end(), "임의 손절조건"), 2);
}

}  // namespace
}  // namespace trevik
