// A replay of six hours of swinging trades with trading started, through the whole path in
// simulated time (simulated brokerage -> link -> engine -> book -> store), with the alerts
//   off                 no channel
//   dead_endpoint       a webhook on a port of 127.0.0.1 where nothing listens
//   slow_endpoint       a webhook on a local server that answers each request after 10 s
// The timed part is the replay alone (wall-clock time: the alerts work on threads of their
// own); it must be the same in all three. Counters:
//   replay_seconds      wall-clock seconds of the replay
//   end_seconds         the shutdown and the alerts' end (bounded at 3 s)
//   alerts_delivered, alerts_failed, alerts_dropped, alerts_unsent_at_end
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "alerts/alert_center.h"
#include "apps/session/simulated_session.h"
#include "engine/quiet_display.h"
#include "headless/program_runner.h"
#include "headless/tick_texts.h"
#include "persistence/item_list.h"
#include "persistence/settings_catalogue.h"
#include "persistence/trade_database.h"
#include "support/local_http_server.h"

namespace trevik {
namespace {

using std::chrono::milliseconds;

enum class Endpoint { kOff = 0, kDead = 1, kSlow = 2 };

constexpr int kReplayHours = 6;

bool PrepareStore(CTradeDataBase& database) {
  ItemList list;
  SetItemEntry(list.entries[0], "NQZ20", "NQZ20");
  if (database.SaveItems(list) != 1 || database.SetCurrentItem(0) != 1 ||
      database.OpenAccount(kSimDemoAccount) != 1) {
    return false;
  }
  // No day loss stop: the replay trades all day.
  const SettingKey* key = FindSettingKey("day_loss_limit");
  std::int32_t stored = 0;
  return key != nullptr && database.GetSetting("day_loss_limit", key->default_value, stored) == 1 &&
         database.UpdateSetting("day_loss_limit", 2000000) == 1;
}

void BM_ReplayWithAlerts(benchmark::State& state) {
  // The engine works in local time; with the clock of UTC the simulated brokerage's civil
  // seconds are the engine's epoch seconds.
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  const auto endpoint = static_cast<Endpoint>(state.range(0));
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() /
      ("trevik_alerts_bench_" + std::to_string(::getpid()) + "_" + std::to_string(state.range(0)));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  const std::filesystem::path ticks = root / "ticks.csv";
  testing_support::WriteWholeFile(ticks, testing_support::SwingingTickText(kReplayHours));

  testing_support::LocalHttpServer slow(milliseconds(10000));
  std::string url;
  if (endpoint == Endpoint::kDead) {
    url = "http://127.0.0.1:" + std::to_string(testing_support::DeadLocalPort()) + "/hook";
  } else if (endpoint == Endpoint::kSlow) {
    if (!slow.Start()) {
      state.SkipWithError("no local socket for the slow server");
      return;
    }
    url = slow.Url("/hook");
  }

  double end_seconds = 0.0;
  AlertSenderCounts counts;
  std::int64_t closed_sets = 0;
  for (auto _ : state) {
    const std::filesystem::path home = root / "home";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "Log");
    AlertCenter::Setup alert_setup;
    alert_setup.settings.webhook_url = url;
    alert_setup.program = "alerts-bench";
    AlertCenter alerts(std::move(alert_setup));
    QuietDisplay quiet;
    AlertingDisplay display(quiet, alerts);
    SimulatedSessionSetup setup;
    setup.sim.home = home;
    setup.sim.item_codes = {"NQZ20"};
    setup.sim.tick_file = ticks;
    setup.sim.replay_item = "NQZ20";
    setup.display = &display;
    setup.events = &alerts;
    setup.secret_key_file = root / "secret.key";
    std::string error;
    std::unique_ptr<SimulatedSession> session = SimulatedSession::Open(setup, error);
    if (!session || !PrepareStore(session->database())) {
      state.SkipWithError(session ? "the store cannot be prepared" : error.c_str());
      return;
    }
    LoginValues login{};
    std::strcpy(login.user_id, "bench");
    std::strcpy(login.account_number, kSimDemoAccount);
    std::strcpy(login.account_password, kSimDemoPassword);
    login.server_type = 1;

    const auto started = std::chrono::steady_clock::now();
    session->LogIn(login);
    bool trading = false;
    while (!session->sim().AtEnd() && !session->Finished()) {
      session->StepSecond();
      if (!trading && session->engine().control().load_phase == kLoadPhaseReady) {
        trading = true;
        session->Operate([](TradingEngine& engine) { engine.Start(); });
      }
    }
    const auto replayed = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(replayed - started).count());
    session->Shutdown();
    alerts.Finish(milliseconds(3000));
    end_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - replayed).count();
    counts = alerts.counts();
    closed_sets = session->engine().counters().closed_trades_today;
  }
  state.counters["end_seconds"] = end_seconds;
  state.counters["closed_sets"] = static_cast<double>(closed_sets);
  state.counters["alerts_delivered"] = static_cast<double>(counts.delivered);
  state.counters["alerts_failed"] = static_cast<double>(counts.failed);
  state.counters["alerts_dropped"] = static_cast<double>(counts.dropped);
  state.counters["alerts_unsent_at_end"] = static_cast<double>(counts.unsent_at_end);
  state.SetLabel(endpoint == Endpoint::kOff
                     ? "alerts off"
                     : (endpoint == Endpoint::kDead ? "dead endpoint" : "slow endpoint (10 s)"));
  slow.Stop();
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_ReplayWithAlerts)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace trevik

BENCHMARK_MAIN();
