#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/session/engine_assembly.h"
#include "broker/broker_link.h"
#include "engine/book/trade_store.h"
#include "engine/login_values.h"
#include "engine/ports.h"
#include "engine/simulated_loop.h"
#include "engine/trading_engine.h"
#include "persistence/trade_database.h"
#include "sim/sim_brokerage.h"
#include "sim/sim_options.h"

namespace trevik {

// How a simulated session is put together.
struct SimulatedSessionSetup {
  SimOptions sim;                               // sim.home is the program's home folder
  DisplayPort* display = nullptr;               // where run-log lines and messages go
  std::filesystem::path secret_key_file;        // empty: the per-user key file
  bool full_indicator_recompute = false;        // every tick recomputes the indicators in full
  TradeEventPort* events = nullptr;             // fills, closes, limits, connection (alerts)
  OrderCallObserver* order_observer = nullptr;  // sees each order and cancel as it leaves
};

// The trading engine, the brokerage link with its request queue and the simulated brokerage
// over one home folder, on one thread in simulated time: the clock is the simulated market's,
// every simulated second produces the timer step, and requests leave in posting order after
// the event that posted them. The same inputs always give the same run.
class SimulatedSession {
 public:
  // Opens the simulated brokerage and the trade store; null with `error` set when either
  // cannot be opened.
  static std::unique_ptr<SimulatedSession> Open(const SimulatedSessionSetup& setup,
                                                std::string& error);
  ~SimulatedSession();

  SimulatedSession(const SimulatedSession&) = delete;
  SimulatedSession& operator=(const SimulatedSession&) = delete;

  // Logs in as the login dialog would and lets the start-up run as far as it goes now.
  void LogIn(const LoginValues& login);

  // Everything due now: the brokerage's events and the loop's messages, until both are quiet.
  // False when they never went quiet (a loop of events that feed each other).
  bool Drain();

  // One simulated second: the market moves to it, the timer step runs, unanswered requests
  // are checked and everything due is handled.
  void StepSecond();

  // Runs an operator action (a button of the window) and handles what it caused.
  template <typename Action>
  void Operate(Action&& action) {
    action(parts_->engine());
    Drain();
  }

  // Ends the engine as the program does when it closes: open sets saved, requests stopped.
  void Shutdown();

  // The run ended on an error: the login failed (status -100), the start-up stopped on an
  // unanswered request, a stored-settings, item or balance check.
  bool EndedOnError() const;
  // Nothing more will happen: the program would end now (an error, the trading window's
  // end, the exit when flat, or a quit request).
  bool Finished() const;

  TradingEngine& engine() { return parts_->engine(); }
  const TradingEngine& engine() const { return parts_->engine(); }
  SimBrokerage& sim() { return *sim_; }
  const SimBrokerage& sim() const { return *sim_; }
  BrokerLink& link() { return parts_->link(); }
  SimulatedLoop& loop() { return parts_->loop(); }
  CTradeDataBase& database() { return parts_->database(); }

 private:
  SimulatedSession() = default;

  // The brokerage outlives the parts that call it.
  std::unique_ptr<SimBrokerage> sim_;
  std::unique_ptr<EngineAssembly> parts_;
};

}  // namespace trevik
