#pragma once

#include <filesystem>

namespace trevik {

// Makes sure the folder exists, creating every missing part of the path with mode 0700
// (folders that already exist keep their mode). True when the path is a folder afterwards.
bool MakePrivateFolders(const std::filesystem::path& folder);

}  // namespace trevik
