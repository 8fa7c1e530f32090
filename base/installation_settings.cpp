/*
 * Builds the installation settings from "key = value" lines of the home folder's file and then
 * from the environment, which overrides any value that is set there. The file is read once with
 * its privacy flag; the master password and webhook address are kept from it only when the file is
 * private, and notice() explains any such value that was dropped. Unknown keys and lines without
 * "=" are skipped.
 */
#include "base/installation_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "base/checked_file.h"
#include "base/formatting.h"

namespace trevik {
namespace {

constexpr const char* kFileName = "trevik.conf";
// The size limit handed to ReadCheckedFile for the settings file.
constexpr std::size_t kMaxFileSize = 64 * 1024;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

InstallationSettings InstallationSettings::Read(const std::filesystem::path& home) {
  InstallationSettings settings;
  const CheckedFile file = ReadCheckedFile((home / kFileName).string(), kMaxFileSize);
  std::istringstream lines(file.text);
  std::string line;
  // These record that the file held a non-empty secret, so a notice is written only when one was
  // actually dropped.
  bool master_in_file = false;
  bool webhook_in_file = false;
  while (std::getline(lines, line)) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') {
      continue;  // a comment line: a "#" inside a value belongs to the value
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      continue;
    }
    // Only the first "=" splits the line, so "a = b=c" gives key "a" and value "b=c".
    std::string key = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    TrimBoth(key);
    TrimBoth(value);
    // A key given twice keeps its last value; unknown keys are ignored.
    if (key == "user_guide_address") {
      settings.user_guide_address_ = value;
    } else if (key == "sim_faults") {
      settings.sim_faults_ = value;
    } else if (key == "sim_pace") {
      settings.sim_pace_ = value;
    } else if (key == "master_admin_password") {
      master_in_file = !value.empty();
      // A file that is not private gives an empty password even when it holds one.
      settings.master_admin_password_ = file.private_to_user ? value : std::string();
    } else if (key == "alert_webhook_url") {
      webhook_in_file = !value.empty();
      settings.alert_webhook_url_ = file.private_to_user ? value : std::string();
    } else if (key == "alert_telegram_chat_id") {
      settings.alert_telegram_chat_id_ = value;
    } else if (key == "alert_desktop") {
      settings.alert_desktop_ = value;
    } else if (key == "alert_events") {
      settings.alert_events_ = value;
    }
  }
  if (std::string value = Environment("TREVIK_USER_GUIDE_ADDRESS"); !value.empty()) {
    settings.user_guide_address_ = std::move(value);
  }
  if (std::string value = Environment("TREVIK_SIM_FAULTS"); !value.empty()) {
    settings.sim_faults_ = std::move(value);
  }
  if (std::string value = Environment("TREVIK_SIM_PACE"); !value.empty()) {
    settings.sim_pace_ = std::move(value);
  }
  if (std::string value = Environment("TREVIK_MASTER_ADMIN_PASSWORD"); !value.empty()) {
    settings.master_admin_password_ = std::move(value);
    // The environment's value replaces the file's, so a dropped file value needs no notice.
    master_in_file = false;
  }
  if (std::string value = Environment("TREVIK_ALERT_WEBHOOK_URL"); !value.empty()) {
    settings.alert_webhook_url_ = std::move(value);
    webhook_in_file = false;
  }
  struct Overridden {
    const char* name;
    std::string* value;
  };
  // The three alert settings with no privacy rule share one loop of name and target.
  for (const Overridden& entry :
       {Overridden{"TREVIK_ALERT_TELEGRAM_CHAT_ID", &settings.alert_telegram_chat_id_},
        Overridden{"TREVIK_ALERT_DESKTOP", &settings.alert_desktop_},
        Overridden{"TREVIK_ALERT_EVENTS", &settings.alert_events_}}) {
    if (std::string value = Environment(entry.name); !value.empty()) {
      *entry.value = std::move(value);
    }
  }
  const char* private_rule =
      ": the file must belong to this user and be readable by nobody else (chmod 600)";
  if (master_in_file && !file.private_to_user) {
    settings.notice_ = std::string("the master administrator password of ") + kFileName +
                       " is ignored" + private_rule;
  }
  if (webhook_in_file && !file.private_to_user) {
    // Joins the two notices with "; " when both apply.
    settings.notice_ += settings.notice_.empty() ? "" : "; ";
    settings.notice_ += std::string("the alert webhook address of ") + kFileName +
                        " is ignored (it may hold a token)" + private_rule;
  }
  return settings;
}

}  // namespace trevik
