#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "broker/broker_link.h"
#include "engine/book/trade_store.h"
#include "engine/clock_text.h"
#include "engine/engine_fixture.h"
#include "engine/simulated_loop.h"
#include "engine/time_zone_guard.h"
#include "engine/trading_engine.h"
#include "persistence/item_list.h"
#include "persistence/settings_store.h"
#include "persistence/trade_database.h"
#include "sim/sim_brokerage.h"

namespace trevik {
namespace {

// 2020-12-01 08:00:00 in Seoul, where the simulated market starts.
constexpr std::int64_t kMarketStart = 1606777200;

// The engine, the link and the simulated brokerage over one temporary home folder, driven
// second by second in simulated time.
class LinkWithSimTest : public ::testing::Test {
 protected:
  LinkWithSimTest() : zone_("Asia/Seoul"), loop_(kMarketStart) {}

  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("trevik_link_sim_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    home_ = root_ / "home";
    std::filesystem::create_directories(home_ / "Log");
    SimOptions options;
    options.home = home_;
    options.seed = 7;
    options.start_clock = "20201201080000";
    options.history_days = 2;
    std::string error;
    sim_ = SimBrokerage::Open(options, error);
    ASSERT_NE(sim_, nullptr) << error;

    database_ = std::make_unique<CTradeDataBase>(home_, root_ / "secret.key");
    database_->CreateCommonTables();
    ASSERT_EQ(database_->OpenAccount(kSimDemoAccount), 1);
    StrategySettings settings;
    ASSERT_TRUE(SaveIndicatorSettings(*database_, settings));
    ASSERT_TRUE(SaveStrategySettings(*database_, settings));
    ItemList list;
    SetItemEntry(list.entries[0], "NQZ20", "NQZ20");
    ASSERT_EQ(database_->SaveItems(list), 1);
    ASSERT_EQ(database_->SetCurrentItem(0), 1);
    store_ = std::make_unique<TradeStore>(*database_);

    link_ = std::make_unique<BrokerLink>(
        BrokerLinkSetup{sim_.get(), &display_, &loop_.clock(), &loop_, TrThreadForm::kQueued});
    engine_ = std::make_unique<TradingEngine>(EngineSetup{
        &display_, link_.get(), &loop_.clock(), store_.get(), home_, DefaultItemMasterPath(home_)});
    link_->Attach(*engine_);
    receiver_ = std::make_unique<EngineEventReceiver>(*engine_);
    loop_.SetReceiver(kMainWindow, receiver_.get());
    loop_.SetReceiver(kLinkTarget, link_.get());
    std::strcpy(login_.user_id, "tester");
    std::strcpy(login_.account_number, kSimDemoAccount);
    std::strcpy(login_.account_password, kSimDemoPassword);
    login_.server_type = 1;
  }

  void TearDown() override {
    engine_.reset();
    link_.reset();
    sim_.reset();
    std::filesystem::remove_all(root_);
  }

  // Everything due now: the brokerage's events and the loop's messages, until both are quiet.
  void Drain() {
    for (int round = 0; round < 1000; ++round) {
      const std::size_t raised = sim_->DeliverEvents();
      const std::size_t handled = loop_.RunPending();
      if (raised == 0 && handled == 0) {
        return;
      }
    }
    FAIL() << "the brokerage and the loop never went quiet";
  }

  void RunSeconds(int seconds) {
    for (int i = 0; i < seconds && !loop_.quit_requested(); ++i) {
      char clock[kClockTextSize];
      FormatClockText(LocalTimeOf(loop_.now() + 1), clock);
      sim_->AdvanceTo(std::string_view(clock, 14));
      loop_.StepSecond();
      link_->CheckWaits();
      Drain();
    }
  }

  bool Logged(const std::string& line) const {
    for (const std::string& entry : display_.log) {
      if (entry == line) {
        return true;
      }
    }
    return false;
  }

  TimeZoneGuard zone_;
  SimulatedLoop loop_;
  std::filesystem::path root_;
  std::filesystem::path home_;
  RecordingDisplay display_;
  LoginValues login_{};
  std::unique_ptr<SimBrokerage> sim_;
  std::unique_ptr<CTradeDataBase> database_;
  std::unique_ptr<TradeStore> store_;
  std::unique_ptr<BrokerLink> link_;
  std::unique_ptr<TradingEngine> engine_;
  std::unique_ptr<EngineEventReceiver> receiver_;
};

TEST_F(LinkWithSimTest, StartsUpLoadsHistoryAndFollowsTheMarket) {
  link_->LogIn(login_);
  Drain();
  RunSeconds(60);
  EXPECT_TRUE(display_.messages.empty()) << display_.messages.front();
  EXPECT_EQ(engine_->control().load_phase, kLoadPhaseReady);
  EXPECT_TRUE(Logged("주문 미체결내역 조회완료"));
  EXPECT_TRUE(Logged("과거차트 조회완료"));
  EXPECT_NE(engine_->slot(0).chart.trend_chart_state, TrendChartState::kNotLoaded);
  EXPECT_DOUBLE_EQ(engine_->slot(0).quote.price, sim_->LastPrice("NQZ20"));
  EXPECT_STREQ(engine_->slot(0).quote.trade_date, "20201201");
  EXPECT_FALSE(link_->startup_stopped());
}

TEST_F(LinkWithSimTest, AnOrderOfASetIsFilledAndTheBalanceMatchesTheBrokerage) {
  link_->LogIn(login_);
  Drain();
  RunSeconds(30);
  ASSERT_EQ(engine_->control().load_phase, kLoadPhaseReady);
  ItemSlot& slot = engine_->slot(0);
  PositionSet& set = slot.book.open_sets[0];
  set = PositionSet{};
  set.in_type = kSideBuy;
  set.in_volume = 2;
  set.in_pricetype = 1;
  slot.book.open_count = 1;
  // What placing an entry does besides sending the order.
  slot.orders.pending_entry_set = 1;
  slot.orders.position_phase = kPhaseEntryOrdered;
  link_->PostRequest(kRequestOrder, 0, 1);
  Drain();
  RunSeconds(5);
  EXPECT_EQ(sim_->SignedPosition("NQZ20"), 2);
  EXPECT_EQ(slot.position.quantity, 2);
  EXPECT_EQ(slot.position.side, kSideBuy);
  // The book took the fill into the set.
  EXPECT_EQ(set.in_cheqty, 2);
  EXPECT_EQ(set.in_type, kSideBuy);
  EXPECT_GT(slot.position.average_price, 0.0);
  EXPECT_GT(slot.instrument.tick_value, 0.0);
}

TEST_F(LinkWithSimTest, ALostAnswerIsAskedAgain) {
  sim_->faults().drop_answers = 2;  // the start-up request's answer and the account answer
  link_->LogIn(login_);
  Drain();
  RunSeconds(60);
  EXPECT_TRUE(Logged("응답이 없어 다시 조회합니다 [3]"));
  EXPECT_EQ(engine_->control().load_phase, kLoadPhaseReady);
}

}  // namespace
}  // namespace trevik
