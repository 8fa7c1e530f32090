#pragma once

// The runs of a sweep: each combination on each day file, in its own folder under the output
// folder, with the headless program's arguments. The plan is written to a file so that Slurm
// tasks run exactly the runs the sweep planned. The texts are pure; reading a folder of day
// files is in day_files.h.

#include <filesystem>
#include <string>
#include <vector>

#include "apps/sweep/sweep_grid.h"

namespace trevik {

// The headless program's summary, written into each run's folder.
inline constexpr const char* kRunSummaryFile = "summary.json";

// A day file and the day it trades (YYYYMMDD of its first tick).
struct DayFile {
  std::string path;  // absolute
  std::string day;
};

struct PlannedRun {
  std::size_t combination = 0;
  std::size_t day = 0;
  std::string folder;                  // absolute; holds home/, run.log, result.txt
  std::vector<std::string> arguments;  // the headless program's, after its name
};

struct SweepPlan {
  std::string headless;   // the headless program, absolute
  std::string base_home;  // "": each home starts empty (the defaults)
  std::size_t runs_per_task = 1;
  std::vector<PlannedRun> runs;  // combination by combination, days in order
};

// What each run needs besides its combination.
struct RunInputs {
  std::filesystem::path out;  // absolute output folder
  std::vector<DayFile> days;
  std::vector<SettingValue> fixed;  // --set
  std::vector<std::string> sim;     // --sim KEY=VALUE
};

// "runs/c0003/20201202": a run's folder below the output folder.
std::string RunFolderName(std::size_t combination, const std::string& day);

// The runs of the combinations, combination-major. Each run: --home <folder>/home, --ticks,
// --start-trading, --summary-json <folder>/summary.json, then --set for the fixed and the
// varied settings and --sim.
std::vector<PlannedRun> PlanRuns(const std::vector<GridAxis>& axes,
                                 const std::vector<Combination>& combinations,
                                 const RunInputs& inputs);

// The plan as lines of tab-separated fields; texts holding a tab or a line break cannot be
// planned (ParsePlanText refuses what PlanText could not write faithfully).
bool CanPlanText(const std::string& text);
std::string PlanText(const SweepPlan& plan);
bool ParsePlanText(const std::string& text, SweepPlan& plan, std::string& error);

// The runs of Slurm task `index` (runs_per_task at a time) and the number of tasks.
std::size_t TaskCount(const SweepPlan& plan);
std::vector<std::size_t> TaskRuns(const SweepPlan& plan, std::size_t index);

}  // namespace trevik
