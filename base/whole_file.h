#pragma once

#include <filesystem>
#include <string>

namespace trevik {

// The whole file's bytes into `contents`; false when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& file, std::string& contents);

}  // namespace trevik
