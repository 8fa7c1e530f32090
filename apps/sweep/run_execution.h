#pragma once

// Running one planned run: a fresh run folder (its home copied from the base home when there
// is one), the headless program with its output into the folder's run.log, and result.txt
// with the exit code and the last run-log lines. Reading a finished run back: its result and
// the closed sets of its home's trade store.

#include <sys/types.h>

#include <string>

#include "apps/sweep/sweep_plan.h"
#include "apps/sweep/sweep_results.h"

namespace trevik {

inline constexpr const char* kRunLogFile = "run.log";
inline constexpr const char* kRunResultFile = "result.txt";
inline constexpr std::size_t kFailureLogLines = 12;

// Empties the run's folder and makes its home. False with the reason in error.
bool PrepareRunFolder(const SweepPlan& plan, const PlannedRun& run, std::string& error);

// Starts the headless program for the run, its standard output and error into run.log and its
// standard input from /dev/null. 0 on failure (the reason in error).
pid_t StartRun(const SweepPlan& plan, const PlannedRun& run, std::string& error);

// The exit code of a waitpid status: 128 + the signal for a program ended by a signal.
int ExitCodeOf(int wait_status);

// Writes result.txt: "exit N", then the last run-log lines when N is not 0.
bool WriteRunResult(const PlannedRun& run, int exit_code, std::string& error);

// Prepares, runs and records one run, waiting for it. The exit code, or -1 when it could not
// be started or recorded.
int RunNow(const SweepPlan& plan, const PlannedRun& run, std::string& error);

// The recorded run: its exit code and, after a normal end, the sets its account closed during
// the run (between the start and end clocks of its summary.json), read from its store.
DayRun ReadRunResult(const PlannedRun& run);

}  // namespace trevik
