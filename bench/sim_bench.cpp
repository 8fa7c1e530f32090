// Trades per second through the simulated brokerage alone: the generator by itself, and the
// whole brokerage (generator, chart history, live records raised to a sink that reads their
// fields as the link does).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <unistd.h>

#include "base/text_encoding.h"
#include "sim/civil_time.h"
#include "sim/market_generator.h"
#include "sim/products.h"
#include "sim/sim_brokerage.h"

namespace trevik {
namespace {

// Ignores every event but live records; for each one it fetches three fields through the
// brokerage, as the link does, so the benchmark pays for field lookup too.
class ReadingSink final : public BrokerControlEvents {
 public:
  explicit ReadingSink(SimBrokerage& sim) : sim_(sim) {}
  void OnConnectStatus(std::string_view, std::int32_t) override {}
  void OnTrData(std::string_view, std::string_view, std::string_view, std::string_view,
                std::string_view, std::string_view, std::string_view) override {}
  void OnRealData(std::string_view text1, std::string_view, std::string_view feed,
                  std::string_view) override {
    // DoNotOptimize keeps the lookups from being dropped, since their results are never used.
    benchmark::DoNotOptimize(sim_.GetRealField(text1, feed, 22));
    benchmark::DoNotOptimize(sim_.GetRealField(text1, feed, 20));
    benchmark::DoNotOptimize(sim_.GetRealField(text1, feed, 10));
    ++records;
  }
  void OnOrderEvent(std::string_view, std::string_view, std::int32_t, std::string_view) override {}
  void OnTrMessage(std::string_view, std::string_view, std::string_view, std::string_view,
                   std::string_view) override {}
  void OnServerMessage(std::string_view, std::string_view, std::string_view) override {}

  // Counts the live records that reached the sink over all iterations; reported as the records
  // counter.
  std::int64_t records = 0;

 private:
  SimBrokerage& sim_;
};

// Times one generator step per iteration, with no brokerage, sink or event delivery around it.
void BM_GeneratorTicks(benchmark::State& state) {
  std::int64_t start = 0;
  CivilSecondsOf("20201201080000", start);
  MarketGenerator generator(*FindSimProduct("NQZ20"), 1, start, 12.0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(generator.Next());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GeneratorTicks);

void BM_SimBrokerageLiveTicks(benchmark::State& state) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("trevik_sim_bench_" + std::to_string(::getpid()));
  // Clears anything left under this process's folder so Open starts from an empty home.
  std::filesystem::remove_all(home);
  SimOptions options;
  options.home = home;
  options.item_codes = {"NQZ20"};
  options.tick_rate = 12.0;  // about a million trades in a trading day
  options.history_days = 2;
  std::string error;
  std::unique_ptr<SimBrokerage> sim = SimBrokerage::Open(options, error);
  if (!sim) {
    state.SkipWithError(error.c_str());
    return;
  }
  ReadingSink sink(*sim);
  // The sink is set before logging in so that no event raised during setup misses it.
  sim->SetEventSink(&sink);
  sim->LogIn("user", "pw", "cert", 1);
  sim->RegisterAccount(kSimConnectionKey, kSimDemoAccount, kSimDemoPassword);
  std::string code_field;
  Utf8ToCp949("종목코드", code_field);
  sim->SetInput(kSimConnectionKey, code_field, "NQZ20");
  // The setup's queued events are delivered here, before timing starts, so the loop measures live
  // ticks alone.
  sim->RequestTr(kSimConnectionKey, "0", "pibo7012", "", "8");
  sim->DeliverEvents();
  for (auto _ : state) {
    // Each iteration raises one tick and delivers its events at once, so its records are read
    // inside the same iteration.
    sim->NextTick();
    sim->DeliverEvents();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["records"] = static_cast<double>(sink.records);
  // The brokerage is destroyed before its home folder is removed, so it lets go of its files
  // first.
  sim.reset();
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_SimBrokerageLiveTicks);

}  // namespace
}  // namespace trevik

BENCHMARK_MAIN();
