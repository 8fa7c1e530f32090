#pragma once

#include <filesystem>
#include <string>

namespace trevik {

// Settings of the installation that have no built-in value. They are read from
// "<home>/trevik.conf" ("key = value" lines, "#" starts a comment); an environment value
// wins over the file.
struct InstallationSettings {
  std::string user_guide_address;  // user_guide_address / TREVIK_USER_GUIDE_ADDRESS
};

InstallationSettings ReadInstallationSettings(const std::filesystem::path& home);

}  // namespace trevik
