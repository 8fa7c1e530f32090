/*
 * Reads a file's bytes in 64 KiB blocks into a string, clearing it first; false when it cannot be
 * opened or a read fails.
 */
#include "base/whole_file.h"

#include <cstdio>

namespace trevik {

bool ReadWholeFile(const std::filesystem::path& file, std::string& contents) {
  contents.clear();
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (stream == nullptr) {
    return false;
  }
  char block[65536];
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof block, stream);
    contents.append(block, got);
    // A short block means end of file or an error, which ferror below tells apart.
    if (got < sizeof block) {
      break;
    }
  }
  const bool failed = std::ferror(stream) != 0;
  std::fclose(stream);
  return !failed;
}

}  // namespace trevik
