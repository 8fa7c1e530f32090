#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "apps/session/simulated_session.h"
#include "engine/book/trade_store.h"
#include "engine/clock_text.h"
#include "engine/engine_fixture.h"
#include "engine/recording_events.h"
#include "engine/simulated_loop.h"
#include "engine/time_zone_guard.h"
#include "engine/trading_engine.h"
#include "persistence/item_list.h"
#include "persistence/settings_store.h"
#include "persistence/trade_database.h"
#include "sim/sim_brokerage.h"

namespace trevik {
namespace {

// The engine, the link and the simulated brokerage over one temporary home folder, driven
// second by second in simulated time.
class LinkWithSimTest : public ::testing::Test {
 protected:
  LinkWithSimTest() : zone_("Asia/Seoul") {}

  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("trevik_link_sim_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    home_ = root_ / "home";
    std::filesystem::create_directories(home_ / "Log");
    {
      CTradeDataBase database(home_, root_ / "secret.key");
      database.CreateCommonTables();
      ASSERT_EQ(database.OpenAccount(kSimDemoAccount), 1);
      StrategySettings settings;
      // The operator's entries go out at market, so they fill at once.
      settings.in_order_type = 0;
      settings.in_order_type2 = 0;
      ASSERT_TRUE(SaveIndicatorSettings(database, settings));
      ASSERT_TRUE(SaveStrategySettings(database, settings));
      ItemList list;
      SetItemEntry(list.entries[0], "NQZ20", "NQZ20");
      ASSERT_EQ(database.SaveItems(list), 1);
      ASSERT_EQ(database.SetCurrentItem(0), 1);
    }
    OpenSession();
    std::strcpy(login_.user_id, "tester");
    std::strcpy(login_.account_number, kSimDemoAccount);
    std::strcpy(login_.account_password, kSimDemoPassword);
    login_.server_type = 1;
  }

  // A new program over the same home folder: the brokerage as it was left, the stored book.
  void OpenSession() {
    session_.reset();
    display_ = RecordingDisplay{};
    SimulatedSessionSetup setup;
    setup.sim.home = home_;
    setup.sim.seed = 7;
    setup.sim.start_clock = "20201201080000";
    setup.sim.history_days = 2;
    setup.display = &display_;
    setup.events = &events_;
    setup.secret_key_file = root_ / "secret.key";
    std::string error;
    session_ = SimulatedSession::Open(setup, error);
    ASSERT_NE(session_, nullptr) << error;
  }

  void TearDown() override {
    session_.reset();
    std::filesystem::remove_all(root_);
  }

  void LogInAndLoad() {
    session_->LogIn(login_);
    RunSeconds(30);
    ASSERT_EQ(session_->engine().control().load_phase, kLoadPhaseReady);
  }

  void RunSeconds(int seconds) {
    for (int i = 0; i < seconds && !session_->loop().quit_requested(); ++i) {
      session_->StepSecond();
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
  bool Shown(const std::string& text) const {
    for (const std::string& message : display_.messages) {
      if (message == text) {
        return true;
      }
    }
    return false;
  }

  TimeZoneGuard zone_;
  std::filesystem::path root_;
  std::filesystem::path home_;
  RecordingDisplay display_;
  RecordingEvents events_;
  LoginValues login_{};
  std::unique_ptr<SimulatedSession> session_;
};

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

// The event port hears the fill, the lost connection and, after a new log-in, the connection
// made again (once each).
TEST_F(LinkWithSimTest, TheEventPortHearsAFillAndALostAndRegainedConnection) {
  LogInAndLoad();
  events_.lines.clear();
  session_->Operate([](TradingEngine& engine) { engine.UserEntry(kSideBuy); });
  RunSeconds(5);
  ASSERT_EQ(session_->sim().SignedPosition("NQZ20"), 1);
  ASSERT_EQ(events_.lines.size(), 1u);
  EXPECT_EQ(events_.lines[0].rfind("entry 2 1 @", 0), 0u) << events_.lines[0];

  session_->sim().LoseConnection();
  RunSeconds(30);
  session_->sim().RaiseStatus(-1);  // told again: still one loss
  RunSeconds(5);
  session_->link().LogIn(login_);
  RunSeconds(5);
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

}  // namespace
}  // namespace trevik
