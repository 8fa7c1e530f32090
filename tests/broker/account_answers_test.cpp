/*
 * Tests how BrokerLink applies account ("3"), positions ("4") and orderable ("7") answers to slot
 * 0 and to the engine, using the LinkTest fixture. Each test posts a request, runs the queue so
 * the request leaves, then feeds a scripted answer. It then checks the slot's figures and the
 * events given to the main window.
 */
#include <gtest/gtest.h>

#include "link_fixture.h"

namespace trevik {
namespace {

// Only the code, side and quantity vary. Profit 50, average price 18000.5 and tick value 5 are
// fixed, so the tests can check them against those numbers.
ScriptedControl::Row PositionRow(const std::string& code, const std::string& side,
                                 const std::string& quantity) {
  return {{"종목코드", code}, {"매도매수구분", side}, {"미결제수량", quantity},
          {"평가손익", "50"}, {"평균가", "18000.5"},  {"틱가치", "5"}};
}

struct StartupPositionsCase {
  const char* name;
  Rows rows;
  std::int32_t side;
  std::int32_t quantity;
};

// These answers arrive during start-up, after the account answer. A quantity of "1.0" is read as
// 1. The cases expecting 0 or −1 have quantity ≤ 0, so only the quantity is compared for them.
TEST_F(LinkTest, PositionsAnswerAtStartup) {
  const StartupPositionsCase cases[] = {
      {"bought", {PositionRow("NQH27", "1", "2")}, kSideBuy, 2},
      {"sold", {PositionRow("NQH27", "2", "1.0")}, kSideSell, 1},
      {"blanks around the code", {PositionRow(" NQH27 ", "1", "2")}, kSideBuy, 2},
      {"another item in row 1",
       {PositionRow("NQH27", "1", "2"), PositionRow("ESH27", "1", "1")},
       kSideBuy,
       -1},
      {"a code the item merely contains", {PositionRow("NQH2", "1", "1")}, kSideNone, -1},
      {"a side that is neither 1 nor 2", {PositionRow("NQH27", "3", "2")}, kSideNone, 0},
      {"no rows", {}, kSideNone, 0},
  };
  SeedStore();
  link_->LogIn(login_);
  Flush();
  // The link must be logged in, connected and past the account answer before the positions request
  // counts as part of start-up.
  control_.Connect(0);
  Flush();
  control_.Answer("3", "0", {AccountRow()});
  Flush();
  for (const StartupPositionsCase& c : cases) {
    // The position and tick value are reset for each case, so values left by an earlier case
    // cannot make a later one pass.
    slot0().position = PositionSummary{};
    slot0().instrument.tick_value = 0.0;
    link_->PostRequest(kRequestPositions, 0, 0);
    Flush();
    // The answer is applied within Answer itself: the checks follow with no Flush.
    control_.Answer("4", "0", c.rows);
    EXPECT_EQ(slot0().position.quantity, c.quantity) << c.name;
    if (c.quantity > 0) {
      EXPECT_EQ(slot0().position.side, c.side) << c.name;
      EXPECT_DOUBLE_EQ(slot0().position.average_price, 18000.5) << c.name;
      EXPECT_DOUBLE_EQ(slot0().position.eval_profit, 50.0) << c.name;
      EXPECT_DOUBLE_EQ(slot0().instrument.tick_value, 5.0) << c.name;
    }
  }
}

TEST_F(LinkTest, PositionsAnswerWhileTradingChangesNothingThatDiffers) {
  ReadyItem();
  slot0().position.side = kSideBuy;
  slot0().position.quantity = 2;
  link_->PostRequest(kRequestPositions, 0, 0);
  Flush();
  // Another item is logged and ignored; a row with another quantity changes nothing.
  control_.Answer("4", "0", {PositionRow("ESH27", "1", "1"), PositionRow("NQH27", "1", "3")});
  EXPECT_EQ(slot0().position.quantity, 2);
  EXPECT_EQ(slot0().position.average_price, 0.0);
  EXPECT_TRUE(Logged("다른 종목의 잔고는 반영하지 않습니다: ESH27"));
  // A positions event with −1 still follows, even though nothing changed.
  EXPECT_EQ(main_->Take(), (Events{{kEventPositions, -1}}));
  link_->PostRequest(kRequestPositions, 0, 0);
  Flush();
  // A row whose quantity matches the held 2 is taken, which fills in the average price.
  control_.Answer("4", "0", {PositionRow("NQH27", "1", "2")});
  EXPECT_DOUBLE_EQ(slot0().position.average_price, 18000.5);
}

TEST_F(LinkTest, OrderableQuantityIsWhatIsFreeBesideTheHeldQuantity) {
  ReadyItem();
  link_->PostRequest(kRequestOrderable, 0, kSideBuy);
  Flush();
  control_.Answer("7", "0", {{{"청산가능수량", "2"}, {"주문가능수량", "5"}}});
  // The closable quantity is the answer's own figure: the book's quantity stays.
  EXPECT_EQ(slot0().answers.closable_quantity, 2);
  EXPECT_EQ(slot0().position.quantity, 0);
  // The orderable quantity is the free part: 5 orderable minus 2 closable gives 3.
  EXPECT_EQ(slot0().position.orderable_quantity, 3);
  EXPECT_EQ(main_->Take(), (Events{{kEventOrderable, -1}}));
}

// An answer without a row is no answer: the figures stay and no event follows.
TEST_F(LinkTest, AnswersWithoutRowsKeepTheOldValues) {
  ReadyItem();
  const double day_result = engine_->day().day_result;
  // A non-zero day result from ReadyItem makes the later "unchanged" check meaningful.
  ASSERT_NE(day_result, 0.0);
  link_->PostRequest(kRequestAccount, 0, 0);
  link_->PostRequest(kRequestOrderable, 0, kSideBuy);
  Flush();
  control_.Answer("3", "0", {});
  control_.Answer("7", "0", {});
  EXPECT_TRUE(main_->Take().empty());
  EXPECT_DOUBLE_EQ(engine_->account_answer().deposit_balance, 50'000'000.0);
  // Both values come from the start-up: 50,000,000 from AccountRow and 5 from the fixture's
  // orderable answer.
  EXPECT_EQ(slot0().position.orderable_quantity, 5);
  EXPECT_DOUBLE_EQ(engine_->day().day_result, day_result);
  // The real answer later is taken.
  control_.Answer("3", "0", {AccountRow()});
  EXPECT_EQ(main_->Take(), (Events{{kEventAccount, -1}}));
}

TEST_F(LinkTest, AccountAnswerFillsTheAnswerRecord) {
  ReadyItem();
  link_->PostRequest(kRequestAccount, 0, 0);
  Flush();
  ScriptedControl::Row row = AccountRow();
  row["청산손익"] = "250000";
  row["수수료"] = "-3000";
  // Only profit and fees are overridden. The other checked figures come from AccountRow.
  control_.Answer("3", "0", {row});
  const AccountAnswer& answer = engine_->account_answer();
  EXPECT_DOUBLE_EQ(answer.deposit_balance, 50'000'000.0);
  EXPECT_DOUBLE_EQ(answer.margin, 1'000'000.0);
  EXPECT_DOUBLE_EQ(answer.realized_profit, 250'000.0);
  EXPECT_DOUBLE_EQ(answer.fees, -3000.0);
  EXPECT_DOUBLE_EQ(answer.withdrawable, 49'000'000.0);
  EXPECT_DOUBLE_EQ(answer.orderable_amount, 49'000'000.0);
}

}  // namespace
}  // namespace trevik
