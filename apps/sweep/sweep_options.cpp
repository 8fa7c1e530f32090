/*
 * Reads the sweep's command line into SweepOptions in one pass, then runs the checks that need
 * every argument at once. Each argument is either a bare flag or a value option. A value option's
 * value comes after '=' or from the next argument. Values are screened for control characters
 * before the option's own parser sees them: grid axis, setting, whole number, rank or
 * walk-forward. --help and --run-task end the pass early and skip CheckTogether; every other
 * command line ends in CheckTogether, which also needs the seed_given flag the pass tracks beside
 * the seed value.
 */
#include "apps/sweep/sweep_options.h"

#include "apps/sweep/whole_number.h"

#include <optional>
#include <set>

namespace trevik {

namespace {

// A text handed on to another program as one argument: printable, no line breaks.
bool IsPlainValue(std::string_view text) {
  for (char c : text) {
    // Bytes below 0x20, which include tab and the line breaks, are refused, and so is DEL; bytes
    // from 0x80 up pass, so UTF-8 text is kept.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return false;
    }
  }
  // An empty value is refused too, so later code may read value.front().
  return !text.empty();
}

// A flag written with an inline '=value' fails this test and then IsValueOption, so it is reported
// as an unknown argument.
bool IsFlag(std::string_view name) {
  return name == "--slurm" || name == "--help" || name == "-h";
}

bool IsValueOption(std::string_view name) {
  // Every option that takes a value; a name not listed here is reported as unknown before its
  // branch in the parser can be reached.
  constexpr std::string_view kNames[] = {
      "--ticks", "--grid", "--random",        "--seed",     "--set",          "--sim",
      "--home",  "--out",  "--jobs",          "--rank",     "--walk-forward", "--partition",
      "--time",  "--mem",  "--runs-per-task", "--headless", "--report",       "--run-task"};
  for (std::string_view known : kNames) {
    if (known == name) {
      return true;
    }
  }
  return false;
}

// The checks that need the whole command line.
bool CheckTogether(const SweepOptions& options, bool seed_given, std::string& error) {
  // One set holds the grid keys and then the --set keys, so a key repeated within either list, or
  // given in both, stops at its first repeat.
  std::set<std::string> keys;
  for (const GridAxis& axis : options.axes) {
    if (!keys.insert(axis.key).second) {
      error = "--grid names " + axis.key + " twice";
      return false;
    }
  }
  for (const SettingValue& setting : options.settings) {
    if (!keys.insert(setting.first).second) {
      error = setting.first + " is both varied and set, or set twice";
      return false;
    }
  }
  // --random draws from the grid ranges, so it needs at least one axis to draw from.
  if (options.random && options.axes.empty()) {
    error = "--random draws from the --grid ranges; give at least one --grid";
    return false;
  }
  // --random and --seed must come together: either one alone fails here.
  if (options.random != seed_given) {
    error = "--random N and --seed S go together";
    return false;
  }
  // A runs_per_task of 0 counts as not given, which agrees with --runs-per-task refusing 0.
  if (!options.slurm && (!options.partition.empty() || !options.time_limit.empty() ||
                         !options.memory.empty() || options.runs_per_task != 0)) {
    error = "--partition, --time, --mem and --runs-per-task need --slurm";
    return false;
  }
  // The required options are checked after the pairing rules, so when several rules fail, the
  // first in this order is the one reported.
  if (options.ticks.empty()) {
    error = "--ticks FILE... is required";
    return false;
  }
  if (options.out.empty()) {
    error = "--out DIR is required";
    return false;
  }
  // Under --random the grid only supplies ranges, so its size is not bounded; otherwise a zero
  // from GridSize is reported as more than kMostCombinations combinations.
  if (!options.random && GridSize(options.axes) == 0) {
    error = "the grid has more than " + std::to_string(kMostCombinations) + " combinations";
    return false;
  }
  return true;
}

}  // namespace

bool ParseSweepArguments(std::span<const std::string_view> args, SweepOptions& options,
                         std::string& error) {
  // Resets options so nothing from an earlier call survives; on failure it holds whatever was read
  // before the bad argument.
  options = SweepOptions{};
  bool seed_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const std::size_t equals = arg.find('=');
    // Only double-dash arguments split at their first '=': '--set=a=1' gives name '--set' and
    // value 'a=1', while '-h=x' stays one unknown name.
    const bool has_inline = arg.starts_with("--") && equals != std::string_view::npos;
    const std::string_view name = has_inline ? arg.substr(0, equals) : arg;
    if (IsFlag(name) && !has_inline) {
      if (name == "--slurm") {
        options.slurm = true;
      } else {
        options.help = true;
        // --help returns at once: later arguments are not read and CheckTogether is skipped, so
        // help needs no --ticks or --out.
        return true;
      }
      continue;
    }
    if (!IsValueOption(name)) {
      error = "unknown argument '" + std::string(arg) + "'";
      return false;
    }
    std::string_view value;
    if (has_inline) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument becomes the value even when it starts with '--'.
      value = args[++i];
    } else {
      error = std::string(name) + " needs a value";
      return false;
    }
    if (!IsPlainValue(value)) {
      error = std::string(name) + " needs a value without control characters";
      return false;
    }
    // Scratch value shared by the numeric options and the --run-task index.
    std::uint64_t count = 0;
    if (name == "--ticks") {
      // Repeated --ticks options append to the same list.
      options.ticks.emplace_back(value);
      // Further files up to the next option.
      while (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
        options.ticks.emplace_back(args[++i]);
      }
    } else if (name == "--grid") {
      GridAxis axis;
      if (!ParseGridAxis(value, axis, error)) {
        // ParseGridAxis writes its own reason into error; the option name is put in front of it.
        error = "--grid: " + error;
        return false;
      }
      options.axes.push_back(std::move(axis));
    } else if (name == "--set") {
      SettingValue setting;
      if (!ParseSettingValue(value, setting, error)) {
        error = "--set: " + error;
        return false;
      }
      options.settings.push_back(std::move(setting));
    } else if (name == "--sim") {
      // IsPlainValue has already refused an empty value, so front() is defined. The key before '='
      // must be non-empty; the text after it may be empty.
      if (value.find('=') == std::string_view::npos || value.front() == '=') {
        error = "--sim needs KEY=VALUE, got '" + std::string(value) + "'";
        return false;
      }
      options.sim.emplace_back(value);
    } else if (name == "--random" || name == "--seed" || name == "--jobs" ||
               name == "--runs-per-task") {
      // Only --seed accepts 0; --random, --jobs and --runs-per-task need at least 1.
      if (!ReadWholeNumber(value, count) || (name != "--seed" && count == 0)) {
        error = std::string(name) + " needs a whole number" +
                (name == "--seed" ? std::string(" >= 0") : std::string(" >= 1")) + ", got '" +
                std::string(value) + "'";
        return false;
      }
      if (name == "--random") {
        options.random = true;
        options.random_count = count;
      } else if (name == "--seed") {
        options.seed = count;
        seed_given = true;
      } else if (name == "--jobs") {
        // --jobs is capped at 1024. Because 0 is refused, the 0 default (the number of cores)
        // applies only when --jobs is absent.
        options.jobs = static_cast<unsigned>(std::min<std::uint64_t>(count, 1024));
      } else {
        options.runs_per_task = static_cast<std::size_t>(count);
      }
    } else if (name == "--rank") {
      const std::optional<RankMetric> metric = ParseRankMetric(value);
      if (!metric) {
        error = "--rank needs net_profit, profit_factor, max_drawdown or profit_per_day, got '" +
                std::string(value) + "'";
        return false;
      }
      options.rank = *metric;
    } else if (name == "--walk-forward") {
      // ParseWalkForward writes its full message itself, so no prefix is added.
      if (!ParseWalkForward(value, options.walk_train, options.walk_test, error)) {
        return false;
      }
    } else if (name == "--run-task") {
      // --run-task FOLDER INDEX: the folder, then the task's index.
      if (i + 1 >= args.size() || !ReadWholeNumber(args[i + 1], count)) {
        error = "--run-task needs a folder and a task index";
        return false;
      }
      // Consumes the index argument. The pass then returns without reading later arguments and
      // without running CheckTogether.
      ++i;
      options.run_task = true;
      options.task_folder = value;
      options.task_index = static_cast<std::size_t>(count);
      return true;
    } else {
      // Each remaining name in IsValueOption maps to one string field, and --report is the only
      // name left for the final fallback. A repeated option keeps its last value.
      std::string* const target = name == "--home"        ? &options.home
                                  : name == "--out"       ? &options.out
                                  : name == "--partition" ? &options.partition
                                  : name == "--time"      ? &options.time_limit
                                  : name == "--mem"       ? &options.memory
                                  : name == "--headless"  ? &options.headless
                                                          : &options.report;
      *target = value;
    }
  }
  return CheckTogether(options, seed_given, error);
}

}  // namespace trevik
