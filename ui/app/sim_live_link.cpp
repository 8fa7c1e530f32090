/*
 * Runs the engine against the simulated brokerage inside the program. Open parses the fault list
 * and checks the pace. It then opens the brokerage with kLiveMarketStart as its start clock, adds
 * a randomly drawn fault campaign and reads the start time. The constructor ties the engine's
 * clock to SimulatedEpoch. Each pump tick moves the brokerage to the simulated now and raises due
 * events in slices. EngineCommandForwarder passes window commands to the engine once Attach has
 * given it one.
 */
#include "ui/app/sim_live_link.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "engine/clock_text.h"
#include "engine/trading_engine.h"
#include "ui/app/qt_clock.h"
#include "ui/app/qt_message_loop.h"

namespace trevik {
namespace {

// A campaign of the installation's faults starts a minute after the market's clock and
// spreads over twelve hours.
constexpr std::int64_t kCampaignDelaySeconds = 60;
constexpr std::int64_t kCampaignSeconds = 12 * 3600;
constexpr double kMaxSimPace = 3600.0;

}  // namespace

bool ReadSimPace(std::string_view text, double& pace) {
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  // "60" and "0.5" pass. "1e3", "60x", "0" and "3601" fail, because the whole text must be read in
  // fixed notation and the value must lie in (0, 3600]. The negated comparison also rejects NaN.
  if (text.empty() || error != std::errc{} || ptr != end || !(value > 0.0) || value > kMaxSimPace) {
    return false;
  }
  pace = value;
  return true;
}

bool EngineCommandForwarder::LiquidateAll() {
  // Before Attach there is no engine, so each command is refused, or does nothing when it returns
  // no result.
  return engine_ != nullptr && engine_->LiquidateAll();
}

bool EngineCommandForwarder::LiquidateNewestSet() {
  return engine_ != nullptr && engine_->LiquidateOneStage();
}

void EngineCommandForwarder::CancelPendingEntry() {
  if (engine_ != nullptr) {
    engine_->CancelPendingEntry();
  }
}

void EngineCommandForwarder::UserEntry(std::int32_t side) {
  if (engine_ != nullptr) {
    engine_->UserEntry(side);
  }
}

bool EngineCommandForwarder::ResetBook() {
  return engine_ != nullptr && engine_->ResetPositionBook();
}

void EngineCommandForwarder::EndAfterEntryCancel() {
  if (engine_ != nullptr) {
    engine_->EndAfterEntryCancel();
  }
}

void EngineCommandForwarder::RecomputeTradingWindow() {
  if (engine_ != nullptr) {
    engine_->RecomputeTradingWindow();
  }
}

std::unique_ptr<SimLiveLink> SimLiveLink::Open(const Parts& parts, std::string& error) {
  std::vector<SimFaultSwitch> faults;
  SimRandomFaults campaign;
  if (!ParseSimFaultList(parts.sim_faults, faults, campaign, error)) {
    error = "sim_faults: " + error;
    return nullptr;
  }
  // Checked here as well, so a pace set directly in Parts meets the same (0, 3600] range.
  if (!(parts.pace > 0.0) || parts.pace > kMaxSimPace) {
    error = "the simulated market's pace must be above 0 and at most 3600";
    return nullptr;
  }
  SimOptions options;
  options.home = parts.home;
  options.tick_file = parts.tick_file;
  options.start_clock = kLiveMarketStart;
  std::unique_ptr<SimBrokerage> sim = SimBrokerage::Open(options, error);
  if (sim == nullptr) {
    return nullptr;
  }
  const std::int64_t now = sim->Now();
  const std::vector<SimFaultSwitch> drawn =
      DrawSimFaults(campaign, now + kCampaignDelaySeconds, now + kCampaignSeconds);
  faults.insert(faults.end(), drawn.begin(), drawn.end());
  sim->ScheduleFaults(std::move(faults));
  std::int64_t start_epoch = 0;
  if (!ParseLocalText(sim->ClockText(), start_epoch)) {
    error = "the simulated brokerage's clock is not a time: " + sim->ClockText();
    return nullptr;
  }
  return std::unique_ptr<SimLiveLink>(new SimLiveLink(parts, std::move(sim), start_epoch));
}

SimLiveLink::SimLiveLink(const Parts& parts, std::unique_ptr<SimBrokerage> sim,
                         std::int64_t start_epoch)
    : parts_(parts),
      sim_(std::move(sim)),
      start_epoch_(start_epoch),
      pace_(parts.pace),
      pump_([this] { Pump(); }, [this] { return sim_->DeliverEvents(1) > 0; }) {
  // Simulated time counts from construction, not from Attach.
  wall_.start();
  parts_.clock.SetEpochSource([this] { return SimulatedEpoch(); });
  BrokerLinkSetup link_setup{sim_.get(), &parts_.display, &parts_.clock, &parts_.loop,
                             TrThreadForm::kWorker};
  link_setup.events = parts_.events;
  link_ = std::make_unique<BrokerLink>(link_setup);
}

SimLiveLink::~SimLiveLink() {
  pump_.Stop();
  parts_.loop.SetReceiver(kLinkTarget, nullptr);
  // The request thread ends before the brokerage it calls goes.
  link_.reset();
  parts_.clock.SetEpochSource({});
}

std::int64_t SimLiveLink::SimulatedEpoch() const {
  const std::int64_t elapsed = parts_.elapsed_ms ? parts_.elapsed_ms() : wall_.elapsed();
  // At pace 60 with 2500 ms elapsed, floor(150.0) gives 150 seconds past start_epoch_. At pace 0.5
  // with 2500 ms, floor(1.25) gives 1.
  return start_epoch_ +
         static_cast<std::int64_t>(std::floor(static_cast<double>(elapsed) * pace_ / 1000.0));
}

void SimLiveLink::Attach(TradingEngine& engine, MessagePoster&) {
  link_->Attach(engine);
  commands_.Attach(&engine);
  parts_.loop.SetReceiver(kLinkTarget, link_.get());
  pump_.Start(parts_.pace_ms);
}

void SimLiveLink::LogIn(const LoginValues& login) {
  parts_.display.WriteRunLog("모의 증권사를 프로그램 안에서 실행합니다");
  link_->LogIn(login);
}

void SimLiveLink::Pump() {
  const std::int64_t now = SimulatedEpoch();
  char clock[kClockTextSize];
  FormatClockText(LocalTimeOf(now), clock);
  // Only the first 14 characters are passed: the date and time digits, in the form of
  // kLiveMarketStart.
  sim_->AdvanceTo(std::string_view(clock, 14));
  // At pace 60 with 200 ms ticks, each tick moves 12 simulated seconds on, so the waits are
  // checked on every tick.
  if (now != last_checked_second_) {
    last_checked_second_ = now;
    link_->CheckWaits();
  }
  pump_.DeliverSlice();
}

}  // namespace trevik
