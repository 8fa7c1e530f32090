// One trading day of generated trades through the whole path in simulated time: simulated
// brokerage -> request handlers of the link -> engine -> book -> store, with the default
// settings. Reports, as counters:
//   ticks                    trades replayed (1,000,000)
//   ticks_per_second         per second of processor time of the replay (one core)
//   ticks_per_wall_second    per second of wall-clock time of the replay (lower on a busy machine)
//   peak_rss_mb              the peak resident memory of the whole process, start-up included
// Start-up, history loading and the shutdown are outside the timed part. The home folder lies
// under the temporary folder (TMPDIR): on a disk, the wall-clock figure also holds the
// simulated brokerage's own state-file saves (a rename every 300 simulated seconds, some
// milliseconds each on ext4); with TMPDIR on a memory file system it shows the path alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <sys/resource.h>
#include <unistd.h>

#include "bench/whole_path_run.h"

namespace trevik {
namespace {

constexpr std::int64_t kTicks = 1000000;

void BM_WholePathTradingDay(benchmark::State& state) {
  // The engine works in local time; with the clock of UTC the simulated brokerage's civil
  // seconds are the engine's epoch seconds.
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("trevik_whole_path_" + std::to_string(::getpid()));
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(root);
    SimOptions options;
    options.item_codes = {"NQZ20"};
    options.seed = 7;
    options.start_clock = "20201201073000";
    options.history_days = 8;
    options.tick_rate = 22.0;  // about a million trades from 07:30 to the end of the day's session
    WholePathRun run;
    std::string error;
    if (!run.Start(root, options, "NQZ20", error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    SimBrokerage& sim = run.session().sim();

    state.ResumeTiming();
    const auto wall_start = std::chrono::steady_clock::now();
    const std::int64_t ticks = run.Trade(kTicks);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_start;
    state.PauseTiming();
    state.counters["ticks"] = static_cast<double>(ticks);
    state.counters["ticks_per_second"] =
        benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
    state.counters["ticks_per_wall_second"] =
        wall.count() > 0.0 ? static_cast<double>(ticks) / wall.count() : 0.0;
    state.counters["log_lines"] = static_cast<double>(run.display().log_lines);
    state.counters["position"] = static_cast<double>(sim.SignedPosition("NQZ20"));
    state.SetLabel("simulated until " + sim.ClockText());
    run.Finish();
    state.ResumeTiming();
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_WholePathTradingDay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace trevik

BENCHMARK_MAIN();
