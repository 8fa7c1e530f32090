/*
 * Builds the launcher's settings in layers: the defaults of LauncherSettings, then the settings
 * file in the home folder, then environment values, each later layer overriding the earlier one.
 * File lines and environment values go through the same Apply, which stores strings as given and
 * range-checks numbers, so both sources fail with the same reasons.
 */
#include "launcher/core/launcher_settings.h"

#include <charconv>
#include <cstdlib>
#include <sstream>

#include "base/checked_file.h"
#include "sim/sim_terminal.h"

namespace trevik {
namespace {

struct Key {
  const char* name;
  const char* environment;
};

constexpr Key kKeys[] = {
    {"update_host", "TREVIK_UPDATE_HOST"},
    {"update_user", "TREVIK_UPDATE_USER"},
    {"update_password", "TREVIK_UPDATE_PASSWORD"},
    {"update_port", "TREVIK_UPDATE_PORT"},
    {"update_folder", "TREVIK_UPDATE_FOLDER"},
    {"update_tls", "TREVIK_UPDATE_TLS"},
    {"update_ca_file", "TREVIK_UPDATE_CA_FILE"},
    {"connect_timeout", "TREVIK_UPDATE_CONNECT_TIMEOUT"},
    {"stall_timeout", "TREVIK_UPDATE_STALL_TIMEOUT"},
    {"update_deadline", "TREVIK_UPDATE_DEADLINE"},
    {"terminal_control_file", "TREVIK_TERMINAL_CONTROL_FILE"},
};

// Strips spaces, tabs and carriage returns at both ends, so CRLF files parse: "  update_port =
// 2121\r" splits at '=' into "update_port" and "2121"; an all-blank line becomes empty.
std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Succeeds only when the whole text is one decimal number in [low, high]: "21x" stops early, ""
// and "+21" do not parse, and "-5" parses but is out of range.
bool ReadNumber(const std::string& text, long low, long high, long& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && value >= low && value <= high;
}

// String settings take the value as given, even an empty one; a numeric setting that fails leaves
// its field unchanged and puts the reason in error_text.
bool Apply(const std::string& key, const std::string& value, LauncherSettings& settings,
           std::string& error_text) {
  long number = 0;
  if (key == "update_host") {
    settings.server.host = value;
  } else if (key == "update_user") {
    settings.server.user = value;
  } else if (key == "update_password") {
    settings.server.password = value;
  } else if (key == "update_folder") {
    settings.remote_folder = value;
  } else if (key == "update_ca_file") {
    settings.server.ca_file = value;
  } else if (key == "terminal_control_file") {
    // An explicit control file is used as it stands, so the simulated terminal's default no longer
    // applies.
    settings.control_file = value;
    settings.simulated_terminal = false;
  } else if (key == "update_port") {
    if (!ReadNumber(value, 1, 65535, number)) {
      error_text = "update_port must be 1 to 65535";
      return false;
    }
    settings.server.port = static_cast<int>(number);
  } else if (key == "update_tls") {
    if (!ReadNumber(value, 0, 1, number)) {
      error_text = "update_tls must be 0 or 1";
      return false;
    }
    settings.server.use_tls = number == 1;
  } else if (key == "update_deadline") {
    if (!ReadNumber(value, 10, 86400, number)) {
      error_text = "update_deadline must be 10 to 86400 seconds";
      return false;
    }
    settings.update_deadline_s = number;
  } else if (key == "connect_timeout" || key == "stall_timeout") {
    if (!ReadNumber(value, 1, 3600, number)) {
      error_text = key + " must be 1 to 3600 seconds";
      return false;
    }
    (key == "connect_timeout" ? settings.server.connect_timeout_s
                              : settings.server.stall_timeout_s) = number;
  } else {
    error_text = "unknown setting \"" + key + "\"";
    return false;
  }
  return true;
}

}  // namespace

// Only the names in kKeys are read; a variable set to an empty value is kept, and Apply then
// stores it or rejects it like any other.
EnvironmentValues ReadLauncherEnvironment() {
  EnvironmentValues values;
  for (const Key& key : kKeys) {
    if (const char* value = std::getenv(key.environment); value != nullptr) {
      values[key.environment] = value;
    }
  }
  return values;
}

bool LoadLauncherSettings(const std::string& home_folder, const EnvironmentValues& environment,
                          LauncherSettings& settings, std::string& error_text) {
  // Start from the defaults (one named object: gcc 12 at -O3 takes a temporary's strings
  // for uninitialised).
  const LauncherSettings defaults;
  settings = defaults;
  settings.home_folder = home_folder;
  // Without a home folder there is no settings file and no simulated terminal; control_file stays
  // empty unless the environment sets it.
  if (!home_folder.empty()) {
    settings.control_file = SimControlFilePath(home_folder).string();
    settings.simulated_terminal = true;
    const std::string path = home_folder + "/" + kLauncherSettingsFile;
    const CheckedFile file = ReadCheckedFile(path);
    std::istringstream lines(file.text);
    std::string line;
    int number = 0;
    bool password_ignored = false;
    while (std::getline(lines, line)) {
      ++number;
      line = Trim(line);
      if (line.empty() || line.front() == '#') {
        continue;
      }
      const std::size_t equals = line.find('=');
      std::string reason;
      // This check comes before the key=value check and skips the line whatever its value, so a
      // file others can read neither sets the password nor fails on that line.
      if (equals != std::string::npos && Trim(line.substr(0, equals)) == "update_password" &&
          !file.private_to_user) {
        password_ignored = true;  // others may read it: it is no longer a secret
        continue;
      }
      if (equals == std::string::npos) {
        reason = "not key=value";
      } else if (!Apply(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), settings,
                        reason)) {
        // reason set
      } else {
        continue;
      }
      // The first bad line ends the load; settings keeps whatever earlier lines set.
      error_text = path + " line " + std::to_string(number) + ": " + reason;
      return false;
    }
    if (password_ignored) {
      settings.notes.push_back(path +
                               " may be read or changed by others, so its update_password is "
                               "ignored; make it private with chmod 600");
    }
  }
  // Applied after the file, so each variable overrides the file's value; they go in kKeys order,
  // and the first bad one fails, named by its variable.
  for (const Key& key : kKeys) {
    const auto found = environment.find(key.environment);
    if (found != environment.end() && !Apply(key.name, found->second, settings, error_text)) {
      error_text = std::string(key.environment) + ": " + error_text;
      return false;
    }
  }
  return true;
}

}  // namespace trevik
