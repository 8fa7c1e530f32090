/*
 * Runs a sweep plan as one Slurm job array and also serves as the task entry point on the nodes.
 * RunOnSlurm clears the done marks under out/slurm/done and writes task.sh, which calls the sweep
 * program again with --run-task. It then submits the unfinished tasks with sbatch and polls squeue
 * until the job has left the queue. Each task, through RunSlurmTask, runs its chunk of the plan
 * and leaves a mark file named by its index. After each wait the marks alone decide which tasks
 * are unfinished, and those are submitted once more.
 */
#include "apps/sweep/slurm_runner.h"

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "apps/report/report_files.h"
#include "apps/sweep/captured_run.h"
#include "apps/sweep/run_execution.h"
#include "base/whole_file.h"

namespace trevik {

namespace {

namespace fs = std::filesystem;

fs::path SlurmFolder(const fs::path& out) {
  return out / "slurm";
}

// A task's mark is the file out/slurm/done/N, for example out/slurm/done/4 for task 4.
fs::path DoneMark(const fs::path& out, std::size_t task) {
  return SlurmFolder(out) / "done" / std::to_string(task);
}

// Checks each index from 0 to count-1. A stat error counts as no mark, so the task is treated as
// unfinished.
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

// Polls squeue until the job has left the queue. False when squeue keeps failing.
bool WaitForJob(const std::string& job, std::string& error) {
  // The limit counts consecutive failed polls, each one after a one-second sleep, so about a
  // minute of continuous squeue failure.
  constexpr int kMostFailedPolls = 60;
  int failed_polls = 0;
  while (true) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::string output;
    const int exit_code =
        RunCaptured("squeue", {"--noheader", "--jobs=" + job, "--format=%i"}, true, output);
    if (exit_code == 0) {
      failed_polls = 0;
      // When squeue succeeds but prints only blanks and newlines, the job is no longer listed.
      if (output.find_first_not_of(" \n") == std::string::npos) {
        return true;
      }
      continue;
    }
    // A job the controller has forgotten is over.
    if (output.find("Invalid job id") != std::string::npos) {
      return true;
    }
    if (++failed_polls >= kMostFailedPolls) {
      error = "squeue keeps failing while waiting for job " + job + ": " + output;
      return false;
    }
  }
}

}  // namespace

std::string JobIdOf(const std::string& sbatch_output) {
  std::string_view text = sbatch_output;
  // "12;cluster" gives "12", and "12 \n" gives "12" after the trailing spaces are trimmed.
  const std::size_t end = text.find_first_of(";\n");
  text = text.substr(0, end);
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  // Anything other than digits is refused, so "Submitted batch job 12" gives "".
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return "";
  }
  return std::string(text);
}

std::string ArraySpec(const std::vector<std::size_t>& tasks) {
  if (tasks.empty()) {
    return "";
  }
  // One gap makes the list non-consecutive: {3,4,5} gives "3-5", while {3,5} gives "3,5". A single
  // task {5} gives "5-5".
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
  // "it's" becomes 'it'\''s'. The '\'' closes the quote, adds an escaped quote, and reopens it.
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

// exec replaces the shell with the sweep program. $SLURM_ARRAY_TASK_ID is double-quoted so the
// shell on the node expands it to the task's index.
std::string TaskScript(const std::string& sweep_program, const fs::path& out) {
  return "#!/bin/sh\n# One task of a trevik-sweep job array: its chunk of the planned "
         "runs.\nexec " +
         ShellQuoted(sweep_program) + " --run-task " + ShellQuoted(out.string()) +
         " \"$SLURM_ARRAY_TASK_ID\"\n";
}

std::vector<std::string> SbatchArguments(const SlurmSettings& settings,
                                         const std::vector<std::size_t>& tasks,
                                         const fs::path& out) {
  // --parsable makes sbatch print only the job id, optionally followed by ";cluster", which
  // JobIdOf reads. In --output, %A and %a stand for the array job id and the task index, so each
  // task gets its own log.
  std::vector<std::string> arguments = {
      "--parsable",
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
  // The script path comes after every option, as sbatch expects.
  arguments.push_back((SlurmFolder(out) / "task.sh").string());
  return arguments;
}

bool RunOnSlurm(const SweepPlan& plan, const SlurmSettings& settings,
                const std::string& sweep_program, const fs::path& out, std::FILE* screen,
                std::string& error) {
  std::error_code failure;
  // Marks left by an earlier sweep into the same folder are removed, so every task counts as
  // unfinished until it writes a new mark.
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
  // At most two submissions. A failed sbatch still uses up an attempt, and the loop goes on to the
  // second one.
  for (int attempt = 1; attempt <= 2 && !tasks.empty(); ++attempt) {
    std::fprintf(screen, "%s %zu Slurm task(s) of %zu run(s) each, array %s\n",
                 attempt == 1 ? "submitting" : "resubmitting the unfinished", tasks.size(),
                 plan.runs_per_task, ArraySpec(tasks).c_str());
    std::fflush(screen);
    std::string output;
    const int exit_code =
        RunCaptured("sbatch", SbatchArguments(settings, tasks, out), true, output);
    const std::string job = JobIdOf(output);
    if (exit_code != 0 || job.empty()) {
      std::fprintf(screen, "sbatch failed (exit %d): %s\n", exit_code, output.c_str());
    } else {
      std::fprintf(screen, "job array %s submitted; waiting for it\n", job.c_str());
      std::fflush(screen);
      // If squeue cannot be polled, the sweep stops here without resubmitting.
      if (!WaitForJob(job, error)) {
        return false;
      }
    }
    // Only the mark files decide what is unfinished. A task killed by Slurm or one that returned 1
    // leaves no mark.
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
  // The plan is read from plan.tsv in the shared output folder, so every node works from the same
  // plan.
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
    // A run that ended with a nonzero exit still counts as recorded. Only a run that returns -1
    // blocks the mark.
    if (RunNow(plan, plan.runs[run], error) < 0) {
      std::fprintf(errors, "trevik-sweep: %s\n", error.c_str());
      recorded = false;
    }
  }
  if (!recorded) {
    return 1;
  }
  // The mark is written only when every run of the task was recorded. Otherwise RunOnSlurm submits
  // the whole task again.
  if (!WriteTextFile(DoneMark(folder, index), "done\n", error)) {
    std::fprintf(errors, "trevik-sweep: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace trevik
