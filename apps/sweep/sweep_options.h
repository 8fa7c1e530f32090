#pragma once

// The command line of trevik-sweep. Only reads and checks the arguments: every settings key
// and value against the catalogue's ranges, before anything runs.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "apps/sweep/sweep_grid.h"
#include "apps/sweep/sweep_results.h"

namespace trevik {

inline constexpr std::string_view kSweepUsage =
    "usage: trevik-sweep --ticks FILE|FOLDER... --out DIR [--grid "
    "KEY=V1,V2,...|KEY=START:STOP:STEP]...\n"
    "                    [--random N --seed S] [--set KEY=VALUE]... [--sim KEY=VALUE]...\n"
    "                    [--home BASE] [--jobs N] [--rank net_profit|profit_factor|max_drawdown|"
    "profit_per_day]\n"
    "                    [--walk-forward TRAIN:TEST] [--slurm [--partition NAME] [--time LIMIT] "
    "[--mem SIZE]\n"
    "                    [--runs-per-task N]] [--headless PROGRAM] [--report PROGRAM]";

struct SweepOptions {
  std::vector<std::string> ticks;  // day files or folders of them, as given
  std::vector<GridAxis> axes;
  bool random = false;
  std::uint64_t random_count = 0;
  std::uint64_t seed = 0;
  std::vector<SettingValue> settings;  // --set, in order
  std::vector<std::string> sim;        // --sim KEY=VALUE, passed on as given
  std::string home;                    // base home folder; "": each run starts from defaults
  std::string out;
  unsigned jobs = 0;  // 0: the number of cores
  RankMetric rank = RankMetric::kNetProfit;
  std::size_t walk_train = 0;  // 0: no walk-forward
  std::size_t walk_test = 0;
  bool slurm = false;
  std::string partition;
  std::string time_limit;
  std::string memory;
  std::size_t runs_per_task = 0;  // 0: chosen from the number of runs
  std::string headless;           // "": found beside this program
  std::string report;
  bool help = false;
  // Internal: run one chunk of a planned sweep (a Slurm array task).
  bool run_task = false;
  std::string task_folder;
  std::size_t task_index = 0;
};

// False with a one-line reason in error when an argument is unknown, a value is missing or
// malformed, a key is unknown or fixed, a value lies outside its key's range, a key is both
// varied and fixed (or varied twice), --random lacks --grid or --seed, a Slurm option comes
// without --slurm, or --ticks or --out is missing.
bool ParseSweepArguments(std::span<const std::string_view> args, SweepOptions& options,
                         std::string& error);

}  // namespace trevik
