/*
 * Holds the launcher's help as compile-time data: a usage line, the options, and a ProgramHelp
 * that joins them to the program name, summary, description, exit statuses and environment text.
 * main passes kLauncherHelp to PrintRequestedHelp to answer --help.
 */
#pragma once

// The launcher's command line as data: its --help text and its manual page.

#include <string_view>

#include "base/program_help.h"

namespace trevik {

inline constexpr std::string_view kLauncherUsage[] = {"[--home DIR]"};

// Only "--home" among these is read by main itself, which scans argv for it; "--help" is answered
// by PrintRequestedHelp.
inline constexpr OptionHelp kLauncherOptions[] = {
    {"--home DIR",
     "The home folder holding launcher.conf; passed on to trevik. Default: $TREVIK_HOME, else "
     "$XDG_DATA_HOME/trevik (~/.local/share/trevik)."},
    {"--help", "Print this help and end."},
};

// The exit statuses stated here match main's returns: 0 after help, 1 when the folder or settings
// fail, else RunLauncher's result.
inline constexpr ProgramHelp kLauncherHelp = {
    "trevik_launcher",
    "checks the brokerage terminal, updates trevik and starts it",
    kLauncherUsage,
    "Checks the brokerage terminal, brings itself and trevik (both in its own folder) up to "
    "the release published on the update server, then starts trevik. A release is one "
    "manifest signed with the release key the build was configured with; only programs whose "
    "size and SHA-256 it lists are installed or started. Without an update server or a "
    "release key the installed program is started without a check; after a failed check the "
    "operator may start it, when it matches the manifest accepted last.\n\nIts settings live "
    "in launcher.conf in the home folder (update_host, update_user, update_password, "
    "update_port, update_folder, update_tls, update_ca_file, connect_timeout, stall_timeout, "
    "update_deadline, terminal_control_file) or in the environment. The password is taken "
    "from the file only when the file is private to its owner (chmod 600).",
    kLauncherOptions,
    "0 when trevik was started; 1 when the settings cannot be read or the update or start "
    "failed.",
    "TREVIK_HOME chooses the home folder; TREVIK_UPDATE_HOST, TREVIK_UPDATE_USER and the "
    "other TREVIK_UPDATE_ variables override launcher.conf.",
};

}  // namespace trevik
