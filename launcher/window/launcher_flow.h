#pragma once

#include <QString>
#include <functional>
#include <string>

#include "launcher/core/launcher_settings.h"

namespace trevik {

// The launcher from start to end: the terminal check, the update window with its check,
// then the start of the trading program. Returns the launcher's exit code: 0 when the
// trading program was started, 1 otherwise (every failure was shown to the operator).
//
// The installed program is started without an update when the build has no release key or
// no update server is set (said once, under the bar), and, after a failed check, when the
// operator agrees. Started without an update, it must match the manifest accepted last
// (a fresh installation, which never accepted one, is started as installed). Closing the
// window during the check breaks the download off and starts nothing.
struct LauncherRun {
  LauncherSettings settings;
  std::string folder;          // the launcher's own folder; both programs lie there
  std::string public_key_hex;  // the release key
  std::string home_option;     // the launcher's --home, passed on to the program
  // How messages reach the operator; message boxes unless set.
  std::function<void(const QString&)> message_sink;
  // How yes/no questions reach the operator; a question box unless set.
  std::function<bool(const QString&)> question_sink;
  // Called with the update window once it exists (screenshots, tests).
  std::function<void(class COrvoLuncherDlg&)> on_window;
};

int RunLauncher(const LauncherRun& run);

}  // namespace trevik
