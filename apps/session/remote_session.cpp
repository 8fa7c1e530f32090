/*
 * Runs the engine over a remote brokerage server on one thread, keeping the program's simulated
 * clock in step with the clock frames the server sends. Open connects, reads the server's first
 * clock to set the loop's start, installs the terminal files and builds the engine parts. After
 * that, each clock frame drives FollowClock, which steps whole seconds. Pump receives from the
 * server and hands over one event at a time, running the loop's messages after each. While the
 * server is unreachable, Pump advances the clock itself once per wall-clock second.
 */
#include "apps/session/remote_session.h"

#include <utility>

#include "engine/clock_text.h"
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
  // This sink captures a local of Open, so it is replaced by the session's own sink before Open
  // returns.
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
  session->parts_ = EngineAssembly::Open(
      EngineAssemblySetup{session->remote_.get(), setup.home, start_epoch, setup.display,
                          setup.secret_key_file, setup.full_indicator_recompute, setup.events,
                          setup.order_observer},
      error);
  if (session->parts_ == nullptr) {
    return nullptr;
  }
  // The raw pointer stays usable because the destructor clears the sink before the session goes
  // away.
  RemoteSession* self = session.get();
  session->remote_->SetClockSink([self](std::string_view clock) { self->FollowClock(clock); });
  session->last_own_step_ = std::chrono::steady_clock::now();
  return session;
}

RemoteSession::~RemoteSession() {
  if (remote_ != nullptr) {
    remote_->SetClockSink({});
  }
  parts_.reset();
  remote_.reset();
}

void RemoteSession::LogIn(const LoginValues& login) {
  parts_->link().LogIn(login);
  parts_->loop().RunPending();
}

void RemoteSession::StepSecond() {
  parts_->loop().StepSecond();
  parts_->link().CheckWaits();
  parts_->loop().RunPending();
}

void RemoteSession::FollowClock(std::string_view clock14) {
  std::int64_t epoch = 0;
  if (!ParseLocalText(clock14, epoch)) {
    return;
  }
  // Never back: after the program's own seconds in a gap, it waits for the server to pass it.
  while (parts_->loop().now() < epoch && !parts_->loop().quit_requested()) {
    StepSecond();
  }
  // Restarts the wall-clock count that Pump uses for its own steps while disconnected.
  last_own_step_ = std::chrono::steady_clock::now();
}

void RemoteSession::Pump(int wait_ms) {
  remote_->Receive(wait_ms);
  while (remote_->DeliverEvents(1) > 0) {
    parts_->loop().RunPending();
  }
  parts_->loop().RunPending();
  if (!remote_->connected()) {
    const auto now = std::chrono::steady_clock::now();
    // The mark moves by exactly one second rather than to now. For example, after a 3.5-second
    // stall, the next three Pump calls each step one second.
    if (now - last_own_step_ >= std::chrono::seconds(1)) {
      last_own_step_ += std::chrono::seconds(1);
      StepSecond();
      while (remote_->DeliverEvents(1) > 0) {
        parts_->loop().RunPending();
      }
    }
  }
}

void RemoteSession::Shutdown() {
  parts_->engine().Shutdown();
  parts_->loop().RunPending();
  // The calls the shutdown made go out, and what is still due comes in.
  Pump(100);
}

bool RemoteSession::EndedOnError() const {
  return parts_->link().login_failed() || parts_->link().startup_stopped() ||
         parts_->engine().control().startup_failed;
}

bool RemoteSession::Finished() const {
  return EndedOnError() || parts_->loop().quit_requested() || parts_->engine().control().shut_down;
}

}  // namespace trevik
