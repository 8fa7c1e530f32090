/*
 * Runs a whole sweep from start to finish. PrepareSweep finds the headless and report programs,
 * lists the day files and builds the combinations, either drawn at random or expanded from the
 * grid. It then plans one run per combination and day, creates the output folder and clears an
 * earlier sweep's outputs. RunSweep writes the plan, runs it on Slurm or locally, and reads every
 * run's result into a table indexed by combination and day. From that table it ranks, optionally
 * walks forward, and writes the tables, heat map, index page and sweep.json, where the first
 * failed file write skips the later ones. Its exit code tells apart refused, failed, interrupted,
 * some-runs-failed and done.
 */
#include "apps/sweep/sweep_run.h"

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "apps/report/report_files.h"
#include "apps/sweep/captured_run.h"
#include "apps/sweep/day_files.h"
#include "apps/sweep/heat_map.h"
#include "apps/sweep/index_page.h"
#include "apps/sweep/local_runner.h"
#include "apps/sweep/results_store.h"
#include "apps/sweep/run_execution.h"
#include "apps/sweep/slurm_runner.h"
#include "base/home_folder.h"
#include "base/start_program.h"
#include "base/version_marker.h"

namespace trevik {

namespace {

namespace fs = std::filesystem;

// How many rankings lines are printed.
constexpr std::size_t kRankingRows = 10;

// A regular file (symbolic links followed) that this process may execute; filesystem errors count
// as false instead of throwing.
bool IsRunnable(const fs::path& file) {
  std::error_code ignored;
  return fs::is_regular_file(file, ignored) && ::access(file.c_str(), X_OK) == 0;
}

// A program of the build or installation: given, else beside this one (an installation), else
// in its own folder beside this program's folder (a build tree), else in PATH.
std::string FindProgram(const std::string& given, const std::string& self, const std::string& name,
                        const std::string& build_folder) {
  // Search order, for example with self "/opt/x/bin/trevik-sweep", name "trevik-headless" and
  // build_folder "headless": /opt/x/bin/trevik-headless, then /opt/x/headless/trevik-headless,
  // then each PATH entry.
  std::error_code ignored;
  if (!given.empty()) {
    // A given program is only made absolute, not checked here; PrepareSweep checks the headless
    // one with IsRunnable.
    return fs::absolute(given, ignored).string();
  }
  const fs::path own_folder = fs::path(self).parent_path();
  for (const fs::path& candidate :
       {own_folder / name, own_folder.parent_path() / build_folder / name}) {
    if (IsRunnable(candidate)) {
      return candidate.string();
    }
  }
  const char* path = std::getenv("PATH");
  std::string_view rest = path == nullptr ? "" : path;
  // PATH is split at colons, so "/usr/bin:/bin" tries /usr/bin/NAME, then /bin/NAME. When no colon
  // is left, the whole remainder is dropped, which ends the loop.
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const fs::path candidate = fs::path(rest.substr(0, colon)) / name;
    if (IsRunnable(candidate)) {
      return candidate.string();
    }
    rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
  }
  // An empty result fails IsRunnable for the headless program and means "no report program" for
  // the report pages and sweep.json.
  return "";
}

// What a program prints for --help (standard output and error).
std::string HelpText(const std::string& program) {
  std::string text;
  // The exit status is not looked at; callers only search the captured text for an option's name.
  RunCaptured(program, {"--help"}, true, text);
  return text;
}

// The cores this process may run on (what nproc prints).
unsigned UsableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  // Counts the CPUs in this process's affinity mask, so a process limited to some cores gets fewer
  // jobs. If the call fails, it falls back to hardware_concurrency, and to 1 when that reports 0.
  if (::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&cores));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

std::string UtcText(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  // Broken down in UTC, so the text ends in Z whatever the local zone; the 20 characters and the
  // terminator fit in 32 bytes.
  std::tm parts{};
  ::gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// The steady clock, so a change of the wall clock during the sweep does not bend durations.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Filled by PrepareSweep, then read by RunSweep, WriteReportPages and SweepJson.
struct SweepInputs {
  std::vector<DayFile> days;
  std::vector<Combination> combinations;
  SweepPlan plan;
  fs::path out;
  std::string report;  // the report program, "" when not found
};

// Everything checked before a run starts. kSweepDone, or kSweepRefused with a message.
int PrepareSweep(const SweepOptions& options, const std::string& self, SweepInputs& inputs,
                 std::FILE* screen) {
  std::string error;
  // Each refusal prints one "trevik-sweep:" line and returns kSweepRefused, before any run starts.
  const auto refuse = [screen](const std::string& why) {
    std::fprintf(screen, "trevik-sweep: %s\n", why.c_str());
    return kSweepRefused;
  };
  inputs.plan.headless = FindProgram(options.headless, self, "trevik-headless", "headless");
  if (!IsRunnable(inputs.plan.headless)) {
    return refuse("cannot find trevik-headless (give it with --headless PROGRAM)");
  }
  inputs.report = FindProgram(options.report, self, "trevik-report", "report");
  // Whether headless knows --sim is found by searching its --help output for the option text; a
  // headless whose help lacks it is refused before any run.
  if (!options.sim.empty() && HelpText(inputs.plan.headless).find("--sim") == std::string::npos) {
    return refuse("--sim needs a trevik-headless that knows --sim; " + inputs.plan.headless +
                  " does not");
  }
  if (!ListDayFiles(options.ticks, inputs.days, error)) {
    return refuse(error);
  }
  // For example, 10 day files with --walk-forward 8:3 give no window, since 8 + 3 > 10; the sweep
  // is refused with "needs at least 11 day files, got 10".
  if (options.walk_train > 0 &&
      WalkForwardWindows(inputs.days.size(), options.walk_train, options.walk_test).empty()) {
    return refuse("--walk-forward " + std::to_string(options.walk_train) + ":" +
                  std::to_string(options.walk_test) + " needs at least " +
                  std::to_string(options.walk_train + options.walk_test) + " day files, got " +
                  std::to_string(inputs.days.size()));
  }
  if (options.random) {
    if (!DrawCombinations(options.axes, options.random_count, options.seed, inputs.combinations,
                          error)) {
      return refuse(error);
    }
  } else {
    inputs.combinations = ExpandGrid(options.axes);
  }
  std::error_code failure;
  // Made absolute and normalised once, so the run folders planned from it and the report links
  // made by lexically_relative against it use one spelling of the folder.
  inputs.out = fs::absolute(options.out, failure).lexically_normal();
  if (!options.home.empty()) {
    if (!fs::is_directory(options.home, failure)) {
      return refuse("the base home folder " + options.home + " is not a folder");
    }
    inputs.plan.base_home = fs::absolute(options.home, failure).lexically_normal().string();
  }
  const RunInputs run_inputs{inputs.out, inputs.days, options.settings, options.sim};
  inputs.plan.runs = PlanRuns(options.axes, inputs.combinations, run_inputs);
  // Every path that goes into the plan text is checked; a tab or line break in any one refuses the
  // sweep.
  std::vector<std::string> texts = {inputs.plan.headless, inputs.plan.base_home,
                                    inputs.out.string()};
  for (const DayFile& day : inputs.days) {
    texts.push_back(day.path);
  }
  for (const std::string& text : texts) {
    if (!CanPlanText(text)) {
      return refuse("a path with a tab or a line break cannot be used: " + text);
    }
  }
  // Without --runs-per-task, 2500 runs give (2500 + 999) / 1000 = 3 runs per task and 400 runs
  // give 1, which keeps runs divided by runs per task at or below 1000.
  inputs.plan.runs_per_task =
      options.runs_per_task > 0 ? options.runs_per_task
                                : std::max<std::size_t>(1, (inputs.plan.runs.size() + 999) / 1000);
  if (!CreateFolderPath(inputs.out.string(), error)) {
    return refuse("cannot create the output folder: " + error);
  }
  // An earlier sweep's outputs in the same folder would be taken for this one's.
  for (const char* name : {"results.csv", "results.sqlite", "ranking.txt", "heatmap.png",
                           "walk_forward.txt", "index.html", "sweep.json", "sweep.log"}) {
    // Removal errors, including a missing file, are ignored; the plan file is not listed because
    // RunSweep writes it again.
    fs::remove(inputs.out / name, failure);
  }
  return kSweepDone;
}

// Report pages of the runs, when the report program writes them. Links relative to out.
std::vector<std::vector<std::string>> WriteReportPages(
    const SweepInputs& inputs, const std::vector<CombinationResult>& results) {
  // One link per combination and day, "" where no page exists. All links stay empty when there is
  // no report program or its --help does not mention --html.
  std::vector<std::vector<std::string>> links(results.size(),
                                              std::vector<std::string>(inputs.days.size()));
  if (inputs.report.empty() || HelpText(inputs.report).find("--html") == std::string::npos) {
    return links;
  }
  for (const PlannedRun& run : inputs.plan.runs) {
    // Failed runs get no page and keep "".
    if (!results[run.combination].days[run.day].succeeded) {
      continue;
    }
    const fs::path folder(run.folder);
    int exit_code = 0;
    // A link is kept only when the report program exits with 0 and report.html exists. It is
    // relative to out, so a run folder out/r1 gives "r1/report/report.html".
    StartProgram(
        inputs.report, true, exit_code,
        {"--home", (folder / "home").string(), "--out", (folder / "report").string(), "--html"},
        "");
    std::error_code ignored;
    if (exit_code == 0 && fs::exists(folder / "report" / "report.html", ignored)) {
      links[run.combination][run.day] =
          (folder / "report" / "report.html").lexically_relative(inputs.out).string();
    }
  }
  return links;
}

// Records what the sweep was given and which programs and versions ran; "random" and
// "walk_forward" are null when unused. RunSweep adds failed_runs and the timings afterwards.
nlohmann::json SweepJson(const SweepOptions& options, const std::vector<std::string>& command,
                         const SweepInputs& inputs, const std::string& self) {
  nlohmann::json json;
  json["command"] = command;
  std::error_code ignored;
  json["working_folder"] = fs::current_path(ignored).string();
  json["mode"] = options.slurm ? "slurm" : "local";
  nlohmann::json days = nlohmann::json::array();
  for (const DayFile& day : inputs.days) {
    days.push_back({{"day", day.day}, {"file", day.path}});
  }
  json["ticks"] = days;
  nlohmann::json grid = nlohmann::json::array();
  for (const GridAxis& axis : options.axes) {
    grid.push_back({{"key", axis.key}, {"values", axis.values}});
  }
  json["grid"] = grid;
  json["random"] = options.random
                       ? nlohmann::json{{"count", options.random_count}, {"seed", options.seed}}
                       : nlohmann::json(nullptr);
  nlohmann::json fixed = nlohmann::json::object();
  for (const SettingValue& setting : options.settings) {
    fixed[setting.first] = setting.second;
  }
  json["set"] = fixed;
  json["sim"] = options.sim;
  json["home"] = inputs.plan.base_home;
  json["rank"] = std::string(RankMetricName(options.rank));
  json["walk_forward"] = options.walk_train > 0 ? nlohmann::json{{"train_days", options.walk_train},
                                                                 {"test_days", options.walk_test}}
                                                : nlohmann::json(nullptr);
  json["combinations"] = inputs.combinations.size();
  json["runs"] = inputs.plan.runs.size();
  json["versions"] = {
      {"trevik-sweep", ReadVersionText(self)},
      {"trevik-headless", ReadVersionText(inputs.plan.headless)},
      {"trevik-report", inputs.report.empty() ? std::string() : ReadVersionText(inputs.report)}};
  json["programs"] = {{"trevik-headless", inputs.plan.headless}, {"trevik-report", inputs.report}};
  return json;
}

}  // namespace

int RunSweep(const SweepOptions& options, const std::vector<std::string>& command,
             const std::string& self, std::FILE* screen) {
  // The wall-clock start is kept for the UTC text in sweep.json, the steady start for durations.
  const auto started_wall = std::chrono::system_clock::now();
  const auto started = std::chrono::steady_clock::now();
  SweepInputs inputs;
  const int prepared = PrepareSweep(options, self, inputs, screen);
  if (prepared != kSweepDone) {
    return prepared;
  }
  std::string error;
  // The plan file is written before any run in either mode; if it cannot be written, nothing runs.
  if (!WriteTextFile(inputs.out / kPlanFile, PlanText(inputs.plan), error)) {
    std::fprintf(screen, "trevik-sweep: %s\n", error.c_str());
    return kSweepFailed;
  }
  // Zero jobs means one per usable core. The count matters only for local runs and is recorded as
  // 0 under Slurm.
  const unsigned jobs = options.jobs > 0 ? options.jobs : UsableCores();
  std::fprintf(
      screen, "%zu combination(s) x %zu day(s) = %zu runs, %s\n", inputs.combinations.size(),
      inputs.days.size(), inputs.plan.runs.size(),
      options.slurm ? "on Slurm" : ("local, " + std::to_string(jobs) + " at a time").c_str());
  std::fflush(screen);

  int outcome = kSweepDone;
  const auto runs_started = std::chrono::steady_clock::now();
  if (options.slurm) {
    const SlurmSettings settings{options.partition, options.time_limit, options.memory};
    // A Slurm failure sets the outcome to kSweepFailed, but whatever results exist are still read
    // and written.
    if (!RunOnSlurm(inputs.plan, settings, self, inputs.out, screen, error)) {
      std::fprintf(screen, "trevik-sweep: %s\n", error.c_str());
      outcome = kSweepFailed;
    }
  } else {
    // Local runs are given the index of every planned run, in plan order.
    std::vector<std::size_t> all(inputs.plan.runs.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
      all[i] = i;
    }
    const LocalRunSummary local =
        RunLocally(inputs.plan, all, jobs, screen, inputs.out / "sweep.log");
    // An interrupted local sweep still reads and writes what finished; kSweepInterrupted is
    // returned at the end.
    if (local.interrupted) {
      outcome = kSweepInterrupted;
    }
  }
  const double run_seconds = SecondsSince(runs_started);

  // The results, read the same way however the runs were run.
  std::vector<CombinationResult> results(inputs.combinations.size());
  // Each combination gets one DayRun per day first, so a run whose result never arrives stays at
  // the default (not succeeded, exit code -1).
  for (std::size_t c = 0; c < results.size(); ++c) {
    results[c].combination = inputs.combinations[c];
    results[c].days.resize(inputs.days.size());
  }
  std::size_t failed_runs = 0;
  for (const PlannedRun& run : inputs.plan.runs) {
    DayRun& day = results[run.combination].days[run.day];
    day = ReadRunResult(run);
    // Only planned runs are counted; each failure counts once.
    failed_runs += day.succeeded ? 0 : 1;
  }
  std::vector<std::string> day_names;
  for (const DayFile& day : inputs.days) {
    day_names.push_back(day.day);
  }
  // Ranked over all days. The screen shows the first kRankingRows, while ranking.txt lists every
  // combination.
  const std::vector<std::size_t> ranking =
      RankCombinations(results, options.rank, 0, inputs.days.size());
  const std::string ranking_text =
      RankingText(options.axes, results, ranking, options.rank, kRankingRows);
  std::fprintf(screen, "%s", ranking_text.c_str());
  std::string walk_text;
  if (options.walk_train > 0) {
    const std::vector<WalkStep> steps = WalkForward(
        results, WalkForwardWindows(inputs.days.size(), options.walk_train, options.walk_test),
        options.rank);
    walk_text = WalkForwardText(options.axes, day_names, results, steps, options.rank);
    std::fprintf(screen, "%s", walk_text.c_str());
  }
  // The first failed write leaves its reason in error and skips the later ones; walk_forward.txt
  // is written only when walk-forward ran.
  bool written =
      WriteTextFile(inputs.out / "results.csv",
                    ResultsCsv(options.axes, day_names, results, ranking), error) &&
      WriteResultsSqlite(inputs.out / "results.sqlite", options.axes, day_names, results, ranking,
                         error) &&
      WriteTextFile(inputs.out / "ranking.txt",
                    RankingText(options.axes, results, ranking, options.rank, ranking.size()),
                    error) &&
      (walk_text.empty() || WriteTextFile(inputs.out / "walk_forward.txt", walk_text, error));
  HeatMap map;
  // When BuildHeatMap gives false, no heatmap.png is written and the index page is told there is
  // none.
  const bool has_heat_map = BuildHeatMap(options.axes, results, options.rank, map);
  if (written && has_heat_map) {
    written = WriteHeatMapPng(map, inputs.out / "heatmap.png", error);
  }
  IndexInputs page{"trevik sweep: " + std::to_string(inputs.combinations.size()) +
                       " combination(s) x " + std::to_string(inputs.days.size()) + " day(s)",
                   day_names, has_heat_map, walk_text, WriteReportPages(inputs, results)};
  written = written &&
            WriteTextFile(inputs.out / "index.html",
                          IndexPage(options.axes, results, ranking, options.rank, page), error);
  nlohmann::json json = SweepJson(options, command, inputs, self);
  json["failed_runs"] = failed_runs;
  json["timings"] = {{"started", UtcText(started_wall)},
                     {"ended", UtcText(std::chrono::system_clock::now())},
                     {"wall_seconds", SecondsSince(started)},
                     {"run_seconds", run_seconds},
                     {"jobs", options.slurm ? 0u : jobs}};
  written = written && WriteTextFile(inputs.out / "sweep.json", json.dump(2) + "\n", error);
  // A failed write returns kSweepFailed ahead of an interruption or failed runs, and the summary
  // line is not printed.
  if (!written) {
    std::fprintf(screen, "trevik-sweep: %s\n", error.c_str());
    return kSweepFailed;
  }
  std::fprintf(screen, "%zu of %zu runs failed; written to %s (%.1f s)\n", failed_runs,
               inputs.plan.runs.size(), inputs.out.c_str(), SecondsSince(started));
  // Order of outcomes after a successful write: a Slurm failure (1) or an interruption (130), then
  // 3 when any run failed, else 0.
  if (outcome != kSweepDone) {
    return outcome;
  }
  return failed_runs > 0 ? kSweepRunsFailed : kSweepDone;
}

}  // namespace trevik
