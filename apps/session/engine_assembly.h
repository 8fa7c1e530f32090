#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "broker/broker_link.h"
#include "engine/book/trade_store.h"
#include "engine/ports.h"
#include "engine/simulated_loop.h"
#include "engine/trading_engine.h"
#include "persistence/trade_database.h"

namespace trevik {

struct EngineAssemblySetup {
  BrokerControl* control = nullptr;  // the brokerage the link speaks to
  std::filesystem::path home;        // the program's home folder
  std::int64_t start_epoch = 0;      // where the loop's clock starts
  DisplayPort* display = nullptr;
  std::filesystem::path secret_key_file;  // empty: the per-user key file
  bool full_indicator_recompute = false;
  TradeEventPort* events = nullptr;
  OrderCallObserver* order_observer = nullptr;
};

// The program above its brokerage control, wired as the program wires it: the trade store, a
// loop in simulated seconds, the link with its request queue on that loop, and the engine.
class EngineAssembly {
 public:
  // Null with `error` set when the trade store cannot be written.
  static std::unique_ptr<EngineAssembly> Open(const EngineAssemblySetup& setup, std::string& error);
  ~EngineAssembly();
  EngineAssembly(const EngineAssembly&) = delete;
  EngineAssembly& operator=(const EngineAssembly&) = delete;

  TradingEngine& engine() { return *engine_; }
  const TradingEngine& engine() const { return *engine_; }
  BrokerLink& link() { return *link_; }
  const BrokerLink& link() const { return *link_; }
  SimulatedLoop& loop() { return *loop_; }
  const SimulatedLoop& loop() const { return *loop_; }
  CTradeDataBase& database() { return *database_; }

 private:
  EngineAssembly() = default;

  std::unique_ptr<CTradeDataBase> database_;
  std::unique_ptr<TradeStore> store_;
  std::unique_ptr<SimulatedLoop> loop_;
  std::unique_ptr<BrokerLink> link_;
  std::unique_ptr<TradingEngine> engine_;
  std::unique_ptr<EngineEventReceiver> receiver_;
};

}  // namespace trevik
