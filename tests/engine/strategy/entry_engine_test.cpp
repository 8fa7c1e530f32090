// Entries through the engine in simulated time on a real trade store: signal entries with
// their conditions, the operator's entries and cancel with their refusals, the working-order
// cancel check, the chained add-on and the add-on re-entry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/book/position_book.h"
#include "engine/book/trade_store.h"
#include "engine/chart/trend_chart.h"
#include "engine/engine_fixture.h"
#include "engine/engine_setup.h"
#include "engine/item_master.h"
#include "engine/simulated_loop.h"
#include "engine/strategy/order_prices.h"
#include "engine/time_zone_guard.h"
#include "engine/trading_engine.h"
#include "engine/trading_states.h"
#include "persistence/item_list.h"
#include "persistence/settings_store.h"
#include "persistence/trade_database.h"

namespace trevik {
namespace {

// 2026-12-16 09:00:00 in Seoul.
constexpr std::int64_t kMorning = 1797379200;
// Account number passed both to OpenAccount and to StartEngineOnLoop; every case opens it in a
// freshly built database.
constexpr const char* kAccount = "12345678";

// Each test builds a new home folder with both items, a trade database and a trade store, then
// drives the engine through start-up on a simulated loop. Changes to settings_ must come before
// Ready, because Ready writes them to the database before the engine is started. The members are
// public so the captureless lambdas in the case tables can reach them through a fixture reference.
class EntryEngineTest : public ::testing::Test {
 public:  // the case tables reach into the fixture
  // zone_ is declared before loop_, so the Seoul zone is in place before the simulated clock is
  // built at kMorning.
  EntryEngineTest() : zone_("Asia/Seoul"), loop_(kMorning) {}

  void SetUp() override {
    // A new folder for each SetUp; the table-driven tests call TearDown and SetUp between cases,
    // so each case starts from an empty database and store.
    root_ = FreshTestFolder("entry");
    home_ = root_ / "home";
    ASSERT_TRUE(CreateTestHome(home_, {kNasdaqItem, kHangSengItem}));
    database_ = std::make_unique<CTradeDataBase>(home_, root_ / "secret.key");
    database_->CreateCommonTables();
    store_ = std::make_unique<TradeStore>(*database_);
    // Settings that keep the exits quiet and the entries plain.
    settings_.trade_way = 0;
    settings_.trade_type = kStyleScalp;
    settings_.in_count = 1;
    settings_.in_2th_type = 0;
    settings_.in_2th_count = 1;
    // At most three sets: the operator's fourth entry is refused with kTooManySets.
    settings_.in_accum_count = 3;
    settings_.in_order_type = 1;
    settings_.in_order_type2 = 1;
    // In scalp style an add-on's order type is in_loss + 2, and add-ons stack 2 ticks under the
    // previous set: 100.00 becomes 99.50 with the 0.25 tick.
    settings_.in_loss = 2;
    settings_.x_use = 0;
    settings_.market_off_clear = 0;
    settings_.re_in_term_use = 0;
    settings_.in_order_endure_use = 0;
    settings_.in_order_new_bong_cancel = 0;
  }

  void TearDown() override {
    // The engine is released before the folder it was started on is removed.
    engine_.reset();
    std::filesystem::remove_all(root_);
  }

  // Posts a finished-request message for the main window onto the simulated loop. The slot
  // defaults to -1; the per-item events in these tests pass 0.
  void Send(std::int32_t code, std::int64_t slot = -1) {
    loop_.Send(Message{kMainWindow, kMsgTrDone, code, slot});
  }

  // Start-up flat, the quote answer at `price`, then Start and one timer step.
  void Ready(const char* item = "NQH27", double price = 100.0, std::int32_t orderable = 10) {
    // The account, both settings groups, a one-item list with index 0 as current, and a reset of
    // the stored sets are written before the engine is started on the store.
    ASSERT_EQ(database_->OpenAccount(kAccount), 1);
    ASSERT_TRUE(SaveIndicatorSettings(*database_, settings_));
    ASSERT_TRUE(SaveStrategySettings(*database_, settings_));
    ItemList list;
    SetItemEntry(list.entries[0], item, item);
    list.current_index = 0;
    ASSERT_EQ(database_->SaveItems(list), 1);
    ASSERT_EQ(database_->SetCurrentItem(0), 1);
    ASSERT_EQ(database_->ResetSets(), 1);
    EngineOnLoop parts = StartEngineOnLoop(display_, requests_, loop_, *store_, home_, kAccount, 1);
    engine_ = std::move(parts.engine);
    receiver_ = std::move(parts.receiver);
    // Each answer is written into the engine or the slot before its event is sent, in the start-up
    // order: startup, account, positions, unfilled, orderable, quote.
    Send(kEventStartup);
    engine_->account_answer() = AccountAnswer{50'000'000.0, 0, 0, 0, 0, 0, 0, 0, 0};
    Send(kEventAccount);
    // With a tick value of 5.0, one contract four 0.25 ticks against its fill shows a profit of
    // -20.0.
    Slot().instrument.tick_value = 5.0;
    Slot().position.orderable_quantity = orderable;
    Send(kEventPositions);
    Send(kEventUnfilled);
    Send(kEventOrderable);
    std::strcpy(Slot().identity.business_date, "20261216");
    Slot().quote.price = price;
    Send(kEventQuote, 0);
    // Start followed by one simulated second lets the timer move the control to trading. That is
    // why a signal entry's time is kMorning + 1, and why the assert guards every test.
    engine_->Start();
    loop_.RunSeconds(1);
    ASSERT_EQ(engine_->control().trading_state, kStateTrading);
    // Drops the start-up requests and log lines, so later checks see only what the test itself
    // triggers.
    requests_.TakeAll();
    display_.log.clear();
  }

  // Every test trades the single item in slot 0.
  ItemSlot& Slot() { return engine_->slot(0); }

  // What the book does on acceptance and a complete fill, written straight into the slot.
  void Fill(std::int32_t n, double price) {
    // Sets are numbered from 1. Fill gives order ids of 100 + n, and Accept gives 200 + n, so a
    // cancel log shows 201 for an accepted set 1. Nothing is sent: the engine only sees the filled
    // state on its next event.
    PositionSet& set = *OpenSetAt(Slot().book, n);
    set.in_id = 100 + n;
    set.in_cheqty = set.in_volume;
    set.in_cheprice = price;
    set.in_lastprice = price;
    set.in_pending = 0;
    Slot().orders.pending_entry_set = 0;
    Slot().orders.position_phase = kPhaseHeld;
    // The position grows by the set's whole volume, which matches in_cheqty, as a complete fill
    // would leave it.
    Slot().position.quantity += set.in_volume;
  }

  // An accepted, unfilled entry order of set n.
  void Accept(std::int32_t n) {
    PositionSet& set = *OpenSetAt(Slot().book, n);
    set.in_id = 200 + n;
    // in_pending takes the set's side and in_cheqty stays untouched, so the order counts as
    // working with nothing filled.
    set.in_pending = set.in_type;
    Slot().orders.position_phase = kPhaseHeldNoQuantity;
  }

  // A live quote: the slot's price and the forming candle, then event 9.
  void Tick(double price) {
    // Only the price changes from tick to tick; the trade date and time strings are the same on
    // every call.
    Slot().quote.price = price;
    std::strcpy(Slot().quote.trade_date, "20261216");
    std::strcpy(Slot().quote.trade_time, "090010");
    Send(kEventRealQuote, 0);
  }

  // Makes the newest brick rise (or fall) so that the scalp signal follows it.
  void BrickDirection(std::int32_t direction) {
    // candles[0] is the newest brick. A direction of 1 gives a buy signal and -1 a sell signal in
    // the cases below.
    Slot().chart.base.candles[0].direction = direction;
  }

  std::vector<PostedRequest> OrdersSent() {
    std::vector<PostedRequest> orders;
    // TakeAll drains every request, including those filtered out here, so a second call only sees
    // requests posted after the first.
    for (const PostedRequest& r : requests_.TakeAll()) {
      if (r.window == kRequestOrder || r.window == kRequestCancel ||
          r.window == kRequestOrderable) {
        orders.push_back(r);
      }
    }
    return orders;
  }

  bool Logged(const std::string& line) const {
    // Matches a whole log line exactly; a line that only contains the text does not count.
    return std::find(display_.log.begin(), display_.log.end(), line) != display_.log.end();
  }

  TimeZoneGuard zone_;
  SimulatedLoop loop_;
  std::filesystem::path root_;
  std::filesystem::path home_;
  RecordingDisplay display_;
  RecordingRequests requests_;
  std::unique_ptr<CTradeDataBase> database_;
  std::unique_ptr<TradeStore> store_;
  StrategySettings settings_;
  std::unique_ptr<TradingEngine> engine_;
  std::unique_ptr<EngineEventReceiver> receiver_;
};

TEST_F(EntryEngineTest, ARisingBrickOpensABuySetAtTheOrderTypesPrice) {
  settings_.in_order_type = 5;  // 3 ticks under the price
  Ready();
  // With a rising newest brick, the tick's signal decision opens set 1 on the buy side.
  BrickDirection(1);
  Tick(100.0);
  EXPECT_EQ(OrdersSent(), (std::vector<PostedRequest>{Request(kRequestOrder, 0, 1)}));
  ASSERT_EQ(Slot().book.open_count, 1);
  const PositionSet& set = Slot().book.open_sets[0];
  EXPECT_EQ(set.in_type, kSideBuy);
  EXPECT_EQ(set.in_volume, 1);
  EXPECT_EQ(set.in_pricetype, kPriceTypeLimit);
  // In this case, order type 5 puts the limit at 100.00 - 3 × 0.25 = 99.25.
  EXPECT_DOUBLE_EQ(set.in_price, 99.25);
  EXPECT_EQ(Slot().orders.pending_entry_set, 1);
  EXPECT_EQ(Slot().orders.position_phase, kPhaseEntryOrdered);
  EXPECT_EQ(Slot().position.side, kSideBuy);
  // Ready's one simulated second puts the signal one second after kMorning.
  EXPECT_EQ(Slot().orders.entry_signal_time, kMorning + 1);
  EXPECT_TRUE(Logged("진입신호 발생 " + std::to_string(settings_.in_tick) + " 트레빅 차트"));
  EXPECT_EQ(display_.Count("PlaySoundCode(7)"), 1);
  // The entry is pending: the next signal opens nothing.
  Tick(100.0);
  EXPECT_TRUE(OrdersSent().empty());
}

TEST_F(EntryEngineTest, TheHistoryWarmsUpTheBoardAndLiveTicksRaiseTheExtreme) {
  // Type 1 with a count of 1 selects one-minute candles for the trend chart.
  settings_.in_tick_type_t = 1;  // one-minute candles
  settings_.in_tick_t = 1;
  Ready("NQH27", 15180.0);
  ChartState& chart = Slot().chart;
  // 722 minutes rising a quarter point each, newest first up to the forming 09:00 candle.
  for (int age = 0; age <= kSeriesLength; ++age) {
    // The added 24 hours keep the minute count positive for ages over 540. For example, age 0
    // gives 1980, which formats as 0900; age 541 gives 1439, which formats as 2359 on the earlier
    // date string.
    const int minute = 9 * 60 + 24 * 60 - age;
    char time[8];
    std::snprintf(time, sizeof(time), "%02d%02d", (minute / 60) % 24, minute % 60);
    // Closes fall a quarter point per minute of age, so the series rises toward the newest candle.
    // Open, high and low sit at -0.25, +0.5 and -0.5 from the close, with a volume of 10.
    const double close = 15180.0 - 0.25 * age;
    AppendHistoryCandle(chart, age <= 540 ? "20261216" : "20261215", time, close - 0.25,
                        close + 0.5, close - 0.5, close, 10);
  }
  Send(kEventMinuteHistory, 0);
  // After the history answer the trend chart is ready and the rising series sets trend_state 1,
  // stamped with the simulated now.
  ASSERT_EQ(chart.trend_chart_state, TrendChartState::kReady);
  EXPECT_EQ(engine_->signals().trend_state, 1);
  EXPECT_EQ(Slot().orders.trend_change_time, loop_.clock().EpochSeconds());
  const double extreme = Slot().trend_extremes.high;
  EXPECT_GT(extreme, 0.0);
  // A live price above the extreme raises it; a lower one leaves it.
  const double higher = extreme + 2.0;
  // Tick only touches the slot's quote, so the forming trend candle is updated first; the tick
  // then reads the raised high.
  ApplyPriceToFormingCandle(chart.trend, higher, "20261216", "090010");
  Tick(higher);
  EXPECT_DOUBLE_EQ(Slot().trend_extremes.high, higher);
  ApplyPriceToFormingCandle(chart.trend, higher - 1.0, "20261216", "090011");
  Tick(higher - 1.0);
  EXPECT_DOUBLE_EQ(Slot().trend_extremes.high, higher);
  // The second tick sits 1.00 under the extreme, which is four 0.25 ticks, and the board shows a
  // pull_back of 4.
  EXPECT_EQ(engine_->signals().pull_back, 4);
}

TEST_F(EntryEngineTest, SignalEntriesHeldBackByTheirConditions) {
  struct Case {
    const char* what;
    std::int32_t trade_way;
    bool near_end;
    std::int64_t seconds_since_flat;  // 0: no exit since start
    std::int32_t brick;
    bool opens;
    // What the board keeps of the decision: trading time, re-entry wait, add-on permission.
    std::int32_t checks[kEntryCheckCount];
  };
  // The sell-only case opens nothing yet leaves all three checks at 1, so trade_way is not one of
  // the checks the board keeps. 30 seconds against a 60-second wait clears only the re-entry
  // check; exactly 60 seconds passes.
  const Case cases[] = {
      {"sell only with a buy signal", 1, false, 0, 1, false, {1, 1, 1}},
      {"sell only with a sell signal", 1, false, 0, -1, true, {1, 1, 1}},
      {"last 20 minutes", 0, true, 0, 1, false, {0, 1, 1}},
      {"30 seconds after the flat", 0, false, 30, 1, false, {1, 0, 1}},
      {"60 seconds after the flat", 0, false, 60, 1, true, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    settings_.trade_way = c.trade_way;
    // market_off_clear makes near_end count, and the re-entry wait is 60 seconds. Both are saved
    // by Ready, so they must be set before it.
    settings_.market_off_clear = 1;
    settings_.re_in_term_use = 1;
    settings_.re_in_term = 60;
    Ready();
    Slot().near_end = c.near_end ? 1 : 0;
    // An exit_time is written only for non-zero cases, so the zero cases keep no exit since start.
    if (c.seconds_since_flat > 0) {
      Slot().orders.exit_time = loop_.clock().EpochSeconds() - c.seconds_since_flat;
    }
    BrickDirection(c.brick);
    Tick(100.0);
    EXPECT_EQ(Slot().book.open_count, c.opens ? 1 : 0);
    // Read after the tick, since the board is filled in by the tick's decision.
    const std::int32_t* checks = engine_->signals().entry_checks;
    EXPECT_EQ(std::vector<std::int32_t>(checks, checks + kEntryCheckCount),
              std::vector<std::int32_t>(c.checks, c.checks + kEntryCheckCount));
  }
}

// In trend style an add-on waits until the newest set loses in_loss ticks; the board shows the
// permission missing while the other conditions hold.
TEST_F(EntryEngineTest, TheBoardShowsTheMissingAddOnPermissionInTrendStyle) {
  settings_.trade_type = kStyleTrend;
  // With in_loss 4, a tick value of 5 and one contract, the add-on bar is a profit of -20.0 on the
  // newest set.
  settings_.in_loss = 4;
  settings_.losscut_use = 0;
  settings_.trend_losscut_use = 0;
  Ready();
  ASSERT_EQ(engine_->UserEntry(kSideBuy), UserEntryResult::kPlaced);
  Fill(1, 100.0);
  // At the fill price the set's profit is 0, so only the add-on permission is 0 on the board.
  Tick(100.0);
  const std::int32_t* checks = engine_->signals().entry_checks;
  EXPECT_EQ(std::vector<std::int32_t>(checks, checks + kEntryCheckCount),
            (std::vector<std::int32_t>{1, 1, 0}));
  // Four ticks down on the one contract: the permission holds.
  Tick(99.0);
  ASSERT_DOUBLE_EQ(Slot().book.open_sets[0].in_profit, -20.0);
  EXPECT_EQ(engine_->signals().entry_checks[2], 1);
}

TEST_F(EntryEngineTest, AddOnQuantitiesByTheSetNumberAndTheirCap) {
  // Type 1 with a count of 2 gives set n a quantity of n × 2 from set 2 on: 4 for set 2 and 6 for
  // set 3. Set 1 takes in_count 1.
  settings_.in_2th_type = 1;
  settings_.in_2th_count = 2;
  // Orderable 20, so sets 1 and 2 are not capped.
  Ready("NQH27", 100.0, 20);
  ASSERT_EQ(engine_->UserEntry(kSideBuy), UserEntryResult::kPlaced);
  Fill(1, 100.0);
  ASSERT_EQ(engine_->UserEntry(kSideBuy), UserEntryResult::kPlaced);
  EXPECT_EQ(Slot().book.open_sets[1].in_volume, 4);
  Fill(2, 100.0);
  // The chained add-on of set 3 would order 6; the orderable quantity caps it at 5.
  Slot().position.orderable_quantity = 5;
  // The flag together with an orderable answer is what places the chained add-on; the flag alone
  // sends nothing.
  Slot().orders.chained_add_on = true;
  Send(kEventOrderable, 0);
  ASSERT_EQ(Slot().book.open_count, 3);
  EXPECT_EQ(Slot().book.open_sets[2].in_volume, 5);
  EXPECT_TRUE(Logged("체결 후 추가차수 연쇄 진입"));
  // The two operator orders are still queued because nothing has drained the requests since Ready,
  // so all three sets appear in order.
  EXPECT_EQ(OrdersSent(),
            (std::vector<PostedRequest>{Request(kRequestOrder, 0, 1), Request(kRequestOrder, 0, 2),
                                        Request(kRequestOrder, 0, 3)}));
}

TEST_F(EntryEngineTest, OperatorQuantityCheckUsesTheSetNumberRule) {
  settings_.in_2th_type = 1;
  settings_.in_2th_count = 2;
  Ready("NQH27", 100.0, 20);
  ASSERT_EQ(engine_->UserEntry(kSideBuy), UserEntryResult::kPlaced);
  Fill(1, 100.0);
  ASSERT_EQ(engine_->UserEntry(kSideBuy), UserEntryResult::kPlaced);
  Fill(2, 100.0);
  // Set 3 needs 3 × 2 = 6: with 5 orderable the operator is refused (the newest set's 4 × 2
  // would have been checked against 8).
  Slot().position.orderable_quantity = 5;
  // The check uses 6 for set 3, so 5 orderable is short while 6 is enough, and set 3 is then
  // placed at that 6.
  EXPECT_EQ(engine_->UserEntry(kSideBuy), UserEntryResult::kQuantityShort);
  Slot().position.orderable_quantity = 6;
  EXPECT_EQ(engine_->UserEntry(kSideBuy), UserEntryResult::kPlaced);
  EXPECT_EQ(Slot().book.open_sets[2].in_volume, 6);
}

TEST_F(EntryEngineTest, AFullStackOfSetsOpensNothingMore) {
  struct Case {
    std::int32_t in_accum_count, sets;
  };
  // Three sets of three; eleven counts as ten, the number of sets the book keeps.
  const Case cases[] = {{3, 3}, {11, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in_accum_count);
    TearDown();
    SetUp();
    settings_.in_accum_count = c.in_accum_count;
    Ready("NQH27", 100.0, 20);
    // Each set is filled before the next entry; otherwise the second press would be refused as
    // pending.
    for (std::int32_t n = 1; n <= c.sets; ++n) {
      ASSERT_EQ(engine_->UserEntry(kSideBuy), UserEntryResult::kPlaced);
      Fill(n, 100.0);
    }
    requests_.TakeAll();
    EXPECT_EQ(engine_->UserEntry(kSideBuy), UserEntryResult::kTooManySets);
    EXPECT_EQ(display_.messages.back(), "누적진입 횟수를 초과하여 추가진입 할수 없습니다.");
    // After the refusal, every other way in is tried in turn: a chained add-on answer, a re-entry
    // answer (kOrderableAsked makes the answer count as the re-entry's), and a rising-brick signal
    // tick. None of them may open a set or post a request.
    Slot().orders.chained_add_on = true;
    Send(kEventOrderable, 0);
    Slot().orders.re_entry_state = ReEntryState::kOrderableAsked;
    Send(kEventOrderable, 0);
    BrickDirection(1);
    Tick(100.0);
    EXPECT_EQ(Slot().book.open_count, c.sets);
    EXPECT_TRUE(OrdersSent().empty());
  }
}

TEST_F(EntryEngineTest, OperatorEntryRefusals) {
  struct Case {
    const char* what;
    // Captureless lambdas convert to this plain function pointer; the fixture reference gives them
    // the engine and the slot.
    void (*setup)(EntryEngineTest&);
    std::int32_t side;
    UserEntryResult expected;
    const char* message;
  };
  const Case cases[] = {
      {"a second press before the acceptance",
       [](EntryEngineTest& t) { t.engine_->UserEntry(kSideBuy); }, kSideBuy,
       UserEntryResult::kEntryPending,
       "현재 미체결된 진입주문이 체결완료된 후 추가진입 할수 있습니다."},
      {"the other side of a held set",
       [](EntryEngineTest& t) {
         t.engine_->UserEntry(kSideBuy);
         t.Fill(1, 100.0);
       },
       kSideSell, UserEntryResult::kOppositeSide, "셋팅 포지션과 반대방향으로 진입 할수 없습니다."},
      {"a liquidation under way",
       [](EntryEngineTest& t) {
         t.engine_->UserEntry(kSideBuy);
         t.Fill(1, 100.0);
         t.Slot().orders.liquidation_mode = LiquidationMode::kAllSets;
       },
       kSideBuy, UserEntryResult::kExitInProgress,
       "현재 청산주문이 진행중이므로 진입 할수 없습니다."},
      {"an exit order out",
       [](EntryEngineTest& t) {
         t.engine_->UserEntry(kSideBuy);
         t.Fill(1, 100.0);
         // An exit counts as working from pending_exit_set together with the set's out_volume,
         // even though the liquidation mode stays clear.
         t.Slot().orders.pending_exit_set = 1;
         t.Slot().book.open_sets[0].out_volume = 1;
       },
       kSideBuy, UserEntryResult::kExitInProgress,
       "현재 청산주문이 진행중이므로 진입 할수 없습니다."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Ready();
    c.setup(*this);
    // The count is taken after setup, so the check is that the refusal adds no set, whatever setup
    // opened.
    const std::int32_t sets = Slot().book.open_count;
    display_.messages.clear();
    requests_.TakeAll();
    EXPECT_EQ(engine_->UserEntry(c.side), c.expected);
    // Each refusal shows exactly one message; the list is cleared just before the call.
    EXPECT_EQ(display_.messages, (std::vector<std::string>{c.message}));
    EXPECT_EQ(Slot().book.open_count, sets);
    EXPECT_TRUE(OrdersSent().empty());
  }
}

TEST_F(EntryEngineTest, OperatorEntriesWorkWhilePausedAndLogTheirLine) {
  Ready();
  // A pause does not block the operator: the sell is placed and logged with its own line.
  engine_->Pause();
  EXPECT_EQ(engine_->UserEntry(kSideSell), UserEntryResult::kPlaced);
  EXPECT_TRUE(Logged("매도 진입조건 - 사용자 대기진입"));
  EXPECT_EQ(OrdersSent(), (std::vector<PostedRequest>{Request(kRequestOrder, 0, 1)}));
  EXPECT_EQ(Slot().book.open_sets[0].in_type, kSideSell);
}

TEST_F(EntryEngineTest, HangSengMarketEntryIsALimitFiftyTicksThrough) {
  // With type 0 on this item, the order goes out as a limit 50 ticks through the quote. At 20000
  // that is 20050, which implies a 1.00 tick here.
  settings_.in_order_type = 0;
  // Set to 1 here; the 2-tick step of the add-on comes from in_loss 2.
  settings_.in_2th_count = 1;
  Ready("HSIZ6", 20000.0);
  ASSERT_EQ(engine_->UserEntry(kSideBuy), UserEntryResult::kPlaced);
  const PositionSet& first = Slot().book.open_sets[0];
  EXPECT_EQ(first.in_pricetype, kPriceTypeLimit);
  EXPECT_DOUBLE_EQ(first.in_price, 20050.0);
  // The chained add-on (2 ticks under the previous set) counts from the fill, not from the
  // limit 50 ticks through.
  Fill(1, 20001.0);
  Slot().orders.chained_add_on = true;
  Send(kEventOrderable, 0);
  ASSERT_EQ(Slot().book.open_count, 2);
  // 20001 - 2 × 1.00 = 19999, counted from the fill price rather than the 20050 limit.
  EXPECT_DOUBLE_EQ(Slot().book.open_sets[1].in_price, 19999.0);
}

TEST_F(EntryEngineTest, AutomaticAddOnsWaitForTradingToRun) {
  struct Case {
    const char* what;
    void (*control)(TradingEngine&);
    bool places;
  };
  const Case cases[] = {
      {"running", [](TradingEngine&) {}, true},
      {"paused", [](TradingEngine& e) { e.Pause(); }, false},
      {"stopped", [](TradingEngine& e) { e.Stop(); }, false},
      {"a state announced", [](TradingEngine& e) { e.control().state_announced = true; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Ready();
    engine_->UserEntry(kSideBuy);
    Fill(1, 100.0);
    requests_.TakeAll();
    c.control(*engine_);
    // The chained add-on.
    Slot().orders.chained_add_on = true;
    Send(kEventOrderable, 0);
    // The flag is cleared in every case, including those that place nothing, so a blocked chained
    // add-on is not retried on the next answer.
    EXPECT_FALSE(Slot().orders.chained_add_on);
    EXPECT_EQ(Slot().book.open_count, c.places ? 2 : 1);
    EXPECT_EQ(Logged("체결 후 추가차수 연쇄 진입"), c.places);
  }
}

TEST_F(EntryEngineTest, AddOnReEntryAsksForTheQuantityOfALosingSetAndPlacesOnTheAnswer) {
  Ready();
  engine_->UserEntry(kSideBuy);
  Fill(1, 100.0);
  // The state is armed directly here, as the price-run-away cancel check arms it in a later test.
  Slot().orders.re_entry_state = ReEntryState::kArmed;
  requests_.TakeAll();
  Tick(100.5);  // winning: nothing
  // At 100.5 the set is winning, so the state stays kArmed and nothing is requested.
  EXPECT_EQ(Slot().orders.re_entry_state, ReEntryState::kArmed);
  EXPECT_TRUE(OrdersSent().empty());
  Tick(99.5);  // losing
  EXPECT_EQ(Slot().orders.re_entry_state, ReEntryState::kOrderableAsked);
  EXPECT_TRUE(Slot().orders.orderable_requested);
  // The loss first asks for the orderable quantity on the buy side; the set is placed only on the
  // answer, and the state then returns to kIdle.
  EXPECT_EQ(OrdersSent(), (std::vector<PostedRequest>{Request(kRequestOrderable, 0, kSideBuy)}));
  Send(kEventOrderable, 0);
  EXPECT_EQ(Slot().orders.re_entry_state, ReEntryState::kIdle);
  EXPECT_TRUE(Logged("추가차수 재진입"));
  ASSERT_EQ(Slot().book.open_count, 2);
  // Scalp add-ons stack in_loss ticks under the previous set's order (100.00 at type 1).
  EXPECT_DOUBLE_EQ(Slot().book.open_sets[1].in_price, 99.5);
}

TEST_F(EntryEngineTest, AddOnReEntryIsNotTriggeredWhilePaused) {
  Ready();
  engine_->UserEntry(kSideBuy);
  Fill(1, 100.0);
  Slot().orders.re_entry_state = ReEntryState::kArmed;
  engine_->Pause();
  requests_.TakeAll();
  Tick(99.0);
  EXPECT_EQ(Slot().orders.re_entry_state, ReEntryState::kArmed);
  EXPECT_TRUE(OrdersSent().empty());
}

TEST_F(EntryEngineTest, AWorkingLimitIsCancelledWhenThePriceRunsAway) {
  // A tolerance of 40 ticks of 0.25 allows 10.00 of movement from the limit.
  settings_.in_order_endure_use = 1;
  settings_.in_order_endure = 40;
  settings_.in_order_type = 5;
  Ready("NQH27", 99.75);  // 3 ticks under: a limit at 99.00
  ASSERT_EQ(engine_->UserEntry(kSideBuy), UserEntryResult::kPlaced);
  ASSERT_DOUBLE_EQ(Slot().book.open_sets[0].in_price, 99.0);
  Accept(1);
  requests_.TakeAll();
  // 109.00 is exactly 40 ticks above 99.00, so no cancel; 109.25 at 41 ticks sends one.
  Tick(109.0);
  EXPECT_TRUE(OrdersSent().empty());
  Tick(109.25);
  EXPECT_EQ(OrdersSent(), (std::vector<PostedRequest>{Request(kRequestCancel, 0, 1)}));
  EXPECT_EQ(Slot().orders.liquidation_mode, LiquidationMode::kEntryCancelPriceMoved);
  // in_cancel marks the set as being cancelled; because of it, the 110.00 tick sends no second
  // cancel.
  EXPECT_EQ(Slot().book.open_sets[0].in_cancel, 1);
  EXPECT_TRUE(Logged("----- 미체결 진입주문 취소요청: 주문번호:201, 현재가:109.25"));
  Tick(110.0);  // already being cancelled
  EXPECT_TRUE(OrdersSent().empty());
}

TEST_F(EntryEngineTest, OperatorCancelOfThePendingEntry) {
  Ready();
  ASSERT_EQ(engine_->UserEntry(kSideBuy), UserEntryResult::kPlaced);
  Accept(1);
  requests_.TakeAll();
  // The operator's cancel takes the same liquidation mode as a price run-away and also sets
  // operator_cancel.
  engine_->CancelPendingEntry();
  EXPECT_EQ(OrdersSent(), (std::vector<PostedRequest>{Request(kRequestCancel, 0, 1)}));
  EXPECT_EQ(Slot().book.open_sets[0].in_cancel, 1);
  EXPECT_EQ(Slot().orders.liquidation_mode, LiquidationMode::kEntryCancelPriceMoved);
  EXPECT_TRUE(Slot().orders.operator_cancel);
  EXPECT_TRUE(Logged("사용자 대기 매수진입 취소"));
  EXPECT_TRUE(Logged("-----1차 포지션 진입주문 취소요청: 주문번호:201"));
  // A cancel already out: a second press sends nothing.
  engine_->CancelPendingEntry();
  EXPECT_TRUE(OrdersSent().empty());
  // The operator's cancel leaves re-entry idle.
  EXPECT_EQ(Slot().orders.re_entry_state, ReEntryState::kIdle);
}

TEST_F(EntryEngineTest, OnlyTheCancelCheckArmsTheAddOnReEntry) {
  struct Case {
    const char* what;
    bool by_operator;
    ReEntryState re_entry_state;
  };
  const Case cases[] = {{"the operator's cancel", true, ReEntryState::kIdle},
                        {"the price ran away", false, ReEntryState::kArmed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    settings_.in_order_endure_use = 1;
    // A tolerance of 4 ticks. The operator add-on is priced from the 100.00 quote, so 101.25 is 5
    // ticks over and triggers the cancel.
    settings_.in_order_endure = 4;
    Ready();
    ASSERT_EQ(engine_->UserEntry(kSideBuy), UserEntryResult::kPlaced);
    Fill(1, 100.0);
    ASSERT_EQ(engine_->UserEntry(kSideBuy), UserEntryResult::kPlaced);
    Accept(2);
    if (c.by_operator) {
      engine_->CancelPendingEntry();
    } else {
      Tick(101.25);  // 5 ticks above the add-on's limit at 100.00
    }
    ASSERT_EQ(Slot().book.open_sets[1].in_cancel, 1);
    // The brokerage confirms the cancel of the add-on's order.
    OrderReport cancelled;
    // 202 is the order id that Accept(2) gave set 2.
    cancelled.order_number = 202;
    cancelled.side = kSideBuy;
    engine_->TakeOrderReport(0, cancelled);
    Send(kEventCancelConfirmed, 0);
    // The confirmed cancel removes set 2 and clears the mode. Only the price-run-away path leaves
    // re-entry armed.
    EXPECT_EQ(Slot().book.open_count, 1);
    EXPECT_EQ(Slot().orders.liquidation_mode, LiquidationMode::kNone);
    EXPECT_EQ(Slot().orders.re_entry_state, c.re_entry_state);
  }
}

// An entry without an order number cannot be cancelled: the press is logged and changes
// nothing, so the exits stay free and the acceptance sends no cancel after it.
TEST_F(EntryEngineTest, OperatorCancelBeforeTheAcceptanceDoesNothing) {
  Ready();
  ASSERT_EQ(engine_->UserEntry(kSideBuy), UserEntryResult::kPlaced);
  // Set 2 is placed but never accepted, so it has no order id.
  Fill(1, 100.0);
  ASSERT_EQ(engine_->UserEntry(kSideBuy), UserEntryResult::kPlaced);
  requests_.TakeAll();
  engine_->CancelPendingEntry();
  EXPECT_TRUE(Logged("사용자 대기 매수진입 취소"));
  EXPECT_TRUE(OrdersSent().empty());
  EXPECT_EQ(Slot().orders.liquidation_mode, LiquidationMode::kNone);
  // Neither cancel_on_accept nor operator_cancel is set, so a later acceptance of set 2 brings no
  // cancel.
  EXPECT_FALSE(Slot().orders.cancel_on_accept);
  EXPECT_FALSE(Slot().orders.operator_cancel);
  EXPECT_EQ(Slot().book.open_sets[1].in_cancel, 0);
}

TEST_F(EntryEngineTest, OperatorCancelDoesNothingDuringALiquidation) {
  Ready();
  ASSERT_EQ(engine_->UserEntry(kSideBuy), UserEntryResult::kPlaced);
  Accept(1);
  // With all sets liquidating, the operator's cancel sends nothing, and the mode is left as
  // kAllSets.
  Slot().orders.liquidation_mode = LiquidationMode::kAllSets;
  requests_.TakeAll();
  engine_->CancelPendingEntry();
  EXPECT_TRUE(OrdersSent().empty());
  EXPECT_EQ(Slot().book.open_sets[0].in_cancel, 0);
  EXPECT_EQ(Slot().orders.liquidation_mode, LiquidationMode::kAllSets);
}

// No entry goes out while an exit order of the position is working, even with the liquidation
// mode clear: the exit closes the newest set, and an add-on opened above it would be left
// pending past the end of the list with its fill dropped.
TEST_F(EntryEngineTest, NoEntryWhileAnExitIsWorking) {
  // Only the first case, with no exit working, places set 2. Each of the other three ways in must
  // post nothing and leave pending_entry_set at 0.
  struct Case {
    const char* what;
    bool exit_out;
    void (*act)(EntryEngineTest&);
  };
  // Four ticks down on the one contract: the trend style's automatic add-on is due.
  const auto automatic_add_on = [](EntryEngineTest& t) { t.Tick(99.0); };
  const Case cases[] = {
      {"the automatic add-on, no exit out", false, automatic_add_on},
      {"the automatic add-on", true, automatic_add_on},
      {"the chained add-on", true,
       [](EntryEngineTest& t) {
         t.Slot().orders.chained_add_on = true;
         t.Send(kEventOrderable, 0);
       }},
      {"the add-on re-entry", true,
       [](EntryEngineTest& t) {
         t.Slot().orders.re_entry_state = ReEntryState::kOrderableAsked;
         t.Send(kEventOrderable, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    settings_.trade_type = kStyleTrend;
    settings_.in_loss = 4;
    settings_.in_loss_auto = 1;
    settings_.losscut_use = 0;
    settings_.trend_losscut_use = 0;
    Ready();
    ASSERT_EQ(engine_->UserEntry(kSideBuy), UserEntryResult::kPlaced);
    Fill(1, 100.0);
    if (c.exit_out) {
      // The exit of set 1 is out; a cancel refused meanwhile has cleared the liquidation mode.
      PositionSet& exiting = Slot().book.open_sets[0];
      // The exit of set 1 is shown as working through its out_type, out_volume and
      // pending_exit_set, while the mode is cleared by hand.
      exiting.out_type = kSideSell;
      exiting.out_volume = 1;
      Slot().orders.pending_exit_set = 1;
      Slot().orders.liquidation_mode = LiquidationMode::kNone;
    }
    requests_.TakeAll();
    c.act(*this);
    if (c.exit_out) {
      EXPECT_TRUE(OrdersSent().empty());
      EXPECT_EQ(Slot().book.open_count, 1);
      EXPECT_EQ(Slot().orders.pending_entry_set, 0);
    } else {
      EXPECT_EQ(OrdersSent(), (std::vector<PostedRequest>{Request(kRequestOrder, 0, 2)}));
      EXPECT_TRUE(Logged("추세매매 자동 재진입"));
    }
  }
}

}  // namespace
}  // namespace trevik
