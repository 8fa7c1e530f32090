#pragma once

#include <QString>
#include <functional>
#include <string>

#include "launcher/core/launcher_settings.h"

namespace trevik {

// The launcher from start to end: the terminal check, the update window with its check,
// then the start of the trading program. Returns the launcher's exit code: 0 when the
// trading program was started, 1 otherwise (every failure was shown to the operator).
struct LauncherRun {
  LauncherSettings settings;
  std::string folder;          // the launcher's own folder; both programs lie there
  std::string public_key_hex;  // the release key
  // How messages reach the operator; message boxes unless set.
  std::function<void(const QString&)> message_sink;
  // Called with the update window once it exists (screenshots, tests).
  std::function<void(class COrvoLuncherDlg&)> on_window;
};

int RunLauncher(const LauncherRun& run);

}  // namespace trevik
