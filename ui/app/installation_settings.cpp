/*
 * Builds the installation settings from a size-capped read of trevik.conf in the home folder, then
 * lets environment variables override them. Each non-comment line splits at its first "=" with
 * both sides trimmed; lines without "=" and unknown keys are skipped, and a repeated key keeps its
 * last value. The master administrator password is taken from the file only when ReadCheckedFile
 * reports the file private to the user; otherwise it is dropped with a notice saying why, unless
 * the environment supplies the password, which also clears the notice.
 */
#include "ui/app/installation_settings.h"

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
constexpr std::size_t kMaxFileSize = 64 * 1024;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset and an empty variable both give "", and both leave the file's value in place below.
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

InstallationSettings InstallationSettings::Read(const std::filesystem::path& home) {
  InstallationSettings settings;
  const CheckedFile file = ReadCheckedFile((home / kFileName).string(), kMaxFileSize);
  std::istringstream lines(file.text);
  std::string line;
  bool master_in_file = false;
  while (std::getline(lines, line)) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') {
      continue;  // a comment line: a "#" inside a value belongs to the value
    }
    // Splitting at the first "=" keeps any later "=" in the value: "a = b=c" gives the key a and
    // the value b=c.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      continue;
    }
    std::string key = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    TrimBoth(key);
    TrimBoth(value);
    if (key == "user_guide_address") {
      settings.user_guide_address_ = value;
    } else if (key == "master_admin_password") {
      // Records a non-empty password even when it is then dropped, so the notice below can mention
      // it.
      master_in_file = !value.empty();
      settings.master_admin_password_ = file.private_to_user ? value : std::string();
    }
  }
  if (master_in_file && !file.private_to_user) {
    settings.notice_ = std::string("the master administrator password of ") + kFileName +
                       " is ignored: the file must belong to this user and be readable by "
                       "nobody else (chmod 600)";
  }
  if (std::string value = Environment("TREVIK_USER_GUIDE_ADDRESS"); !value.empty()) {
    settings.user_guide_address_ = std::move(value);
  }
  if (std::string value = Environment("TREVIK_MASTER_ADMIN_PASSWORD"); !value.empty()) {
    settings.master_admin_password_ = std::move(value);
    settings.notice_.clear();
  }
  return settings;
}

}  // namespace trevik
