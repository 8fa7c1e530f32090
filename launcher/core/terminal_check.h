#pragma once

#include <string>

#include "launcher/core/launcher_settings.h"

namespace trevik {

// True when the brokerage terminal's control file is there (a file, not a folder).
bool TerminalInstalled(const std::string& control_file);

// The terminal check at the launcher's start. With the default control file the simulated
// terminal is put in place first (it belongs to the home folder); a control file the
// installation set is only looked at. False when the control file is missing, with the
// reason in error_text.
bool CheckTerminal(const LauncherSettings& settings, std::string& error_text);

}  // namespace trevik
