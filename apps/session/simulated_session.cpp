/*
 * Runs the engine against an in-process simulated brokerage on one thread, using the simulation's
 * clock as the program's. Open opens the brokerage, takes its clock text as the loop's start and
 * builds the engine parts over it. Each login, step, operator action and shutdown ends with Drain.
 * Drain alternates the brokerage's event delivery with the loop's pending messages until a round
 * in which neither does anything.
 */
#include "apps/session/simulated_session.h"

#include <utility>

#include "engine/clock_text.h"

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
  session->sim_ = SimBrokerage::Open(setup.sim, error);
  if (session->sim_ == nullptr) {
    return nullptr;
  }
  std::int64_t start_epoch = 0;
  if (!ParseLocalText(session->sim_->ClockText(), start_epoch)) {
    error = "the simulated brokerage's clock is not a time: " + session->sim_->ClockText();
    return nullptr;
  }
  session->parts_ = EngineAssembly::Open(
      EngineAssemblySetup{session->sim_.get(), setup.sim.home, start_epoch, setup.display,
                          setup.secret_key_file, setup.full_indicator_recompute, setup.events,
                          setup.order_observer},
      error);
  if (session->parts_ == nullptr) {
    return nullptr;
  }
  return session;
}

SimulatedSession::~SimulatedSession() {
  parts_.reset();
  sim_.reset();
}

void SimulatedSession::LogIn(const LoginValues& login) {
  parts_->link().LogIn(login);
  Drain();
}

bool SimulatedSession::Drain() {
  for (int round = 0; round < kDrainRounds; ++round) {
    // Both sides must report zero in the same round, since running messages can raise new events
    // and delivering events can queue new messages.
    if (sim_->DeliverEvents() == 0 && parts_->loop().RunPending() == 0) {
      return true;
    }
  }
  return false;
}

void SimulatedSession::StepSecond() {
  char clock[kClockTextSize];
  // The brokerage is moved to the coming second before the loop steps, so the timer step runs
  // against that second's market; only the first 14 characters of the clock text are passed.
  FormatClockText(LocalTimeOf(parts_->loop().now() + 1), clock);
  sim_->AdvanceTo(std::string_view(clock, 14));
  parts_->loop().StepSecond();
  parts_->link().CheckWaits();
  Drain();
}

void SimulatedSession::Shutdown() {
  parts_->engine().Shutdown();
  Drain();
}

bool SimulatedSession::EndedOnError() const {
  return parts_->link().login_failed() || parts_->link().startup_stopped() ||
         parts_->engine().control().startup_failed;
}

bool SimulatedSession::Finished() const {
  return EndedOnError() || parts_->loop().quit_requested() || parts_->engine().control().shut_down;
}

}  // namespace trevik
