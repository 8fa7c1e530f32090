/*
 * Builds the program's parts over a given brokerage control in the order they depend on each
 * other, and tears them down in reverse. Open makes the trade database and store, a loop on
 * simulated seconds, the link that queues its requests on that loop, and then the engine over the
 * link, store and loop clock. Finally it points the loop's two receivers at the engine's event
 * receiver and at the link.
 */
#include "apps/session/engine_assembly.h"

#include "engine/item_master.h"

namespace trevik {

std::unique_ptr<EngineAssembly> EngineAssembly::Open(const EngineAssemblySetup& setup,
                                                     std::string& error) {
  std::unique_ptr<EngineAssembly> parts(new EngineAssembly());
  parts->database_ = setup.secret_key_file.empty()
                         ? std::make_unique<CTradeDataBase>(setup.home)
                         : std::make_unique<CTradeDataBase>(setup.home, setup.secret_key_file);
  // Any result other than 1 stops the build here, and the partly built assembly is destroyed as
  // Open returns.
  if (parts->database_->CreateCommonTables() != 1) {
    error = "the trade store in " + setup.home.string() + " cannot be written";
    return nullptr;
  }
  parts->store_ = std::make_unique<TradeStore>(*parts->database_);
  parts->loop_ = std::make_unique<SimulatedLoop>(setup.start_epoch);
  SimulatedLoop& loop = *parts->loop_;
  BrokerLinkSetup link_setup{setup.control, setup.display, &loop.clock(), &loop,
                             TrThreadForm::kQueued};
  link_setup.events = setup.events;
  link_setup.order_observer = setup.order_observer;
  parts->link_ = std::make_unique<BrokerLink>(link_setup);
  EngineSetup engine_setup{setup.display, parts->link_.get(),
                           &loop.clock(), parts->store_.get(),
                           setup.home,    DefaultItemMasterPath(setup.home)};
  engine_setup.full_indicator_recompute = setup.full_indicator_recompute;
  engine_setup.events = setup.events;
  parts->engine_ = std::make_unique<TradingEngine>(engine_setup);
  // The link learns its engine only now, because the engine is constructed over the link.
  parts->link_->Attach(*parts->engine_);
  parts->receiver_ = std::make_unique<EngineEventReceiver>(*parts->engine_);
  loop.SetReceiver(kMainWindow, parts->receiver_.get());
  loop.SetReceiver(kLinkTarget, parts->link_.get());
  return parts;
}

EngineAssembly::~EngineAssembly() {
  // The receivers are cleared first so that no message reaches the engine or the link while they
  // are destroyed; loop_ is null when Open stopped at the database check.
  if (loop_ != nullptr) {
    loop_->SetReceiver(kMainWindow, nullptr);
    loop_->SetReceiver(kLinkTarget, nullptr);
  }
  // The engine goes before the link it posts to.
  engine_.reset();
  link_.reset();
}

}  // namespace trevik
