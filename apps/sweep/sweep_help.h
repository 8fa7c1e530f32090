/*
 * Holds trevik-sweep's command-line text as constant data: one usage form, one entry per option
 * pairing the option's spelling with its meaning, and a ProgramHelp that gathers them with the
 * program name, a one-line summary, a description and the exit statuses. Main passes kSweepHelp to
 * PrintRequestedHelp and HelpText, so any text changed here shows up in --help and in the manual
 * page.
 */
#pragma once

// trevik-sweep's command line as data: its --help text and its manual page.

#include <string_view>

#include "base/program_help.h"

namespace trevik {

// The adjacent string literals join into one usage line. An option added to the parser needs to be
// added here and to kSweepOptions by hand.
inline constexpr std::string_view kSweepUsageForms[] = {
    "--ticks FILE|FOLDER... --out DIR [--grid KEY=V1,V2,...|KEY=START:STOP:STEP]... "
    "[--random N --seed S] [--set KEY=VALUE]... [--sim KEY=VALUE]... [--home BASE] [--jobs N] "
    "[--rank METRIC] [--walk-forward TRAIN:TEST] [--slurm [--partition NAME] [--time LIMIT] "
    "[--mem SIZE] [--runs-per-task N]] [--headless PROGRAM] [--report PROGRAM]"};

// Each entry pairs the option as written in help with its one-paragraph meaning, and the entries
// are shown in this order.
inline constexpr OptionHelp kSweepOptions[] = {
    {"--ticks FILE...",
     "Day files, or folders of them (every file in the folder); each file's day is the date of "
     "its first tick; two files of the same day are refused."},
    {"--grid KEY=V1,V2,...",
     "A settings key and the values to try (repeatable); KEY=START:STOP:STEP for a range (STOP "
     "included when a step lands on it; a negative STEP counts down)."},
    {"--random N --seed S",
     "Instead of the whole grid, N different combinations drawn from it; the same seed draws "
     "the same combinations."},
    {"--set KEY=VALUE", "A fixed setting of every run (repeatable)."},
    {"--sim KEY=VALUE",
     "Passed on to trevik-headless --sim; refused when that program has no --sim."},
    {"--home BASE", "The home folder each run's home is copied from (settings, items, store)."},
    {"--out DIR", "The output folder (required)."},
    {"--jobs N", "Runs at a time on this machine; default the number of cores."},
    {"--rank METRIC",
     "net_profit (default), profit_factor, max_drawdown (smallest first) or profit_per_day."},
    {"--walk-forward TRAIN:TEST",
     "Days: the best combination of each TRAIN days, and its figures on the TEST days after "
     "them; windows move on by TEST days."},
    {"--slurm",
     "Run as one Slurm job array; --partition, --time and --mem are passed to sbatch; "
     "--runs-per-task N runs per array task (default: at most 1000 tasks)."},
    {"--headless PROGRAM, --report PROGRAM",
     "The programs to use; by default the ones beside trevik-sweep (or in the build tree, or "
     "in PATH)."},
    {"--help", "Print this help and end."},
};

// The fields follow ProgramHelp's order: name, summary, usage forms, description, options, exit
// statuses, and a final empty text. The exit-status paragraph is plain text, so nothing ties it to
// the values main returns.
inline constexpr ProgramHelp kSweepHelp = {
    "trevik-sweep",
    "replay day files over a grid of settings and rank the combinations",
    kSweepUsageForms,
    "Replays day files with trevik-headless for every combination of a grid of settings, here "
    "or as a Slurm job array, and ranks the combinations by the report's figures. Each "
    "combination and day is one real run in a home folder of its own. Every key and value is "
    "checked against the settings catalogue's ranges before anything runs.\n\nThe output "
    "folder receives results.csv, results.sqlite, ranking.txt, heatmap.png (two varied keys), "
    "walk_forward.txt, index.html, sweep.json and each run under runs/.",
    kSweepOptions,
    "0 when every run succeeded, 3 when the sweep finished but some runs failed, 1 when the "
    "sweep itself could not finish, 2 for bad arguments or inputs (nothing ran), 130 when "
    "stopped by Ctrl-C or SIGTERM.",
    "",
};

}  // namespace trevik
