#include "apps/sweep/slurm_runner.h"

#include <sys/stat.h>

#include <cstring>
#include <system_error>

#include "apps/report/report_files.h"
#include "apps/sweep/run_execution.h"
#include "base/start_program.h"
#include "base/whole_file.h"

namespace trevik {

namespace {

namespace fs = std::filesystem;

fs::path SlurmFolder(const fs::path& out) {
  return out / "slurm";
}

fs::path DoneMark(const fs::path& out, std::size_t task) {
  return SlurmFolder(out) / "done" / std::to_string(task);
}

std::vector<std::size_t> UnfinishedTasks(const fs::path& out, std::size_t count) {
  std::vector<std::size_t> tasks;
  for (std::size_t task = 0; task < count; ++task) {
    std::error_code ignored;
    if (!fs::exists(DoneMark(out, task), ignored)) {
      tasks.push_back(task);
    }
  }
  return tasks;
}

}  // namespace

std::string ArraySpec(const std::vector<std::size_t>& tasks) {
  if (tasks.empty()) {
    return "";
  }
  bool consecutive = true;
  for (std::size_t i = 1; i < tasks.size(); ++i) {
    consecutive = consecutive && tasks[i] == tasks[i - 1] + 1;
  }
  if (consecutive) {
    return std::to_string(tasks.front()) + "-" + std::to_string(tasks.back());
  }
  std::string spec;
  for (std::size_t task : tasks) {
    spec += (spec.empty() ? "" : ",") + std::to_string(task);
  }
  return spec;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string TaskScript(const std::string& sweep_program, const fs::path& out) {
  return "#!/bin/sh\n# One task of a trevik-sweep job array: its chunk of the planned "
         "runs.\nexec " +
         ShellQuoted(sweep_program) + " --run-task " + ShellQuoted(out.string()) +
         " \"$SLURM_ARRAY_TASK_ID\"\n";
}

std::vector<std::string> SbatchArguments(const SlurmSettings& settings,
                                         const std::vector<std::size_t>& tasks,
                                         const fs::path& out) {
  std::vector<std::string> arguments = {
      "--parsable",
      "--wait",
      "--job-name=trevik-sweep",
      "--array=" + ArraySpec(tasks),
      "--chdir=" + out.string(),
      "--output=" + (SlurmFolder(out) / "task-%A_%a.log").string(),
  };
  if (!settings.partition.empty()) {
    arguments.push_back("--partition=" + settings.partition);
  }
  if (!settings.time_limit.empty()) {
    arguments.push_back("--time=" + settings.time_limit);
  }
  if (!settings.memory.empty()) {
    arguments.push_back("--mem=" + settings.memory);
  }
  arguments.push_back((SlurmFolder(out) / "task.sh").string());
  return arguments;
}

bool RunOnSlurm(const SweepPlan& plan, const SlurmSettings& settings,
                const std::string& sweep_program, const fs::path& out, std::FILE* screen,
                std::string& error) {
  std::error_code failure;
  fs::remove_all(SlurmFolder(out) / "done", failure);
  fs::create_directories(SlurmFolder(out) / "done", failure);
  const fs::path script = SlurmFolder(out) / "task.sh";
  if (failure || !WriteTextFile(script, TaskScript(sweep_program, out), error)) {
    error = "cannot prepare " + SlurmFolder(out).string();
    return false;
  }
  ::chmod(script.c_str(), 0755);
  const std::size_t count = TaskCount(plan);
  std::vector<std::size_t> tasks = UnfinishedTasks(out, count);
  for (int attempt = 1; attempt <= 2 && !tasks.empty(); ++attempt) {
    std::fprintf(screen, "%s %zu Slurm task(s) of %zu run(s) each, array %s\n",
                 attempt == 1 ? "submitting" : "resubmitting the unfinished", tasks.size(),
                 plan.runs_per_task, ArraySpec(tasks).c_str());
    std::fflush(screen);
    int exit_code = 0;
    const int start_failure =
        StartProgram("sbatch", true, exit_code, SbatchArguments(settings, tasks, out), "");
    if (start_failure != 0) {
      error =
          "cannot run sbatch (is Slurm installed?): " + std::string(std::strerror(start_failure));
      return false;
    }
    if (exit_code != 0) {
      std::fprintf(screen, "sbatch ended with exit %d\n", exit_code);
    }
    tasks = UnfinishedTasks(out, count);
  }
  if (!tasks.empty()) {
    error = "Slurm task(s) " + ArraySpec(tasks) +
            " did not finish after a resubmission; their runs are recorded as not run (see " +
            SlurmFolder(out).string() + ")";
    return false;
  }
  return true;
}

int RunSlurmTask(const fs::path& folder, std::size_t index, std::FILE* errors) {
  std::string text;
  std::string error;
  SweepPlan plan;
  if (!ReadWholeFile(folder / kPlanFile, text) || !ParsePlanText(text, plan, error)) {
    std::fprintf(errors, "trevik-sweep: cannot read the plan in %s %s\n", folder.c_str(),
                 error.c_str());
    return 1;
  }
  if (index >= TaskCount(plan)) {
    std::fprintf(errors, "trevik-sweep: the plan has no task %zu\n", index);
    return 1;
  }
  bool recorded = true;
  for (std::size_t run : TaskRuns(plan, index)) {
    if (RunNow(plan, plan.runs[run], error) < 0) {
      std::fprintf(errors, "trevik-sweep: %s\n", error.c_str());
      recorded = false;
    }
  }
  if (!recorded) {
    return 1;
  }
  if (!WriteTextFile(DoneMark(folder, index), "done\n", error)) {
    std::fprintf(errors, "trevik-sweep: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace trevik
