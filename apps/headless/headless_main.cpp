// trevik-headless: the engine, the brokerage link and the simulated brokerage without a window,
// driven second by second in simulated time. Every run-log line goes to standard output and to
// the day's run-log file; at the end the engine shuts down (open sets saved) and a summary is
// printed.

#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/home_folder.h"
#include "broker/broker_link.h"
#include "engine/book/trade_store.h"
#include "engine/clock_text.h"
#include "engine/item_master.h"
#include "engine/simulated_loop.h"
#include "engine/trading_engine.h"
#include "persistence/trade_database.h"
#include "sim/sim_brokerage.h"

namespace trevik {
namespace {

volatile std::sig_atomic_t g_stop_requested = 0;

void RequestStop(int /*signal*/) {
  g_stop_requested = 1;
}

// The window's side of the engine without a window: run-log lines and message boxes go to
// standard output; everything else has nothing to show.
class ConsoleDisplay final : public DisplayPort {
 public:
  void WriteRunLog(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }
  void RefreshStatusRow(int /*slot*/) override {}
  void SetTradingState(std::int32_t code) override { state_ = code; }
  std::int32_t GetTradingState() const override { return state_; }
  void EnableTradingButtons(bool /*on*/) override {}
  void ShowMessage(std::string_view text) override {
    std::fprintf(stdout, "[알림] %.*s\n", static_cast<int>(text.size()), text.data());
  }
  void PlaySoundCode(int /*code*/) override {}
  void ResetDisplays() override {}
  void ShowClock() override {}
  void ShowAccountNumber() override {}
  void RefreshAccountPanel(int /*slot*/) override {}
  void RefreshQuote(int /*slot*/) override {}
  void RefreshChart(int /*slot*/) override {}
  void RefreshSettingsDisplay() override {}
  void RefreshEntryExitPanel(int /*slot*/) override {}
  void ClearManualStopLoss() override {}
  void PostExitWhenFlat() override { exit_when_flat_ = true; }
  void PostDayGoalReached() override {}
  void StartReserveRestartTimer(std::int32_t milliseconds) override {
    reserve_restart_ms_ = milliseconds;
  }

  bool exit_when_flat() const { return exit_when_flat_; }
  std::int32_t TakeReserveRestart() {
    const std::int32_t ms = reserve_restart_ms_;
    reserve_restart_ms_ = 0;
    return ms;
  }

 private:
  std::int32_t state_ = 0;
  bool exit_when_flat_ = false;
  std::int32_t reserve_restart_ms_ = 0;
};

struct Options {
  std::string home;
  std::uint64_t seed = 1;
  std::int64_t duration_seconds = 3600;
  bool start_trading = false;
};

// The whole text is one decimal number.
bool ReadWholeInteger(std::string_view text, std::int64_t& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && !text.empty();
}

void PrintUsage() {
  std::fprintf(stderr,
               "usage: trevik-headless [--home DIR] [--seed N] [--duration SECONDS] "
               "[--start-trading]\n");
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--home" && has_value) {
      options.home = argv[++i];
    } else if (arg == "--seed" && has_value) {
      std::int64_t seed = 0;
      if (!ReadWholeInteger(argv[++i], seed) || seed < 0) {
        std::fprintf(stderr, "trevik-headless: --seed needs a whole number >= 0\n");
        return false;
      }
      options.seed = static_cast<std::uint64_t>(seed);
    } else if (arg == "--duration" && has_value) {
      if (!ReadWholeInteger(argv[++i], options.duration_seconds) || options.duration_seconds < 1) {
        std::fprintf(stderr, "trevik-headless: --duration needs a number of seconds >= 1\n");
        return false;
      }
    } else if (arg == "--start-trading") {
      options.start_trading = true;
    } else {
      std::fprintf(stderr, "trevik-headless: unknown or incomplete option '%s'\n", argv[i]);
      PrintUsage();
      return false;
    }
  }
  return true;
}

int Run(const Options& options) {
  const std::string root = ResolveHomeFolder(options.home, ReadHomeEnvironment());
  if (root.empty()) {
    std::fprintf(stderr, "trevik-headless: no home folder (use --home DIR)\n");
    return 2;
  }
  std::string error;
  if (!CreateHomeFolders(HomeFoldersOf(root), error)) {
    std::fprintf(stderr, "trevik-headless: %s\n", error.c_str());
    return 2;
  }
  const std::filesystem::path home(root);

  SimOptions sim_options;
  sim_options.home = home;
  sim_options.seed = options.seed;
  std::unique_ptr<SimBrokerage> sim = SimBrokerage::Open(sim_options, error);
  if (sim == nullptr) {
    std::fprintf(stderr, "trevik-headless: the simulated brokerage cannot start: %s\n",
                 error.c_str());
    return 2;
  }
  std::int64_t start_epoch = 0;
  if (!ParseLocalText(sim->ClockText(), start_epoch)) {
    std::fprintf(stderr, "trevik-headless: the simulated brokerage's clock is not a time\n");
    return 2;
  }

  CTradeDataBase database(home);
  if (database.CreateCommonTables() != 1) {
    std::fprintf(stderr, "trevik-headless: the trade store in %s cannot be written\n",
                 root.c_str());
    return 2;
  }
  TradeStore store(database);
  SimulatedLoop loop(start_epoch);
  ConsoleDisplay display;
  BrokerLink link(
      BrokerLinkSetup{sim.get(), &display, &loop.clock(), &loop, TrThreadForm::kQueued});
  TradingEngine engine(
      EngineSetup{&display, &link, &loop.clock(), &store, home, DefaultItemMasterPath(home)});
  link.Attach(engine);
  EngineEventReceiver receiver(engine);
  loop.SetReceiver(kMainWindow, &receiver);
  loop.SetReceiver(kLinkTarget, &link);

  LoginValues login{};
  std::strcpy(login.user_id, "demo");
  std::strcpy(login.account_number, kSimDemoAccount);
  std::strcpy(login.account_password, kSimDemoPassword);
  login.server_type = 1;

  // Everything due now: the brokerage's events and the loop's messages, until both are quiet.
  auto drain = [&] {
    for (int round = 0; round < 100000; ++round) {
      if (sim->DeliverEvents() == 0 && loop.RunPending() == 0) {
        return;
      }
    }
  };

  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  link.LogIn(login);
  drain();
  bool started = false;
  std::int64_t reserve_restart_at = 0;
  for (std::int64_t second = 0; second < options.duration_seconds; ++second) {
    if (g_stop_requested != 0 || loop.quit_requested() || display.exit_when_flat() ||
        link.startup_stopped() || link.login_failed() || engine.control().shut_down) {
      break;
    }
    char clock[kClockTextSize];
    FormatClockText(LocalTimeOf(loop.now() + 1), clock);
    sim->AdvanceTo(std::string_view(clock, 14));
    loop.StepSecond();
    link.CheckWaits();
    drain();
    if (options.start_trading && !started && engine.control().load_phase == kLoadPhaseReady) {
      engine.Start();
      drain();
      started = true;
    }
    // Timer 2930: the profit-reserve wait ends after its time.
    if (const std::int32_t ms = display.TakeReserveRestart(); ms > 0) {
      reserve_restart_at = loop.now() + (ms + 999) / 1000;
    }
    if (reserve_restart_at != 0 && loop.now() >= reserve_restart_at) {
      reserve_restart_at = 0;
      engine.EndReserveWait();
      drain();
    }
  }
  const bool failed = link.startup_stopped() || link.login_failed();
  engine.Shutdown();
  drain();

  const ItemSlot& slot = engine.slot(0);
  std::fprintf(stdout, "--- 요약: 시각 %s, 포지션 %d (%s), 증권사 포지션 %d, 당일손익 %.0f원\n",
               sim->ClockText().c_str(), slot.position.quantity,
               slot.position.side == kSideBuy    ? "매수"
               : slot.position.side == kSideSell ? "매도"
                                                 : "없음",
               sim->SignedPosition(slot.identity.item_code), engine.day().day_result);
  return failed ? 1 : 0;
}

}  // namespace
}  // namespace trevik

int main(int argc, char** argv) {
  trevik::Options options;
  if (!trevik::ParseOptions(argc, argv, options)) {
    return 2;
  }
  return trevik::Run(options);
}
