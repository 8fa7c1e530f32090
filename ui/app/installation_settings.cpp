#include "ui/app/installation_settings.h"

#include <cstdlib>
#include <fstream>

#include "base/formatting.h"

namespace trevik {

InstallationSettings ReadInstallationSettings(const std::filesystem::path& home) {
  InstallationSettings settings;
  std::ifstream file(home / "trevik.conf");
  std::string line;
  while (std::getline(file, line)) {
    const std::size_t comment = line.find('#');
    if (comment != std::string::npos) {
      line.erase(comment);
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      continue;
    }
    std::string key = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    TrimBoth(key);
    TrimBoth(value);
    if (key == "user_guide_address") {
      settings.user_guide_address = value;
    }
  }
  if (const char* value = std::getenv("TREVIK_USER_GUIDE_ADDRESS"); value != nullptr && *value) {
    settings.user_guide_address = value;
  }
  return settings;
}

}  // namespace trevik
