#pragma once

// The engine with a real trade store in a temporary folder, started and trading on NQH27
// (tick 0.25 worth 5 dollars), with helpers that write order notices into the slot the way
// the brokerage link does before it sends the event.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/book/trade_store.h"
#include "engine/engine_fixture.h"
#include "engine/engine_setup.h"
#include "engine/item_master.h"
#include "engine/simulated_loop.h"
#include "engine/time_zone_guard.h"
#include "engine/trading_engine.h"
#include "persistence/item_list.h"
#include "persistence/trade_database.h"

namespace trevik {

// 2026-12-16 09:00:00 in Seoul.
inline constexpr std::int64_t kBookMorning = 1797379200;
inline constexpr const char* kBookAccount = "12345678";
inline constexpr double kFee = 2.49;  // fee_sale 249 hundredths per contract per side

class BookTest : public ::testing::Test {
 public:
  BookTest() : zone_("Asia/Seoul"), loop_(kBookMorning) {}

  void SetUp() override {
    root_ = FreshTestFolder("book");
    home_ = root_ / "home";
    ASSERT_TRUE(CreateTestHome(home_, {kNasdaqItem, kHangSengItem}));
    database_ = std::make_unique<CTradeDataBase>(home_, root_ / "secret.key");
    database_->CreateCommonTables();
    store_ = std::make_unique<TradeStore>(*database_);
    ASSERT_EQ(database_->OpenAccount(kBookAccount), 1);
    ItemList list;
    SetItemEntry(list.entries[0], "NQH27", "NQH27");
    SetItemEntry(list.entries[1], "HSIZ6", "HSIZ6");
    ASSERT_EQ(database_->SaveItems(list), 1);
    ASSERT_EQ(database_->SetCurrentItem(0), 1);
    ASSERT_EQ(database_->ResetSets(), 1);
  }

  void TearDown() override {
    engine_.reset();
    std::filesystem::remove_all(root_);
  }

  void Send(std::int32_t code, std::int64_t slot = -1) {
    loop_.Send(Message{kMainWindow, kMsgTrDone, code, slot});
  }

  // Builds the engine and runs the start-up with the brokerage's position; true when the
  // engine reached the ready phase.
  bool Startup(std::int32_t side = kSideNone, std::int32_t quantity = 0) {
    EngineOnLoop parts = StartEngineOnLoop(display_, requests_, loop_,
                                           engine_store_ != nullptr ? *engine_store_ : *store_,
                                           home_, kBookAccount, 1);
    engine_ = std::move(parts.engine);
    receiver_ = std::move(parts.receiver);
    if (adopt_brokerage_position_) {
      engine_->AdoptBrokeragePositionOnMismatch();
    }
    Send(kEventStartup);
    engine_->account_answer() = AccountAnswer{50'000'000.0, 0, 0, 0, 0, 0, 0, 0, 0};
    Send(kEventAccount);
    ItemSlot& s = slot();
    // The positions answer as the brokerage link records it.
    s.answers.position_listed = side != kSideNone || quantity != 0;
    s.answers.position_side = side;
    s.answers.position_quantity = quantity;
    s.answers.position_average = position_average_;
    s.answers.working_count = static_cast<std::int32_t>(working_.size());
    std::copy(working_.begin(), working_.end(), s.answers.working);
    s.answers.position_tick_value = 5.0;
    s.position.orderable_quantity = 10;
    s.instrument.tick_value = 5.0;
    Send(kEventPositions);
    Send(kEventUnfilled);
    Send(kEventOrderable);
    return engine_->control().load_phase == kLoadPhaseReady;
  }

  // Start-up, the quote answer and start: the engine trades.
  void Trading(std::int32_t side = kSideNone, std::int32_t quantity = 0) {
    ASSERT_TRUE(Startup(side, quantity));
    std::strcpy(slot().identity.business_date, "20261216");
    slot().quote.price = 100.0;
    std::strcpy(slot().quote.trade_date, "20261216");
    std::strcpy(slot().quote.trade_time, "090000");
    Send(kEventQuote, 0);
    engine_->Start();
    loop_.RunSeconds(1);
    requests_.TakeAll();
  }

  ItemSlot& slot() { return engine_->slot(0); }
  PositionSet& set(int n) { return slot().book.open_sets[n - 1]; }

  // What the entry placement leaves: a set opened, its order sent and pending.
  std::int32_t Enter(std::int32_t side, std::int32_t quantity, std::int32_t price_type = 1,
                     double price = 0.0) {
    slot().position.side = side;
    const std::int32_t n = engine_->OpenPositionSet(0, side, quantity, price_type, price);
    slot().orders.pending_entry_set = n;
    slot().orders.position_phase = kPhaseEntryOrdered;
    return n;
  }

  // Order report, status 11 without a fill: an order was accepted.
  void Accept(std::int32_t order, std::int32_t side, std::int32_t quantity, double price = 0.0) {
    OrderReport report;
    report.order_number = order;
    report.side = side;
    report.quantity = quantity;
    report.price = price;
    engine_->TakeOrderReport(0, report);
    Send(kEventOrderAccepted, 0);
  }

  // A fill report and the balance report that follows it with the new open quantity.
  void Fill(std::int32_t side, std::int32_t quantity, double price, std::int32_t position_after,
            double average_after) {
    ItemSlot& s = slot();
    OrderReport report;
    report.side = side;
    report.fill_price = price;
    report.fill_quantity = quantity;
    report.realized_sum = s.book.notice_realized_sum;
    if (side != s.position.side) {
      const double difference = s.position.side == kSideBuy ? price - s.position.average_price
                                                            : s.position.average_price - price;
      report.realized_sum += quantity * difference;
    }
    report.fee_sum = s.book.notice_fee_sum + s.instrument.fee_per_contract;
    report.position_quantity = position_after;
    report.average_price = position_after > 0 ? average_after : 0.0;
    report.balance_marker = position_after > 0 ? 1 : 0;
    engine_->TakeOrderReport(0, report);
    Send(kEventOrderFilled, 0);
  }

  void CancelConfirmed(std::int32_t order, std::int32_t side) {
    OrderReport report;
    report.order_number = order;
    report.side = side;
    engine_->TakeOrderReport(0, report);
    Send(kEventCancelConfirmed, 0);
  }

  void Rejected(std::int32_t side) {
    OrderReport report;
    report.side = side;
    engine_->TakeOrderReport(0, report);
    Send(kEventOrderRejected, 0);
  }

  void Tick(double price) {
    ItemSlot& s = slot();
    s.quote.price = price;
    std::strcpy(s.quote.trade_date, "20261216");
    std::strcpy(s.quote.trade_time, "090000");
    Send(kEventRealQuote, 0);
  }

  bool Logged(const std::string& line) const {
    return std::find(display_.log.begin(), display_.log.end(), line) != display_.log.end();
  }
  bool Posted(const PostedRequest& request) const {
    return std::find(requests_.posted.begin(), requests_.posted.end(), request) !=
           requests_.posted.end();
  }

  // The stored TvTrading rows as a fresh restore reads them.
  StoredBook StoredRows(int* quantity = nullptr) {
    StoredBook stored;
    const int q = database_->LoadSets(stored);
    if (quantity != nullptr) {
      *quantity = q;
    }
    return stored;
  }

  std::vector<TradeRow> LoggedTrades() {
    std::vector<TradeRow> rows(50);
    const int count = database_->GetTrades(rows.data(), 50, kBookAccount, "00000000", "000000",
                                           "99999999", "999999");
    rows.resize(static_cast<std::size_t>(count));
    return rows;
  }

  TimeZoneGuard zone_;
  SimulatedLoop loop_;
  std::filesystem::path root_;
  std::filesystem::path home_;
  RecordingDisplay display_;
  RecordingRequests requests_;
  std::unique_ptr<CTradeDataBase> database_;
  std::unique_ptr<TradeStore> store_;
  // The store the engine is given when not the trade store itself.
  StorePort* engine_store_ = nullptr;
  // What the start-up's answers list beside the position: its average and the working orders.
  double position_average_ = 100.0;
  std::vector<WorkingOrderAnswer> working_;
  bool adopt_brokerage_position_ = false;  // the operator's choice for the start-up
  std::unique_ptr<TradingEngine> engine_;
  std::unique_ptr<EngineEventReceiver> receiver_;
};

}  // namespace trevik
