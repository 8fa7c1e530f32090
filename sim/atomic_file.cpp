#include "sim/atomic_file.h"

#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace trevik {

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, bool sync) {
  std::error_code error;
  if (file.has_parent_path()) {
    // The error from create_directories is not checked; a folder that cannot be made shows up as
    // the open below failing.
    std::filesystem::create_directories(file.parent_path(), error);
  }
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  bool ok = true;
  std::size_t written = 0;
  // write may accept fewer bytes than asked, so the loop continues from the count written so far.
  while (ok && written < contents.size()) {
    const ssize_t got = ::write(fd, contents.data() + written, contents.size() - written);
    if (got < 0) {
      ok = false;
    } else {
      written += static_cast<std::size_t>(got);
    }
  }
  if (ok && sync) {
    ok = ::fsync(fd) == 0;
  }
  // The descriptor is closed even after a failed write, and a failed close also fails the whole
  // write.
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temporary.c_str(), file.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace trevik
