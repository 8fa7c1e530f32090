#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace trevik::testing_support {

// A new empty folder under the system's temporary folder, named after `prefix`; empty when
// it cannot be made. The test removes it.
inline std::string MakeTempFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

}  // namespace trevik::testing_support
