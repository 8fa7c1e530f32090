// The entry rules: the decision's five conditions and the automatic trend add-on, the
// quantity and order type of the next set, its base price, the cancel check of a working
// order and the operator's checks.

#include "engine/strategy/entry_rules.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/strategy/order_prices.h"
#include "engine/strategy/signal_board.h"

namespace trevik {
namespace {

// The same epoch second as kMorning in the engine tests.
constexpr std::int64_t kNow = 1'797'379'200;

// A slot on the heap (the block is large), an NQ-like item priced at 100.00.
struct SlotCase {
  // The tick of 0.25 and value of 5.0 set the scales below: one tick on one contract is 5.0 of
  // profit.
  std::unique_ptr<ItemSlot> slot = std::make_unique<ItemSlot>();
  StrategySettings settings;

  SlotCase() {
    slot->instrument.tick_size = 0.25;
    slot->instrument.tick_value = 5.0;
    slot->instrument.price_decimals = 2;
    slot->quote.price = 100.0;
    slot->position.orderable_quantity = 10;
    // Both directions and scalp style, with the near-end, re-entry-wait and automatic add-on
    // switches off, so each case turns on only what it tests.
    settings.trade_way = 0;
    settings.trade_type = kStyleScalp;
    settings.market_off_clear = 0;
    settings.re_in_term_use = 0;
    settings.in_loss_auto = 0;
  }
  // A filled set of `quantity` on `side` with its profit.
  PositionSet& AddSet(std::int32_t side, std::int32_t quantity, double profit = 0.0) {
    // Each set is fully filled (in_cheqty equals in_volume). The position's side follows the last
    // set added, and its quantity adds up across sets.
    PositionSet& set = slot->book.open_sets[slot->book.open_count++];
    set.in_type = side;
    set.in_volume = quantity;
    set.in_cheqty = quantity;
    set.in_profit = profit;
    set.in_pricetype = kPriceTypeLimit;
    slot->position.side = side;
    slot->position.quantity += quantity;
    return set;
  }
  EntryDecision Decide(std::int32_t scalp, std::int32_t swing = 0, std::int32_t trend = 0,
                       bool trading = true, bool ban = false, std::int64_t now = kNow) {
    // The signal array is ordered scalp, swing, trend. Trading is on, there is no ban, and the
    // time is kNow unless a case says otherwise.
    const std::int32_t signals[3] = {scalp, swing, trend};
    return DecideEntry(*slot, settings, EntryDecisionInputs{trading, ban, now, signals});
  }
};

TEST(EntryDecisionTest, DirectionsAndConditions) {
  struct Case {
    const char* what;
    void (*setup)(SlotCase&);
    std::int32_t scalp, trend;
    bool trading, ban;
    std::int64_t now;
    std::int32_t expected;
  };
  // trade_way 1 lets only sells through and 2 only buys. near_end blocks only when
  // market_off_clear is on. The re-entry wait refuses at 59 seconds and allows at 60. The wait
  // does not apply once a set is held.
  const Case cases[] = {
      {"buy signal", [](SlotCase&) {}, 1, 0, true, false, kNow, kEntryBuy},
      {"sell signal", [](SlotCase&) {}, -1, 0, true, false, kNow, kEntrySell},
      {"sell only with a buy signal", [](SlotCase& c) { c.settings.trade_way = 1; }, 0, 1, true,
       false, kNow, kEntryNone},
      {"buy only with a sell signal", [](SlotCase& c) { c.settings.trade_way = 2; }, -1, 0, true,
       false, kNow, kEntryNone},
      {"sell only with a sell signal", [](SlotCase& c) { c.settings.trade_way = 1; }, -1, 0, true,
       false, kNow, kEntrySell},
      {"not trading", [](SlotCase&) {}, 1, 0, false, false, kNow, kEntryNone},
      {"day-loss ban", [](SlotCase&) {}, 1, 0, true, true, kNow, kEntryNone},
      {"last 20 minutes",
       [](SlotCase& c) {
         c.settings.market_off_clear = 1;
         c.slot->near_end = 1;
       },
       1, 0, true, false, kNow, kEntryNone},
      {"last 20 minutes, switch off", [](SlotCase& c) { c.slot->near_end = 1; }, 1, 0, true, false,
       kNow, kEntryBuy},
      {"59 seconds after the flat",
       [](SlotCase& c) {
         c.settings.re_in_term_use = 1;
         c.settings.re_in_term = 60;
         c.slot->orders.exit_time = kNow - 59;
       },
       1, 0, true, false, kNow, kEntryNone},
      {"60 seconds after the flat",
       [](SlotCase& c) {
         c.settings.re_in_term_use = 1;
         c.settings.re_in_term = 60;
         c.slot->orders.exit_time = kNow - 60;
       },
       1, 0, true, false, kNow, kEntryBuy},
      {"re-entry wait does not hold a held position",
       [](SlotCase& c) {
         c.settings.re_in_term_use = 1;
         c.settings.re_in_term = 60;
         c.slot->orders.exit_time = kNow - 1;
         c.AddSet(kSideBuy, 1);
       },
       1, 0, true, false, kNow, kEntryBuy},
  };
  for (const Case& c : cases) {
    // A new SlotCase for each case, so one case's setup cannot carry into the next.
    SlotCase slot;
    c.setup(slot);
    EXPECT_EQ(slot.Decide(c.scalp, 0, c.trend, c.trading, c.ban, c.now).result, c.expected)
        << c.what;
  }
}

TEST(EntryDecisionTest, TrendAddOnNeedsTheNewestSetToLoseInLossTicks) {
  struct Case {
    double profit;  // of a set of 2 contracts on a 5-dollar tick
    std::int32_t in_loss, in_loss_auto, trend_signal;
    std::int32_t expected;
  };
  // -40 on 2 contracts at 5 per tick is exactly 4 ticks each, so equality meets the bar, while -39
  // is 3.9. With in_loss_auto the met case adds on without a signal, and the unmet case gives
  // nothing even with a trend signal.
  const Case cases[] = {
      {-40.0, 4, 0, 1, kEntryBuy},    // 4 ticks down per contract: met, signal decides
      {-39.0, 4, 0, 1, kEntryNone},   // 3.9 ticks: not met
      {-40.0, 4, 1, 0, kEntryAddOn},  // met with the automatic add-on
      {-39.0, 4, 1, 1, kEntryNone},  {0.0, 0, 1, 0, kEntryAddOn},  // in_loss 0: any set qualifies
  };
  for (const Case& c : cases) {
    SlotCase slot;
    slot.settings.trade_type = kStyleTrend;
    slot.settings.in_loss = c.in_loss;
    slot.settings.in_loss_auto = c.in_loss_auto;
    slot.AddSet(kSideBuy, 2, c.profit);
    const EntryDecision decision = slot.Decide(0, 0, c.trend_signal);
    EXPECT_EQ(decision.result, c.expected) << c.profit << " " << c.in_loss_auto;
    // automatic_add_on is true exactly when the result is kEntryAddOn.
    EXPECT_EQ(decision.automatic_add_on, c.expected == kEntryAddOn);
  }
}

TEST(EntryDecisionTest, TrendLossTestWithoutFilledQuantityOrTickValueIsFalse) {
  PositionSet set;
  set.in_profit = -100.0;
  set.in_cheqty = 0;  // not filled yet
  EXPECT_FALSE(TrendAddOnLossMet(set, 5.0, 0));
  set.in_cheqty = 2;
  EXPECT_FALSE(TrendAddOnLossMet(set, 0.0, 0));  // tick value not known yet
  // -100 over 2 contracts at 5 per tick is 10 ticks each, so a bar of 10 is met at equality.
  EXPECT_TRUE(TrendAddOnLossMet(set, 5.0, 10));

  SlotCase slot;
  slot.settings.trade_type = kStyleTrend;
  slot.settings.in_loss = 0;
  slot.settings.in_loss_auto = 1;
  slot.AddSet(kSideBuy, 2, -100.0);
  slot.slot->instrument.tick_value = 0.0;
  // A tick value of 0 refuses the add-on even with in_loss 0, which would otherwise let any set
  // qualify.
  EXPECT_EQ(slot.Decide(0, 0, 1).result, kEntryNone);
}

TEST(EntryQuantityTest, AddOnQuantitiesByType) {
  struct Case {
    std::int32_t type, count, open_sets, newest_volume;
    std::int32_t expected;
  };
  // Type 1 gives (open sets + 1) × count, type 0 the fixed count, and type 2 the newest set's
  // volume × count. The first set always takes in_count, 3 here.
  const Case cases[] = {
      {1, 2, 0, 0, 3},  // the first set: in_count
      {1, 2, 1, 3, 4},  // set 2: 2 × 2
      {1, 2, 2, 4, 6},  // set 3: 3 × 2
      {0, 2, 2, 4, 2},  // a fixed count
      {2, 2, 1, 3, 6},  // the newest set's 3 × 2
  };
  for (const Case& c : cases) {
    SlotCase slot;
    slot.settings.in_count = 3;
    slot.settings.in_2th_type = c.type;
    slot.settings.in_2th_count = c.count;
    for (int i = 0; i < c.open_sets; ++i) {
      // Earlier sets get volume 1 and only the newest gets newest_volume, so type 2 visibly reads
      // the newest set.
      slot.AddSet(kSideBuy, i + 1 == c.open_sets ? c.newest_volume : 1);
    }
    EXPECT_EQ(NextSetQuantity(slot.slot->book, slot.settings), c.expected)
        << c.type << " " << c.open_sets;
  }
}

TEST(EntryOrderTypeTest, OrderTypesStayInsideTheTable) {
  struct Case {
    std::int32_t n, trade_type, in_loss;
    bool by_operator;
    std::int32_t expected;
  };
  // Set 1 takes in_order_type. Scalp add-ons take in_loss + 2, capped at 52: both 50 and 51 give
  // 52, and so does the largest int32 value. Trend style and the operator take in_order_type2.
  const Case cases[] = {
      {1, kStyleScalp, 3, false, 7},  // in_order_type
      {2, kStyleScalp, 3, false, 5},  // in_loss + 2
      {2, kStyleTrend, 3, false, 9},  // in_order_type2
      {2, kStyleScalp, 3, true, 9},
      {2, kStyleScalp, 50, false, 52},
      {2, kStyleScalp, 51, false, 52},  // 53 would be past the table
      {2, kStyleScalp, 2'147'483'647, false, 52},
  };
  for (const Case& c : cases) {
    StrategySettings s;
    s.in_order_type = 7;
    s.in_order_type2 = 9;
    s.trade_type = c.trade_type;
    s.in_loss = c.in_loss;
    EXPECT_EQ(EntryOrderType(c.n, s, c.by_operator), c.expected) << c.n << " " << c.in_loss;
  }
}

TEST(EntryBasePriceTest, AddOnsStackFromThePreviousSet) {
  struct Case {
    const char* what;
    double in_price, in_lastprice, in_cheprice;
    bool in_market;
    std::int32_t first_order_type;
    double expected;
  };
  // A limit previous set gives its order price. A market set gives in_lastprice, or in_cheprice
  // when in_lastprice is 0. An in_market set stored as a limit gives its fill. A restored first
  // set with in_market off but a first order type of 0 also gives its fill.
  const Case cases[] = {
      {"previous order price", 99.25, 99.0, 99.1, false, 5, 99.25},
      {"market set: latest fill", 0.0, 99.5, 99.4, true, 0, 99.5},
      {"market set after a restart: average fill", 0.0, 0.0, 99.4, true, 0, 99.4},
      {"HSI market set stored as a limit: fill, not the limit 50 ticks through", 20050, 20001,
       20001, true, 0, 20001},
      {"restored HSI market first set", 20050, 0.0, 20002, false, 0, 20002},
  };
  for (const Case& c : cases) {
    SlotCase slot;
    slot.settings.in_order_type = c.first_order_type;
    PositionSet& set = slot.AddSet(kSideBuy, 1);
    set.in_price = c.in_price;
    set.in_lastprice = c.in_lastprice;
    set.in_cheprice = c.in_cheprice;
    set.in_market = c.in_market;
    EXPECT_DOUBLE_EQ(EntryBasePrice(*slot.slot, 2, slot.settings, false), c.expected) << c.what;
    // The operator and trend style count from the current price.
    EXPECT_DOUBLE_EQ(EntryBasePrice(*slot.slot, 2, slot.settings, true), 100.0) << c.what;
  }
}

TEST(PendingEntryCancelTest, PriceRunAwayAndNewBrick) {
  struct Case {
    double price;
    std::int32_t side;
    bool new_brick;
    std::int32_t expected;
  };
  // A working limit at 99.00, 40 ticks of 0.25 allowed.
  const Case cases[] = {
      {109.00, kSideBuy, false, kCancelNone},
      {109.25, kSideBuy, false, kCancelPriceRanAway},
      {89.00, kSideBuy, false, kCancelNone},  // toward the order: wait
      {88.75, kSideSell, false, kCancelPriceRanAway},
      {89.00, kSideSell, false, kCancelNone},
      {100.00, kSideBuy, true, kCancelNewBrick},
  };
  for (const Case& c : cases) {
    SlotCase slot;
    slot.settings.in_order_endure_use = 1;
    slot.settings.in_order_endure = 40;
    slot.settings.in_order_new_bong_cancel = 1;
    PositionSet& set = slot.AddSet(c.side, 1);
    // Marks the set as a working, accepted entry with nothing filled: no fill, order id 77,
    // in_pending on the set's side.
    set.in_cheqty = 0;
    set.in_price = 99.0;
    set.in_id = 77;
    set.in_pending = c.side;
    slot.slot->quote.price = c.price;
    EXPECT_EQ(PendingEntryCancelCheck(*slot.slot, slot.settings, c.new_brick), c.expected)
        << c.price << " " << c.side;
    set.in_cancel = 1;  // already being cancelled
    // With in_cancel set, and then with no order id, the check returns kCancelNone even when a new
    // brick is flagged.
    EXPECT_EQ(PendingEntryCancelCheck(*slot.slot, slot.settings, true), kCancelNone);
    set.in_cancel = 0;
    set.in_id = 0;  // not accepted yet
    EXPECT_EQ(PendingEntryCancelCheck(*slot.slot, slot.settings, true), kCancelNone);
  }
}

TEST(UserEntryCheckTest, RefusalsInOrder) {
  struct Case {
    const char* what;
    std::int32_t side, trade_way, open_sets, orderable, accum;
    bool pending, exit_busy;
    UserEntryResult expected;
  };
  using R = UserEntryResult;
  // A 1-set quantity of 1 and add-on type 1 with count 2 make set 2 need 4, which is more than the
  // 3 orderable. A count of 3 refuses a fourth set, 0 counts as 1, and 11 counts as 10, so a third
  // set still passes.
  const Case cases[] = {
      {"flat buy", kSideBuy, 0, 0, 3, 3, false, false, R::kPlaced},
      {"sell only", kSideBuy, 1, 0, 3, 3, false, false, R::kOppositeSide},
      {"buy only", kSideSell, 2, 0, 3, 3, false, false, R::kOppositeSide},
      {"holds the other side", kSideSell, 0, 1, 3, 3, false, false, R::kOppositeSide},
      {"entry pending", kSideBuy, 0, 1, 3, 3, true, false, R::kEntryPending},
      {"exit under way", kSideBuy, 0, 1, 3, 3, false, true, R::kExitInProgress},
      {"quantity short", kSideBuy, 0, 1, 3, 3, false, false, R::kQuantityShort},  // needs 4
      {"three sets of three", kSideBuy, 0, 3, 100, 3, false, false, R::kTooManySets},
      {"in_accum_count 0 counts as 1", kSideBuy, 0, 1, 100, 0, false, false, R::kTooManySets},
      {"in_accum_count 11 counts as 10", kSideBuy, 0, 2, 100, 11, false, false, R::kPlaced},
  };
  for (const Case& c : cases) {
    SlotCase slot;
    slot.settings.trade_way = c.trade_way;
    slot.settings.in_count = 1;
    slot.settings.in_2th_type = 1;
    slot.settings.in_2th_count = 2;
    slot.settings.in_accum_count = c.accum;
    slot.slot->position.orderable_quantity = c.orderable;
    for (int i = 0; i < c.open_sets; ++i) {
      slot.AddSet(kSideBuy, 1);
    }
    slot.slot->position.orderable_quantity = c.orderable;
    EXPECT_EQ(CheckUserEntry(*slot.slot, slot.settings, c.side, c.pending, c.exit_busy), c.expected)
        << c.what;
  }
  EXPECT_STREQ(UserEntryRefusalText(R::kTooManySets),
               "누적진입 횟수를 초과하여 추가진입 할수 없습니다.");
  // A placed entry has no refusal text and returns nullptr.
  EXPECT_EQ(UserEntryRefusalText(R::kPlaced), nullptr);
}

}  // namespace
}  // namespace trevik
