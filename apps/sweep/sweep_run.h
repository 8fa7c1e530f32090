#pragma once

// A whole sweep: check the inputs, plan the runs, run them here or on Slurm, read their
// results and write the tables, the ranking, the heat map, the walk-forward figures, the
// index page and sweep.json into the output folder.

#include <cstdio>
#include <string>
#include <vector>

#include "apps/sweep/sweep_options.h"

namespace trevik {

inline constexpr int kSweepDone = 0;           // every run succeeded
inline constexpr int kSweepFailed = 1;         // the sweep itself could not be completed
inline constexpr int kSweepRefused = 2;        // bad arguments or inputs; nothing ran
inline constexpr int kSweepRunsFailed = 3;     // finished, some runs failed (recorded)
inline constexpr int kSweepInterrupted = 130;  // stopped by Ctrl-C or SIGTERM

// `command`: the whole command line, kept in sweep.json. `self`: this program's file (the
// Slurm tasks run it). Writing pictures needs a QGuiApplication.
int RunSweep(const SweepOptions& options, const std::vector<std::string>& command,
             const std::string& self, std::FILE* screen);

}  // namespace trevik
