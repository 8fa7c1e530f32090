// trevik-report: the figures, trade list and equity picture of the closed sets of a home
// folder's trade store, written into a folder. Draws without a display.

#include <QGuiApplication>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "apps/report/report_options.h"
#include "apps/report/report_run.h"
#include "base/home_folder.h"

int main(int argc, char** argv) {
  if (trevik::PrintRequestedHelp(argc, argv, trevik::ReportHelp())) {
    return 0;
  }
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) {
    args.emplace_back(argv[i]);
  }
  trevik::ReportOptions options;
  std::string error;
  if (!trevik::ParseReportArguments(args, options, error)) {
    std::fprintf(stderr, "trevik-report: %s (see --help)\n", error.c_str());
    return 2;
  }
  options.home = trevik::ResolveHomeFolder(options.home, trevik::ReadHomeEnvironment());

  // The pictures are drawn offscreen: no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);

  trevik::ReportResult result;
  if (!trevik::RunReport(options, result, error)) {
    std::fprintf(stderr, "trevik-report: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s", result.summary_text.c_str());
  std::printf("written to %s\n", options.out.c_str());
  return 0;
}
