#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/session/engine_assembly.h"
#include "broker/broker_link.h"
#include "broker/remote/remote_control.h"
#include "engine/book/trade_store.h"
#include "engine/login_values.h"
#include "engine/ports.h"
#include "engine/simulated_loop.h"
#include "engine/trading_engine.h"
#include "persistence/trade_database.h"

namespace trevik {

struct RemoteSessionSetup {
  RemoteControlSetup remote;
  std::filesystem::path home;  // the program's home folder
  // The items of the terminal's item master file in the home (the server's items).
  std::vector<std::string> item_codes;
  DisplayPort* display = nullptr;               // where run-log lines and messages go
  std::filesystem::path secret_key_file;        // empty: the per-user key file
  bool full_indicator_recompute = false;        // every tick recomputes the indicators in full
  TradeEventPort* events = nullptr;             // fills, closes, limits, connection (alerts)
  OrderCallObserver* order_observer = nullptr;  // sees each order and cancel as it leaves
};

// The trading engine and the brokerage link over a brokerage server (trevik-simbroker), on one
// thread: the program's clock follows the server's market clock, second by second, as the
// server's clock frames arrive in order with its events; each second produces the timer step
// and the check of unanswered requests. While the server cannot be reached the clock goes on
// by the wall clock, so the link's waits and its logging in again still run.
class RemoteSession {
 public:
  // Connects to the server (its clock starts the program's) and opens the trade store; null
  // with `error` set when either fails.
  static std::unique_ptr<RemoteSession> Open(const RemoteSessionSetup& setup, std::string& error);
  ~RemoteSession();
  RemoteSession(const RemoteSession&) = delete;
  RemoteSession& operator=(const RemoteSession&) = delete;

  void LogIn(const LoginValues& login);
  // Waits at most `wait_ms` for the server, then raises what came, one event at a time, with
  // the loop's messages handled after each.
  void Pump(int wait_ms);

  template <typename Action>
  void Operate(Action&& action) {
    action(parts_->engine());
    parts_->loop().RunPending();
  }

  // Ends the engine as the program does when it closes, and lets its last calls go out.
  void Shutdown();
  bool EndedOnError() const;
  bool Finished() const;

  TradingEngine& engine() { return parts_->engine(); }
  const TradingEngine& engine() const { return parts_->engine(); }
  RemoteBrokerControl& remote() { return *remote_; }
  BrokerLink& link() { return parts_->link(); }
  SimulatedLoop& loop() { return parts_->loop(); }
  const SimulatedLoop& loop() const { return parts_->loop(); }
  CTradeDataBase& database() { return parts_->database(); }

 private:
  RemoteSession() = default;
  // The program's clock to the server's second, one second at a time.
  void FollowClock(std::string_view clock14);
  void StepSecond();

  // The control outlives the parts that call it.
  std::unique_ptr<RemoteBrokerControl> remote_;
  std::unique_ptr<EngineAssembly> parts_;
  std::chrono::steady_clock::time_point last_own_step_;
};

}  // namespace trevik
