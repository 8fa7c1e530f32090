// A tick file through the whole path: the simulated brokerage checks the file and replays it
// trade by trade -> request handlers of the link -> engine -> book -> store, against a bare C
// read and parse of the same file (fgets, strtoll, strtod, strtol: what a plain C reader of
// `time,price,volume` lines does). The files are generated in a temporary folder. Counters:
//   ticks           trades replayed
//   bare_ms         processor time of the bare C read and parse (best of three)
//   check_ms        processor time of the brokerage's check of the whole file at its start
//   replay_ms       processor time of the replay, trade by trade, through the whole path
//   ratio           (check_ms + replay_ms) / bare_ms; the goal is at most 6
//   peak_rss_mb     peak resident memory of the whole process, start-up included; the goal
//                   is at most 30 MB, whatever the length of the file
// Start-up (the store, the log-in, the chart history) is outside the figures.
//
// The 1,000,000-tick file runs by default. `--ten-million` adds a run of a 10,000,000-tick
// file (some minutes): run it alone, since the peak memory is the whole process's:
//   tick_file_replay_bench --ten-million --benchmark_filter=10000000
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/whole_path_run.h"
#include "sim/civil_time.h"
#include "sim/market_generator.h"
#include "sim/products.h"
#include "sim/tick_file.h"

namespace trevik {
namespace {

constexpr char kItem[] = "NQZ20";
constexpr char kStart[] = "20201201073000";

double ProcessSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// `count` trades of the generated market of the item, as a tick file with a header.
bool WriteTickFile(const std::filesystem::path& file, std::int64_t count) {
  const SimProduct& product = *FindSimProduct(kItem);
  std::int64_t start = 0;
  CivilSecondsOf(kStart, start);
  MarketGenerator market(product, 7, start, 22.0);
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (out == nullptr) {
    return false;
  }
  std::fputs("time,price,volume\n", out);
  char clock[15];
  for (std::int64_t i = 0; i < count; ++i) {
    const SimTick tick = market.Next();
    FormatCivil(tick.time, clock);
    std::fprintf(out, "%s,%.2f,%d\n", clock, tick.price * product.tick_size, tick.volume);
  }
  return std::fclose(out) == 0;
}

// The bare C reader: one line at a time, three numbers a line.
double BareReadSeconds(const std::filesystem::path& file, std::int64_t& lines) {
  const double begin = ProcessSeconds();
  std::FILE* in = std::fopen(file.c_str(), "r");
  if (in == nullptr) {
    return 0.0;
  }
  char line[256];
  double checksum = 0.0;
  lines = 0;
  if (std::fgets(line, sizeof line, in) != nullptr) {  // the header
    while (std::fgets(line, sizeof line, in) != nullptr) {
      char* end = nullptr;
      const long long time = std::strtoll(line, &end, 10);
      const double price = std::strtod(end + 1, &end);
      const long volume = std::strtol(end + 1, &end, 10);
      checksum += static_cast<double>(time % 7) + price + static_cast<double>(volume);
      ++lines;
    }
  }
  std::fclose(in);
  benchmark::DoNotOptimize(checksum);
  return ProcessSeconds() - begin;
}

void BM_TickFileToStore(benchmark::State& state) {
  // The engine works in local time; with the clock of UTC the simulated brokerage's civil
  // seconds are the engine's epoch seconds.
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  const std::int64_t count = state.range(0);
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("trevik_tick_replay_" + std::to_string(::getpid()));
  const std::filesystem::path ticks = root / "ticks.csv";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    if (!WriteTickFile(ticks, count)) {
      state.SkipWithError("cannot write the tick file");
      return;
    }
    double bare = 0.0;
    std::int64_t bare_lines = 0;
    for (int pass = 0; pass < 3; ++pass) {
      const double seconds = BareReadSeconds(ticks, bare_lines);
      bare = pass == 0 ? seconds : std::min(bare, seconds);
    }

    SimOptions options;
    options.item_codes = {kItem};
    options.replay_item = kItem;
    options.tick_file = ticks;
    options.seed = 7;
    options.history_days = 2;
    const double check_begin = ProcessSeconds();
    TickFileSummary summary;
    std::string error;
    if (!ScanTickFile(ticks, FindSimProduct(kItem)->tick_size, summary, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    const double check = ProcessSeconds() - check_begin;
    WholePathRun run;
    if (!run.Start(root / "run", options, kItem, error)) {
      state.SkipWithError(error.c_str());
      return;
    }

    state.ResumeTiming();
    const double replay_begin = ProcessSeconds();
    const std::int64_t replayed = run.Trade(count);
    const double replay = ProcessSeconds() - replay_begin;
    state.PauseTiming();
    state.counters["ticks"] = static_cast<double>(replayed);
    state.counters["bare_ms"] = bare * 1e3;
    state.counters["check_ms"] = check * 1e3;
    state.counters["replay_ms"] = replay * 1e3;
    state.counters["ratio"] = bare > 0.0 ? (check + replay) / bare : 0.0;
    state.counters["log_lines"] = static_cast<double>(run.display().log_lines);
    state.SetLabel("simulated until " + run.session().sim().ClockText());
    // The start-up's two minutes took the first trades; the replay took the rest.
    const bool whole_file = run.session().sim().AtEnd();
    run.Finish();
    if (!whole_file) {
      state.SkipWithError(("the replay ended after " + std::to_string(replayed) + " of " +
                           std::to_string(bare_lines) + " trades")
                              .c_str());
      return;
    }
    state.ResumeTiming();
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace trevik

int main(int argc, char** argv) {
  bool ten_million = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ten-million") == 0) {
      ten_million = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::RegisterBenchmark("BM_TickFileToStore", trevik::BM_TickFileToStore)
      ->Arg(1000000)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  if (ten_million) {
    benchmark::RegisterBenchmark("BM_TickFileToStore", trevik::BM_TickFileToStore)
        ->Arg(10000000)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
