#pragma once

#include <cstddef>
#include <string>

namespace trevik {

// A settings file read together with who may read it, for files that may hold a secret.
struct CheckedFile {
  bool found = false;            // a regular file was there and read
  bool private_to_user = false;  // owned by this user, no group or other permission bits
  std::string text;
};

// Reads the file through one descriptor (not following a last symbolic link), so the file
// whose owner and mode were checked is the one read. A missing, unreadable or larger file
// (over `limit` bytes) gives found = false and an empty text.
CheckedFile ReadCheckedFile(const std::string& path, std::size_t limit = 64 * 1024);

}  // namespace trevik
