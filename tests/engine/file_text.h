#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace trevik {

// The whole contents of a file (empty when it cannot be read).
inline std::string ReadWholeFile(const std::filesystem::path& file) {
  std::string contents;
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (stream == nullptr) {
    return contents;
  }
  char block[4096];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, stream)) > 0) {
    contents.append(block, got);
  }
  std::fclose(stream);
  return contents;
}

}  // namespace trevik
