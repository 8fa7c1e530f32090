// The whole trading path in simulated time for the benchmarks: simulated brokerage -> request
// handlers of the link -> engine -> book -> store, with the default settings, logged in and
// started, then driven trade by trade.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/session/simulated_session.h"
#include "engine/quiet_display.h"
#include "persistence/item_list.h"
#include "persistence/settings_store.h"
#include "persistence/strategy_settings.h"
#include "persistence/trade_database.h"

namespace trevik {

class WholePathRun {
 public:
  // Opens the session in `root` (a fresh folder) with the brokerage options given, logs in to
  // trade `item` and starts the engine; false with `error` set when it cannot.
  bool Start(const std::filesystem::path& root, SimOptions options, const std::string& item,
             std::string& error) {
    const std::filesystem::path home = root / "home";
    std::filesystem::create_directories(home / "Log");
    SimulatedSessionSetup setup;
    options.home = home;
    setup.sim = options;
    setup.display = &display_;
    setup.secret_key_file = root / "secret.key";
    session_ = SimulatedSession::Open(setup, error);
    if (!session_) {
      return false;
    }
    CTradeDataBase& database = session_->database();
    database.OpenAccount(kSimDemoAccount);
    StrategySettings settings;
    SaveIndicatorSettings(database, settings);
    SaveStrategySettings(database, settings);
    ItemList list;
    SetItemEntry(list.entries[0], item.c_str(), item.c_str());
    database.SaveItems(list);
    database.SetCurrentItem(0);
    LoginValues login{};
    std::strcpy(login.user_id, "bench");
    std::strcpy(login.account_number, kSimDemoAccount);
    std::strcpy(login.account_password, kSimDemoPassword);
    login.server_type = 1;
    const std::int64_t start = session_->loop().now();
    session_->LogIn(login);
    StepTo(start + 120);  // start-up and history
    session_->Operate([](TradingEngine& engine) { engine.Start(); });
    if (session_->engine().control().load_phase != kLoadPhaseReady) {
      error = "the start-up did not finish";
      return false;
    }
    return true;
  }

  // Trade by trade, up to `limit` trades or the end of the market: the clock steps second by
  // second up to the next trade's second, the brokerage's clock short of the trade, which
  // NextTick then takes. Returns the trades taken.
  std::int64_t Trade(std::int64_t limit) {
    SimBrokerage& sim = session_->sim();
    std::int64_t ticks = 0;
    while (ticks < limit && !session_->loop().quit_requested()) {
      std::int64_t next = 0;
      if (!sim.NextTickTime(next)) {
        break;
      }
      StepTo(next);
      if (!sim.NextTick()) {
        break;
      }
      session_->Drain();
      ++ticks;
    }
    return ticks;
  }

  SimulatedSession& session() { return *session_; }
  const QuietDisplay& display() const { return display_; }
  void Finish() {
    session_->Shutdown();
    session_.reset();
  }

 private:
  void StepTo(std::int64_t time) {
    SimulatedLoop& loop = session_->loop();
    while (loop.now() < time && !loop.quit_requested()) {
      session_->sim().AdvanceTo(std::min(loop.now() + 1, time - 1));
      loop.StepSecond();
      session_->link().CheckWaits();
      session_->Drain();
    }
  }

  QuietDisplay display_;
  std::unique_ptr<SimulatedSession> session_;
};

}  // namespace trevik
