#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "book_fixture.h"
#include "engine/book/position_book.h"
#include "engine/strategy/order_prices.h"

namespace trevik {
namespace {

using TradeLifeTest = BookTest;

TEST_F(TradeLifeTest, ThreeSetsFilledValuedAndLiquidatedNewestFirst) {
  Trading();
  // Set 1: 2 contracts filled 1 at 100.00 and 1 at 100.50.
  ASSERT_EQ(Enter(kSideBuy, 2), 1);
  EXPECT_EQ(slot().book.trade_id, 1);
  Accept(1001, kSideBuy, 2);
  EXPECT_EQ(set(1).in_id, 1001);
  EXPECT_EQ(set(1).in_pending, kSideBuy);
  EXPECT_EQ(slot().orders.position_phase, kPhaseHeldNoQuantity);
  EXPECT_TRUE(Logged("----- 매수 포지션 진입주문 접수완료: 주문가:0.00, 주문량:2"));
  EXPECT_TRUE(Posted(Request(kRequestOrderable, 0, kSideBuy)));
  Fill(kSideBuy, 1, 100.00, 1, 100.00);
  EXPECT_TRUE(EntryPending(slot()));
  EXPECT_EQ(engine_->counters().bricks_since_entry, 1);
  EXPECT_STREQ(set(1).in_time, "20261216090000");
  Fill(kSideBuy, 1, 100.50, 2, 100.25);
  EXPECT_FALSE(EntryPending(slot()));
  EXPECT_DOUBLE_EQ(set(1).in_cheprice, 100.25);
  EXPECT_DOUBLE_EQ(set(1).in_fee, 2 * kFee);
  EXPECT_DOUBLE_EQ(slot().book.fee_total, 4 * kFee);
  EXPECT_EQ(slot().orders.position_phase, kPhaseHeld);
  EXPECT_TRUE(Logged("포지션 진입체결: 진입가:100.50, 수량:1"));

  // Set 2: 2 at 100.00; set 3: 1 at 100.00.
  ASSERT_EQ(Enter(kSideBuy, 2), 2);
  Accept(1002, kSideBuy, 2);
  Fill(kSideBuy, 2, 100.00, 4, 100.125);
  ASSERT_EQ(Enter(kSideBuy, 1), 3);
  Accept(1003, kSideBuy, 1);
  Fill(kSideBuy, 1, 100.00, 5, 100.10);
  EXPECT_EQ(engine_->counters().bricks_since_entry, 1);  // raised at the first fill only
  EXPECT_EQ(slot().book.entered_quantity, 5);

  Tick(101.00);
  EXPECT_DOUBLE_EQ(set(1).in_profit, 30.0);  // 2 × 0.75 / 0.25 × 5
  EXPECT_DOUBLE_EQ(set(2).in_profit, 40.0);  // 2 × 1.00 / 0.25 × 5
  EXPECT_DOUBLE_EQ(set(3).in_profit, 20.0);
  EXPECT_DOUBLE_EQ(slot().book.open_profit, 90.0);
  EXPECT_DOUBLE_EQ(slot().book.open_profit_peak, 90.0);
  EXPECT_NEAR(slot().position.eval_profit, 90.0, 1e-9);  // 5 × 0.90 / 0.25 × 5
  EXPECT_NEAR(engine_->day().eval_profit, 90.0 * engine_->settings().won_dallar, 1e-6);

  requests_.TakeAll();
  ASSERT_TRUE(engine_->LiquidateAll());
  EXPECT_EQ(slot().orders.liquidation_mode, LiquidationMode::kAllSets);
  EXPECT_EQ(slot().orders.last_exit_reason, 2);
  EXPECT_TRUE(Posted(Request(kRequestOrder, 0, -3)));
  EXPECT_EQ(set(3).out_type, kSideSell);
  EXPECT_EQ(set(3).out_volume, 1);
  EXPECT_EQ(set(3).out_pricetype, 1);

  struct Exit {
    std::int32_t set_number;
    std::int32_t order;
    std::int32_t quantity;
    std::int32_t position_after;
  };
  const Exit exits[] = {{3, 2003, 1, 4}, {2, 2002, 2, 2}, {1, 2001, 2, 0}};
  for (const Exit& e : exits) {
    SCOPED_TRACE(e.set_number);
    const std::string order_line =
        "~~~~~ 전체 청산조건: " + std::to_string(e.set_number) + "단계 잔고 시장가 청산주문 요청~~";
    EXPECT_TRUE(Logged(order_line));
    EXPECT_EQ(slot().orders.pending_exit_set, e.set_number);
    Accept(e.order, kSideSell, e.quantity);
    EXPECT_EQ(set(e.set_number).out_id, e.order);
    requests_.TakeAll();
    Fill(kSideSell, e.quantity, 101.00, e.position_after, 100.0);
    EXPECT_TRUE(Logged(std::to_string(e.set_number) +
                       " 차 포지션 청산체결: 진입가:101.00, 수량:" + std::to_string(e.quantity)));
    if (e.set_number > 1) {
      EXPECT_TRUE(Posted(Request(kRequestOrder, 0, -(e.set_number - 1))));
      EXPECT_EQ(slot().book.open_count, e.set_number - 1);
    }
  }
  EXPECT_TRUE(Logged("전체 포지션 청산완료: 청산손익:4.90, 수수료:17.43"));
  EXPECT_EQ(slot().orders.position_phase, kPhaseFlat);
  EXPECT_EQ(slot().book.open_count, 0);
  EXPECT_EQ(slot().orders.liquidation_mode, LiquidationMode::kNone);
  EXPECT_EQ(engine_->counters().bricks_since_entry, 0);
  EXPECT_EQ(engine_->counters().closed_trades_today, 3);
  EXPECT_DOUBLE_EQ(slot().book.day_realized_sum, 90.0);

  // Every stored set row is blank again and the three sets are in the log, newest first.
  EXPECT_EQ(StoredRows().open_count, 0);
  const std::vector<TradeRow> trades = LoggedTrades();
  ASSERT_EQ(trades.size(), 3U);
  EXPECT_EQ(trades[0].volume, 1);
  EXPECT_DOUBLE_EQ(trades[0].profit, 20.0);
  EXPECT_DOUBLE_EQ(trades[0].fee, 2 * kFee);
  EXPECT_DOUBLE_EQ(trades[1].profit, 40.0);
  EXPECT_DOUBLE_EQ(trades[2].in_price, 100.25);
  EXPECT_DOUBLE_EQ(trades[2].out_price, 101.00);
  EXPECT_DOUBLE_EQ(trades[2].profit, 30.0);
  EXPECT_EQ(database_->LastTradeId(), 1);
}

TEST_F(TradeLifeTest, EverySetChangeIsWrittenToItsRow) {
  Trading();
  Enter(kSideBuy, 2);
  int quantity = -1;
  EXPECT_EQ(StoredRows(&quantity).open_count, 1);  // the row exists before any fill
  Accept(1001, kSideBuy, 2);
  Fill(kSideBuy, 2, 100.00, 2, 100.00);
  const StoredBook stored = StoredRows(&quantity);
  ASSERT_EQ(stored.open_count, 1);
  EXPECT_EQ(quantity, 2);
  EXPECT_EQ(stored.trade_id, 1);
  EXPECT_EQ(stored.open_sets[0].in_id, 1001);
  EXPECT_DOUBLE_EQ(stored.open_sets[0].in_cheprice, 100.00);
}

// Exiting 1 of 2 contracts at 101.00 realises 20 dollars and leaves 20 open: the open profit
// moves by the change of the set's sum, so it stays at 40 and its peak is set to it.
TEST_F(TradeLifeTest, PartialExitLeavesTheOpenProfitUnchanged) {
  Trading();
  Enter(kSideBuy, 2);
  Accept(1001, kSideBuy, 2);
  Fill(kSideBuy, 2, 100.00, 2, 100.00);
  Tick(101.00);
  EXPECT_DOUBLE_EQ(set(1).in_profit, 40.0);
  ASSERT_TRUE(engine_->LiquidateOneStage());
  EXPECT_EQ(slot().orders.liquidation_mode, LiquidationMode::kOneSet);
  EXPECT_EQ(slot().orders.last_exit_reason, 3);
  EXPECT_TRUE(Logged("~~~~~ 1단계 잔고 시장가 청산주문 요청~~"));
  Accept(2001, kSideSell, 2);
  Fill(kSideSell, 1, 101.00, 1, 100.00);
  EXPECT_DOUBLE_EQ(set(1).out_profit, 20.0);
  EXPECT_DOUBLE_EQ(set(1).in_profit, 20.0);
  EXPECT_DOUBLE_EQ(slot().book.open_profit, 40.0);
  EXPECT_DOUBLE_EQ(slot().book.open_profit_peak, 40.0);
  EXPECT_EQ(slot().book.open_count, 1);
  // The second contract closes the set and the position.
  Fill(kSideSell, 1, 101.00, 0, 0.0);
  EXPECT_EQ(slot().orders.position_phase, kPhaseFlat);
  EXPECT_DOUBLE_EQ(slot().book.open_profit, 0.0);
  ASSERT_EQ(LoggedTrades().size(), 1U);
  EXPECT_DOUBLE_EQ(LoggedTrades()[0].profit, 40.0);
}

// One of two sets closes: its profit leaves the open profit before the floor is recomputed,
// so the average trailing floor does not fire on the set that stays.
TEST_F(TradeLifeTest, AClosedSetLeavesTheOpenProfitBeforeTheFloorIsRecomputed) {
  Trading();
  engine_->settings().profit_guarantee_use = 1;
  Enter(kSideBuy, 1);
  Accept(1001, kSideBuy, 1);
  Fill(kSideBuy, 1, 100.00, 1, 100.00);
  Enter(kSideBuy, 1);
  Accept(1002, kSideBuy, 1);
  Fill(kSideBuy, 1, 100.00, 2, 100.00);
  Tick(103.00);  // 60 per set, 120 open
  ASSERT_TRUE(engine_->LiquidateOneStage());
  Accept(2002, kSideSell, 1);
  Fill(kSideSell, 1, 103.00, 1, 100.00);
  EXPECT_DOUBLE_EQ(slot().book.open_profit, 60.0);
  EXPECT_DOUBLE_EQ(slot().book.total_profit, 120.0);
  // Level 5 (60 > 50 per contract is not above 60): level 4, 97 % of 60.
  EXPECT_DOUBLE_EQ(slot().book.average_trailing_floor, 0.97 * 60.0);
  EXPECT_EQ(slot().orders.liquidation_mode, LiquidationMode::kNone);
  EXPECT_EQ(slot().orders.re_entry_state, ReEntryState::kArmed);
}

TEST_F(TradeLifeTest, ARepeatedFillNoticeIsCountedOnce) {
  Trading();
  Enter(kSideBuy, 2);
  Accept(1001, kSideBuy, 2);
  Fill(kSideBuy, 2, 100.00, 2, 100.00);
  display_.log.clear();
  Send(kEventOrderFilled, 0);  // the same event again, with no new fill written
  EXPECT_EQ(set(1).in_cheqty, 2);
  EXPECT_EQ(slot().book.entered_quantity, 2);
  EXPECT_DOUBLE_EQ(slot().book.fee_total, 4 * kFee);
  EXPECT_EQ(display_.log.size(), 1U);  // one line about the notice it could not place
  // The whole notice written again: the entry is complete, nothing is pending.
  Fill(kSideBuy, 2, 100.00, 2, 100.00);
  EXPECT_EQ(set(1).in_cheqty, 2);
  EXPECT_EQ(slot().book.entered_quantity, 2);
}

TEST_F(TradeLifeTest, AFillBeyondTheOrderedQuantityIsCapped) {
  Trading();
  Enter(kSideBuy, 2);
  Accept(1001, kSideBuy, 2);
  Fill(kSideBuy, 3, 100.00, 2, 100.00);
  EXPECT_EQ(set(1).in_cheqty, 2);
  EXPECT_EQ(slot().book.entered_quantity, 2);
}

TEST_F(TradeLifeTest, ARepeatedAcceptanceChangesNothing) {
  Trading();
  Enter(kSideBuy, 1);
  Accept(1001, kSideBuy, 1);
  requests_.TakeAll();
  display_.log.clear();
  Accept(1001, kSideBuy, 1);
  EXPECT_TRUE(requests_.posted.empty());
  EXPECT_TRUE(display_.log.empty());
}

TEST_F(TradeLifeTest, AnExitFillWithoutAnExitOrderChangesNothing) {
  Trading();
  Enter(kSideBuy, 1);
  Accept(1001, kSideBuy, 1);
  Fill(kSideBuy, 1, 100.00, 1, 100.00);
  Fill(kSideSell, 1, 101.00, 1, 100.00);
  EXPECT_EQ(set(1).out_cheqty, 0);
  EXPECT_EQ(slot().book.open_count, 1);
  EXPECT_TRUE(Logged("----- 확인되지 않은 청산체결 통보 무시"));
}

// The average floor end to end: 2 contracts with a peak of 90 dollars (45 per contract, level
// 3) put the floor at 85.5; an open profit of 85 closes everything.
TEST_F(TradeLifeTest, TheAverageFloorClosesAllThroughTheDecisionStep) {
  Trading();
  StrategySettings& s = engine_->settings();
  s.profit_guarantee_use = 1;
  s.profit_guarantee1_use = s.profit_guarantee2_use = s.profit_guarantee3_use = 1;
  s.profit_guarantee4_use = s.profit_guarantee5_use = 1;
  s.profit_rantee_use = 0;
  s.profit_max_use = s.profit_ensure_use = 0;
  s.losscut_use = 0;
  s.trend_shortcut_use = s.trend_macdcut_use = s.trend_autocut_use = 0;
  Enter(kSideBuy, 2);
  Accept(1001, kSideBuy, 2);
  Fill(kSideBuy, 2, 100.00, 2, 100.00);
  Tick(102.25);  // 2 × 2.25 / 0.25 × 5 = 90
  EXPECT_DOUBLE_EQ(slot().book.average_trailing_floor, 85.5);
  EXPECT_EQ(slot().orders.pending_exit_set, 0);
  requests_.TakeAll();
  Tick(102.125);  // 85
  EXPECT_EQ(slot().orders.last_exit_reason, 7);
  EXPECT_TRUE(Logged("평균익절 청산조건"));
  EXPECT_TRUE(Logged("~~~~~ 전체 청산조건: 1단계 잔고 시장가 청산주문 요청~~"));
  EXPECT_TRUE(Posted(Request(kRequestOrder, 0, -1)));
  EXPECT_EQ(slot().orders.liquidation_mode, LiquidationMode::kAllSets);
  EXPECT_EQ(display_.Count("PlaySoundCode(7)"), 1);
  // One exit at a time: the next ticks send nothing more.
  requests_.TakeAll();
  Tick(102.00);
  EXPECT_FALSE(Posted(Request(kRequestOrder, 0, -1)));
}

// The board keeps what the last exit evaluation found, condition by condition, and the price
// at which the last exit started.
TEST_F(TradeLifeTest, TheBoardKeepsTheExitTestsAndTheExitSignalPrice) {
  Trading();
  StrategySettings& s = engine_->settings();
  s.profit_guarantee_use = 1;
  s.profit_guarantee1_use = s.profit_guarantee2_use = s.profit_guarantee3_use = 1;
  s.profit_guarantee4_use = s.profit_guarantee5_use = 1;
  s.profit_rantee_use = 0;
  s.profit_max_use = s.profit_ensure_use = 0;
  s.losscut_use = 0;
  s.trend_shortcut_use = s.trend_macdcut_use = s.trend_autocut_use = 0;
  // The lead line crossed on trend candle 0, switched on; 20 ticks of margin keep it from
  // acting, but the board shows that it holds.
  s.trend_shortcut_use = 1;
  s.profit_min = 20;
  s.loss_min = 20;
  Candle& trend = slot().chart.trend.candles[0];
  trend.sign_line = 100.0;
  trend.base_line = 101.0;
  Enter(kSideBuy, 2);
  Accept(1001, kSideBuy, 2);
  Fill(kSideBuy, 2, 100.00, 2, 100.00);
  Tick(102.25);  // floor 85.5
  const SignalBoard& board = engine_->signals();
  const auto marks = [&board] {
    return std::vector<std::int32_t>(std::begin(board.exit_results), std::end(board.exit_results));
  };
  std::vector<std::int32_t> expected(kExitMarkCount, 0);
  expected[12] = 1;  // "리드선교차"
  EXPECT_EQ(marks(), expected);
  EXPECT_EQ(slot().orders.pending_exit_set, 0);
  EXPECT_STREQ(board.last_exit_signal_price, "");
  Tick(102.00);     // 80 dollars: under the floor; the average trailing exit starts
  expected[4] = 1;  // "평균익절", which acts: it comes first
  EXPECT_EQ(marks(), expected);
  EXPECT_EQ(slot().orders.last_exit_reason, 7);
  EXPECT_STREQ(board.last_exit_signal_price, "102.00");
}

TEST_F(TradeLifeTest, TheManualStopIsSwitchedOffWhenFlat) {
  Trading();
  engine_->settings().manual_losscut_use = 1;
  engine_->settings().manual_losscut = 90.0;
  Enter(kSideBuy, 1);
  Accept(1001, kSideBuy, 1);
  Fill(kSideBuy, 1, 100.00, 1, 100.00);
  ASSERT_TRUE(engine_->LiquidateAll());
  Accept(2001, kSideSell, 1);
  Fill(kSideSell, 1, 100.00, 0, 0.0);
  EXPECT_EQ(engine_->settings().manual_losscut_use, 0);
  EXPECT_EQ(display_.Count("ClearManualStopLoss"), 1);
  EXPECT_TRUE(Posted(Request(kRequestOrderable, 0, kSideBuy)));
}

// The book keeps the newest 100 closed sets of a position; the realised profit of the ones it
// dropped still counts in the total profit and, at the flat, in the day's realised sum.
TEST_F(TradeLifeTest, TheTotalsKeepTheClosedSetsTheListDropped) {
  Trading();
  Enter(kSideBuy, 1);
  Accept(1000, kSideBuy, 1);
  Fill(kSideBuy, 1, 100.00, 1, 100.00);
  constexpr int kClosed = kMaxClosedSets + 5;
  double realised = 0.0;
  for (int k = 0; k < kClosed; ++k) {
    ASSERT_EQ(Enter(kSideBuy, 1), 2);
    Accept(2000 + 2 * k, kSideBuy, 1);
    Fill(kSideBuy, 1, 100.00, 2, 100.00);
    ASSERT_TRUE(engine_->LiquidateOneStage());
    Accept(2001 + 2 * k, kSideSell, 1);
    Fill(kSideSell, 1, 100.25 + 0.25 * (k % 3), 1, 100.00);
    ASSERT_EQ(slot().book.closed_count, k + 1);
    const PositionSet& closed = slot().book.closed_sets[k % kMaxClosedSets];
    EXPECT_EQ(closed.out_id, 2001 + 2 * k);  // closed set k sits at k modulo the ring
    realised += closed.in_profit + closed.out_profit;
  }
  Tick(100.00);  // set 1 is worth nothing: the total is what the closed sets realised
  EXPECT_NEAR(slot().book.total_profit, realised, 1e-6);
  ASSERT_TRUE(engine_->LiquidateOneStage());
  Accept(3000, kSideSell, 1);
  Fill(kSideSell, 1, 100.00, 0, 0.0);
  // Set 1 closes at its entry price: it adds nothing.
  EXPECT_NEAR(slot().book.day_realized_sum, realised, 1e-6);
}

// A sell position gains as the price falls: the sets, the open profit, the brokerage's
// evaluation and the realised profit of the exit all carry that sign.
TEST_F(TradeLifeTest, ASellPositionIsValuedAndClosedWithItsSign) {
  Trading();
  Enter(kSideSell, 2);
  Accept(1001, kSideSell, 2);
  Fill(kSideSell, 2, 100.00, 2, 100.00);
  EXPECT_EQ(slot().position.side, kSideSell);
  Tick(99.00);  // 4 ticks in favour on 2 contracts
  EXPECT_DOUBLE_EQ(set(1).in_profit, 40.0);
  EXPECT_DOUBLE_EQ(slot().book.open_profit, 40.0);
  EXPECT_NEAR(slot().position.eval_profit, 40.0, 1e-9);
  Tick(100.50);  // 2 ticks against
  EXPECT_DOUBLE_EQ(set(1).in_profit, -20.0);
  EXPECT_NEAR(slot().position.eval_profit, -20.0, 1e-9);
  EXPECT_DOUBLE_EQ(slot().book.open_profit_peak, 40.0);
  ASSERT_TRUE(engine_->LiquidateAll());
  EXPECT_EQ(set(1).out_type, kSideBuy);  // a sell closes with a buy
  EXPECT_EQ(set(1).out_pricetype, kPriceTypeMarket);
  Accept(2001, kSideBuy, 2);
  Fill(kSideBuy, 2, 99.50, 0, 0.0);
  EXPECT_EQ(slot().orders.position_phase, kPhaseFlat);
  ASSERT_EQ(LoggedTrades().size(), 1U);
  EXPECT_DOUBLE_EQ(LoggedTrades()[0].profit, 20.0);  // 2 ticks on 2 contracts
}

// Exits of Hang Seng items are limits 50 ticks through the market, on the side of the exit
// order; other items exit at the market.
TEST(PrepareExitTest, HangSengExitsAreLimitsFiftyTicksThroughForEitherSide) {
  struct Case {
    const char* item;
    std::int32_t held;
    std::int32_t out_type;
    std::int32_t price_type;
    double price;
  };
  const Case cases[] = {
      {"HSIZ6", kSideSell, kSideBuy, kPriceTypeLimit, 20050.0},
      {"HSIZ6", kSideBuy, kSideSell, kPriceTypeLimit, 19950.0},
      {"MHIZ6", kSideSell, kSideBuy, kPriceTypeLimit, 20050.0},
      {"NQH27", kSideSell, kSideBuy, kPriceTypeMarket, 0.0},
  };
  auto slot = std::make_unique<ItemSlot>();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.item << " " << c.held);
    *slot = ItemSlot{};
    std::strcpy(slot->identity.item_code, c.item);
    slot->instrument.tick_size = 1.0;
    PositionSet set{};
    set.in_type = c.held;
    set.in_cheqty = 3;
    PrepareExit(set, *slot, 20000.0);
    EXPECT_EQ(set.out_type, c.out_type);
    EXPECT_EQ(set.out_volume, 3);
    EXPECT_EQ(set.out_pricetype, c.price_type);
    EXPECT_DOUBLE_EQ(set.out_price, c.price);
  }
}

}  // namespace
}  // namespace trevik
