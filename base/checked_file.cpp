/*
 * Reads a small settings file through one descriptor and notes whether only this user can reach
 * it.
 */
#include "base/checked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trevik {

CheckedFile ReadCheckedFile(const std::string& path, std::size_t limit) {
  CheckedFile file;
  // O_NOFOLLOW makes the open fail on a symbolic link as the last component, so such a file gives
  // found = false.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    return file;
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::size_t>(info.st_size) <= limit) {
    // For example, a file owned by this user with mode 0600 is private; 0640 is not, because of
    // the group read bit.
    file.private_to_user = info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
    file.found = true;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      // The size is checked again while reading, since the file may grow after fstat; a read error
      // or growth past limit resets to the empty, not-found result.
      if (got < 0 || file.text.size() + static_cast<std::size_t>(got) > limit) {
        file = CheckedFile{};
        break;
      }
      if (got == 0) {
        break;
      }
      file.text.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return file;
}

}  // namespace trevik
