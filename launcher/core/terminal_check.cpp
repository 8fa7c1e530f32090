#include "launcher/core/terminal_check.h"

#include <sys/stat.h>

#include "base/home_folder.h"
#include "sim/sim_terminal.h"

namespace trevik {

bool TerminalInstalled(const std::string& control_file) {
  struct stat status {};
  return !control_file.empty() && stat(control_file.c_str(), &status) == 0 &&
         S_ISREG(status.st_mode);
}

bool CheckTerminal(const LauncherSettings& settings, std::string& error_text) {
  // The home folder is made as the trading program makes it (readable by its owner only)
  // when the launcher runs first on a new machine.
  if (settings.simulated_terminal && (!CreateFolderPath(settings.home_folder, error_text) ||
                                      !InstallSimTerminal(settings.home_folder, error_text))) {
    error_text = "the simulated terminal cannot be installed: " + error_text;
    return false;
  }
  if (settings.control_file.empty()) {
    error_text = "no home folder and no terminal_control_file: the terminal cannot be found";
    return false;
  }
  if (!TerminalInstalled(settings.control_file)) {
    error_text = "the terminal's control file " + settings.control_file + " is missing";
    return false;
  }
  return true;
}

}  // namespace trevik
