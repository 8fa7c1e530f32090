/*
 * Turns a sweep's combinations and day files into one PlannedRun per pair, and turns the plan into
 * line-based text and back. PlanRuns lays out the runs combination by combination and, within
 * each, day by day. Each run gets its folder from RunFolderName and an argument list built from
 * fixed settings, varied settings and --sim values. PlanText writes a header, three keyed lines
 * and one tab-separated line per run; ParsePlanText reads that form back, accepting the lines
 * after the header in any order. TaskCount and TaskRuns cut the run list into consecutive chunks
 * of runs_per_task.
 */
#include "apps/sweep/sweep_plan.h"

#include <cstdio>

#include "apps/sweep/whole_number.h"
#include "base/text_lines.h"

namespace trevik {

namespace {

// This must be the exact first line; ParsePlanText refuses any text that starts otherwise.
constexpr std::string_view kPlanHeader = "trevik-sweep plan 1";

// Splits at every tab and keeps empty fields: 'a\t\tb' gives 'a', '', 'b'. An empty line gives one
// empty field, so fields[0] always exists.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) {
      return fields;
    }
    line.remove_prefix(tab + 1);
  }
}

}  // namespace

std::string RunFolderName(std::size_t combination, const std::string& day) {
  char name[32];
  // The folder number is the combination index plus 1, padded to four digits: combination 2 gives
  // 'c0003'. Larger numbers just grow wider.
  std::snprintf(name, sizeof name, "c%04zu", combination + 1);
  return "runs/" + std::string(name) + "/" + day;
}

std::vector<PlannedRun> PlanRuns(const std::vector<GridAxis>& axes,
                                 const std::vector<Combination>& combinations,
                                 const RunInputs& inputs) {
  std::vector<PlannedRun> runs;
  for (std::size_t c = 0; c < combinations.size(); ++c) {
    for (std::size_t d = 0; d < inputs.days.size(); ++d) {
      PlannedRun run;
      run.combination = c;
      run.day = d;
      const std::filesystem::path folder = inputs.out / RunFolderName(c, inputs.days[d].day);
      run.folder = folder.string();
      // Each run's home is home/ inside its own folder, and the summary goes into the same folder.
      run.arguments = {"--home",
                       (folder / "home").string(),
                       "--ticks",
                       inputs.days[d].path,
                       "--start-trading",
                       "--summary-json",
                       (folder / kRunSummaryFile).string()};
      // Fixed --set values are written before the combination's varied ones.
      for (const SettingValue& setting : inputs.fixed) {
        run.arguments.push_back("--set");
        run.arguments.push_back(setting.first + "=" + std::to_string(setting.second));
      }
      for (const SettingValue& setting : CombinationSettings(axes, combinations[c])) {
        run.arguments.push_back("--set");
        run.arguments.push_back(setting.first + "=" + std::to_string(setting.second));
      }
      for (const std::string& sim : inputs.sim) {
        run.arguments.push_back("--sim");
        run.arguments.push_back(sim);
      }
      runs.push_back(std::move(run));
    }
  }
  return runs;
}

bool CanPlanText(const std::string& text) {
  // A tab, CR or LF would split a field or a line in PlanText's output.
  return text.find_first_of("\t\r\n") == std::string::npos;
}

std::string PlanText(const SweepPlan& plan) {
  std::string text = std::string(kPlanHeader) + "\n";
  text += "headless\t" + plan.headless + "\n";
  text += "base_home\t" + plan.base_home + "\n";
  text += "runs_per_task\t" + std::to_string(plan.runs_per_task) + "\n";
  for (const PlannedRun& run : plan.runs) {
    // A run line holds the combination, the day, the folder, and then each argument as its own
    // field.
    text += "run\t" + std::to_string(run.combination) + "\t" + std::to_string(run.day) + "\t" +
            run.folder;
    for (const std::string& argument : run.arguments) {
      text += "\t" + argument;
    }
    text += "\n";
  }
  return text;
}

bool ParsePlanText(const std::string& text, SweepPlan& plan, std::string& error) {
  plan = SweepPlan{};
  std::string_view rest = text;
  if (TakeLine(rest) != kPlanHeader) {
    error = "not a sweep plan";
    return false;
  }
  bool has_headless = false;
  while (!rest.empty()) {
    const std::string_view line = TakeLine(rest);
    // Blank lines are skipped.
    if (line.empty()) {
      continue;
    }
    // The runs_per_task line is handled wholly in its condition: ReadWholeNumber stores the count,
    // and a 0 or a non-number falls through to the malformed-line error.
    const std::vector<std::string_view> fields = Fields(line);
    // headless must be non-empty, while base_home may be empty, as PlanText writes it when no base
    // home is set. A repeated key keeps its last value.
    if (fields[0] == "headless" && fields.size() == 2 && !fields[1].empty()) {
      plan.headless = fields[1];
      has_headless = true;
    } else if (fields[0] == "base_home" && fields.size() == 2) {
      plan.base_home = fields[1];
    } else if (fields[0] == "runs_per_task" && fields.size() == 2 &&
               ReadWholeNumber(fields[1], plan.runs_per_task) && plan.runs_per_task > 0) {
    } else if (fields[0] == "run" && fields.size() >= 4) {
      PlannedRun run;
      if (!ReadWholeNumber(fields[1], run.combination) || !ReadWholeNumber(fields[2], run.day) ||
          fields[3].empty()) {
        error = "a malformed run line in the plan";
        return false;
      }
      run.folder = fields[3];
      // Arguments are fields 4 onward, empty ones included, in file order.
      for (std::size_t f = 4; f < fields.size(); ++f) {
        run.arguments.emplace_back(fields[f]);
      }
      plan.runs.push_back(std::move(run));
    } else {
      // Only the first 60 characters of the bad line go into the message.
      error = "a malformed line in the plan: " + std::string(line.substr(0, 60));
      return false;
    }
  }
  // A plan with no run lines is accepted; the headless line is the only one required.
  if (!has_headless) {
    error = "the plan names no headless program";
    return false;
  }
  return true;
}

std::size_t TaskCount(const SweepPlan& plan) {
  const std::size_t per_task = plan.runs_per_task == 0 ? 1 : plan.runs_per_task;
  // Ceiling division: 10 runs at 3 per task give (10 + 2) / 3 = 4 tasks. A per-task count of 0 is
  // read as 1.
  return (plan.runs.size() + per_task - 1) / per_task;
}

std::vector<std::size_t> TaskRuns(const SweepPlan& plan, std::size_t index) {
  const std::size_t per_task = plan.runs_per_task == 0 ? 1 : plan.runs_per_task;
  std::vector<std::size_t> runs;
  // Task index covers runs index*per_task up to (index+1)*per_task, cut at the end: task 3 with 3
  // per task and 10 runs gets run 9 alone, and an index past the last task gets an empty list.
  for (std::size_t r = index * per_task; r < (index + 1) * per_task && r < plan.runs.size(); ++r) {
    runs.push_back(r);
  }
  return runs;
}

}  // namespace trevik
