#include <gtest/gtest.h>

#include <cstring>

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

TEST_F(RestoreTest, StoredSetsAreRebuiltAndTidied) {
  // Set 1 held with a peak of 25 dollars and an exit order that was still out; set 2 saved
  // before any fill, pending; a closed set of the same trade in the log.
  PositionSet first = FilledBuy(1, 100.0);
  first.in_profitmaxprice = 25.0;
  first.in_pending = kSideBuy;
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
  ASSERT_EQ(slot().book.open_count, 1);
  EXPECT_EQ(set(1).in_pending, 0);
  EXPECT_EQ(set(1).out_pending, 0);
  EXPECT_EQ(set(1).out_id, 0);
  EXPECT_EQ(set(1).out_volume, 0);
  EXPECT_DOUBLE_EQ(set(1).trailing_floor, 0.85 * 25.0);  // level 2 of the defaults
  EXPECT_FALSE(EntryPending(slot()));
  ASSERT_EQ(slot().book.closed_count, 1);
  // The logged fee is split in half between entry and exit.
  EXPECT_DOUBLE_EQ(slot().book.closed_sets[0].in_fee, 2 * kFee);
  EXPECT_DOUBLE_EQ(slot().book.closed_sets[0].out_fee, 2 * kFee);
  EXPECT_EQ(slot().book.entered_quantity, 3);
  // The unfilled row is gone from the store too.
  EXPECT_EQ(StoredRows().open_count, 1);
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
