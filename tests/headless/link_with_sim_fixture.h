#pragma once

// The engine, the link and the simulated brokerage over one temporary home folder, driven
// second by second in simulated time (the fixture of the link's scenario tests).

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "apps/session/simulated_session.h"
#include "engine/engine_fixture.h"
#include "engine/recording_events.h"
#include "engine/time_zone_guard.h"
#include "engine/trading_engine.h"
#include "persistence/item_list.h"
#include "persistence/settings_store.h"
#include "persistence/trade_database.h"
#include "sim/sim_brokerage.h"

namespace trevik {

// The engine, the link and the simulated brokerage over one temporary home folder, driven
// second by second in simulated time.
class LinkWithSimTest : public ::testing::Test {
 protected:
  LinkWithSimTest() : zone_("Asia/Seoul") {}

  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("trevik_link_sim_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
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

}  // namespace trevik
