#pragma once

#include <map>
#include <string>
#include <vector>

#include "launcher/core/ftp_downloader.h"

namespace trevik {

// Settings of the installation, none of them built in: the update server and the brokerage
// terminal's control file. Read from "launcher.conf" in the home folder (lines "key=value",
// "#" starts a comment), then overridden by the environment:
//
//   key                     environment                    default
//   update_host             TREVIK_UPDATE_HOST             (none: updates fail)
//   update_user             TREVIK_UPDATE_USER             (none)
//   update_password         TREVIK_UPDATE_PASSWORD         (none)
//   update_port             TREVIK_UPDATE_PORT             21
//   update_folder           TREVIK_UPDATE_FOLDER           /www/morab/solution/
//   update_tls              TREVIK_UPDATE_TLS              0 (1: explicit TLS, required)
//   update_ca_file          TREVIK_UPDATE_CA_FILE          (the system's; when set, only it)
//   connect_timeout         TREVIK_UPDATE_CONNECT_TIMEOUT  15 seconds
//   stall_timeout           TREVIK_UPDATE_STALL_TIMEOUT    30 seconds without a byte
//   update_deadline         TREVIK_UPDATE_DEADLINE         600 seconds for the whole check
//   terminal_control_file   TREVIK_TERMINAL_CONTROL_FILE   <home>/sim/QXOpenApiW.ocx
//
// The default control file is the simulated terminal's: the launcher puts it in place before
// the terminal check, as the simulated brokerage does when it opens. A control file that is
// set is checked as it is and never created.
//
// The password is never written anywhere by the launcher. It is taken from the file only
// when the file belongs to the user and nobody else may read or change it (chmod 600);
// otherwise it is ignored, with a note.
struct LauncherSettings {
  FtpParameters server;
  std::string remote_folder = "/www/morab/solution/";
  std::string control_file;
  // The control file is the simulated terminal's default (not set by the installation).
  bool simulated_terminal = false;
  // The home folder (the settings file and the simulated terminal).
  std::string home_folder;
  long update_deadline_s = 600;
  // Notes for the operator about what was read (never the password itself).
  std::vector<std::string> notes;
};

inline constexpr const char* kLauncherSettingsFile = "launcher.conf";

// Environment values by name; an absent name is not set.
using EnvironmentValues = std::map<std::string, std::string>;

EnvironmentValues ReadLauncherEnvironment();

// Reads the settings. A missing file is fine (defaults and environment); a line that is not
// "key=value" with a known key, or a number out of range, fails with the reason.
bool LoadLauncherSettings(const std::string& home_folder, const EnvironmentValues& environment,
                          LauncherSettings& settings, std::string& error_text);

}  // namespace trevik
