#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless/link_with_sim_fixture.h"

namespace trevik {
namespace {

TEST_F(LinkWithSimTest, StartsUpLoadsHistoryAndFollowsTheMarket) {
  session_->LogIn(login_);
  RunSeconds(60);
  EXPECT_TRUE(display_.messages.empty()) << display_.messages.front();
  EXPECT_EQ(session_->engine().control().load_phase, kLoadPhaseReady);
  EXPECT_TRUE(Logged("주문 미체결내역 조회완료"));
  EXPECT_TRUE(Logged("과거차트 조회완료"));
  const TradingEngine& engine = session_->engine();
  EXPECT_NE(engine.slot(0).chart.trend_chart_state, TrendChartState::kNotLoaded);
  EXPECT_DOUBLE_EQ(engine.slot(0).quote.price, session_->sim().LastPrice("NQZ20"));
  EXPECT_STREQ(engine.slot(0).quote.trade_date, "20201201");
  EXPECT_FALSE(session_->EndedOnError());
}

TEST_F(LinkWithSimTest, AnOrderOfASetIsFilledAndTheBalanceMatchesTheBrokerage) {
  LogInAndLoad();
  ItemSlot& slot = session_->engine().slot(0);
  PositionSet& set = slot.book.open_sets[0];
  set = PositionSet{};
  set.in_type = kSideBuy;
  set.in_volume = 2;
  set.in_pricetype = 1;
  slot.book.open_count = 1;
  // What placing an entry does besides sending the order.
  slot.orders.pending_entry_set = 1;
  slot.orders.position_phase = kPhaseEntryOrdered;
  session_->link().PostRequest(kRequestOrder, 0, 1);
  session_->Drain();
  RunSeconds(5);
  EXPECT_EQ(session_->sim().SignedPosition("NQZ20"), 2);
  EXPECT_EQ(slot.position.quantity, 2);
  EXPECT_EQ(slot.position.side, kSideBuy);
  // The book took the fill into the set.
  EXPECT_EQ(set.in_cheqty, 2);
  EXPECT_EQ(set.in_type, kSideBuy);
  EXPECT_GT(slot.position.average_price, 0.0);
  EXPECT_GT(slot.instrument.tick_value, 0.0);
}

TEST_F(LinkWithSimTest, ALostAnswerIsAskedAgain) {
  session_->sim().faults().drop_answers = 2;  // the start-up request's and the account answer
  session_->LogIn(login_);
  RunSeconds(60);
  EXPECT_TRUE(Logged("응답이 없어 다시 조회합니다 [3]"));
  EXPECT_EQ(session_->engine().control().load_phase, kLoadPhaseReady);
}

// A refused login (status -100) ends the program on an error; a program that was not logged in
// has nothing to save.
TEST_F(LinkWithSimTest, ARefusedLoginEndsTheRunOnAnError) {
  session_->sim().faults().fail_login = true;
  session_->LogIn(login_);
  RunSeconds(5);
  EXPECT_TRUE(session_->EndedOnError());
  EXPECT_TRUE(session_->Finished());
  EXPECT_NE(session_->engine().control().load_phase, kLoadPhaseReady);
}

// The brokerage refuses the operator's buy: the set is given up, nothing is held on either
// side, and the next buy goes through.
TEST_F(LinkWithSimTest, ARejectedOrderLeavesNothingHeldAndTheNextOneGoesThrough) {
  LogInAndLoad();
  session_->sim().faults().reject_orders = 1;
  session_->Operate([](TradingEngine& engine) { engine.UserEntry(kSideBuy); });
  RunSeconds(5);
  EXPECT_TRUE(Shown("진입 주문이 거부되었습니다.")) << display_.log.back();
  const ItemSlot& slot = session_->engine().slot(0);
  EXPECT_EQ(slot.book.open_count, 0);
  EXPECT_EQ(slot.position.quantity, 0);
  EXPECT_EQ(session_->sim().SignedPosition("NQZ20"), 0);

  session_->Operate([](TradingEngine& engine) { engine.UserEntry(kSideBuy); });
  RunSeconds(5);
  EXPECT_EQ(session_->engine().slot(0).position.quantity, 1);
  EXPECT_EQ(session_->sim().SignedPosition("NQZ20"), 1);
}

// The connection drops while a contract is held: the message is shown, the program keeps its
// book, and a program started again finds the book matching the brokerage.
TEST_F(LinkWithSimTest, ALostConnectionKeepsThePositionForTheNextStart) {
  LogInAndLoad();
  session_->Operate([](TradingEngine& engine) { engine.UserEntry(kSideBuy); });
  RunSeconds(5);
  ASSERT_EQ(session_->sim().SignedPosition("NQZ20"), 1);
  const double price_before = session_->engine().slot(0).quote.price;

  session_->sim().LoseConnection();
  RunSeconds(600);
  EXPECT_TRUE(Shown("미접속상태입니다"));
  EXPECT_EQ(session_->engine().slot(0).quote.price, price_before) << "no quote after the loss";
  EXPECT_NE(session_->sim().LastPrice("NQZ20"), price_before) << "the market went on";
  EXPECT_EQ(session_->engine().slot(0).book.open_count, 1);
  session_->Shutdown();

  OpenSession();
  LogInAndLoad();
  EXPECT_FALSE(session_->EndedOnError());
  EXPECT_EQ(session_->engine().slot(0).book.open_count, 1);
  EXPECT_EQ(session_->engine().slot(0).position.quantity, 1);
  EXPECT_EQ(session_->sim().SignedPosition("NQZ20"), 1);
}

// The brokerage refuses the cancel of a working add-on while every set is being liquidated:
// only that cancel is undone. The liquidation stays under way, no add-on re-entry is armed,
// and once a cancel goes through every set is exited.
TEST_F(LinkWithSimTest, ARefusedCancelDuringLiquidationKeepsTheLiquidationGoing) {
  LogInAndLoad();
  session_->Operate([](TradingEngine& engine) { engine.UserEntry(kSideBuy); });
  RunSeconds(5);
  ASSERT_EQ(session_->sim().SignedPosition("NQZ20"), 1);
  ItemSlot& slot = session_->engine().slot(0);
  // An add-on limit buy far below the market: it stays working.
  session_->Operate([this, &slot](TradingEngine& engine) {
    engine.settings().in_order_endure = 100000;  // the entry-cancel check leaves it alone
    const std::int32_t n = engine.OpenPositionSet(0, kSideBuy, 1, 2, slot.quote.price - 20.0);
    slot.orders.pending_entry_set = n;
    session_->link().PostRequest(kRequestOrder, 0, n);
  });
  RunSeconds(5);
  ASSERT_EQ(slot.book.open_count, 2)
      << display_.log[display_.log.size() - 3] << " / " << display_.log[display_.log.size() - 2]
      << " / " << display_.log.back();
  ASSERT_GT(slot.book.open_sets[1].in_id, 0) << "the add-on was accepted";

  session_->sim().faults().refuse_cancels = true;
  session_->Operate([](TradingEngine& engine) { EXPECT_TRUE(engine.LiquidateAll()); });
  RunSeconds(5);
  EXPECT_EQ(slot.orders.liquidation_mode, LiquidationMode::kAllSets) << "the liquidation goes on";
  EXPECT_EQ(slot.orders.re_entry_state, ReEntryState::kIdle);
  EXPECT_EQ(slot.book.open_sets[1].in_cancel, 0) << "only the cancel is undone";
  EXPECT_EQ(slot.orders.pending_entry_set, 2);
  EXPECT_EQ(session_->sim().SignedPosition("NQZ20"), 1);

  session_->sim().faults().refuse_cancels = false;
  session_->Operate([](TradingEngine& engine) { EXPECT_TRUE(engine.LiquidateAll()); });
  RunSeconds(10);
  EXPECT_EQ(session_->sim().SignedPosition("NQZ20"), 0);
  EXPECT_EQ(slot.book.open_count, 0);
  EXPECT_EQ(slot.position.quantity, 0);
  EXPECT_EQ(slot.orders.liquidation_mode, LiquidationMode::kNone);
}

// The event port hears the fill, the lost connection and, once the program has logged in again
// by itself after the outage, the connection made again (once each).
TEST_F(LinkWithSimTest, TheEventPortHearsAFillAndALostAndRegainedConnection) {
  LogInAndLoad();
  events_.lines.clear();
  session_->Operate([](TradingEngine& engine) { engine.UserEntry(kSideBuy); });
  RunSeconds(5);
  ASSERT_EQ(session_->sim().SignedPosition("NQZ20"), 1);
  ASSERT_EQ(events_.lines.size(), 1u);
  EXPECT_EQ(events_.lines[0].rfind("entry 2 1 @", 0), 0u) << events_.lines[0];

  session_->sim().LoseConnection(30);
  RunSeconds(10);
  session_->sim().RaiseStatus(-1);  // told again: still one loss
  RunSeconds(60);
  const std::vector<std::string> expected = {events_.lines[0], "lost 미접속상태입니다",
                                             "connected 서버에 다시 접속되었습니다"};
  EXPECT_EQ(events_.lines, expected);
}

// A start-up that stops on unanswered requests is told to the event port with its message.
TEST_F(LinkWithSimTest, AStoppedStartUpIsToldToTheEventPort) {
  session_->sim().faults().drop_answers = 100;
  session_->LogIn(login_);
  RunSeconds(120);
  ASSERT_EQ(events_.lines.size(), 1u);
  EXPECT_EQ(events_.lines[0].rfind("startup stopped ", 0), 0u) << events_.lines[0];
  EXPECT_TRUE(Shown(events_.lines[0].substr(std::string("startup stopped ").size())));
}

// An exit's notices come late and its balance report waits for an orderable answer: the link
// settles the exit from the records first. The late balance report (flat) belongs to that
// finished exit and must not be taken for a change of the position the next entries build: the
// next fills are credited as they come.
TEST_F(LinkWithSimTest, TheLateBalanceReportOfAnExitSettledFromTheRecordsIsNotTakenForANewChange) {
  LogInAndLoad();
  session_->Operate([](TradingEngine& engine) { engine.UserEntry(kSideBuy); });
  RunSeconds(5);
  ASSERT_EQ(session_->sim().SignedPosition("NQZ20"), 1);
  session_->sim().ScheduleFaults({SimFaultSwitch{SimFaultKind::kDelayNotices, 30, -1, false},
                                  SimFaultSwitch{SimFaultKind::kOrderableBetween, 0, -1, false}});
  session_->Operate([](TradingEngine& engine) { EXPECT_TRUE(engine.LiquidateAll()); });
  RunSeconds(20);
  ASSERT_TRUE(Logged("주문통보 없는 주문을 잔고로 확인했습니다: 1차 청산"));
  ItemSlot& slot = session_->engine().slot(0);
  ASSERT_EQ(slot.book.open_count, 0);
  session_->Operate([](TradingEngine& engine) { engine.UserEntry(kSideBuy); });
  RunSeconds(15);  // the exit's late notices and balance report come meanwhile
  ASSERT_EQ(session_->sim().SignedPosition("NQZ20"), 1);
  session_->Operate([](TradingEngine& engine) { engine.UserEntry(kSideBuy); });
  RunSeconds(10);
  EXPECT_EQ(session_->sim().SignedPosition("NQZ20"), 2);
  std::int32_t book = 0;
  for (std::int32_t i = 0; i < slot.book.open_count; ++i) {
    book += slot.book.open_sets[i].in_cheqty - slot.book.open_sets[i].out_cheqty;
  }
  EXPECT_EQ(book, 2);
  EXPECT_EQ(slot.position.quantity, 2);
}

}  // namespace
}  // namespace trevik
