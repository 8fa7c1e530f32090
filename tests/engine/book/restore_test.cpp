#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "book_fixture.h"
#include "engine/book/position_book.h"

namespace trevik {
namespace {

using RestoreTest = BookTest;

PositionSet FilledBuy(std::int32_t quantity, double price) {
  PositionSet set;
  set.in_type = kSideBuy;
  set.in_volume = quantity;
  set.in_cheqty = quantity;
  set.in_cheprice = price;
  set.in_fee = quantity * kFee;
  std::strcpy(set.in_time, "20261215230000");
  return set;
}

// The item's quote answered: what the restart settled is carried out.
void AnswerQuote(BookTest& test, double price) {
  ItemSlot& slot = test.engine_->slot(0);
  std::strcpy(slot.identity.business_date, "20261216");
  slot.quote.price = price;
  std::strcpy(slot.quote.trade_date, "20261216");
  std::strcpy(slot.quote.trade_time, "090000");
  test.Send(kEventQuote, 0);
}

TEST_F(RestoreTest, StoredSetsAreRebuiltAndTidied) {
  // Set 1 held with a peak of 25 dollars and an exit order that is gone (the brokerage still
  // holds the contract); set 2 a pending entry that is gone unfilled; a closed set of the same
  // trade in the log.
  PositionSet first = FilledBuy(1, 100.0);
  first.in_profitmaxprice = 25.0;
  first.out_id = 77;
  first.out_type = kSideSell;
  first.out_volume = 1;
  first.out_pending = kSideSell;
  ASSERT_EQ(database_->SaveSet(1, 5, first), 1);
  PositionSet unfilled;
  unfilled.in_type = kSideBuy;
  unfilled.in_volume = 1;
  unfilled.in_id = 88;
  unfilled.in_pending = kSideBuy;
  ASSERT_EQ(database_->SaveSet(2, 5, unfilled), 1);
  PositionSet closed = FilledBuy(2, 99.0);
  closed.out_cheqty = 2;
  closed.out_cheprice = 100.0;
  closed.out_profit = 40.0;
  closed.out_fee = 2 * kFee;
  std::strcpy(closed.out_time, "20261215233000");
  ASSERT_EQ(database_->LogClosedSet(kBookAccount, "NQH27", 5, 1, 2, closed), 1);

  ASSERT_TRUE(Startup(kSideBuy, 1));
  EXPECT_EQ(slot().book.trade_id, 5);
  // Until the quote the stored orders are kept as they were.
  EXPECT_EQ(StoredRows().open_count, 2);
  AnswerQuote(*this, 101.0);
  ASSERT_EQ(slot().book.open_count, 1);
  EXPECT_EQ(set(1).out_pending, 0);
  EXPECT_EQ(set(1).out_id, 0);
  EXPECT_EQ(set(1).out_volume, 0);
  EXPECT_DOUBLE_EQ(set(1).trailing_floor, 0.85 * 25.0);  // level 2 of the defaults
  EXPECT_FALSE(EntryPending(slot()));
  EXPECT_FALSE(ExitPending(slot()));
  ASSERT_EQ(slot().book.closed_count, 1);
  // The logged fee is split in half between entry and exit.
  EXPECT_DOUBLE_EQ(slot().book.closed_sets[0].in_fee, 2 * kFee);
  EXPECT_DOUBLE_EQ(slot().book.closed_sets[0].out_fee, 2 * kFee);
  EXPECT_EQ(slot().book.entered_quantity, 3);
  EXPECT_TRUE(Logged("2차 포지션 진입주문 미체결 소멸 확인: 주문번호:88"));
  EXPECT_TRUE(Logged("1차 포지션 청산주문 미체결 소멸 확인: 주문번호:77"));
  // The unfilled row is gone from the store too, the exit order from set 1's row.
  const StoredBook stored = StoredRows();
  ASSERT_EQ(stored.open_count, 1);
  EXPECT_EQ(stored.open_sets[0].out_id, 0);
}

// Each stored order against what the brokerage answered at the restart.
struct SettleCase {
  const char* name;
  std::vector<PositionSet> stored;
  std::int32_t side;  // the brokerage's position
  std::int32_t quantity;
  double average;
  std::vector<WorkingOrderAnswer> working;
  // After the quote (at 105):
  std::int32_t open_sets;
  std::int32_t first_set_filled;  // entry fills of set 1
  std::int32_t pending_entry_set;
  std::int32_t pending_exit_set;
  std::int32_t closed_sets;
  const char* logged;  // a line of the run log
};

PositionSet PendingBuy(std::int32_t order_number, std::int32_t volume = 1) {
  PositionSet set;
  set.in_id = order_number;
  set.in_type = kSideBuy;
  set.in_volume = volume;
  set.in_pricetype = 2;
  set.in_price = 99.0;
  set.in_pending = kSideBuy;
  return set;
}

PositionSet ExitingBuy(std::int32_t order_number, double price) {
  PositionSet set = FilledBuy(1, price);
  set.out_id = order_number;
  set.out_type = kSideSell;
  set.out_volume = 1;
  set.out_pricetype = 1;
  set.out_pending = kSideSell;
  return set;
}

TEST_F(RestoreTest, StoredOrdersAreSettledFromTheBrokeragesAnswers) {
  const SettleCase cases[] = {
      {"resting limit entry still working",
       {PendingBuy(41)},
       kSideNone,
       0,
       0.0,
       {{41, kSideBuy, 1}},
       1,
       0,
       1,
       0,
       0,
       "미체결 주문 41을 1차 포지션에 연결했습니다"},
      {"entry accepted unseen, still working",
       {PendingBuy(0)},
       kSideNone,
       0,
       0.0,
       {{55, kSideBuy, 1}},
       1,
       0,
       1,
       0,
       0,
       "미체결 주문 55을 1차 포지션에 연결했습니다"},
      {"entry filled while away",
       {PendingBuy(41)},
       kSideBuy,
       1,
       101.0,
       {},
       1,
       1,
       0,
       0,
       0,
       "1차 포지션 진입 추정체결: 주문번호:41, 수량:1, 가격:101.00 (증권사 평균가 변화 기준)"},
      {"part of a working entry filled while away",
       {PendingBuy(41, 3)},
       kSideBuy,
       1,
       101.0,
       {{41, kSideBuy, 2}},
       1,
       1,
       1,
       0,
       0,
       "1차 포지션 진입 추정체결: 주문번호:41, 수량:1, 가격:101.00 (증권사 평균가 변화 기준)"},
      {"add-on filled while away",
       {FilledBuy(1, 100.0), PendingBuy(42)},
       kSideBuy,
       2,
       101.0,
       {},
       2,
       1,
       0,
       0,
       0,
       "2차 포지션 진입 추정체결: 주문번호:42, 수량:1, 가격:102.00 (증권사 평균가 변화 기준)"},
      {"entry gone unfilled",
       {PendingBuy(41)},
       kSideNone,
       0,
       0.0,
       {},
       0,
       0,
       0,
       0,
       0,
       "1차 포지션 진입주문 미체결 소멸 확인: 주문번호:41"},
      {"written ahead, never sent",
       {PendingBuy(0)},
       kSideNone,
       0,
       0.0,
       {},
       0,
       0,
       0,
       0,
       0,
       "1차 포지션 진입주문 미체결 소멸 확인: 주문번호:0"},
      {"resting exit still working",
       {ExitingBuy(77, 100.0)},
       kSideBuy,
       1,
       100.0,
       {{77, kSideSell, 1}},
       1,
       1,
       0,
       1,
       0,
       "미체결 주문 77을 1차 포지션에 연결했습니다"},
      {"exit filled while away",
       {ExitingBuy(77, 100.0)},
       kSideNone,
       0,
       0.0,
       {},
       0,
       0,
       0,
       0,
       1,
       "1차 포지션 청산 추정체결: 주문번호:77, 수량:1, 가격:105.00 (현재가 기준)"},
      {"exit gone unfilled",
       {ExitingBuy(77, 100.0)},
       kSideBuy,
       1,
       100.0,
       {},
       1,
       1,
       0,
       0,
       0,
       "1차 포지션 청산주문 미체결 소멸 확인: 주문번호:77"},
  };
  for (const SettleCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(database_->ResetSets(), 1);
    for (std::size_t i = 0; i < c.stored.size(); ++i) {
      ASSERT_EQ(database_->SaveSet(static_cast<std::int32_t>(i + 1), 1, c.stored[i]), 1);
    }
    display_ = RecordingDisplay{};
    const std::size_t logged_before = LoggedTrades().size();
    working_ = c.working;
    position_average_ = c.average;
    ASSERT_TRUE(Startup(c.side, c.quantity));
    AnswerQuote(*this, 105.0);
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_EQ(slot().book.open_count, c.open_sets);
    if (c.open_sets > 0) {
      EXPECT_EQ(set(1).in_cheqty, c.first_set_filled);
    }
    EXPECT_EQ(slot().orders.pending_entry_set, c.pending_entry_set);
    EXPECT_EQ(slot().orders.pending_exit_set, c.pending_exit_set);
    EXPECT_EQ(static_cast<std::int32_t>(LoggedTrades().size() - logged_before), c.closed_sets);
    // The store holds what the book holds.
    int stored_quantity = 0;
    const StoredBook stored = StoredRows(&stored_quantity);
    EXPECT_EQ(stored.open_count, c.open_sets);
    EXPECT_EQ(stored_quantity, c.quantity);
    engine_.reset();
  }
}

// Counts what the engine writes to the store.
class WatchedStore final : public StorePort {
 public:
  explicit WatchedStore(StorePort& store) : store_(store) {}
  bool OpenAccount(std::string_view account) override { return store_.OpenAccount(account); }
  bool LoadSettings(StrategySettings& settings) override { return store_.LoadSettings(settings); }
  bool SelectedItemCode(std::int32_t index, std::string& code) override {
    return store_.SelectedItemCode(index, code);
  }
  bool SaveAccount(const LoginValues& login, std::string_view item,
                   std::string_view admin) override {
    return store_.SaveAccount(login, item, admin);
  }
  std::int32_t LoadSets(ItemSlot& slot) override { return store_.LoadSets(slot); }
  void SaveOpenSets(const ItemSlot& slot) override {
    ++set_writes;
    store_.SaveOpenSets(slot);
  }
  bool SaveSet(std::int32_t n, std::int32_t trade_id, const PositionSet& set) override {
    ++set_writes;
    return store_.SaveSet(n, trade_id, set);
  }
  bool LogClosedSet(std::string_view account, std::string_view item, std::int32_t trade_id,
                    std::int32_t sequence, std::int32_t n, const PositionSet& set) override {
    ++set_writes;
    return store_.LogClosedSet(account, item, trade_id, sequence, n, set);
  }
  bool ResetSets() override {
    ++set_writes;
    return store_.ResetSets();
  }
  std::int32_t LastTradeId() override { return store_.LastTradeId(); }
  std::int32_t CountClosedSets(std::string_view account, std::string_view from,
                               std::string_view to) override {
    return store_.CountClosedSets(account, from, to);
  }
  int set_writes = 0;

 private:
  StorePort& store_;
};

// A refused start-up leaves every stored set as it was, through the program's end: the
// operator (or the adoption of the brokerage's position) decides what happens to them.
TEST_F(RestoreTest, RefusedStartupNeverWritesTheBookOverTheStoredSets) {
  PositionSet held = ExitingBuy(77, 100.0);
  ASSERT_EQ(database_->SaveSet(1, 4, held), 1);
  ASSERT_EQ(database_->SaveSet(2, 4, PendingBuy(0)), 1);
  WatchedStore watched(*store_);
  engine_store_ = &watched;
  // Three contracts held: no stored order explains the third.
  EXPECT_FALSE(Startup(kSideBuy, 3));
  EXPECT_TRUE(
      Logged("잔고 불일치: 저장된 포지션 +1, 증권사 잔고 +3 (주문으로 설명되지 않는 수량 +1)"));
  engine_->Shutdown();
  engine_.reset();
  EXPECT_EQ(watched.set_writes, 0);
  const StoredBook stored = StoredRows();
  ASSERT_EQ(stored.open_count, 2);
  EXPECT_EQ(stored.open_sets[0].out_id, 77);
  EXPECT_EQ(stored.open_sets[0].out_pending, kSideSell);
  EXPECT_EQ(stored.open_sets[1].in_pending, kSideBuy);
}

// After a refusal the operator can take the brokerage's position on purpose: the stored sets
// are logged and replaced by one set at the brokerage's average price.
TEST_F(RestoreTest, AdoptingTheBrokeragePositionReplacesTheStoredSetsAndSaysSo) {
  ASSERT_EQ(database_->SaveSet(1, 4, FilledBuy(1, 100.0)), 1);
  ASSERT_EQ(database_->SaveSet(2, 4, PendingBuy(0)), 1);
  position_average_ = 101.5;
  ASSERT_FALSE(Startup(kSideBuy, 3));
  engine_.reset();
  display_ = RecordingDisplay{};
  adopt_brokerage_position_ = true;
  ASSERT_TRUE(Startup(kSideBuy, 3));
  EXPECT_TRUE(Logged("운용자 요청으로 증권사 잔고를 장부로 채택합니다"));
  EXPECT_TRUE(
      Logged("대체되는 1차 포지션: 매수, 주문량:1, 진입체결:1, 청산체결:0, 진입가:100.00, "
             "진입주문:0, 청산주문:0"));
  EXPECT_TRUE(
      Logged("대체되는 2차 포지션: 매수, 주문량:1, 진입체결:0, 청산체결:0, 진입가:0.00, "
             "진입주문:0, 청산주문:0"));
  EXPECT_TRUE(Logged("증권사 잔고로 1차 포지션 생성: 매수 3계약, 평균가:101.50"));
  ASSERT_EQ(slot().book.open_count, 1);
  EXPECT_EQ(set(1).in_cheqty, 3);
  EXPECT_DOUBLE_EQ(set(1).in_cheprice, 101.5);
  int stored_quantity = 0;
  const StoredBook stored = StoredRows(&stored_quantity);
  EXPECT_EQ(stored.open_count, 1);
  EXPECT_EQ(stored_quantity, 3);
  EXPECT_EQ(stored.trade_id, 1);  // a trade of its own: the next after the closed-trade log's
  EXPECT_EQ(display_.adoption_offers, 0);  // asked for beforehand, nothing to offer
  // The choice holds for that start-up only: a book that agrees is never replaced.
  engine_.reset();
  display_ = RecordingDisplay{};
  ASSERT_TRUE(Startup(kSideBuy, 3));
  EXPECT_FALSE(Logged("운용자 요청으로 증권사 잔고를 장부로 채택합니다"));
}

// Flat at the brokerage no positions row brings the tick value: an exit filled while away is
// valued with the tick value the closed-trade log shows, and stamped with the clock.
TEST_F(RestoreTest, AnExitFilledWhileAwayIsValuedWhenTheBrokerageIsFlat) {
  PositionSet earlier = FilledBuy(1, 100.0);
  earlier.out_type = kSideSell;
  earlier.out_cheqty = 1;
  earlier.out_cheprice = 102.0;
  earlier.out_profit = 40.0;  // 8 ticks of 0.25 at 5 dollars
  std::strcpy(earlier.out_time, "20261215220000");
  ASSERT_EQ(database_->LogClosedSet(kBookAccount, "NQH27", 3, 1, 1, earlier), 1);
  ASSERT_EQ(database_->SaveSet(1, 4, ExitingBuy(77, 100.0)), 1);
  ASSERT_TRUE(Startup(kSideNone, 0));
  slot().instrument.tick_value = 0.0;  // as a start-up without a positions row leaves it
  AnswerQuote(*this, 101.0);
  const std::vector<TradeRow> trades = LoggedTrades();
  ASSERT_EQ(trades.size(), 2u);
  EXPECT_DOUBLE_EQ(trades[1].profit, 20.0);  // 4 ticks
  EXPECT_STRNE(trades[1].out_time, "");
}

// A stop between writing a fully exited set and clearing its row: the set is in the
// closed-trade log once, whether or not the stop came before its logging.
TEST_F(RestoreTest, AFullyExitedRowLeftByAStopIsClosedOnce) {
  for (const bool logged : {true, false}) {
    SCOPED_TRACE(logged ? "logged before the stop" : "not yet logged");
    ASSERT_EQ(database_->ResetSets(), 1);
    PositionSet done = FilledBuy(1, 100.0);
    done.out_type = kSideSell;
    done.out_volume = 1;
    done.out_cheqty = 1;
    done.out_cheprice = 102.0;
    done.out_profit = 10.0;
    done.out_fee = kFee;
    std::strcpy(done.out_time, "20261215233000");
    done.in_time[12] = logged ? '1' : '2';  // a set of its own in each case
    ASSERT_EQ(database_->SaveSet(1, 6, done), 1);
    const std::size_t before = LoggedTrades().size();
    if (logged) {
      ASSERT_EQ(database_->LogClosedSet(kBookAccount, "NQH27", 6, 1, 1, done), 1);
    }
    display_ = RecordingDisplay{};
    ASSERT_TRUE(Startup(kSideNone, 0));
    AnswerQuote(*this, 101.0);
    EXPECT_EQ(LoggedTrades().size(), before + 1);
    EXPECT_EQ(slot().book.open_count, 0);
    EXPECT_EQ(StoredRows().open_count, 0);
    EXPECT_TRUE(Logged(logged ? "1차 포지션 청산완료 정리 (기록됨)"
                              : "1차 포지션 청산완료 정리 (기록추가)"));
    engine_.reset();
  }
}

// The window offers the same choice in the refusal's message box.
TEST_F(RestoreTest, TheRefusalsMessageOffersTheAdoption) {
  ASSERT_EQ(database_->SaveSet(1, 4, FilledBuy(1, 100.0)), 1);
  position_average_ = 101.5;
  for (const bool chosen : {false, true}) {
    SCOPED_TRACE(chosen ? "chosen" : "declined");
    display_ = RecordingDisplay{};
    display_.adopt_on_offer = chosen;
    EXPECT_EQ(Startup(kSideBuy, 2), chosen);
    EXPECT_EQ(display_.adoption_offers, 1);
    ASSERT_FALSE(display_.messages.empty());
    EXPECT_NE(display_.messages.back().find("프로그램과 HTS와의 잔고가 맞지 않습니다"),
              std::string::npos);
    EXPECT_EQ(Logged("증권사 잔고로 1차 포지션 생성: 매수 2계약, 평균가:101.50"), chosen);
    if (!chosen) {
      EXPECT_TRUE(loop_.quit_requested());  // the program ends as before
    }
    engine_.reset();
    int stored_quantity = 0;
    StoredRows(&stored_quantity);
    EXPECT_EQ(stored_quantity, chosen ? 2 : 1);
  }
}

TEST_F(RestoreTest, ABlankRowEndsTheRestore) {
  ASSERT_EQ(database_->SaveSet(1, 3, FilledBuy(1, 100.0)), 1);
  ASSERT_EQ(database_->SaveSet(3, 3, FilledBuy(1, 101.0)), 1);  // behind a blank row 2
  ASSERT_TRUE(Startup(kSideBuy, 1));
  EXPECT_EQ(slot().book.open_count, 1);
  EXPECT_DOUBLE_EQ(set(1).in_cheprice, 100.0);
}

struct MismatchCase {
  const char* name;
  std::int32_t stored_side;
  std::int32_t stored_quantity;
  std::int32_t brokerage_side;
  std::int32_t brokerage_quantity;
  bool starts;
};

TEST_F(RestoreTest, StartupRefusesWhenTheStoreDisagreesWithTheBrokerage) {
  const MismatchCase cases[] = {
      {"agree", kSideBuy, 2, kSideBuy, 2, true},
      {"quantity differs", kSideBuy, 2, kSideBuy, 1, false},
      {"side differs", kSideBuy, 2, kSideSell, 2, false},
      {"nothing stored, a position held", kSideBuy, 0, kSideBuy, 1, false},
      {"nothing stored, nothing held", kSideBuy, 0, kSideNone, 0, true},
  };
  for (const MismatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(database_->ResetSets(), 1);
    if (c.stored_quantity > 0) {
      PositionSet stored = FilledBuy(c.stored_quantity, 100.0);
      stored.in_type = c.stored_side;
      ASSERT_EQ(database_->SaveSet(1, 1, stored), 1);
    }
    display_ = RecordingDisplay{};
    EXPECT_EQ(Startup(c.brokerage_side, c.brokerage_quantity), c.starts);
    const bool balance_message =
        !display_.messages.empty() &&
        display_.messages.back().find("프로그램과 HTS와의 잔고가 맞지 않습니다") !=
            std::string::npos;
    EXPECT_EQ(balance_message, !c.starts);
    engine_.reset();
  }
}

}  // namespace
}  // namespace trevik
