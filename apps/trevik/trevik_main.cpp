#include "base/launcher_handoff.h"
#include "ui/app/sim_live_link.h"
#include "ui/app/trevik_app.h"
#include "ui/main_window/main_panels.h"

int main(int argc, char** argv) {
  if (const int code = trevik::LauncherHandoffAtStart(argc, argv); code >= 0)
    return code;
  trevik::AppWiring wiring;
  wiring.link = [](const trevik::LinkParts& parts,
                   std::string& error) -> std::unique_ptr<trevik::LiveLink> {
    return trevik::SimLiveLink::Open(
        trevik::SimLiveLink::Parts{parts.loop, parts.clock, parts.display, parts.home, {}, 200},
        error);
  };
  wiring.panels = trevik::CreateMainPanels;
  return trevik::RunTrevik(argc, argv, wiring);
}
