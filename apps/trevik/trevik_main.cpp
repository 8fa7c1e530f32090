/*
 * Starts the trading program. It sets the clock zone and keeps memory out of core dumps before
 * anything else, and answers --help on its own. Then it hands RunTrevik the launcher hand-off, the
 * program link and the main-panel factory.
 */
#include <string>

#include "apps/trevik/trevik_help.h"
#include "base/clock_zone.h"
#include "base/core_dumps.h"
#include "base/launcher_handoff.h"
#include "ui/app/program_link.h"
#include "ui/app/trevik_app.h"
#include "ui/main_window/main_panels.h"

int main(int argc, char** argv) {
  trevik::UseProgramClockZone();
  trevik::KeepMemoryOutOfCoreDumps();
  if (trevik::PrintRequestedHelp(argc, argv, trevik::kTrevikHelp)) {
    return 0;
  }
  trevik::AppWiring wiring;
  // The hand-off field is found among the options by the program's command-line reading.
  const std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "trevik";
  wiring.handoff = [program](const std::string& first_field, const std::string& home_option) {
    return trevik::LauncherHandoffAtStart(first_field, program, home_option);
  };
  wiring.link = trevik::OpenProgramLink;
  wiring.panels = trevik::CreateMainPanels;
  return trevik::RunTrevik(argc, argv, wiring);
}
