// trevik_launcher: checks the brokerage terminal, brings itself and the trading program up
// to the published versions, then starts the trading program.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "apps/launcher/launcher_help.h"
#include "base/home_folder.h"
#include "base/launcher_handoff.h"
#include "launcher/window/launcher_flow.h"
#include "trevik/release_public_key.h"

int main(int argc, char** argv) {
  // Help is answered before any window system starts, so it works without a display.
  if (trevik::PrintRequestedHelp(argc, argv, trevik::kLauncherHelp)) {
    return 0;
  }
  std::string home_option;
  // The loop stops one short of argc, so "--home" given last has no value and is ignored; when
  // repeated, the last one wins.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--home") == 0) {
      home_option = argv[i + 1];
    }
  }
  QApplication application(argc, argv);
  trevik::LauncherRun run;
  run.folder = trevik::ExecutableFolder();
  run.public_key_hex = std::string(trevik::kReleasePublicKeyHex);
  run.home_option = home_option;
  const std::string home = trevik::ResolveHomeFolder(home_option, trevik::ReadHomeEnvironment());
  std::string error_text;
  // An empty executable folder or unreadable settings end the program before any update check.
  if (run.folder.empty() || !trevik::LoadLauncherSettings(home, trevik::ReadLauncherEnvironment(),
                                                          run.settings, error_text)) {
    std::fprintf(stderr, "trevik_launcher: %s\n",
                 run.folder.empty() ? "cannot find the launcher's folder" : error_text.c_str());
    return 1;
  }
  return trevik::RunLauncher(run);
}
