#pragma once

// Runs a plan's runs on this machine, `jobs` at a time, showing the progress: a bar redrawn in
// place on a terminal, else one line per finished run. Every progress line also goes to the
// sweep's log file.

#include <cstdio>
#include <filesystem>

#include "apps/sweep/sweep_plan.h"

namespace trevik {

struct LocalRunSummary {
  std::size_t failed = 0;  // runs that ended with an exit code other than 0
  bool interrupted = false;
};

// `runs`: indices into plan.runs. Ctrl-C or SIGTERM stops starting runs, ends the running ones
// (each records exit 130) and returns with interrupted set.
LocalRunSummary RunLocally(const SweepPlan& plan, const std::vector<std::size_t>& runs,
                           unsigned jobs, std::FILE* screen, const std::filesystem::path& log);

}  // namespace trevik
