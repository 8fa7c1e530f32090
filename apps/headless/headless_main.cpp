// trevik-headless: the engine, the brokerage link and the simulated brokerage without a window,
// driven second by second in simulated time (or at the wall clock's pace with --realtime).
// Every run-log line goes to standard output and to the day's run-log file; at the end the
// engine shuts down (open sets saved) and a summary is printed.

#include <csignal>
#include <cstdio>
#include <string>

#include "apps/headless/headless_options.h"
#include "apps/headless/headless_run.h"
#include "base/clock_zone.h"
#include "base/core_dumps.h"

namespace {

void OnStopSignal(int /*signal*/) {
  trevik::RequestHeadlessStop();
}

}  // namespace

int main(int argc, char** argv) {
  trevik::UseProgramClockZone();
  trevik::KeepMemoryOutOfCoreDumps();
  if (trevik::PrintRequestedHelp(argc, argv, trevik::HeadlessHelp())) {
    return trevik::kExitNormal;
  }
  trevik::HeadlessOptions options;
  std::string error;
  if (!trevik::ParseHeadlessOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "trevik-headless: %s (see --help)\n", error.c_str());
    return trevik::kExitRefused;
  }
  if (options.realtime) {
    // A paper-trading run is watched as it goes (often through a pipe): every run-log line is
    // passed on at once. In simulated time whole blocks are written, which is faster.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
  }
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  return trevik::RunHeadless(options);
}
