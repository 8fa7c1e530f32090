/*
 * Builds the shared fixture for broker-link tests. It creates a TradingEngine, a BrokerLink over a
 * queued SimulatedLoop and a ScriptedControl that plays the brokerage, with an item master file
 * and a real trade database in a temporary home folder. RecordingMainWindow records each
 * kMsgTrDone event, and its order report, before passing the message to the engine. Helpers follow
 * the start-up order: SeedStore fills the database, RunStartup logs in and answers the start-up
 * requests, AnswerQuote and ReadyItem finish the item, and Advance moves the clock so waits can
 * time out. Requests only leave when the queue runs, so each posting step is followed by Flush.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "broker/broker_link.h"
#include "engine/book/trade_store.h"
#include "engine/engine_fixture.h"
#include "engine/item_master.h"
#include "engine/simulated_loop.h"
#include "engine/time_zone_guard.h"
#include "engine/trading_engine.h"
#include "persistence/item_list.h"
#include "persistence/settings_store.h"
#include "persistence/trade_database.h"
#include "scripted_control.h"

namespace trevik {

// 2026-12-16 09:00:00 in Seoul.
inline constexpr std::int64_t kLinkMorning = 1797379200;
// This number is both the login account and the account opened in the database, so notices and log
// file names must carry it.
inline constexpr const char* kLinkAccount = "12345678";

using Rows = std::vector<ScriptedControl::Row>;

// One item master record of 256 bytes as the terminal writes it.
inline std::string ItemMasterRecordText(const std::string& code, int decimals, double tick) {
  // The first 64 bytes are NULs, so the code field is NUL-padded. The code is copied over them and
  // must fit in 64 bytes.
  std::string record(256, ' ');
  std::fill(record.begin(), record.begin() + 64, '\0');
  std::memcpy(record.data(), code.data(), code.size());
  // The field holds decimals plus one as a digit: 2 decimals give '3'.
  record[108] = static_cast<char>('0' + decimals + 1);
  char unit[16];
  // %11g right-aligns in 11 characters: 0.25 becomes seven blanks then "0.25". Only those 11 bytes
  // are copied, without the terminating NUL.
  std::snprintf(unit, sizeof(unit), "%11g", tick);
  std::memcpy(record.data() + 110, unit, 11);
  record[129] = '1';
  record[255] = '\n';
  return record;
}

// The main window: remembers every event the link sent, then hands it to the engine.
class RecordingMainWindow final : public MessageReceiver {
 public:
  // `engine_` receives every forwarded message. `trading_engine_` is kept only to read order
  // reports.
  explicit RecordingMainWindow(TradingEngine& engine) : engine_(engine), trading_engine_(engine) {}
  void Receive(const Message& message) override {
    // wparam carries the event code and lparam a slot index or −1.
    if (message.code == kMsgTrDone) {
      events.emplace_back(static_cast<std::int32_t>(message.wparam), message.lparam);
      // What the link reported with the event, before the book uses it.
      if (message.lparam >= 0 && message.lparam < kItemSlotCount) {
        const OrderReport& report = trading_engine_.order_report(static_cast<int>(message.lparam));
        reports.push_back(report);
        if (message.wparam == kEventOrderFilled) {
          last_fill = report;
        }
      }
    }
    // Every message reaches the engine, whether it was recorded or not.
    engine_.Receive(message);
  }
  OrderReport last_fill{};
  std::vector<OrderReport> reports;
  // Swapping empties `events`, so each Take returns only the events since the previous one.
  std::vector<std::pair<std::int32_t, std::int64_t>> Take() {
    std::vector<std::pair<std::int32_t, std::int64_t>> all;
    all.swap(events);
    return all;
  }
  std::vector<std::pair<std::int32_t, std::int64_t>> events;

 private:
  EngineEventReceiver engine_;
  TradingEngine& trading_engine_;
};

using Events = std::vector<std::pair<std::int32_t, std::int64_t>>;

// The engine, the link over the deterministic request queue and the scripted control, with a
// real trade database in a temporary home folder.
class LinkTest : public ::testing::Test {
 protected:
  // `zone_` is declared before `loop_`, so it is constructed first.
  LinkTest() : zone_("Asia/Seoul"), loop_(kLinkMorning) {}

  void SetUp() override {
    // The folder is named after the process and the test, so concurrent runs do not share files.
    // The removal clears leftovers of an earlier run.
    root_ = std::filesystem::temp_directory_path() /
            ("trevik_link_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    home_ = root_ / "home";
    std::filesystem::create_directories(home_ / "Log");
    std::filesystem::create_directories(DefaultItemMasterPath(home_).parent_path());
    {
      std::FILE* out = std::fopen(DefaultItemMasterPath(home_).c_str(), "wb");
      ASSERT_NE(out, nullptr);
      // Both codes get 2 decimals and a tick of 0.25.
      for (const std::string& code : {std::string("MNQH27"), std::string("NQH27")}) {
        const std::string record = ItemMasterRecordText(code, 2, 0.25);
        std::fwrite(record.data(), 1, record.size(), out);
      }
      std::fclose(out);
    }
    database_ = std::make_unique<CTradeDataBase>(home_, root_ / "secret.key");
    database_->CreateCommonTables();
    store_ = std::make_unique<TradeStore>(*database_);
    // kQueued sends brokerage requests through the loop's queue, which is why they leave only on
    // Flush.
    BrokerLinkSetup setup{&control_, &display_, &loop_.clock(), &loop_, TrThreadForm::kQueued};
    link_ = std::make_unique<BrokerLink>(setup);
    engine_ = std::make_unique<TradingEngine>(EngineSetup{
        &display_, link_.get(), &loop_.clock(), store_.get(), home_, DefaultItemMasterPath(home_)});
    // The link reports to the engine, and the main window and link are registered so queued
    // messages reach them.
    link_->Attach(*engine_);
    main_ = std::make_unique<RecordingMainWindow>(*engine_);
    loop_.SetReceiver(kMainWindow, main_.get());
    loop_.SetReceiver(kLinkTarget, link_.get());
    std::strcpy(login_.user_id, "tester");
    std::strcpy(login_.password, "pw");
    std::strcpy(login_.certificate_password, "cert");
    std::strcpy(login_.account_number, kLinkAccount);
    std::strcpy(login_.account_password, "0000");
    login_.server_type = 1;
  }

  void TearDown() override {
    // The engine is reset before the link, because it was given `link_.get()`. Tests may call
    // TearDown then SetUp to start a case over.
    engine_.reset();
    link_.reset();
    std::filesystem::remove_all(root_);
  }

  void SeedStore(std::int32_t open_buy_quantity = 0, std::int32_t entry_order = 0,
                 std::int32_t side = kSideBuy) {
    ASSERT_EQ(database_->OpenAccount(kLinkAccount), 1);
    StrategySettings settings;
    ASSERT_TRUE(SaveIndicatorSettings(*database_, settings));
    ASSERT_TRUE(SaveStrategySettings(*database_, settings));
    ItemList list;
    SetItemEntry(list.entries[0], "NQH27", "NQH27");
    list.current_index = 0;
    ASSERT_EQ(database_->SaveItems(list), 1);
    ASSERT_EQ(database_->SetCurrentItem(0), 1);
    ASSERT_EQ(database_->ResetSets(), 1);
    // A set is stored only when something is held or an entry order is given. Its volume is at
    // least 1, and it is dated the evening before kLinkMorning.
    if (open_buy_quantity > 0 || entry_order > 0) {
      PositionSet set;
      set.in_id = entry_order;
      set.in_type = side;
      set.out_type = side == kSideBuy ? kSideSell : kSideBuy;
      set.in_cheprice = 100.0;
      set.in_volume = open_buy_quantity > 0 ? open_buy_quantity : 1;
      set.in_cheqty = open_buy_quantity;
      std::strcpy(set.in_time, "20261215230000");
      ASSERT_EQ(database_->SaveSet(1, 1, set), 1);
    }
  }

  // Runs what the queue holds: the requests leave.
  void Flush() { loop_.RunPending(); }

  // Logs in and answers the start-up requests up to the quote request; the positions answer
  // and the unfilled orders are the test's.
  void RunStartup(Rows positions = {}, Rows unfilled = {}, std::int32_t held = 0) {
    // Each step is flushed before the next answer, because the link posts the following start-up
    // request only after taking the previous answer.
    link_->LogIn(login_);
    Flush();
    control_.Connect(0);
    Flush();
    control_.Answer("3", "0", {AccountRow()});
    Flush();
    control_.Answer("4", "0", std::move(positions));
    Flush();
    control_.Answer("5", "0", std::move(unfilled));
    Flush();
    // `held` becomes the closable quantity. The orderable quantity is always 5, which later tests
    // depend on.
    control_.Answer("7", "0", {{{"청산가능수량", std::to_string(held)}, {"주문가능수량", "5"}}});
    Flush();
  }

  static ScriptedControl::Row AccountRow() {
    return {{"당일예탁금잔액", "50000000"},
            {"위탁증거금", "1000000"},
            {"추가증거금필요액", "0"},
            {"청산손익", "100000"},
            {"평가손익", "0"},
            {"수수료", "-20000"},
            {"예탁자산평가액", "50000000"},
            {"인출가능금액", "49000000"},
            {"주문가능금액", "49000000"}};
  }

  // A ready item: the quote answered.
  void AnswerQuote(const char* price = "18000.25", const char* date = "20261216") {
    control_.Answer("8", "0", {{{"현재가", price}, {"영업일자", date}}});
    Flush();
  }

  // Logged in, started up flat, the quote and the history answered: the item is ready.
  // Holding `held` contracts on `side` at 100: the stored set and the brokerage agree.
  void ReadyItem(std::int32_t held = 0, std::int32_t side = kSideBuy) {
    SeedStore(held, 0, side);
    Rows positions;
    if (held > 0) {
      positions = {{{"종목코드", "NQH27"},
                    {"매도매수구분", side == kSideBuy ? "1" : "2"},
                    {"미결제수량", std::to_string(held)},
                    {"평균가", "100"}}};
    }
    RunStartup(positions, {}, held);
    AnswerQuote();
    // The history page asked for comes back empty: the chart completes with nothing awaited.
    const std::vector<ScriptedControl::Request> requests = control_.TakeRequests();
    ASSERT_FALSE(requests.empty());
    control_.Answer(requests.back().screen, "0", {});
    Flush();
    // Calls, requests and events from the start-up are drained, so a test sees only what it
    // causes.
    control_.TakeCalls();
    control_.TakeRequests();
    main_->Take();
  }

  // Puts one open set into slot 0's book.
  PositionSet& OpenSet(std::int32_t side, std::int32_t volume) {
    // The set takes the next free index in the book and raises `open_count`. It is reset to
    // defaults with price type 1.
    PositionSet& set = slot0().book.open_sets[static_cast<std::size_t>(slot0().book.open_count++)];
    set = PositionSet{};
    set.in_type = side;
    set.in_volume = volume;
    set.in_pricetype = 1;
    set.out_type = side == kSideBuy ? kSideSell : kSideBuy;
    return set;
  }

  void Advance(std::int64_t seconds) {
    // Moving the clock then checking waits lets timeouts fire, and Flush sends any re-requests
    // they post.
    loop_.SetTime(loop_.now() + seconds);
    link_->CheckWaits();
    Flush();
  }

  bool Logged(const std::string& line) const {
    for (const std::string& entry : display_.log) {
      if (entry == line) {
        return true;
      }
    }
    return false;
  }

  std::size_t CountCalls(const std::vector<std::string>& calls, const std::string& prefix) {
    std::size_t count = 0;
    for (const std::string& call : calls) {
      // `rfind(prefix, 0) == 0` tests whether the call starts with the prefix.
      count += call.rfind(prefix, 0) == 0 ? 1u : 0u;
    }
    return count;
  }

  ItemSlot& slot0() { return engine_->slot(0); }

  TimeZoneGuard zone_;
  SimulatedLoop loop_;
  std::filesystem::path root_;
  std::filesystem::path home_;
  RecordingDisplay display_;
  ScriptedControl control_;
  LoginValues login_{};
  std::unique_ptr<CTradeDataBase> database_;
  std::unique_ptr<TradeStore> store_;
  std::unique_ptr<BrokerLink> link_;
  std::unique_ptr<TradingEngine> engine_;
  std::unique_ptr<RecordingMainWindow> main_;
};

}  // namespace trevik
