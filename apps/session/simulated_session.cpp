#include "apps/session/simulated_session.h"

#include <utility>

#include "engine/clock_text.h"
#include "engine/item_master.h"

namespace trevik {
namespace {

// Rounds of "deliver, then handle" before a drain gives up: far more than any real cascade
// of answers and notices needs.
constexpr int kDrainRounds = 100000;

}  // namespace

std::unique_ptr<SimulatedSession> SimulatedSession::Open(const SimulatedSessionSetup& setup,
                                                         std::string& error) {
  if (setup.display == nullptr) {
    error = "no display";
    return nullptr;
  }
  std::unique_ptr<SimulatedSession> session(new SimulatedSession());
  session->display_ = setup.display;
  session->sim_ = SimBrokerage::Open(setup.sim, error);
  if (session->sim_ == nullptr) {
    return nullptr;
  }
  std::int64_t start_epoch = 0;
  if (!ParseLocalText(session->sim_->ClockText(), start_epoch)) {
    error = "the simulated brokerage's clock is not a time: " + session->sim_->ClockText();
    return nullptr;
  }
  const std::filesystem::path& home = setup.sim.home;
  session->database_ = setup.secret_key_file.empty()
                           ? std::make_unique<CTradeDataBase>(home)
                           : std::make_unique<CTradeDataBase>(home, setup.secret_key_file);
  if (session->database_->CreateCommonTables() != 1) {
    error = "the trade store in " + home.string() + " cannot be written";
    return nullptr;
  }
  session->store_ = std::make_unique<TradeStore>(*session->database_);
  session->loop_ = std::make_unique<SimulatedLoop>(start_epoch);
  SimulatedLoop& loop = *session->loop_;
  BrokerLinkSetup link_setup{session->sim_.get(), setup.display, &loop.clock(), &loop,
                             TrThreadForm::kQueued};
  link_setup.events = setup.events;
  session->link_ = std::make_unique<BrokerLink>(link_setup);
  EngineSetup engine_setup{setup.display, session->link_.get(),
                           &loop.clock(), session->store_.get(),
                           home,          DefaultItemMasterPath(home)};
  engine_setup.full_indicator_recompute = setup.full_indicator_recompute;
  engine_setup.events = setup.events;
  session->engine_ = std::make_unique<TradingEngine>(engine_setup);
  session->link_->Attach(*session->engine_);
  session->receiver_ = std::make_unique<EngineEventReceiver>(*session->engine_);
  loop.SetReceiver(kMainWindow, session->receiver_.get());
  loop.SetReceiver(kLinkTarget, session->link_.get());
  return session;
}

SimulatedSession::~SimulatedSession() {
  if (loop_ != nullptr) {
    loop_->SetReceiver(kMainWindow, nullptr);
    loop_->SetReceiver(kLinkTarget, nullptr);
  }
  // The engine goes before the link it posts to, the link before the brokerage it calls.
  engine_.reset();
  link_.reset();
  sim_.reset();
}

void SimulatedSession::LogIn(const LoginValues& login) {
  link_->LogIn(login);
  Drain();
}

bool SimulatedSession::Drain() {
  for (int round = 0; round < kDrainRounds; ++round) {
    if (sim_->DeliverEvents() == 0 && loop_->RunPending() == 0) {
      return true;
    }
  }
  return false;
}

void SimulatedSession::StepSecond() {
  char clock[kClockTextSize];
  FormatClockText(LocalTimeOf(loop_->now() + 1), clock);
  sim_->AdvanceTo(std::string_view(clock, 14));
  loop_->StepSecond();
  link_->CheckWaits();
  Drain();
}

void SimulatedSession::Shutdown() {
  engine_->Shutdown();
  Drain();
}

bool SimulatedSession::EndedOnError() const {
  return link_->login_failed() || link_->startup_stopped() || engine_->control().startup_failed;
}

bool SimulatedSession::Finished() const {
  return EndedOnError() || loop_->quit_requested() || engine_->control().shut_down;
}

}  // namespace trevik
