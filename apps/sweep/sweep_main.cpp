// trevik-sweep: runs trevik-headless over a grid (or seeded random draws) of settings and a
// set of day files, here or on a Slurm cluster, and ranks the combinations by the report's
// figures.

#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "apps/sweep/slurm_runner.h"
#include "apps/sweep/sweep_help.h"
#include "apps/sweep/sweep_options.h"
#include "apps/sweep/sweep_run.h"

int main(int argc, char** argv) {
  if (trevik::PrintRequestedHelp(argc, argv, trevik::kSweepHelp)) {
    return trevik::kSweepDone;
  }
  std::vector<std::string_view> args;
  std::vector<std::string> command;
  for (int i = 0; i < argc; ++i) {
    command.emplace_back(argv[i]);
    if (i > 0) {
      args.emplace_back(argv[i]);
    }
  }
  trevik::SweepOptions options;
  std::string error;
  if (!trevik::ParseSweepArguments(args, options, error)) {
    std::fprintf(stderr, "trevik-sweep: %s\n%s\n", error.c_str(),
                 std::string(trevik::kSweepUsage).c_str());
    return trevik::kSweepRefused;
  }
  if (options.help) {
    std::fputs(trevik::HelpText(trevik::kSweepHelp).c_str(), stdout);
    return trevik::kSweepDone;
  }
  if (options.run_task) {
    return trevik::RunSlurmTask(options.task_folder, options.task_index, stderr);
  }
  std::error_code ignored;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ignored).string();
  // The heat map is drawn offscreen: no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  return trevik::RunSweep(options, command, self, stdout);
}
