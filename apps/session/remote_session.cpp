#include "apps/session/remote_session.h"

#include <utility>

#include "engine/clock_text.h"
#include "engine/item_master.h"
#include "sim/sim_terminal.h"

namespace trevik {

std::unique_ptr<RemoteSession> RemoteSession::Open(const RemoteSessionSetup& setup,
                                                   std::string& error) {
  if (setup.display == nullptr) {
    error = "no display";
    return nullptr;
  }
  std::unique_ptr<RemoteSession> session(new RemoteSession());
  session->remote_ = std::make_unique<RemoteBrokerControl>(setup.remote);
  if (!session->remote_->Connect(error)) {
    error = "the brokerage server cannot be reached: " + error;
    return nullptr;
  }
  // The welcome's clock is the first thing queued.
  std::string start_clock;
  session->remote_->SetClockSink(
      [&start_clock](std::string_view clock) { start_clock.assign(clock); });
  session->remote_->DeliverEvents(1);
  std::int64_t start_epoch = 0;
  if (!ParseLocalText(start_clock, start_epoch)) {
    error = "the brokerage server's clock is not a time: " + start_clock;
    return nullptr;
  }
  // The terminal's files are the program's own, as an installed terminal's are.
  if (!InstallSimTerminalFiles(setup.home, setup.item_codes, error)) {
    return nullptr;
  }
  session->database_ = setup.secret_key_file.empty()
                           ? std::make_unique<CTradeDataBase>(setup.home)
                           : std::make_unique<CTradeDataBase>(setup.home, setup.secret_key_file);
  if (session->database_->CreateCommonTables() != 1) {
    error = "the trade store in " + setup.home.string() + " cannot be written";
    return nullptr;
  }
  session->store_ = std::make_unique<TradeStore>(*session->database_);
  session->loop_ = std::make_unique<SimulatedLoop>(start_epoch);
  SimulatedLoop& loop = *session->loop_;
  BrokerLinkSetup link_setup{session->remote_.get(), setup.display, &loop.clock(), &loop,
                             TrThreadForm::kQueued};
  link_setup.events = setup.events;
  link_setup.order_observer = setup.order_observer;
  session->link_ = std::make_unique<BrokerLink>(link_setup);
  EngineSetup engine_setup{setup.display, session->link_.get(),
                           &loop.clock(), session->store_.get(),
                           setup.home,    DefaultItemMasterPath(setup.home)};
  engine_setup.full_indicator_recompute = setup.full_indicator_recompute;
  engine_setup.events = setup.events;
  session->engine_ = std::make_unique<TradingEngine>(engine_setup);
  session->link_->Attach(*session->engine_);
  session->receiver_ = std::make_unique<EngineEventReceiver>(*session->engine_);
  loop.SetReceiver(kMainWindow, session->receiver_.get());
  loop.SetReceiver(kLinkTarget, session->link_.get());
  RemoteSession* self = session.get();
  session->remote_->SetClockSink([self](std::string_view clock) { self->FollowClock(clock); });
  session->last_own_step_ = std::chrono::steady_clock::now();
  return session;
}

RemoteSession::~RemoteSession() {
  if (remote_ != nullptr) {
    remote_->SetClockSink({});
    remote_->SetEventSink(nullptr);
  }
  if (loop_ != nullptr) {
    loop_->SetReceiver(kMainWindow, nullptr);
    loop_->SetReceiver(kLinkTarget, nullptr);
  }
  engine_.reset();
  link_.reset();
  remote_.reset();
}

void RemoteSession::LogIn(const LoginValues& login) {
  link_->LogIn(login);
  loop_->RunPending();
}

void RemoteSession::StepSecond() {
  loop_->StepSecond();
  link_->CheckWaits();
  loop_->RunPending();
}

void RemoteSession::FollowClock(std::string_view clock14) {
  std::int64_t epoch = 0;
  if (!ParseLocalText(clock14, epoch)) {
    return;
  }
  // Never back: after the program's own seconds in a gap, it waits for the server to pass it.
  while (loop_->now() < epoch && !loop_->quit_requested()) {
    StepSecond();
  }
  last_own_step_ = std::chrono::steady_clock::now();
}

void RemoteSession::Pump(int wait_ms) {
  remote_->Receive(wait_ms);
  while (remote_->DeliverEvents(1) > 0) {
    loop_->RunPending();
  }
  loop_->RunPending();
  if (!remote_->connected()) {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_own_step_ >= std::chrono::seconds(1)) {
      last_own_step_ += std::chrono::seconds(1);
      StepSecond();
      while (remote_->DeliverEvents(1) > 0) {
        loop_->RunPending();
      }
    }
  }
}

void RemoteSession::Shutdown() {
  engine_->Shutdown();
  loop_->RunPending();
  // The calls the shutdown made go out, and what is still due comes in.
  Pump(100);
}

bool RemoteSession::EndedOnError() const {
  return link_->login_failed() || link_->startup_stopped() || engine_->control().startup_failed;
}

bool RemoteSession::Finished() const {
  return EndedOnError() || loop_->quit_requested() || engine_->control().shut_down;
}

}  // namespace trevik
