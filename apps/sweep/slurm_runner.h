#pragma once

// Running a sweep's plan on a Slurm cluster: one job array, one task per chunk of runs, each
// task running `trevik-sweep --run-task FOLDER INDEX` on a node. The output folder must be
// shared by the nodes. The sweep waits for the array (polling squeue), submits the tasks that
// left no finished mark once more, and then reads the runs' results as after a local sweep.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/sweep/sweep_plan.h"

namespace trevik {

inline constexpr const char* kPlanFile = "plan.tsv";

struct SlurmSettings {
  std::string partition;  // "": the cluster's default
  std::string time_limit;
  std::string memory;
};

// The job id of `sbatch --parsable` output ("12" or "12;cluster"); "" when there is none.
std::string JobIdOf(const std::string& sbatch_output);

// "0-11" for a run of indices, else "1,4,7".
std::string ArraySpec(const std::vector<std::size_t>& tasks);

// The text quoted for a POSIX shell: '...' with each ' written as '\''.
std::string ShellQuoted(const std::string& text);

// The task script: runs the sweep program's task mode for $SLURM_ARRAY_TASK_ID.
std::string TaskScript(const std::string& sweep_program, const std::filesystem::path& out);

// sbatch's arguments (after its name) for the tasks of the array.
std::vector<std::string> SbatchArguments(const SlurmSettings& settings,
                                         const std::vector<std::size_t>& tasks,
                                         const std::filesystem::path& out);

// Submits, waits and resubmits once. False with the reason in error when sbatch cannot be
// run or the tasks did not finish after the second try (their runs count as not run).
bool RunOnSlurm(const SweepPlan& plan, const SlurmSettings& settings,
                const std::string& sweep_program, const std::filesystem::path& out,
                std::FILE* screen, std::string& error);

// The task side: runs the runs of task `index` of the plan in `folder`, one after another,
// then leaves the task's finished mark. 0 when every run was recorded (a run that failed is
// recorded too), 1 otherwise.
int RunSlurmTask(const std::filesystem::path& folder, std::size_t index, std::FILE* errors);

}  // namespace trevik
